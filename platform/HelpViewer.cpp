#include "platform/HelpViewer.h"

#include "platform/Paths.h"

#include <QProcess>

namespace pbk {

bool ProgramHelpViewer::open(const QString& viewer, const QString& helpFile) {
    if (viewer.isEmpty())
        return false;
    return QProcess::startDetached(viewer, {localPath(helpFile)});
}

} // namespace pbk
