#include "bench/WindowRuns.h"

#include "windows/PBK1-2.h"
#include "windows/PBK1-5.h"

using namespace Qt::StringLiterals;

namespace pbk::bench {

namespace {

// The article list reads its directory and its titles on file workers: it has done its work once the
// listing has ended and the rows on show have their titles.
void waitUntilRead(const Form3* articles) {
    const ArticleListBox* list = articles->controls().List1;
    const auto read = [articles, list] {
        if (articles->isReading())
            return false;
        for (int row = 0; row < list->count(); ++row) {
            if (list->visualRect(list->model()->index(row, 0)).intersects(list->viewport()->rect()) &&
                !list->rows().hasTitle(row))
                return false;
        }
        return true;
    };
    while (!read())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

WindowRuns::WindowRuns() {
    m_fixture.state.settings.NoticeDirectory.clear();
}

void WindowRuns::waitUntilPainted(const QWidget* widget, const char* what) {
    if (!m_watch.waitUntilPainted(widget) && m_problem.isEmpty())
        m_problem = QString::fromLatin1(what) + u" was never painted"_s;
}

void WindowRuns::openArticleList(const QString& directory, double periodDays) {
    m_watch.forget();
    m_fixture.state.settings.NewsPeriod = periodDays;
    m_articles = m_fixture.director.showArticleList(u"News in Detail"_s, directory);
    if (!m_articles) {
        m_problem = u"the article list did not open"_s;
        return;
    }
    waitUntilRead(m_articles);
    waitUntilPainted(m_articles->controls().List1->viewport(), "the article list");
    noteScreenful();
}

void WindowRuns::noteScreenful() {
    const ArticleListBox* list = m_articles->controls().List1;
    qsizetype shown = 0;
    for (int row = 0; row < list->count(); ++row) {
        if (!list->visualRect(list->model()->index(row, 0)).intersects(list->viewport()->rect()))
            break;
        ++shown;
    }
    if (shown > 0 || list->count() == 0)
        m_articleScreenful = std::max(m_articleScreenful, shown);
}

void WindowRuns::listAllArticles() {
    if (!m_articles)
        return;
    m_watch.forget();
    m_articles->controls().Command3->click();
    waitUntilRead(m_articles);
    // A list that did not change would not be painted again; one that did is painted once either way.
    QWidget* viewport = m_articles->controls().List1->viewport();
    viewport->update();
    waitUntilPainted(viewport, "the article list");
    noteScreenful();
}

void WindowRuns::readyArticleList(const QString& directory) {
    if (m_articles && m_fixture.director.articleList() == m_articles && m_articles->directory() == directory)
        return;
    closeAll();
    openArticleList(directory);
}

QStringList WindowRuns::articleRows() const {
    QStringList rows;
    if (!m_articles)
        return rows;
    const ArticleListBox* list = m_articles->controls().List1;
    for (int i = 0; i < list->count(); ++i)
        rows.append(i < m_articleScreenful
                        ? list->rowText(i)
                        : list->model()->index(i, 0).data(ArticleListModel::UntitledTextRole).toString());
    return rows;
}

void WindowRuns::openFaq(const QString& directory) {
    m_watch.forget();
    m_fixture.state.settings.FaqDirectory = directory;
    m_faq = m_fixture.director.showFaq(u"Frequently Asked Questions"_s, directory);
    m_faqNarrowed = false;
    if (!m_faq) {
        m_problem = u"the FAQ window did not open"_s;
        return;
    }
    waitUntilPainted(m_faq, "the FAQ window");
}

void WindowRuns::readyFaq(const QString& directory) {
    if (!m_faq || m_fixture.director.faq() != m_faq || m_faq->directory() != directory) {
        closeAll();
        openFaq(directory);
        return;
    }
    m_fixture.state.settings.FaqDirectory = directory;
    if (m_faqNarrowed)
        m_faq->controls().Command5->click();
    m_faqNarrowed = false;
}

void WindowRuns::searchFaq(const QString& text, bool fullText) {
    if (!m_faq)
        return;
    m_watch.forget();
    m_faq->controls().Check1->setChecked(fullText);
    m_fixture.dialogs.inputs.append(text);
    m_faq->controls().Command3->click();
    m_faqNarrowed = true;
    QWidget* viewport = m_faq->controls().List1->viewport();
    viewport->update();
    waitUntilPainted(viewport, "the FAQ list");
}

QStringList WindowRuns::faqRows() const {
    QStringList texts;
    if (m_faq) {
        for (const QuestionRow& row : m_faq->controls().List1->rows())
            texts.append(row.text);
    }
    return texts;
}

void WindowRuns::closeAll() {
    m_fixture.director.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_articles = nullptr;
    m_faq = nullptr;
    m_faqNarrowed = false;
}

} // namespace pbk::bench
