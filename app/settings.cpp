#include "app/settings.h"

#include "platform/Paths.h"
#include "platform/TextFile.h"

using namespace Qt::StringLiterals;

namespace pbk {

double readNumber(QStringView text) {
    QString compact;
    for (const QChar ch : text) {
        if (ch != u' ' && ch != u'\t')
            compact.append(ch);
    }
    qsizetype end = 0;
    if (end < compact.size() && (compact.at(end) == u'+' || compact.at(end) == u'-'))
        ++end;
    qsizetype digits = 0;
    while (end < compact.size() && compact.at(end).isDigit() && compact.at(end).unicode() < 128) {
        ++end;
        ++digits;
    }
    if (end < compact.size() && compact.at(end) == u'.') {
        qsizetype fraction = end + 1;
        while (fraction < compact.size() && compact.at(fraction).isDigit() &&
               compact.at(fraction).unicode() < 128)
            ++fraction;
        if (fraction > end + 1) {
            digits += fraction - end - 1;
            end = fraction;
        }
    }
    if (digits == 0)
        return 0;
    bool ok = false;
    const double value = QStringView(compact).left(end).toDouble(&ok);
    return ok ? value : 0;
}

QString configurationKey(const QString& line) {
    if (!line.contains(u'='))
        return QString();
    return trimBlanks(line, true, true).toUpper().left(7);
}

void applyConfigurationLine(Settings& settings, const QString& line) {
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return;
    QString value = line.mid(equals + 1);
    // One trailing separator goes before any blank is trimmed: "dir\ " keeps its backslash.
    if (value.endsWith(u'\\') || value.endsWith(u'/'))
        value.chop(1);
    const QString key = configurationKey(line);
    const QString text = trimBlanks(value, false, true);

    if (key == u"TODAYFI")
        settings.TodayFile = text;
    else if (key == u"HELPFIL")
        settings.HelpFile = text;
    else if (key == u"HELPDES")
        settings.NewsDirectory = text;
    else if (key == u"NOTICED")
        settings.NoticeDirectory = text;
    else if (key == u"FAQDIR=")
        settings.FaqDirectory = text;
    else if (key == u"FEEDBAC")
        settings.FeedbackFile = text;
    else if (key == u"SUPPORT")
        settings.SupportNumber = text;
    else if (key == u"HELPVIE")
        settings.HelpViewer = text;
    else if (key == u"ABOUTFI")
        settings.AboutFile = value;
    else if (key == u"FIRSTFO")
        settings.FirstForm = text.toUpper();
    else if (key == u"NEWSPER")
        settings.NewsPeriod = readNumber(value);
    else if (key == u"SCANPER")
        settings.ScanPeriod = readNumber(value);
    else if (key == u"NOTICEP")
        settings.NoticePeriod = readNumber(value);
    else if (key == u"NOTICEC")
        settings.NoticeCheckDays = readNumber(value);
    else if (key == u"FAQCHEC")
        settings.FaqCheckDays = readNumber(value);
}

bool loadConfiguration(const QString& programDirectory, Settings& settings, QStringList* keysRead) {
    settings = Settings();
    LineReader reader(joinPath(programDirectory, u"pbk.ini"_s));
    if (!reader.isOpen())
        return false;
    QString line;
    while (reader.readLine(line)) {
        applyConfigurationLine(settings, line);
        if (keysRead && line.contains(u'='))
            keysRead->append(configurationKey(line));
    }
    return true;
}

} // namespace pbk
