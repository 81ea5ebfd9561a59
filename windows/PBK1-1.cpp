#include "windows/PBK1-1.h"

#include "core/TodayNews.h"
#include "platform/Keyboard.h"
#include "platform/PlainText.h"

namespace pbk {

Form2::Form2(AppState& state)
    : m_state(state) {
    m_ui.setup(this);
    useDesktopButtonKeys(this);
    showFocusFromTheStart(this);
    connect(m_ui.Command1, &QPushButton::clicked, this, &QWidget::close);
}

void Form2::load() {
    placeWindow(this, Form2Definition::ClientWidth, Form2Definition::ClientHeight);
    m_ui.Text1->setPlainText(withLineFeeds(readTodayNews(m_state.settings.TodayFile)));
}

} // namespace pbk
