#include "windows/PBK1-2-1.h"

#include "platform/BusyPointer.h"
#include "platform/FileSystem.h"
#include "platform/Keyboard.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"
#include "windows/PrintMessages.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace pbk {

Form4::Form4(AppState& state, Services& services, const QString& directory, const QString& file)
    : m_state(state)
    , m_services(services)
    , m_directory(directory)
    , m_file(file) {
    m_ui.setup(this);
    useDesktopButtonKeys(this);
    showFocusFromTheStart(this);
    connect(m_ui.Command3, &QPushButton::clicked, this, &Form4::print);
    connect(m_ui.Command2, &QPushButton::clicked, this, &Form4::update);
    connect(m_ui.Command1, &QPushButton::clicked, this, &QWidget::close);
}

void Form4::load() {
    placeWindow(this, Form4Definition::ClientWidth, Form4Definition::ClientHeight);
    if (!m_state.isAdministrator())
        m_ui.Command2->hide();
    readFile();
}

void Form4::open(const QString& directory, const QString& file) {
    m_directory = directory;
    m_file = file;
    readFile();
}

QString Form4::path() const {
    return m_directory.isEmpty() ? m_file : joinPath(m_directory, m_file);
}

NativePath Form4::nativePath() const {
    return m_directory.isEmpty() ? NativePath::fromConfigured(m_file)
                                 : NativePath::fromConfigured(m_directory).entry(m_file);
}

void Form4::showText(const QString& path, TextDocument document) {
    m_loaded = document.identity;
    m_encoding = document.encoding;
    m_notShown = document.notShown;
    // A file longer than the window reads shows its first part, and says that the rest is not shown.
    QStringList lines = std::move(document.lines);
    m_linesBroken = breakLongLines(lines);
    if (m_notShown > 0)
        lines.append(notShownLine(m_notShown));
    m_ui.Text1->setPlainText(withLineFeeds(articleDisplayText(path, lines)));
}

void Form4::readFile() {
    QString error;
    if (std::optional<TextDocument> document = readTextFile(nativePath(), &error)) {
        showText(path(), std::move(*document));
        return;
    }
    m_loaded.reset();
    m_encoding = TextEncoding::Utf8;
    m_notShown = 0;
    m_linesBroken = false;
    m_ui.Text1->setPlainText(u"File "_s + m_file + u" cannot be opened "_s + error);
}

void Form4::print() {
    BusyPointer busy(this);
    const QString file = path();
    const PrintResult result = printFile(m_services.printer, u"File "_s + m_file, nativePath());
    busy.release();
    PrintMessages messages;
    messages.sent = u"The text has been sent to your default printer"_s;
    messages.cannotOpen = u"File "_s + file + u" cannot be opened"_s;
    messages.readFailed = articlePrintMessages().readFailed; // in the lists' words
    messages.failed = u"The text could not be sent to your default printer"_s;
    m_services.dialogs.message(this, printResultMessage(result, messages));
}

// The file the window read is gone from a directory that is still there: someone removed it. A drive that
// went away takes the directory with it, and stays a file that cannot be opened.
bool Form4::removedSinceRead() const {
    const NativePath target = nativePath();
    return m_loaded && !modificationTime(target) &&
           modificationTime(NativePath(QFileInfo(target.path()).path())).has_value();
}

QString Form4::updateFailure(const UpdateOutcome& outcome) const {
    switch (outcome.replace.result) {
    case ReplaceOutcome::Replaced: // but it could not be read back
        break;
    case ReplaceOutcome::CannotOpen:
        if (removedSinceRead())
            return u"File "_s + m_file + u" has been removed since it was opened - nothing was written"_s;
        break;
    case ReplaceOutcome::Changed:
        return u"File "_s + m_file + u" has changed since it was opened - close it and open it again"_s;
    case ReplaceOutcome::WriteFailed:
        return u"File "_s + m_file + u" could not be written ("_s + outcome.replace.error +
               u") - it has not been changed"_s;
    case ReplaceOutcome::Damaged:
        return u"File "_s + m_file + u" could not be written ("_s + outcome.replace.error +
               u") - it may be incomplete"_s;
    }
    return u"Can't open the file "_s + m_file + u" for update"_s;
}

void Form4::update() {
    const QString file = path();
    // After a failed open the box holds only the error line: it must not be written over an article that
    // is there after all. A file that is still missing is created from the box, as for any update.
    const NativePath target = nativePath();
    // The box holds only the first part of a longer file: writing it would cut the rest off. Lines the
    // box holds in pieces would be written as that many lines.
    if (m_notShown > 0 || m_linesBroken) {
        m_services.dialogs.message(this,
                                   u"File "_s + m_file +
                                       (m_notShown > 0 ? u" is longer than this window shows"_s
                                                       : u" has lines longer than this window takes"_s) +
                                       u" - it has not been changed"_s);
        return;
    }
    if (!m_loaded && modificationTime(target)) {
        m_services.dialogs.message(this, u"Can't open the file "_s + m_file + u" for update"_s);
        return;
    }
    BusyPointer busy(this);
    const UpdateOutcome outcome =
        updateArticle(target, withCrLf(m_ui.Text1->document()->toRawText()), m_state.UserFullName,
                      m_services.clock.now(), m_encoding, m_loaded);
    busy.release();
    if (!outcome.replace.interrupted.isEmpty())
        m_services.dialogs.message(this, interruptedUpdatesMessage(outcome.replace.interrupted, m_file));
    if (!outcome.replace.replaced() || !outcome.reread) {
        m_services.dialogs.message(this, updateFailure(outcome));
        return;
    }
    showText(file, *outcome.reread);
    m_services.dialogs.message(this, u"File "_s + m_file + u" has been updated"_s);
}

} // namespace pbk
