#include "windows/PBK1-2.h"

#include "core/ArticleRows.h"
#include "platform/BusyPointer.h"
#include "platform/Caption.h"
#include "windows/ListWindow.h"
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
    setUpListWindow(this, m_ui, &Form3::displayFullText);
    connect(m_ui.Command3, &QPushButton::clicked, this, &Form3::listAllArticles);
    connect(m_ui.Command4, &QPushButton::clicked, this, &Form3::printArticle);
}

void Form3::load() {
    placeWindow(this, Form3Definition::ClientWidth, Form3Definition::ClientHeight);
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
        m_services.dialogs.message(this, directoryNotFound(m_directory));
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
    m_director.showArticleText(m_directory, selectedFileName());
}

void Form3::listAllArticles() {
    BusyPointer busy(this);
    m_ui.List1->clear();
    std::optional<ArticleListing> listing = listArticles(m_directory, QDateTime());
    if (!listing) {
        busy.release();
        m_services.dialogs.message(this, directoryNotFound(m_directory, true));
        return;
    }
    m_ui.List1->setListing(std::move(*listing));
    busy.release();
    m_ui.Label1->setText(totalCountText(m_ui.List1->count()));
    reportIncomplete();
}

void Form3::printArticle() {
    // With no row selected the printer is still asked first; the bare directory then does not open as a file.
    printListedFile(this, m_services, m_directory, selectedFileName(), 80);
}

} // namespace pbk
