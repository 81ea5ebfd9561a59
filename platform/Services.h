#pragma once

#include "platform/Beeper.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/HelpViewer.h"
#include "platform/Printer.h"

namespace pbk {

// The platform services a window may need, handed to every window by its opener.
struct Services {
    Dialogs& dialogs;
    Clock& clock;
    Beeper& beeper;
    Printer& printer;
    HelpViewer& helpViewer;
};

} // namespace pbk
