#pragma once

// Form8 (FORM8): the start-up status panel.

#include "app/AppState.h"
#include "platform/Services.h"
#include "windows/FORM8-def.h"

#include <QWidget>

namespace pbk {

// The start-up status panel: the latest news stamp (red when dated today) and the numbers of new notices
// and questions, written once. It has no frame and never takes the focus; the first pointer movement over
// any part of it closes it.
class Form8 : public QWidget {
    Q_OBJECT
public:
    Form8(AppState& state, Services& services);

    const Form8Definition& controls() const { return m_ui; }

    // The load step: places the window and fills it.
    void load();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    AppState& m_state;
    Services& m_services;
    Form8Definition m_ui;
};

} // namespace pbk
