#include "windows/PBK1-2.h"

#include "core/ArticleRows.h"
#include "platform/BusyPointer.h"
#include "platform/Caption.h"
#include "platform/Keyboard.h"
#include "platform/Paths.h"
#include "windows/WindowDirector.h"

using namespace Qt::StringLiterals;

namespace pbk {

Form3::Form3(AppState& state, Services& services, WindowDirector& director, const QString& title,
             const QString& directory)
    : m_state(state)
    , m_services(services)
    , m_director(director)
    , m_title(title)
    , m_directory(directory) {
    m_ui.setup(this);
    pressButtonsWithReturn(this);
    showFocusFromTheStart(this);
    connect(m_ui.Command1, &QPushButton::clicked, this, &Form3::displayFullText);
    connect(m_ui.List1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        m_ui.List1->setCurrentItem(item);
        displayFullText();
    });
    connect(m_ui.Command3, &QPushButton::clicked, this, &Form3::listAllArticles);
    connect(m_ui.Command4, &QPushButton::clicked, this, &Form3::printArticle);
    connect(m_ui.Command2, &QPushButton::clicked, this, &QWidget::close);
}

void Form3::load() {
    placeWindow(this, 7416, 4176);
    setCaption(this, m_title);
    m_ui.List1->clear();
    // The same directory as the notice setting, to the letter, lists as the Notice Board.
    const bool noticeBoard = m_directory == m_state.settings.NoticeDirectory;
    if (noticeBoard)
        m_ui.Command3->hide();
    const double period = noticeBoard ? m_state.settings.NoticePeriod : m_state.settings.NewsPeriod;
    const std::optional<QList<ArticleRow>> rows =
        articleRows(m_directory, recentSince(m_services.clock.now(), period));
    if (!rows) {
        m_services.dialogs.message(this, u"Directory "_s + m_directory + u" cannot be found"_s);
        return;
    }
    showRows(*rows);
    m_ui.Label1->setText(recentCountText(period, rows->size()));
}

void Form3::showRows(const QList<ArticleRow>& rows) {
    m_ui.List1->addRows(rows);
}

QString Form3::selectedFileName() const {
    return ListBox::fileName(m_ui.List1->selectedRow());
}

void Form3::displayFullText() {
    m_state.CurrentFile = selectedFileName();
    m_director.showArticleText(m_directory, m_state.CurrentFile);
}

void Form3::listAllArticles() {
    BusyPointer busy(this);
    m_ui.List1->clear();
    const std::optional<QList<ArticleRow>> rows = articleRows(m_directory, QDateTime());
    if (!rows) {
        busy.release();
        m_services.dialogs.message(this, u"Directory "_s + m_directory + u" still cannot be found"_s);
        return;
    }
    showRows(*rows);
    busy.release();
    m_ui.Label1->setText(totalCountText(rows->size()));
}

void Form3::printArticle() {
    BusyPointer busy(this);
    const QString name = selectedFileName();
    m_state.CurrentFile = name;
    const PrintResult result = printFile(m_services.printer, u"Network News - file "_s + name,
                                         NativePath::fromConfigured(m_directory).entry(name), 80);
    busy.release();
    m_services.dialogs.message(this, printResultMessage(result, articlePrintMessages()));
}

} // namespace pbk
