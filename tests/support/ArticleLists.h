#pragma once

// Waiting on an article list window, which reads its directory and its titles on file workers.

#include "windows/PBK1-2.h"

#include <QPointer>
#include <QTest>

namespace pbk::test {

// True once the window has read its directory, so that its rows and its count label stand.
[[nodiscard]] inline bool listingEnded(Form3* window) {
    const QPointer<Form3> list(window);
    return list && QTest::qWaitFor([&list] { return !list || !list->isReading(); }) && list;
}

// The window once it has read its directory, as the user finds it a moment after it opened.
inline Form3* onceListed(Form3* window) {
    if (window && !listingEnded(window))
        qWarning("the article list is still reading its directory");
    return window;
}

// True once every row that the list shows, whole or in part, shows its title.
[[nodiscard]] inline bool shownTitlesRead(const ArticleListBox* list) {
    return QTest::qWaitFor([list] {
        for (int row = 0; row < list->count(); ++row) {
            const QRect shown = list->visualRect(list->model()->index(row, 0));
            if (shown.intersects(list->viewport()->rect()) && !list->rows().hasTitle(row))
                return false;
        }
        return true;
    });
}

} // namespace pbk::test
