#include "windows/PBK1-3.h"

namespace pbk {

Form5::Form5(AppState& state, Services& services, WindowDirector& director)
    : m_state(state)
    , m_services(services)
    , m_director(director) {}

void Form5::load() {}

} // namespace pbk
