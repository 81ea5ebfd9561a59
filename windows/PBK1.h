#pragma once

// How Pelbrook fits together:
//
//   main()  ->  Startup (app/)  ->  Form1, the main window (here)
//                                      | picture buttons test their file or directory, then
//                                      v
//                                   WindowDirector  ->  Form2 Today's News, Form3 article list,
//                                                       Form4 article text, Form5 feedback, Form6 About,
//                                                       Form7 FAQ, Form8 status panel
//                                      | each window's slots read its controls and call
//                                      v
//                                   core/ (rows, searches, records, update watch, counts)
//                                      |
//                                      v
//                                   platform/ (paths, text files, dates, dialogs, printer, help viewer)

#include "app/AppState.h"
#include "core/UpdateWatch.h"
#include "platform/Services.h"
#include "windows/PBK1-def.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace pbk {

class WindowDirector;

// The main window: the service buttons, the status lines, the description line and the two timers.
class Form1 : public QWidget, private UpdateAlerts {
    Q_OBJECT
public:
    Form1(AppState& state, Services& services, WindowDirector& director, QWidget* parent = nullptr);
    // With the update watch's stamps looked up by lookup instead of on a worker thread of the window's own.
    Form1(AppState& state, Services& services, WindowDirector& director, std::unique_ptr<StampLookup> lookup,
          QWidget* parent = nullptr);

    const Form1Definition& controls() const { return m_ui; }

    // Writes the latest-news and support lines from the shared state.
    void writeStatusLines();
    // Writes "Pelbrook dd-mmm/hh:mm" for now.
    void writeCaption();
    // Arms the update watch and the clock, once a minute each.
    void startTimers();

    // What each minute's tick does: Timer1 runs the update watch, Timer2 the clock.
    void onTimer1Tick();
    void onTimer2Tick();

signals:
    // Exit, or the window frame closed: the program ends.
    void exitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // One control of the command table: what the description line says over it and what a click does.
    struct Command {
        QAbstractButton* control;
        QString description;
        std::function<void()> run;
    };

    void openTodayNews();
    template <typename Window>
    void openList(const QString& title, const QString& directory, const QString& failure,
                  Window* (WindowDirector::*show)(const QString&, const QString&));
    void openFeedback();
    void openUserGuide();
    void describe(const QWidget* control);
    void writeLatestNews();

    void beep() override;
    void alert(const QString& text) override;
    void newsAnnounced(const QString& stamp) override;

    AppState& m_state;
    Services& m_services;
    WindowDirector& m_director;
    Form1Definition m_ui;
    std::vector<Command> m_commands;
    // Before the watch, which answers through it.
    std::unique_ptr<StampLookup> m_lookup;
    UpdateWatch m_watch;
};

} // namespace pbk
