#pragma once

#include "app/AppState.h"
#include "platform/Services.h"

#include <QWidget>

namespace pbk {

class WindowDirector;

// The Today's News window.
class Form2 : public QWidget {
    Q_OBJECT
public:
    Form2(AppState& state, Services& services, WindowDirector& director);

    // The load step: places the window and fills it.
    void load();

private:
    AppState& m_state;
    Services& m_services;
    WindowDirector& m_director;
};

} // namespace pbk
