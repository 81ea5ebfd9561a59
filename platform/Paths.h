#pragma once

#include <QString>

namespace pbk {

// Configured paths are written as on the shared drives ("i:\news\faq"); the file system sees them mapped:
// "\" and "/" both separate names, a leading drive letter "X:" stands for /mnt/x, and every name on the way
// is matched regardless of letter case when the exact name does not exist (the drives ignore case).
QString localPath(const QString& configuredPath);

// Joins a directory and a name with the separator that the directory itself uses: a backslash after a
// drive-letter or backslash path, a slash otherwise, so displayed paths read naturally either way.
QString joinPath(const QString& directory, const QString& name);

// True when the path begins with a drive letter and a colon.
bool hasDriveLetter(const QString& path);

} // namespace pbk
