#include "windows/PBK1-1.h"

namespace pbk {

Form2::Form2(AppState& state, Services& services, WindowDirector& director)
    : m_state(state)
    , m_services(services)
    , m_director(director) {}

void Form2::load() {}

} // namespace pbk
