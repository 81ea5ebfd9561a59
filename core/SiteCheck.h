#pragma once

#include "platform/MountTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <chrono>

namespace pbk {

// The site administrator's check of one workstation ("pelbrook --check"): for every path setting where it
// leads here, what lies there and on which file system, what this user may do with it, the article
// counts, the feedback file's locks and the file server's clock; then the help viewer and the printer.

// What a path setting is used for, which decides what is checked and how much a failure weighs.
enum class PathUse {
    TodayFile,
    NewsDirectory,
    NoticeDirectory,
    FaqDirectory,
    FeedbackFile,
    AboutFile,
    HelpFile
};

struct CheckedSetting {
    QString key; // as "pbk.ini" writes it: "FAQDIR"
    PathUse use = PathUse::TodayFile;
    QString configured;   // as the settings hold it once read
    bool fromFile = true; // false: no line set it, the default holds
};

struct SiteCheckInput {
    QString configurationFile;
    bool configurationFound = false;
    QList<CheckedSetting> paths;
    double newsPeriod = 0;
    double noticePeriod = 0;
    double noticeCheckDays = 0;
    double faqCheckDays = 0;
    bool administrator = false;
    QString helpViewer;
    QDateTime now;
};

enum class CheckStatus { Ok, Warning, Fails };

// One line of the check: what was looked at (the setting's key, "pbk.ini", "printer"), which check, its
// status and why; value holds the finding as data for the JSON form (a count, seconds, a path).
struct Finding {
    QString subject;
    QString check;
    CheckStatus status = CheckStatus::Ok;
    QString detail;
    QJsonValue value;
};

// A moment as the JSON form writes it: ISO 8601 with its offset from UTC ("2026-03-05T14:07:30+00:00").
QString isoMoment(const QDateTime& moment);

// "ok", "warning" or "fails".
QString statusText(CheckStatus status);

// How long a setting's checks may go without an answer from its share, and then a status look-up of its
// path, before the setting is reported "not answering": well within a share client's own time-out per call
// (10 seconds and more), so a check never waits for that, and long enough for a loaded server to answer
// one request. A share that answers slowly (a listing of thousands) is waited for as long as it takes.
inline constexpr std::chrono::milliseconds kCheckAnswerBound{2000};

// Checks every setting where mounts and gvfsDirectory resolve it, the settings side by side, each within
// kCheckAnswerBound (see core/WhileAnswering.h). leftRunning, when given, is set when a setting's checks
// are still waiting on a share that does not answer: the caller ends without waiting for them.
QList<Finding> checkSite(const SiteCheckInput& input, const MountTable& mounts, const QString& gvfsDirectory,
                         bool* leftRunning = nullptr);

// 0 when every service of the main window is available (no finding fails), 1 when one is not.
int checkExitStatus(const QList<Finding>& findings);

// The findings as an aligned table, one line each, then a line that sums them up.
QString findingsTable(const QList<Finding>& findings);

// The findings as one JSON document: about's entries (program, version, host...), the overall status and
// exit status, and the findings with their values.
QByteArray findingsJson(const QList<Finding>& findings, const QJsonObject& about);

} // namespace pbk
