// Pelbrook's start-up as the program runs it, built as the tests build it (the boxes faked), ending as soon
// as the main window has been painted: the benchmark times this whole process. Usage: pbk_bench_startup
// PROGRAM_DIRECTORY   (the directory that holds pbk.ini)

#include "app/Startup.h"
#include "bench/PaintWatch.h"
#include "platform/Fonts.h"
#include "support/WindowFixture.h"
#include "windows/PBK1.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2)
        return 2;
    QApplication::setApplicationName(u"pelbrook"_s);
    QApplication::setFont(pbk::dialogFont());
    QApplication::setWindowIcon(QIcon(u":/pictures/sun.svg"_s));

    const QString programDirectory = QFile::decodeName(argv[1]);
    pbk::bench::PaintWatch watch;
    pbk::test::WindowFixture fixture;
    pbk::SingleInstance instance(programDirectory + u"/pelbrook.lock"_s);
    pbk::Startup startup(fixture.state, fixture.services, fixture.director);
    const std::unique_ptr<pbk::Form1> mainWindow =
        startup.run(instance, programDirectory, pbk::Environment::current());
    if (!mainWindow || !watch.waitUntilPainted(mainWindow.get()))
        return 1;
    // A box would have held the start-up up: the configuration was not what the benchmark wrote.
    return fixture.dialogs.messages.isEmpty() ? 0 : 3;
}
