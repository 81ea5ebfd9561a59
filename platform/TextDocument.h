#pragma once

#include "platform/FileIdentity.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pbk {

struct TextDocument {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Utf8;
    // The file as it was when these lines were read from it.
    FileIdentity identity;
};

// Reads every line of a file; nullopt when it cannot be opened or a read fails part-way (error receives the
// system's text), so a half-read file is never taken for the whole.
std::optional<TextDocument> readTextFile(const QString& path, QString* error = nullptr);
std::optional<TextDocument> readTextFile(const NativePath& path, QString* error = nullptr);

} // namespace pbk
