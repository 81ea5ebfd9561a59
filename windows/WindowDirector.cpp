#include "windows/WindowDirector.h"

#include "windows/FORM8.h"
#include "windows/PBK1-1.h"
#include "windows/PBK1-2-1.h"
#include "windows/PBK1-2.h"
#include "windows/PBK1-3.h"
#include "windows/PBK1-4.h"
#include "windows/PBK1-5.h"

namespace pbk {

void bringToFront(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

WindowDirector::WindowDirector(AppState& state, Services& services)
    : m_state(state)
    , m_services(services) {}

WindowDirector::~WindowDirector() {
    closeAll();
}

template <typename Window, typename... Args>
Window* WindowDirector::build(QPointer<Window>& slot, Args&&... args) {
    auto* window = new Window(m_state, m_services, *this, std::forward<Args>(args)...);
    window->setAttribute(Qt::WA_DeleteOnClose);
    slot = window;
    window->load();
    if (slot) // the load step may have closed it
        bringToFront(window);
    return slot;
}

Form2* WindowDirector::showTodayNews() {
    if (m_form2) {
        bringToFront(m_form2);
        return m_form2;
    }
    return build(m_form2);
}

Form3* WindowDirector::showArticleList(const QString& title, const QString& directory) {
    if (m_form3 && m_form3->title() == title && m_form3->directory() == directory) {
        bringToFront(m_form3);
        return m_form3;
    }
    if (m_form3)
        delete m_form3.data();
    return build(m_form3, title, directory);
}

Form4* WindowDirector::showArticleText(const QString& directory, const QString& file) {
    if (m_form4) {
        if (m_form4->directory() != directory || m_form4->file() != file)
            m_form4->open(directory, file);
        bringToFront(m_form4);
        return m_form4;
    }
    return build(m_form4, directory, file);
}

Form5* WindowDirector::showFeedback() {
    if (m_form5) {
        bringToFront(m_form5);
        return m_form5;
    }
    return build(m_form5);
}

Form6* WindowDirector::showAbout() {
    if (m_form6) {
        bringToFront(m_form6);
        return m_form6;
    }
    return build(m_form6);
}

Form7* WindowDirector::showFaq(const QString& title, const QString& directory) {
    if (m_form7) {
        bringToFront(m_form7);
        return m_form7;
    }
    return build(m_form7, title, directory);
}

Form8* WindowDirector::showStatus() {
    // Built and filled once. Closing only hides it (no delete on close), so once pointed away it stays
    // closed; it is shown without taking the focus from the main window.
    if (m_form8)
        return m_form8;
    m_form8 = new Form8(m_state, m_services, *this);
    m_form8->load();
    m_form8->show();
    return m_form8;
}

Form2* WindowDirector::todayNews() const {
    return m_form2;
}

Form3* WindowDirector::articleList() const {
    return m_form3;
}

Form4* WindowDirector::articleText() const {
    return m_form4;
}

Form5* WindowDirector::feedback() const {
    return m_form5;
}

Form6* WindowDirector::about() const {
    return m_form6;
}

Form7* WindowDirector::faq() const {
    return m_form7;
}

Form8* WindowDirector::status() const {
    return m_form8;
}

void WindowDirector::closeAll() {
    // The article text window goes first: the list windows may still point at it.
    delete m_form4.data();
    delete m_form2.data();
    delete m_form3.data();
    delete m_form5.data();
    delete m_form6.data();
    delete m_form7.data();
    delete m_form8.data();
}

} // namespace pbk
