#include "core/FeedbackRecord.h"

#include "platform/AppendFile.h"
#include "platform/DateFormat.h"

using namespace Qt::StringLiterals;

namespace pbk {

namespace {

const QString kLineEnd = u"\r\n"_s;

QString withFileLineEnds(const QString& comment) {
    QString text;
    text.reserve(comment.size() + comment.count(u'\n'));
    for (qsizetype i = 0; i < comment.size(); ++i) {
        const QChar ch = comment.at(i);
        if (ch == u'\r') {
            if (i + 1 < comment.size() && comment.at(i + 1) == u'\n')
                ++i;
            text += kLineEnd;
        } else if (ch == u'\n') {
            text += kLineEnd;
        } else {
            text += ch;
        }
    }
    return text;
}

} // namespace

QString feedbackRecord(const QDateTime& recordedAt, const QString& userFullName, const QString& comment) {
    return u"Feedback recorded at: "_s + formatDate(recordedAt.date()) + u' ' +
           formatTimeWithSeconds(recordedAt.time()) + kLineEnd + u"Submitted by: "_s + userFullName +
           kLineEnd + withFileLineEnds(comment) + kLineEnd + QString(37, u'-') + kLineEnd;
}

bool recordFeedback(const QString& feedbackFile, const QDateTime& recordedAt, const QString& userFullName,
                    const QString& comment) {
    return appendText(feedbackFile, feedbackRecord(recordedAt, userFullName, comment));
}

} // namespace pbk
