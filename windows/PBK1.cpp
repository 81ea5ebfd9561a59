#include "windows/PBK1.h"

#include "platform/BusyPointer.h"
#include "platform/FileSystem.h"
#include "platform/Keyboard.h"
#include "windows/WindowDirector.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace pbk {

Form1::Form1(AppState& state, Services& services, WindowDirector& director, QWidget* parent)
    : Form1(state, services, director, std::make_unique<ThreadedStampLookup>(), parent) {}

Form1::Form1(AppState& state, Services& services, WindowDirector& director,
             std::unique_ptr<StampLookup> lookup, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_services(services)
    , m_director(director)
    , m_lookup(std::move(lookup))
    , m_watch(state.LatestNewsStamp, *m_lookup) {
    m_ui.setup(this);
    useDesktopButtonKeys(this);
    showFocusFromTheStart(this);

    // The settings are read at each click: they are loaded after the window is built.
    m_commands = {
        {m_ui.Command3D1, u"Network News"_s, [this] { openTodayNews(); }},
        {m_ui.Command3D2, u"Detailed News"_s,
         [this] {
             openList(u"News in Detail"_s, m_state.settings.NewsDirectory,
                      u"There are no Detail News files available"_s, &WindowDirector::showArticleList);
         }},
        {m_ui.Command3D3, u"Bulletin board"_s,
         [this] {
             openList(u"Notice Board"_s, m_state.settings.NoticeDirectory,
                      u"There are no Notice Board files available"_s, &WindowDirector::showArticleList);
         }},
        {m_ui.Command3D4, u"Frequently asked questions"_s,
         [this] {
             openList(u"Frequently Asked Questions"_s, m_state.settings.FaqDirectory,
                      u"There are no FAQ files available"_s, &WindowDirector::showFaq);
         }},
        {m_ui.Command3D5, u"User feedback"_s, [this] { openFeedback(); }},
        {m_ui.Command3D6, u"Start Network Help"_s, [this] { openUserGuide(); }},
        {m_ui.Command8, u"About this program"_s, [this] { m_director.showAbout(); }},
    };
    for (const Command& command : m_commands) {
        command.control->setAccessibleDescription(command.description);
        connect(command.control, &QAbstractButton::clicked, this, command.run);
        if (auto* picture = qobject_cast<SSCommand*>(command.control))
            connect(picture, &SSCommand::pointerMoved, this, [this, picture] { describe(picture); });
    }
    connect(m_ui.Command7, &QPushButton::clicked, this, &Form1::exitRequested);

    // Unpressed push buttons pass pointer movements on to the window, which describes what lies under the
    // pointer; without tracking they would swallow them and the line would keep an old text.
    setMouseTracking(true);
    m_ui.Command7->setMouseTracking(true);
    m_ui.Command8->setMouseTracking(true);

    connect(m_ui.Timer1, &QTimer::timeout, this, &Form1::onTimer1Tick);
    connect(m_ui.Timer2, &QTimer::timeout, this, &Form1::onTimer2Tick);
}

void Form1::openTodayNews() {
    if (!canOpenForReading(m_state.settings.TodayFile)) {
        m_services.dialogs.message(this, u"Today's News is not currently available"_s);
        return;
    }
    m_director.showTodayNews();
}

// The directory test passes when the directory can be listed, with or without articles in it.
template <typename Window>
void Form1::openList(const QString& title, const QString& directory, const QString& failure,
                     Window* (WindowDirector::*show)(const QString&, const QString&)) {
    if (!listTextFiles(directory)) {
        m_services.dialogs.message(this, failure);
        return;
    }
    // A list window that is not open dates every article while it loads.
    BusyPointer busy(this);
    (m_director.*show)(title, directory);
}

void Form1::openFeedback() {
    if (!canOpenForAppending(m_state.settings.FeedbackFile)) {
        m_services.dialogs.message(this, u"The User Feedback service is not available"_s);
        return;
    }
    m_director.showFeedback();
}

void Form1::openUserGuide() {
    // A viewer that starts and then soon fails (xdg-open finding no program for the file) is reported
    // as one that cannot start.
    const auto notAvailable = [this, window = QPointer<Form1>(this)] {
        if (window)
            m_services.dialogs.message(this, u"The Network User Guide is not available"_s);
    };
    if (!m_services.helpViewer.open(m_state.settings.HelpViewer, m_state.settings.HelpFile, notAvailable))
        notAvailable();
}

void Form1::describe(const QWidget* control) {
    QString text;
    for (const Command& command : m_commands) {
        if (command.control == control)
            text = command.description;
    }
    m_ui.Label3->setText(text);
}

void Form1::mouseMoveEvent(QMouseEvent* event) {
    // Only the background and the push buttons pass movements on (the labels keep theirs): over the
    // background this finds no control, over Exit a control without a description.
    describe(childAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void Form1::writeStatusLines() {
    writeLatestNews();
    m_ui.Label2->setText(u"Support: "_s + m_state.settings.SupportNumber);
}

void Form1::writeLatestNews() {
    m_ui.Label1->setText(u"Latest news: "_s + m_state.LatestNewsStamp);
}

void Form1::writeCaption() {
    setWindowTitle(clockCaption(m_services.clock.now()));
}

void Form1::startTimers() {
    m_ui.Timer1->start(60000);
    m_ui.Timer2->start(60000);
}

void Form1::onTimer1Tick() {
    const Settings& settings = m_state.settings;
    m_watch.tick({settings.ScanPeriod, settings.TodayFile, settings.FeedbackFile, m_state.isAdministrator()},
                 *this);
}

void Form1::onTimer2Tick() {
    writeCaption();
}

void Form1::beep() {
    m_services.beeper.beep();
}

void Form1::alert(const QString& text) {
    m_services.dialogs.message(this, text);
}

void Form1::newsAnnounced(const QString&) {
    writeLatestNews();
}

void Form1::closeEvent(QCloseEvent* event) {
    event->accept();
    emit exitRequested();
}

} // namespace pbk
