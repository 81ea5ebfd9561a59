#include "platform/HelpViewer.h"

#include "platform/Paths.h"

#include <QDir>
#include <QProcess>

namespace pbk {

bool ProgramHelpViewer::open(const QString& viewer, const QString& helpFile) {
    if (viewer.isEmpty())
        return false;
    QString file = localPath(helpFile);
    // The viewer starts in this program's working directory, so the absolute path names the same file.
    if (file.startsWith(u'-'))
        file = QDir::current().absoluteFilePath(file);
    return QProcess::startDetached(viewer, {file});
}

} // namespace pbk
