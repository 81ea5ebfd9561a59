#pragma once

// Form2 (PBK1-1): the Today's News window.

#include "app/AppState.h"
#include "windows/PBK1-1-def.h"

#include <QWidget>

namespace pbk {

// The Today's News window: the news file under a heading with its time. It is not refreshed while open.
class Form2 : public QWidget {
    Q_OBJECT
public:
    explicit Form2(AppState& state);

    const Form2Definition& controls() const { return m_ui; }

    // The load step: places the window and fills it.
    void load();

private:
    AppState& m_state;
    Form2Definition m_ui;
};

} // namespace pbk
