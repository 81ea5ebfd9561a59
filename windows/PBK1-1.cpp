#include "windows/PBK1-1.h"

#include "core/TodayNews.h"
#include "platform/Keyboard.h"
#include "platform/TextFile.h"

namespace pbk {

Form2::Form2(AppState& state, Services& services, WindowDirector& director)
    : m_state(state)
    , m_services(services)
    , m_director(director) {
    m_ui.setup(this);
    pressButtonsWithReturn(this);
    showFocusFromTheStart(this);
    connect(m_ui.Command1, &QPushButton::clicked, this, &QWidget::close);
}

void Form2::load() {
    placeWindow(this, 7368, 4392);
    m_ui.Text1->setPlainText(withLineFeeds(readTodayNews(m_state.settings.TodayFile)));
}

} // namespace pbk
