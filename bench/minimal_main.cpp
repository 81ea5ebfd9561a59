// The peer of Pelbrook's start-up: a minimal Qt Widgets program that lists each directory it is given with
// one stat per file, shows one window with the counts, and ends as soon as that window has been painted.
// Usage: pbk_bench_minimal DIRECTORY ...

#include "bench/Floor.h"
#include "bench/PaintWatch.h"

#include <QApplication>
#include <QFile>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QStringList counts;
    for (int i = 1; i < argc; ++i)
        counts.append(QString::number(pbk::bench::countTextFiles(QFile::decodeName(argv[i]))));
    QLabel window(counts.join(u' '));
    pbk::bench::PaintWatch watch;
    window.show();
    return watch.waitUntilPainted(&window) ? 0 : 1;
}
