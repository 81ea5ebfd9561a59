#pragma once

// What the fuzz targets share: a property that does not hold ends the run with its name, so libFuzzer
// keeps the input that broke it; and a scratch folder of real files, since the readers read real files.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace pbk::fuzz {

inline void require(bool holds, const char* property) {
    if (holds)
        return;
    (void)std::fprintf(stderr, "Property broken: %s\n", property); // aborting either way
    std::abort();
}

// A file of the scratch folder, holding exactly these bytes.
inline QString scratchFile(const QString& name, const QByteArray& bytes) {
    static QTemporaryDir folder;
    require(folder.isValid(), "the scratch folder exists");
    QString path = folder.filePath(name);
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
            "the scratch file is written");
    return path;
}

} // namespace pbk::fuzz
