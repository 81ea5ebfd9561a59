#pragma once

#include "platform/Environment.h"

#include <QByteArray>

#include <optional>

namespace pbk {

// The user's own state folder: $XDG_STATE_HOME/pelbrook, or ~/.local/state/pelbrook (a relative
// XDG_STATE_HOME is no folder, as the XDG rules have it), made (mode 0700, with any missing parents) when
// create is set and it is missing; a looser mode on the user's own folder is tightened to 0700. nullopt,
// with error set, when it is not there or cannot be made, or when what stands there is not this user's
// own folder (another user's, a link, a file: EACCES, ELOOP, ENOTDIR).
std::optional<QByteArray> stateFolder(const Environment& environment, bool create, int& error);

// The same for this process's own environment.
inline std::optional<QByteArray> stateFolder(bool create, int& error) {
    return stateFolder(Environment::current(), create, error);
}

} // namespace pbk
