#pragma once

#include "app/AppState.h"
#include "platform/Environment.h"
#include "platform/MountTable.h"
#include "platform/Services.h"
#include "platform/SingleInstance.h"

#include <memory>

namespace pbk {

class Form1;
class WindowDirector;

// The main window's load step, which is the program's whole start-up: refuse a second copy, place the
// main window, read the configuration, put back the text of files whose update was cut off (and say so),
// take the news stamp, open the status panel when asked, read the
// user's name and access, write the status lines and caption, and arm the timers.
class Startup {
public:
    Startup(AppState& state, Services& services, WindowDirector& director);

    // The main window, shown and idle; nullptr when another copy runs (the user has been told). Network
    // paths among the settings resolve through mounts, this workstation's mount table.
    std::unique_ptr<Form1> run(SingleInstance& instance, const QString& programDirectory,
                               const Environment& environment, const MountTable& mounts = {});

private:
    void readEnvironment(Form1& form, const Environment& environment);

    AppState& m_state;
    Services& m_services;
    WindowDirector& m_director;
};

} // namespace pbk
