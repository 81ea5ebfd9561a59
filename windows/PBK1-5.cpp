#include "windows/PBK1-5.h"

namespace pbk {

Form7::Form7(AppState& state, Services& services, WindowDirector& director, const QString& title,
             const QString& directory)
    : m_state(state)
    , m_services(services)
    , m_director(director)
    , m_title(title)
    , m_directory(directory) {}

void Form7::load() {}

} // namespace pbk
