#include "platform/TextDocument.h"

#include "platform/LineReader.h"

using namespace Qt::StringLiterals;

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

std::optional<TextDocument> readTextFile(const QString& path, QString* error, qint64 largest) {
    return readTextFile(NativePath::fromConfigured(path), error, largest);
}

std::optional<TextDocument> readTextFile(const NativePath& path, QString* error, qint64 largest) {
    TextDocument document;
    {
        LineReader reader(path);
        reader.setReadLimit(largest);
        reader.trackIdentity();
        if (!readAll(reader, document.lines, error))
            return std::nullopt;
        document.encoding = reader.encoding();
        document.notShown = reader.bytesNotRead();
        if (!reader.decodedAmbiguously()) {
            document.identity = reader.identity().value_or(FileIdentity());
            return document;
        }
    }
    // The file proved to be in another encoding than its first lines suggested: read it again, in the
    // encoding the whole of it was judged to be in.
    LineReader reader(path, document.encoding);
    reader.setReadLimit(largest);
    reader.trackIdentity();
    document.lines.clear();
    if (!readAll(reader, document.lines, error))
        return std::nullopt;
    document.notShown = reader.bytesNotRead();
    document.identity = reader.identity().value_or(FileIdentity());
    return document;
}

QString notShownLine(qint64 bytes) {
    return u"[The rest of this file ("_s + QString::number(bytes) + u" bytes) is not shown]"_s;
}

} // namespace pbk
