/*
 * Picks the text for a print outcome from the caller's messages, except for two printer conditions
 * worded here, and supplies the article set.
 */
#include "windows/PrintMessages.h"

using namespace Qt::StringLiterals;

namespace pbk {

QString printResultMessage(PrintResult result, const PrintMessages& messages) {
    switch (result) {
    case PrintResult::Sent:
        return messages.sent;
    case PrintResult::NoPrinter:
        return u"No default printer is available"_s;
    case PrintResult::NoCommand:
        return u"Printing is not available (the lp command is missing)"_s;
    case PrintResult::CannotOpen:
        return messages.cannotOpen;
    case PrintResult::ReadFailed:
        return messages.readFailed;
    // Leaves the switch for the final return, which also catches a value outside the enumerators.
    case PrintResult::Failed:
        break;
    }
    return messages.failed;
}

PrintMessages articlePrintMessages() {
    // Each field needs a text: one left unset would be returned as an empty message.
    PrintMessages messages;
    messages.sent = u"The article has been sent to your default printer"_s;
    messages.cannotOpen = u"File cannot be opened"_s;
    messages.readFailed = u"The file could not be read - nothing was printed"_s;
    messages.failed = u"The article could not be sent to your default printer"_s;
    return messages;
}

} // namespace pbk
