#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace pbk {

// Files are UTF-8; one that is not valid UTF-8 is a legacy file and reads as Windows-1252, so its accented
// letters survive. A file that is rewritten keeps the encoding it was read in.
enum class TextEncoding { Utf8, Windows1252 };

QString decodeText(QByteArrayView bytes, TextEncoding encoding);
// Characters that the encoding cannot hold are written as "?"; see missingCharacters().
QByteArray encodeText(QStringView text, TextEncoding encoding);
// The characters of text that the encoding cannot hold, each once, in the order they first occur.
QString missingCharacters(QStringView text, TextEncoding encoding);

// True when the bytes are valid UTF-8 (plain ASCII is).
bool isValidUtf8(QByteArrayView bytes);
// The bytes as UTF-8 text; nullopt when they are not valid UTF-8.
std::optional<QString> decodeUtf8(QByteArrayView bytes);

} // namespace pbk
