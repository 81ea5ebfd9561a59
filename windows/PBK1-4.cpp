#include "windows/PBK1-4.h"

namespace pbk {

Form6::Form6(AppState& state, Services& services, WindowDirector& director)
    : m_state(state)
    , m_services(services)
    , m_director(director) {}

void Form6::load() {}

} // namespace pbk
