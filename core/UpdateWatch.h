#pragma once

#include <QDateTime>
#include <QString>

namespace pbk {

// The main window's caption: "Pelbrook dd-mmm/hh:mm".
QString clockCaption(const QDateTime& now);

} // namespace pbk
