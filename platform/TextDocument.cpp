#include "platform/TextDocument.h"

#include "platform/LineReader.h"

namespace pbk {

namespace {

// Reads every line; false (error receives the system's text) when the file did not open or a read failed
// part-way.
bool readAll(LineReader& reader, QStringList& lines, QString* error) {
    QString line;
    while (reader.readLine(line))
        lines.append(line);
    if (reader.isOpen() && !reader.readFailed())
        return true;
    if (error)
        *error = reader.errorString();
    return false;
}

} // namespace

std::optional<TextDocument> readTextFile(const QString& path, QString* error) {
    return readTextFile(NativePath::fromConfigured(path), error);
}

std::optional<TextDocument> readTextFile(const NativePath& path, QString* error) {
    TextDocument document;
    {
        LineReader reader(path);
        reader.trackIdentity();
        if (!readAll(reader, document.lines, error))
            return std::nullopt;
        document.encoding = reader.encoding();
        if (!reader.decodedAmbiguously()) {
            document.identity = reader.identity().value_or(FileIdentity());
            return document;
        }
    }
    // The file proved to be Windows-1252 after earlier lines had been read as UTF-8: read it again whole.
    LineReader reader(path, TextEncoding::Windows1252);
    reader.trackIdentity();
    document.lines.clear();
    if (!readAll(reader, document.lines, error))
        return std::nullopt;
    document.identity = reader.identity().value_or(FileIdentity());
    return document;
}

} // namespace pbk
