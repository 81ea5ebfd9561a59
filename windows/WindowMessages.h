#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace pbk {

// A window's messages, one box at a time. A box runs an event loop of its own, so the outcome of file
// work may come in while one is open: a report that comes then waits until the box is dismissed, so that
// it neither stacks a second box on the first nor closes the window from under it. A window that was
// closed and stays, hidden, to say an outcome shows its box on its own.
class WindowMessages {
public:
    WindowMessages(Dialogs& dialogs, QWidget* window)
        : m_dialogs(dialogs)
        , m_window(window) {}

    void say(const QString& text) {
        ++m_boxesOpen;
        m_dialogs.message(m_window->isVisible() ? m_window : nullptr, text);
        --m_boxesOpen;
        runWaiting();
    }

    // Runs report now, or once the box that is open has been dismissed.
    void whenFree(std::function<void()> report) {
        m_waiting.append(std::move(report));
        runWaiting();
    }

private:
    void runWaiting() {
        while (m_boxesOpen == 0 && !m_waiting.isEmpty())
            m_waiting.takeFirst()();
    }

    Dialogs& m_dialogs;
    QWidget* m_window;
    int m_boxesOpen = 0;
    QList<std::function<void()>> m_waiting;
};

} // namespace pbk
