#include "core/QuestionRows.h"

#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/PlainText.h"
#include "platform/TextDocument.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <functional>

using namespace Qt::StringLiterals;

namespace pbk {

namespace {

// A question file up to this size is read whole for a search; a longer one line by line.
constexpr qint64 kWholeSearchLimit = qint64(4) * 1024 * 1024;

} // namespace

QString questionRow(const QString& firstLine, const QString& fileName) {
    return trimBlanks(firstLine) + u" ("_s + fileName.chopped(std::min<qsizetype>(4, fileName.size())) + u')';
}

std::optional<QList<QuestionRow>> listQuestions(const QString& directory) {
    const Directory local(NativePath::fromConfiguredDirectory(directory));
    const std::optional<QStringList> names = local.textFiles();
    if (!names)
        return std::nullopt;
    QList<QuestionRow> rows;
    rows.reserve(names->size());
    for (const QString& name : *names)
        rows.append({questionRow(readFirstLine(local, name), name), name});
    return rows;
}

QuestionOrder::QuestionOrder() {
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

bool QuestionOrder::operator()(const QString& left, const QString& right) const {
    if (const int order = m_collator.compare(left, right); order != 0)
        return order < 0;
    if (const int order = left.compare(right, Qt::CaseInsensitive); order != 0)
        return order < 0;
    return left < right;
}

void sortQuestionRows(QList<QuestionRow>& rows) {
    const QuestionOrder order;
    std::sort(rows.begin(), rows.end(), [&order](const QuestionRow& left, const QuestionRow& right) {
        if (left.text != right.text)
            return order(left.text, right.text);
        return left.fileName < right.fileName;
    });
}

QList<QuestionRow> rowsMatchingTitle(const QList<QuestionRow>& rows, const QString& text) {
    const QStringMatcher matcher(text, Qt::CaseInsensitive);
    QList<QuestionRow> kept;
    for (const QuestionRow& row : rows) {
        if (matcher.indexIn(row.text) >= 0)
            kept.append(row);
    }
    return kept;
}

QList<QuestionRow> rowsMatchingFullText(const QList<QuestionRow>& rows, const QString& faqDirectory,
                                        const QString& text) {
    const Directory local(NativePath::fromConfiguredDirectory(faqDirectory));
    const FullTextSearch search(text);
    QList<QuestionRow> kept;
    for (const QuestionRow& row : rows) {
        if (search.foundIn(local, row.fileName))
            kept.append(row);
    }
    return kept;
}

namespace {

// The characters beyond ASCII that fold to an ASCII letter (the Kelvin sign to "k", the long s to "s"),
// each with that letter, in UTF-8. None lies beyond the basic plane.
const QList<std::pair<char, QByteArray>>& foldingToAscii() {
    static const QList<std::pair<char, QByteArray>> found = [] {
        QList<std::pair<char, QByteArray>> characters;
        for (char32_t code = 0x80; code <= 0xFFFF; ++code) {
            const char32_t folded = QChar::toCaseFolded(code);
            if (folded < 0x80 && !QChar::isSurrogate(code))
                characters.append({char(folded), QString(QChar(code)).toUtf8()});
        }
        return characters;
    }();
    return found;
}

constexpr uchar asciiFolded(uchar byte) {
    return byte >= 'A' && byte <= 'Z' ? uchar(byte + ('a' - 'A')) : byte;
}

} // namespace

FullTextSearch::FullTextSearch(const QString& text)
    : m_matcher(text, Qt::CaseInsensitive) {
    // A text without line ends cannot match across one, so a file can be searched whole. The empty text
    // is in every line, so in every file that has one: that is for the line reader to say.
    m_whole = !text.isEmpty() && !text.contains(u'\r') && !text.contains(u'\n');
    bool ascii = m_whole;
    for (const QChar ch : text)
        ascii = ascii && ch.unicode() < 0x80;
    if (!ascii)
        return;
    for (const QChar ch : text)
        m_folded.append(char(asciiFolded(uchar(ch.unicode()))));
    m_skip.fill(m_folded.size());
    for (qsizetype i = 0; i + 1 < m_folded.size(); ++i)
        m_skip[uchar(m_folded[i])] = m_folded.size() - 1 - i;
    for (const auto& [letter, bytes] : foldingToAscii()) {
        if (m_folded.contains(letter))
            m_unsafe.append(bytes);
    }
}

bool FullTextSearch::foundIn(const Directory& directory, const QString& name) const {
    if (m_whole) {
        int error = 0;
        const std::optional<QByteArray> bytes = directory.readFile(name, kWholeSearchLimit, &error);
        if (!bytes && error != EFBIG)
            return false;
        if (bytes) {
            if (!m_folded.isEmpty() &&
                std::none_of(m_unsafe.begin(), m_unsafe.end(),
                             [&](const QByteArray& unsafe) { return bytes->contains(unsafe); }))
                return foundInBytes(*bytes);
            if (const std::optional<QString> text = decodeUtf8(*bytes))
                return m_matcher.indexIn(*text) >= 0;
        }
    }
    // A legacy file, or a long one: line by line, as it is shown, and as far as the text window shows it
    // (the rest of a longer file is never seen there either).
    LineReader reader(directory, name);
    reader.setReadLimit(kLongestShownText);
    QString line;
    while (reader.readLine(line)) {
        if (m_matcher.indexIn(line) >= 0)
            return true;
    }
    return false;
}

bool FullTextSearch::foundInBytes(QByteArrayView bytes) const {
    // Every byte of a character beyond ASCII is 0x80 or above, in UTF-8 and in Windows-1252 alike, and
    // no such character folds to an ASCII letter here (the file holds none that does): so the text of
    // plain ASCII letters is found in the bytes, letter case folded, exactly where it is in the lines.
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();
    const qsizetype last = m_folded.size() - 1;
    const auto* needle = reinterpret_cast<const uchar*>(m_folded.constData());
    for (qsizetype at = last; at < size; at += m_skip[asciiFolded(data[at])]) {
        qsizetype matched = 0;
        while (matched <= last && asciiFolded(data[at - matched]) == needle[last - matched])
            ++matched;
        if (matched > last)
            return true;
    }
    return false;
}

} // namespace pbk
