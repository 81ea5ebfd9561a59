#pragma once

#include "platform/Printer.h"

#include <QString>

namespace pbk {

// What a window tells the user after a print, in its own words for the document sent, the file that could
// not be opened or read and the refused document; a missing printer is "No default printer is available",
// a missing "lp" command "Printing is not available (the lp command is missing)".
// The printer only reports how the print went: the windows word it.
struct PrintMessages {
    QString sent;
    QString cannotOpen;
    QString readFailed;
    QString failed;
};
QString printResultMessage(PrintResult result, const PrintMessages& messages);

// The messages of the list windows, which print an article or a question.
PrintMessages articlePrintMessages();

} // namespace pbk
