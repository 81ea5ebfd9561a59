#pragma once

#include "app/settings.h"

#include <QString>

#include <optional>

namespace pbk {

// The program-wide state: decided by the start-up and alive for the whole run.
struct AppState {
    Settings settings;
    // The Today's News stamp as last announced; empty when the file could not be read.
    QString LatestNewsStamp;
    QString UserFullName = QStringLiteral("Not set");
    // Unset when the environment has no PBKADMIN; unset counts as false.
    std::optional<bool> AdminMode;
    // What the last opener chose; each window keeps its own copy of what it was opened with.
    QString CurrentTitle;
    QString CurrentDirectory;
    QString CurrentFile;

    bool isAdministrator() const { return AdminMode.value_or(false); }
};

} // namespace pbk
