#pragma once

// Form1 (PBK1): the main window.
//
// The windows, one unit each: UNIT.h holds the class, UNIT-def.h its controls as drawn (client size in
// twips, each control's place and name), UNIT.cpp its load step and slots. The unit names are the
// layout's own, so they stay.
//
//   unit            class           job
//   PBK1            Form1           the main window: six service buttons, Exit, status and description
//                                   lines, the update watch and the clock
//   PBK1-1          Form2           Today's News: the news file under its heading
//   PBK1-2          Form3           the article list of News in Detail or the Notice Board
//   PBK1-2-1        Form4           the article text window: one file shown, printed, updated
//   PBK1-3          Form5           the feedback window: a comment appended to the feedback file
//   PBK1-4          Form6           the About window: the information file and the scan period
//   PBK1-5          Form7           the FAQ window: questions listed, searched, shown, printed
//   FORM8           Form8           the start-up status panel: latest news and recent counts
//   WindowDirector                  opens each service window at most once and builds it
//   ListWindow                      what Form3 and Form7 share: set-up, print, missing directory
//   PrintMessages                   how a window words a print's outcome
//   ListBox, TextBox, Definition    the list boxes, the text box, naming a definition's controls
//   RowListBox                      what the two lists below share: one row chosen, rows arriving in place
//   ArticleListBox, ArticleListModel  Form3's list: rows dated at once, each title read when first shown
//   QuestionListBox, QuestionListModel  Form7's list: packed rows, each placed in order as it is read
//
// How they fit together:
//
//   main()  ->  Startup (app/)  ->  Form1  ->  WindowDirector  ->  Form2 .. Form8
//                                     |  a service button tests its file or directory first;
//                                     |  each window's slots read its controls and call
//                                     v
//                                   core/ (rows, searches, records, update, watch, counts)
//                                     |                                  windows --- direct calls ---+
//                                     v                                                              |
//                                   platform/ (paths, files, dates, printer, dialogs, help viewer) <-+
//
//   every window  ->  pbk_state (app/AppState.h, app/settings.h): the settings and the program-wide state
//                     the start-up decides; the one part of app/ that windows link (app's start-up links
//                     the windows in turn)
//
// The direct calls from windows to platform/, past core:
//   Form1         the service tests: canOpenForReading, listTextFiles, canOpenForAppending; the help
//                 viewer's late failure
//   Form2, Form4  the line-end helpers withLineFeeds, withCrLf on the text they show
//   Form4         readTextFile, modificationTime and printFile on the file it shows
//   Form5         canOpenForReading before it opens the feedback file for viewing
//   Form6         readTextFile for the information file
//   Form3, Form7  printFile on the chosen row's file (through ListWindow)
// Besides these, every window draws with platform/'s widgets and helpers (Twips, Fonts, SSCommand,
// SSPanel, Caption, Keyboard, BusyPointer) and reaches the user through the Services passed in (dialogs,
// clock, beeper, printer, help viewer).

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

// The service buttons, the status lines, the description line and the two timers.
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
