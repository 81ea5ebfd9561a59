#include "windows/PBK1-3.h"

#include "core/FeedbackRecord.h"
#include "platform/BusyPointer.h"
#include "platform/FileSystem.h"
#include "platform/Keyboard.h"
#include "windows/WindowDirector.h"

using namespace Qt::StringLiterals;

namespace pbk {

namespace {

// "Łóź" as "Ł ó ź": letters named one by one.
QString spacedOut(const QString& letters) {
    QStringList each;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        const qsizetype length = letters.at(i).isHighSurrogate() && i + 1 < letters.size() ? 2 : 1;
        each.append(letters.mid(i, length));
        i += length - 1;
    }
    return each.join(u' ');
}

} // namespace

QString feedbackOutcomeMessage(const AppendOutcome& outcome) {
    switch (outcome.result) {
    case AppendOutcome::Appended:
        return u"Your feedback has been recorded"_s;
    case AppendOutcome::WriteFailed:
        return u"Sorry - your comment could not be written to the feedback file (%1) - nothing was recorded"_s
            .arg(outcome.error);
    case AppendOutcome::Unencodable:
        return u"Sorry - the feedback file cannot store these letters of your comment: %1 - nothing was recorded"_s
            .arg(spacedOut(outcome.missing));
    case AppendOutcome::CannotOpen:
    case AppendOutcome::Busy:
        break;
    }
    // Another workstation holding the file past the wait is, to the user, a file that cannot be opened.
    return u"Sorry - can't open the feedback file"_s;
}

Form5::Form5(AppState& state, Services& services, WindowDirector& director)
    : m_state(state)
    , m_services(services)
    , m_director(director) {
    m_ui.setup(this);
    useDesktopButtonKeys(this);
    showFocusFromTheStart(this);
    connect(m_ui.Command1, &QPushButton::clicked, this, &Form5::submit);
    connect(m_ui.Command2, &QPushButton::clicked, m_ui.Text1, &QPlainTextEdit::clear);
    connect(m_ui.Command3, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui.Command4, &QPushButton::clicked, this, &Form5::view);
}

void Form5::load() {
    placeWindow(this, Form5Definition::ClientWidth, Form5Definition::ClientHeight);
    if (!m_state.isAdministrator())
        m_ui.Command4->hide();
}

void Form5::submit() {
    BusyPointer busy(this);
    // The raw text keeps every character as typed (the plain text would turn non-breaking spaces into
    // blanks); the record writes its block and line separators as line ends.
    const QString comment = m_ui.Text1->document()->toRawText();
    if (comment.isEmpty()) {
        busy.release();
        m_services.dialogs.message(this, u"You need to enter some comments first!"_s);
        return;
    }
    // Whatever goes wrong leaves nothing in the file, and the comment stays in the box for another try.
    const AppendOutcome outcome =
        recordFeedback(m_state.settings.FeedbackFile, m_services.clock.now(), m_state.UserFullName, comment);
    busy.release();
    m_services.dialogs.message(this, feedbackOutcomeMessage(outcome));
    if (outcome.appended())
        close();
}

void Form5::view() {
    const QString path = m_state.settings.FeedbackFile;
    QString error;
    if (!canOpenForReading(path, &error)) {
        m_services.dialogs.message(this, u"Can't open "_s + path + u" for viewing "_s + error);
        return;
    }
    // An article text window already showing another file is reloaded with this one.
    m_director.showArticleText(QString(), path);
}

} // namespace pbk
