#pragma once

// A folder of its own that stops answering on demand (FrozenShare), for suites that need no fixture of
// their own beside it: the folder and the flag that freezes it are temporary, and the flag lies outside
// the folder, so that making and removing it never blocks.

#include "support/FrozenShare.h"

#include <QTemporaryDir>

namespace pbk::test {

class FreezableFolder {
public:
    FreezableFolder()
        : m_share(m_folder.path(), m_flagFolder.filePath(QStringLiteral("frozen"))) {}

    // False when the suite does not run under the shim (its CTest entry preloads it).
    static bool shimLoaded() { return FrozenShare::available(); }
    // How many file calls wait on the freeze now.
    static int waiting() { return FrozenShare::waiting(); }

    QString path() const { return m_folder.path(); }
    QString path(const QString& name) const { return m_folder.filePath(name); }

    // Write the folder's files before freezing it: the test's own calls into it would block as well.
    void freeze() { m_share.freeze(); }
    void thaw() { m_share.thaw(); }

private:
    QTemporaryDir m_folder;
    QTemporaryDir m_flagFolder;
    // After the folders, so that it thaws and waits for the workers before they go.
    FrozenShare m_share;
};

} // namespace pbk::test
