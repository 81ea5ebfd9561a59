#pragma once

// The texts of list rows, top to bottom, for comparing what a list shows with what a test expects.

#include <QList>
#include <QStringList>

namespace pbk::test {

template <typename Row> QStringList rowTexts(const QList<Row>& rows) {
    QStringList texts;
    texts.reserve(rows.size());
    for (const Row& row : rows)
        texts.append(row.text);
    return texts;
}

} // namespace pbk::test
