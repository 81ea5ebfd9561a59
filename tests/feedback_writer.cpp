// One workstation's copy of the program in a test: appends COUNT feedback records to FILE as fast as it
// can, each signed "Writer ID" and numbered, so that a test can check that every record of every writer
// landed whole and in order. Exit code 0 when every append succeeded.

#include "core/FeedbackRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// With --hold FILE it instead takes the record lock on FILE, says so on standard output, and keeps it
// until its standard input closes: another workstation that never lets go.
int holdLock(const char* file) {
    const int fd = ::open(file, O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0)
        return 1;
    std::puts("held");
    std::fflush(stdout);
    char byte = 0;
    while (::read(0, &byte, 1) > 0) {
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--hold")
        return holdLock(argv[2]);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE ID COUNT\n", argv[0]);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString id = QString::fromLocal8Bit(argv[2]);
    const int count = QByteArray(argv[3]).toInt();
    for (int n = 1; n <= count; ++n) {
        // Every tenth record is long, so appends of many sizes meet.
        const QString padding = n % 10 == 0 ? QString(20000, u'x') : QString();
        const QString comment = u"Record %1 of writer %2\nsecond line %1/%2 "_s.arg(n).arg(id) + padding;
        const pbk::AppendOutcome outcome =
            pbk::recordFeedback(file, QDateTime::currentDateTime(), u"Writer "_s + id, comment);
        if (!outcome.appended()) {
            std::fprintf(stderr, "record %d: not appended (%d: %s)\n", n, int(outcome.result),
                         qPrintable(outcome.error));
            return 1;
        }
    }
    return 0;
}
