#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pbk {

// The process environment as "NAME=value" entries, taken once.
class Environment {
public:
    explicit Environment(QStringList entries);
    // The environment of this process.
    static Environment current();

    // The entry at position index, from 0; the empty text past the last one.
    QString entry(qsizetype index) const;
    // The value of the variable named exactly name (letter case counts); nullopt when there is none.
    std::optional<QString> value(const QString& name) const;

private:
    QStringList m_entries;
};

} // namespace pbk
