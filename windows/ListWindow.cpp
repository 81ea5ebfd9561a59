/*
 * Holds what the list windows share beyond their wiring: printing a listed file and reporting the
 * result, and wording the message for a missing directory.
 */
#include "windows/ListWindow.h"

#include "platform/BusyPointer.h"
#include "platform/Paths.h"
#include "windows/PrintMessages.h"

using namespace Qt::StringLiterals;

namespace pbk {

void printListedFile(QWidget* window, Services& services, const QString& directory, const QString& name,
                     qsizetype maxColumns) {
    BusyPointer busy(window);
    const PrintResult result = printFile(services.printer, u"Network News - file "_s + name,
                                         NativePath::fromConfigured(directory).entry(name), maxColumns);
    // The hourglass goes before the message opens, so that it does not cover a dialog waiting for
    // an answer.
    busy.release();
    services.dialogs.message(window, printResultMessage(result, articlePrintMessages()));
}

QString directoryNotFound(const QString& directory, bool again) {
    return u"Directory "_s + directory + (again ? u" still cannot be found"_s : u" cannot be found"_s);
}

} // namespace pbk
