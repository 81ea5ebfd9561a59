#include "platform/PlainText.h"

using namespace Qt::StringLiterals;

namespace pbk {

QString trimBlanks(QStringView text, bool leading, bool trailing) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (leading && begin < end && text.at(begin) == u' ')
        ++begin;
    while (trailing && end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin).toString();
}

QString joinLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + u"\r\n"_s;
    return text;
}

QString withLineFeeds(QStringView crLfText) {
    QString text = crLfText.toString();
    text.replace(u"\r\n"_s, u"\n"_s);
    return text;
}

QString withCrLf(QStringView widgetText) {
    QString text;
    text.reserve(widgetText.size() + widgetText.size() / 16);
    for (qsizetype i = 0; i < widgetText.size(); ++i) {
        const QChar ch = widgetText.at(i);
        if (ch == u'\r' && i + 1 < widgetText.size() && widgetText.at(i + 1) == u'\n')
            continue; // the LF that follows writes the line end
        if (ch == u'\r' || ch == u'\n' || ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator)
            text += u"\r\n"_s;
        else
            text += ch;
    }
    return text;
}

} // namespace pbk
