#include "core/FeedbackRecord.h"

#include "platform/AppendFile.h"
#include "platform/DateFormat.h"
#include "platform/PlainText.h"

using namespace Qt::StringLiterals;

namespace pbk {

namespace {

const QString kLineEnd = u"\r\n"_s;

// "Łóź" as "Ł ó ź": letters named one by one.
QString spacedOut(const QString& letters) {
    QStringList each;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        const qsizetype length = letters.at(i).isHighSurrogate() && i + 1 < letters.size() ? 2 : 1;
        each.append(letters.mid(i, length));
        i += length - 1;
    }
    return each.join(u' ');
}

} // namespace

QString feedbackRecord(const QDateTime& recordedAt, const QString& userFullName, const QString& comment) {
    return u"Feedback recorded at: "_s + formatDate(recordedAt.date()) + u' ' +
           formatTimeWithSeconds(recordedAt.time()) + kLineEnd + u"Submitted by: "_s + userFullName +
           kLineEnd + withCrLf(comment) + kLineEnd + QString(37, u'-') + kLineEnd;
}

AppendOutcome recordFeedback(const QString& feedbackFile, const QDateTime& recordedAt,
                             const QString& userFullName, const QString& comment) {
    return appendText(NativePath::fromConfigured(feedbackFile),
                      feedbackRecord(recordedAt, userFullName, comment));
}

QString feedbackOutcomeMessage(const AppendOutcome& outcome) {
    switch (outcome.result) {
    case AppendOutcome::Appended:
        return u"Your feedback has been recorded"_s;
    case AppendOutcome::WriteFailed:
        return u"Sorry - your comment could not be written to the feedback file (%1) - nothing was recorded"_s
            .arg(outcome.error);
    case AppendOutcome::Unencodable:
        return u"Sorry - the feedback file cannot store these letters of your comment: %1 - nothing was recorded"_s
            .arg(spacedOut(outcome.missing));
    case AppendOutcome::CannotOpen:
    case AppendOutcome::Busy:
        break;
    }
    // Another workstation holding the file past the wait is, to the user, a file that cannot be opened.
    return u"Sorry - can't open the feedback file"_s;
}

} // namespace pbk
