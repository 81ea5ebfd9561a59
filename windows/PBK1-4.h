#pragma once

#include "app/AppState.h"
#include "platform/Services.h"
#include "windows/PBK1-4-def.h"

#include <QWidget>

namespace pbk {

class WindowDirector;

// The About window: the program's name, the information file's text and the news scan period.
class Form6 : public QWidget {
    Q_OBJECT
public:
    Form6(AppState& state, Services& services, WindowDirector& director);

    const Form6Definition& controls() const { return m_ui; }

    // The load step: places the window and fills it.
    void load();

private:
    AppState& m_state;
    Services& m_services;
    WindowDirector& m_director;
    Form6Definition m_ui;
};

} // namespace pbk
