/*
 * The list holds the current result set: filling it loads every question of the directory, and
 * each search filters the rows still in it, so searches add up until Clear search reads the
 * directory again. The count label and the caption of Command3 are updated along the way. Showing
 * and printing both take the file name from the selected row and put it in the shared CurrentFile
 * before passing it on. The constructor only builds and connects the controls; load() must follow
 * to fill the list.
 */
#include "windows/PBK1-5.h"

#include "core/FileStamp.h"
#include "core/QuestionRows.h"
#include "platform/BusyPointer.h"
#include "platform/Caption.h"
#include "platform/Keyboard.h"
#include "platform/Paths.h"
#include "windows/WindowDirector.h"

using namespace Qt::StringLiterals;

namespace pbk {

Form7::Form7(AppState& state, Services& services, WindowDirector& director, const QString& title,
             const QString& directory)
    : m_state(state)
    , m_services(services)
    , m_director(director)
    , m_title(title)
    , m_directory(directory) {
    m_ui.setup(this);
    pressButtonsWithReturn(this);
    showFocusFromTheStart(this);
    connect(m_ui.Command1, &QPushButton::clicked, this, &Form7::displayFullText);
    connect(m_ui.List1, &QListWidget::itemDoubleClicked, this, &Form7::displayFullText);
    connect(m_ui.Command2, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui.Command3, &QPushButton::clicked, this, &Form7::search);
    connect(m_ui.Command4, &QPushButton::clicked, this, &Form7::printFaq);
    connect(m_ui.Command5, &QPushButton::clicked, this, &Form7::clearSearch);
}

void Form7::load() {
    placeWindow(this, 7404, 4164);
    setCaption(this, m_title);
    BusyPointer busy(this);
    if (!fillFullList()) {
        // Ends the busy state before the message, which waits for the user.
        busy.release();
        m_services.dialogs.message(this,
                                   u"The Frequently Asked Questions service is not currently available"_s);
    }
}

// The list is emptied before the directory is read, so after false it stays empty while Label1
// keeps its former text; each caller words its own message.
bool Form7::fillFullList() {
    m_ui.List1->clear();
    std::optional<QList<QuestionRow>> rows = listQuestions(m_directory);
    if (!rows)
        return false;
    m_ui.List1->setRows(std::move(*rows));
    m_ui.Label1->setText(u"Questions asked: "_s + numberForm(m_ui.List1->count()));
    return true;
}

void Form7::search() {
    // The label shows the text in capitals; the rows are matched against it as typed, letter case
    // ignored, since capitals of some letters spell differently ("straße" is "STRASSE").
    const QString text =
        m_services.dialogs.input(this, u"Please enter a word or phrase to search titles for"_s);
    if (text.isEmpty())
        return;
    m_ui.Label1->setText(u"Searching for '"_s + text.toUpper() + u'\'');
    BusyPointer busy(this);
    // The search runs inside the click: paint the label now, not after it.
    m_ui.Label1->repaint();
    // Starts from what the last search left: if "printer" kept 6 of 40 questions, a following
    // "paper" tests only those 6.
    const QList<QuestionRow> rows = m_ui.List1->rows();
    const QList<QuestionRow> kept = m_ui.Check1->isChecked()
                                        ? rowsMatchingFullText(rows, m_state.settings.FaqDirectory, text)
                                        : rowsMatchingTitle(rows, text);
    m_ui.List1->keepRows(kept);
    m_ui.Label1->setText(u"Questions matching: "_s + numberForm(double(kept.size())));
    // With one match or none the caption stays as it was, so narrowing 6 rows to 1 still leaves
    // "&Narrow search".
    if (kept.size() > 1)
        m_ui.Command3->setText(u"&Narrow search"_s);
}

void Form7::clearSearch() {
    setCaption(this, m_title);
    m_ui.Command3->setText(u"&Search"_s);
    BusyPointer busy(this);
    if (!fillFullList()) {
        busy.release();
        m_services.dialogs.message(this, u"Directory "_s + m_directory + u" cannot be found"_s);
    }
}

void Form7::displayFullText() {
    const QListWidgetItem* row = m_ui.List1->selectedRow();
    // Returning here leaves CurrentFile at its previous value.
    if (!row)
        return;
    m_state.CurrentFile = ListBox::fileName(row);
    m_director.showArticleText(m_directory, m_state.CurrentFile);
}

void Form7::printFaq() {
    BusyPointer busy(this);
    const QString name = ListBox::fileName(m_ui.List1->selectedRow());
    // Stored even when empty, so printing without a selection clears CurrentFile, unlike
    // displayFullText().
    m_state.CurrentFile = name;
    // No row selected: nothing is opened and nothing would print.
    const PrintResult result = name.isEmpty()
                                   ? PrintResult::CannotOpen
                                   : printFile(m_services.printer, u"Network News - file "_s + name,
                                               NativePath::fromConfigured(m_directory).entry(name));
    busy.release();
    m_services.dialogs.message(this, printResultMessage(result, articlePrintMessages()));
}

} // namespace pbk
