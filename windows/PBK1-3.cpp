#include "windows/PBK1-3.h"

#include "core/FeedbackRecord.h"
#include "platform/BusyPointer.h"
#include "platform/FileSystem.h"
#include "platform/Keyboard.h"
#include "windows/WindowDirector.h"

using namespace Qt::StringLiterals;

namespace pbk {

Form5::Form5(AppState& state, Services& services, WindowDirector& director)
    : m_state(state)
    , m_services(services)
    , m_director(director) {
    m_ui.setup(this);
    pressButtonsWithReturn(this);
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
    m_state.CurrentDirectory = QString();
    m_state.CurrentFile = path;
    // An article text window already showing another file is reloaded with this one.
    m_director.showArticleText(QString(), path);
}

} // namespace pbk
