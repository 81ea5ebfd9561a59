#pragma once

#include "app/settings.h"
#include "platform/Environment.h"
#include "platform/MountTable.h"

#include <QList>
#include <QString>

namespace pbk {

// A setting that names a file or a directory, with the key its line in "pbk.ini" is written with.
struct PathSetting {
    QString key;
    QString Settings::*field = nullptr;
};

// Every path setting, in the order of the sample "pbk.ini".
QList<PathSetting> pathSettings();

// Where gvfs mounts a desktop session's shares: $XDG_RUNTIME_DIR/gvfs; empty without a runtime directory.
QString gvfsDirectory(const Environment& environment);

// Replaces each network path among the settings by the folder it resolves to on this workstation. The
// mount table is read once at start-up, so the resolution is done once: the settings then name the
// mount's own path, and every use finds the rest in any letter case as for a drive letter. A path that
// does not resolve stays as written and leads nowhere: its service reports itself unavailable.
void resolveNetworkPaths(Settings& settings, const MountTable& mounts, const QString& gvfsDirectory);

} // namespace pbk
