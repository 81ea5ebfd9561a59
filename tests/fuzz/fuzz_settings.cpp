// Fuzzes the configuration reader with whole pbk.ini files, read from a real program directory. Beyond not
// crashing:
// - every period is a finite number, no text holds a line end, the cleaned texts end in no blank and
//   FirstForm is in upper case;
// - a setting line added at the end sets its setting and nothing else, however the file before it ended;
// - the settings written out as a configuration file read back as the same settings.

#include "FuzzCheck.h"
#include "app/settings.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;
using namespace pbk;
using pbk::fuzz::require;

namespace {

Settings load(const QByteArray& configuration) {
    const QString path = fuzz::scratchFile(u"pbk.ini"_s, configuration);
    Settings settings;
    require(loadConfiguration(QFileInfo(path).path(), settings), "the configuration file opens");
    return settings;
}

bool operator==(const Settings& a, const Settings& b) {
    return a.TodayFile == b.TodayFile && a.HelpFile == b.HelpFile && a.NewsDirectory == b.NewsDirectory &&
           a.NoticeDirectory == b.NoticeDirectory && a.FaqDirectory == b.FaqDirectory &&
           a.FeedbackFile == b.FeedbackFile && a.SupportNumber == b.SupportNumber &&
           a.AboutFile == b.AboutFile && a.HelpViewer == b.HelpViewer && a.NewsPeriod == b.NewsPeriod &&
           a.NoticePeriod == b.NoticePeriod && a.NoticeCheckDays == b.NoticeCheckDays &&
           a.FaqCheckDays == b.FaqCheckDays && a.ScanPeriod == b.ScanPeriod && a.FirstForm == b.FirstForm;
}

bool isClean(const QString& text) {
    return !text.contains(u'\r') && !text.contains(u'\n') && !text.endsWith(u' ');
}

// A text as a setting line writes it: the reader takes one trailing separator off, so a text that ends in
// one is written with another.
QString written(const QString& text) {
    return text.endsWith(u'\\') || text.endsWith(u'/') ? text + u'\\' : text;
}

QString written(double number) {
    return QLocale::c().toString(number, 'f', QLocale::FloatingPointShortest);
}

QByteArray configurationOf(const Settings& s) {
    const QString text =
        u"TODAYFILE="_s + written(s.TodayFile) + u"\r\nHELPFILE="_s + written(s.HelpFile) +
        u"\r\nHELPDESK="_s + written(s.NewsDirectory) + u"\r\nNOTICEDIR="_s + written(s.NoticeDirectory) +
        u"\r\nFAQDIR="_s + written(s.FaqDirectory) + u"\r\nFEEDBACK="_s + written(s.FeedbackFile) +
        u"\r\nSUPPORT="_s + written(s.SupportNumber) + u"\r\nABOUTFILE="_s + written(s.AboutFile) +
        u"\r\nHELPVIEWER="_s + written(s.HelpViewer) + u"\r\nFIRSTFORM="_s + written(s.FirstForm) +
        u"\r\nNEWSPERIOD="_s + written(s.NewsPeriod) + u"\r\nSCANPERIOD="_s + written(s.ScanPeriod) +
        u"\r\nNOTICEPERIOD="_s + written(s.NoticePeriod) + u"\r\nNOTICECHECK="_s +
        written(s.NoticeCheckDays) + u"\r\nFAQCHECK="_s + written(s.FaqCheckDays) + u"\r\n"_s;
    return text.toUtf8();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray configuration(reinterpret_cast<const char*>(data), qsizetype(size));
    const Settings settings = load(configuration);

    for (const double period : {settings.NewsPeriod, settings.NoticePeriod, settings.NoticeCheckDays,
                                settings.FaqCheckDays, settings.ScanPeriod})
        require(std::isfinite(period), "every period is a finite number");
    for (const QString* text : {&settings.TodayFile, &settings.HelpFile, &settings.NewsDirectory,
                                &settings.NoticeDirectory, &settings.FaqDirectory, &settings.FeedbackFile,
                                &settings.SupportNumber, &settings.HelpViewer, &settings.FirstForm})
        require(isClean(*text), "a cleaned text holds no line end and ends in no blank");
    require(!settings.AboutFile.contains(u'\r') && !settings.AboutFile.contains(u'\n'),
            "the information file's path holds no line end");
    require(settings.FirstForm == settings.FirstForm.toUpper(), "FirstForm is in upper case");

    Settings marked = load(configuration + "\nsupport=fuzz-marker\r\n");
    require(marked.SupportNumber == u"fuzz-marker"_s, "a line added at the end sets its setting");
    marked.SupportNumber = settings.SupportNumber;
    require(marked == settings, "a line added at the end sets nothing else");

    require(load(configurationOf(settings)) == settings, "the settings written out read back the same");
    return 0;
}
