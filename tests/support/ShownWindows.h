#pragma once

// Every window of the program shown over a ServiceFixture's files, by one name each, for the suites that
// look at all of them alike: "main", "todayNews", "newsList", "noticeList", "articleText", "feedback",
// "about", "faq" and "status".

#include "support/ArticleLists.h"
#include "support/ServiceFixture.h"
#include "windows/FORM8.h"
#include "windows/PBK1.h"

#include <QTest>

#include <memory>

namespace pbk::test {

// Shows the named window; the main window is built into mainWindow, which owns it.
inline QWidget* showWindow(ServiceFixture& f, std::unique_ptr<Form1>& mainWindow, const QString& window) {
    using namespace Qt::StringLiterals;
    const Settings& s = f.state.settings;
    if (window == u"main") {
        mainWindow = std::make_unique<Form1>(f.state, f.services, f.director);
        mainWindow->writeCaption();
        mainWindow->show();
        return mainWindow.get();
    }
    if (window == u"todayNews")
        return f.director.showTodayNews();
    if (window == u"newsList")
        return onceListed(f.director.showArticleList(u"News in Detail"_s, s.NewsDirectory));
    if (window == u"noticeList")
        return onceListed(f.director.showArticleList(u"Notice Board"_s, s.NoticeDirectory));
    if (window == u"articleText")
        return f.director.showArticleText(s.NewsDirectory, u"NEWS1.TXT"_s);
    if (window == u"feedback")
        return f.director.showFeedback();
    if (window == u"about")
        return f.director.showAbout();
    if (window == u"faq")
        return f.director.showFaq(u"Frequently Asked Questions"_s, s.FaqDirectory);
    if (window == u"status") {
        Form8* status = f.director.showStatus();
        // With its counts, which come from the file workers.
        if (!QTest::qWaitFor([status] { return status->showsCounts(); }))
            qWarning("the status panel's counts did not come");
        return status;
    }
    qFatal("no window %s", qPrintable(window));
}

} // namespace pbk::test
