// Pelbrook's start-up as the program runs it, built as the tests build it (the boxes faked), ending as soon
// as the main window has been painted and the status panel has been painted with both counts (the counts
// are made on file workers, after the main window is on screen): the benchmark times this whole process.
// Usage: pbk_bench_startup PROGRAM_DIRECTORY   (the directory that holds pbk.ini)

#include "app/Startup.h"
#include "bench/PaintWatch.h"
#include "platform/Fonts.h"
#include "support/WindowFixture.h"
#include "windows/FORM8.h"
#include "windows/PBK1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Records that the status panel's two counts have been painted: a paint of a count's label once it holds
// its count (it is empty until then).
class CountsWatch : public QObject {
public:
    CountsWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~CountsWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    CountsWatch(const CountsWatch&) = delete;
    CountsWatch& operator=(const CountsWatch&) = delete;

    bool bothPainted() const { return m_painted.size() == 2; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        const auto* label = qobject_cast<const QLabel*>(watched);
        if (label && qobject_cast<const pbk::Form8*>(label->window()) && !label->text().isEmpty() &&
            (label->objectName() == u"Label4" || label->objectName() == u"Label6"))
            m_painted.insert(label);
        return false;
    }

private:
    QSet<const QObject*> m_painted;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2)
        return 2;
    QApplication::setApplicationName(u"pelbrook"_s);
    QApplication::setFont(pbk::dialogFont());
    QApplication::setWindowIcon(QIcon(u":/pictures/sun.svg"_s));

    const QString programDirectory = QFile::decodeName(argv[1]);
    pbk::bench::PaintWatch watch;
    CountsWatch counts;
    pbk::test::WindowFixture fixture;
    pbk::SingleInstance instance(programDirectory + u"/pelbrook.lock"_s);
    pbk::Startup startup(fixture.state, fixture.services, fixture.director);
    const std::unique_ptr<pbk::Form1> mainWindow =
        startup.run(instance, programDirectory, pbk::Environment::current());
    if (!mainWindow || !watch.waitUntilPainted(mainWindow.get()))
        return 1;
    const pbk::StartupSteps* steps = pbk::startupSteps(*mainWindow);
    QElapsedTimer waited;
    waited.start();
    while (!steps->isSettled() || !counts.bothPainted()) {
        if (waited.elapsed() > 10000)
            return 1;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // A box would have held the start-up up: the configuration was not what the benchmark wrote.
    return fixture.dialogs.messages.isEmpty() ? 0 : 3;
}
