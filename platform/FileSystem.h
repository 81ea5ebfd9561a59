#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace pbk {

// Every path here is a configured path (see Paths.h); the functions map it themselves.

// The ordinary, visible files of the directory whose names end in ".txt" in any letter case, in the order
// the directory yields them; nullopt when the directory cannot be listed. Directories (even one named
// OLD.TXT) and hidden files are not listed.
std::optional<QStringList> listTextFiles(const QString& directory);

// The file's last-modification date and time in local time, a time outside the years 1 to 9999 taken as
// the nearest end of that range; nullopt when it cannot be read.
std::optional<QDateTime> modificationTime(const QString& path);

// Opens the file for reading and closes it again; on failure error receives the system's text for it.
bool canOpenForReading(const QString& path, QString* error = nullptr);

// Opens the file for appending, creating it empty when it is missing, and closes it again; never changes
// an existing file's content.
bool canOpenForAppending(const QString& path, QString* error = nullptr);

// The system's text for an error number, such as "No such file or directory".
QString systemErrorText(int error);

// The directory that holds the running program.
QString programDirectory();

} // namespace pbk
