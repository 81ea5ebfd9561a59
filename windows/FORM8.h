#pragma once

#include "app/AppState.h"
#include "platform/Services.h"

#include <QWidget>

namespace pbk {

class WindowDirector;

// The start-up status panel.
class Form8 : public QWidget {
    Q_OBJECT
public:
    Form8(AppState& state, Services& services, WindowDirector& director);

    // The load step: places the window and fills it.
    void load();

private:
    AppState& m_state;
    Services& m_services;
    WindowDirector& m_director;
};

} // namespace pbk
