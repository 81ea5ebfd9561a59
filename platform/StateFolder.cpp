/*
 * Works out where this user's state folder lies, makes it on request, then checks what is really
 * there before handing out its path. The base comes from the environment, else from the password
 * database. Every failure returns nullopt with error set.
 */
#include "platform/StateFolder.h"

#include <QFile>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace pbk {

std::optional<QByteArray> stateFolder(const Environment& environment, bool create, int& error) {
    QString base = environment.value(u"XDG_STATE_HOME"_s).value_or(QString());
    // A relative XDG_STATE_HOME is no folder (the XDG rules say so): the default then.
    if (!base.startsWith(u'/')) {
        QString home = environment.value(u"HOME"_s).value_or(QString());
        if (!home.startsWith(u'/')) {
            const passwd* user = ::getpwuid(::geteuid());
            home = user ? QFile::decodeName(user->pw_dir) : QString();
        }
        if (!home.startsWith(u'/')) {
            error = ENOENT;
            return std::nullopt;
        }
        base = home + u"/.local/state"_s;
    }
    const QByteArray folder = QFile::encodeName(base + u"/pelbrook"_s);
    if (create) {
        // Makes each parent in turn, the search from 1 skipping the root slash. Results are
        // ignored, since a folder already there fails with EEXIST; the lstat below decides.
        for (qsizetype slash = folder.indexOf('/', 1); slash > 0; slash = folder.indexOf('/', slash + 1))
            ::mkdir(folder.left(slash).constData(), 0700);
        ::mkdir(folder.constData(), 0700);
    }
    struct stat st {};
    // lstat, not stat, so a link is seen as itself and refused even when it leads to a proper
    // folder.
    if (::lstat(folder.constData(), &st) != 0) {
        error = errno;
        return std::nullopt;
    }
    if (S_ISLNK(st.st_mode)) {
        error = ELOOP;
        return std::nullopt;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        error = S_ISDIR(st.st_mode) ? EACCES : ENOTDIR;
        return std::nullopt;
    }
    // The old texts of articles kept there are for this user's eyes only.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.constData(), 0700) != 0) {
        error = errno;
        return std::nullopt;
    }
    return folder;
}

} // namespace pbk
