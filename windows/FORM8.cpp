#include "windows/FORM8.h"

namespace pbk {

Form8::Form8(AppState& state, Services& services, WindowDirector& director)
    : m_state(state)
    , m_services(services)
    , m_director(director) {}

void Form8::load() {}

} // namespace pbk
