#pragma once

// How a window answers while it works, as the user sees it: from a start (a click), how long the windows'
// thread went at most without answering (a 10 ms timer probe), when the window came on screen (the first
// expose the platform reported for it), when its first screenful showed (the first paint of the list or
// text at which its rows fill it, or its work is done), and when it showed its work done (the first paint
// at which what it shows says so: the count label's final text, the text in its box). A window that does
// its work inside the click shows all of these only once the click returns; one that works off the
// windows' thread shows them as they come. Only what the window shows is read, so it serves either.

#include "bench/Response.h"
#include "support/ThreadProbe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace pbk::bench {

class WindowWatch : public QObject {
public:
    WindowWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~WindowWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    // Starts timing: what happens from now on counts.
    void begin() {
        m_exposed.clear();
        m_screenful = {};
        m_done = {};
        m_response = {};
        m_clock.start();
        m_probe.start();
    }

    // A paint of `widget` at which fills() holds is the first screenful. Either may be set once the window
    // exists, after begin().
    void watchScreenful(const QWidget* widget, std::function<bool()> fills) { m_screenful = {widget, fills}; }

    // Runs the event loop until a paint of `widget` at which done() holds (with no widget: until done()
    // holds), within limitMs; false when that did not come. Once done() holds the widget is asked to
    // paint, so that a window whose last change painted something else still shows its state.
    bool waitUntilDone(QWidget* widget, std::function<bool()> done, int limitMs = 60000) {
        const QPointer<QWidget> painted(widget);
        m_done = {widget, done};
        bool asked = false;
        while (m_response.doneMs < 0) {
            if (m_clock.elapsed() > limitMs)
                return false;
            if (!asked && done()) {
                if (!widget) {
                    m_response.doneMs = elapsedMs();
                    break;
                }
                if (!painted)
                    return false;
                painted->update();
                asked = true;
            }
            // The probe's ticks wake the loop at least every 10 ms.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    // The figures since begin(); the window's time on screen is that of `window` (nullptr: none).
    Response end(const QWidget* window) {
        m_probe.stop();
        Response response = m_response;
        response.blockMs = m_probe.longestBlockMs();
        const QWindow* handle = window ? window->windowHandle() : nullptr;
        if (handle && m_exposed.contains(handle))
            response.onScreenMs = m_exposed.value(handle);
        m_screenful = {};
        m_done = {};
        return response;
    }

    double elapsedMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_clock.isValid())
            return false;
        if (event->type() == QEvent::Expose) {
            const auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed() && !m_exposed.contains(window))
                m_exposed.insert(window, elapsedMs());
        } else if (event->type() == QEvent::Paint) {
            if (m_screenful.widget && m_screenful.widget.data() == watched && m_response.screenfulMs < 0 &&
                m_screenful.holds())
                m_response.screenfulMs = elapsedMs();
            if (m_done.widget && m_done.widget.data() == watched && m_response.doneMs < 0 && m_done.holds())
                m_response.doneMs = elapsedMs();
        }
        return false;
    }

private:
    struct Watched {
        QPointer<const QWidget> widget;
        std::function<bool()> holds;
    };

    QElapsedTimer m_clock;
    test::ThreadProbe m_probe;
    QHash<const QObject*, double> m_exposed;
    Watched m_screenful;
    Watched m_done;
    Response m_response;
};

} // namespace pbk::bench
