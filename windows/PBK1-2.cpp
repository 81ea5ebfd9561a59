#include "windows/PBK1-2.h"

namespace pbk {

Form3::Form3(AppState& state, Services& services, WindowDirector& director, const QString& title,
             const QString& directory)
    : m_state(state)
    , m_services(services)
    , m_director(director)
    , m_title(title)
    , m_directory(directory) {}

void Form3::load() {}

} // namespace pbk
