#pragma once

// A window counts as shown once it has been painted, as the user sees it: the watch runs the event loop
// until a given widget has received its paint event.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSet>
#include <QWidget>

namespace pbk::bench {

class PaintWatch : public QObject {
public:
    PaintWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    // Paints so far no longer count: the next wait is for a new one.
    void forget() { m_painted.clear(); }

    // Runs the event loop until the widget has been painted since the last forget(); false when that
    // did not happen within the limit.
    bool waitUntilPainted(const QWidget* widget, int limitMs = 10000) {
        QElapsedTimer waited;
        waited.start();
        while (!m_painted.contains(widget)) {
            if (waited.elapsed() > limitMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            m_painted.insert(watched);
        return false;
    }

private:
    QSet<const QObject*> m_painted;
};

} // namespace pbk::bench
