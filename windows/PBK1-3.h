#pragma once

// Form5 (PBK1-3): the feedback window.

#include "app/AppState.h"
#include "platform/AppendFile.h"
#include "platform/Services.h"
#include "windows/PBK1-3-def.h"

#include <QWidget>

namespace pbk {

class WindowDirector;

// What the feedback window tells the user after a Submit. The record and its file stay in core; the
// window words the outcome.
QString feedbackOutcomeMessage(const AppendOutcome& outcome);

// The feedback window: a comment typed here is appended, stamped with the date, time and the user's name,
// to the shared feedback file; an administrator can also open that file for reading.
class Form5 : public QWidget {
    Q_OBJECT
public:
    Form5(AppState& state, Services& services, WindowDirector& director);

    // The load step: places the window and shows "&View" to administrators only.
    void load();

    const Form5Definition& controls() const { return m_ui; }

private:
    void submit();
    void view();

    AppState& m_state;
    Services& m_services;
    WindowDirector& m_director;
    Form5Definition m_ui;
};

} // namespace pbk
