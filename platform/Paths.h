#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

namespace pbk {

// Configured paths are written as on the shared drives ("i:\news\faq"); the file system sees them mapped:
// "\" and "/" both separate names, a leading drive letter "X:" stands for /mnt/x, and every name on the way
// is matched regardless of letter case when the exact name does not exist (the drives ignore case). A
// network path ("\\server\share\...") gives the empty path, which no file has (see MountTable.h).
QString localPath(const QString& configuredPath);

// Joins a directory and a name with the separator that the directory itself uses: a backslash after a
// drive-letter or backslash path, a slash otherwise, so displayed paths read naturally either way.
QString joinPath(const QString& directory, const QString& name);

// The longest name a directory entry may have on the file systems in use, in bytes of its encoding.
inline constexpr qsizetype kLongestName = 255;

// The name of a file kept beside the file `name` (its lock "NAME.lock", a temporary ".NAME.XXXXXX"):
// prefix + name + suffix, where that fits in kLongestName bytes. A longer one keeps as much of the name
// as fits (whole letters), then "~" and 16 hex digits of the SHA-256 of the whole name, then the suffix:
// every writer derives the same name for the same file, and two long names that begin alike still get
// names of their own.
QString besideName(const QString& prefix, const QString& name, const QString& suffix);

// True when the path begins with a drive letter and a colon.
bool hasDriveLetter(const QString& path);

// A path on the local file system, mapped once: nothing maps or case-matches it again. A command resolves
// its directory once and joins the names its listing gave, so a directory of thousands of files is
// looked up once, and every row opens exactly the file it was listed from.
class NativePath {
public:
    NativePath() = default;
    explicit NativePath(QString path)
        : m_path(std::move(path)) {}
    // The configured path mapped as localPath() does.
    static NativePath fromConfigured(const QString& configuredPath);
    // A configured directory mapped the same way; the empty directory is the root, "/".
    static NativePath fromConfiguredDirectory(const QString& configuredDirectory);

    // The entry `name` of this directory. The name is one name, joined literally whatever it holds
    // (blanks, backslashes, quotes); a name that would not stay inside the directory (".", "..", or
    // holding "/" or NUL) gives an invalid path that no file has. The empty name is the directory itself,
    // which no file operation takes for a file.
    NativePath entry(const QString& name) const;
    // True when the name is one entry's name, which entry() joins.
    static bool isEntryName(const QString& name);

    bool isValid() const { return !m_path.isEmpty(); }
    const QString& path() const { return m_path; }
    // A file kept beside this one (its lock, a temporary copy): the same directory, the name given by
    // besideName(); invalid when this path is.
    NativePath beside(const QString& prefix, const QString& suffix) const;
    // The path as the system takes it.
    QByteArray encoded() const;

private:
    QString m_path;
};

} // namespace pbk
