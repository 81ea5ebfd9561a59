#pragma once

#include <QString>
#include <QStringView>

namespace pbk {

// Appends text at the end of a shared file (a configured path), creating the file when it is missing.
// Many workstations append to the same file: the text goes in as one piece under an exclusive POSIX
// record lock on the whole file, held only for the append, so writers that lock the same way never
// interleave and none is lost. When the append fails part-way (disk full, drive lost) the file is cut back
// to the length it had before; on any failure nothing of the text is left behind, the function returns
// false and error receives the system's text for it.
bool appendText(const QString& path, QStringView text, QString* error = nullptr);

} // namespace pbk
