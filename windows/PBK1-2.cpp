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
    connect(m_ui.Command1, &QPushButton::clicked, this, &Form3::displayFullText);
    connect(m_ui.List1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        m_ui.List1->setCurrentRow(index.row());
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
    std::optional<ArticleListing> listing =
        listArticles(m_directory, recentSince(m_services.clock.now(), period));
    if (!listing) {
        m_services.dialogs.message(this, u"Directory "_s + m_directory + u" cannot be found"_s);
        return;
    }
    m_ui.List1->setListing(std::move(*listing));
    m_ui.Label1->setText(recentCountText(period, m_ui.List1->count()));
    reportIncomplete();
}

void Form3::reportIncomplete() {
    if (!m_ui.List1->rows().incomplete())
        return;
    // Said once the rows and the count stand, so that the user sees what the message is about.
    m_services.dialogs.message(this, u"Directory "_s + m_directory +
                                         u" could not be read completely - the list may be incomplete"_s);
}

QString Form3::selectedFileName() const {
    return m_ui.List1->fileName(m_ui.List1->selectedRow());
}

void Form3::displayFullText() {
    m_state.CurrentFile = selectedFileName();
    m_director.showArticleText(m_directory, m_state.CurrentFile);
}

void Form3::listAllArticles() {
    BusyPointer busy(this);
    m_ui.List1->clear();
    std::optional<ArticleListing> listing = listArticles(m_directory, QDateTime());
    if (!listing) {
        busy.release();
        m_services.dialogs.message(this, u"Directory "_s + m_directory + u" still cannot be found"_s);
        return;
    }
    m_ui.List1->setListing(std::move(*listing));
    busy.release();
    m_ui.Label1->setText(totalCountText(m_ui.List1->count()));
    reportIncomplete();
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
