#pragma once

namespace pbk {

// Sets what holds for the program's whole process; main calls it before anything else. A write past the
// file-size limit (ulimit -f) then fails with EFBIG instead of ending the program with SIGXFSZ in the
// middle of a feedback record or an update, so the writers take back what they wrote and report the
// failure. Programs the process starts (the help viewer, the printer's command) keep the default.
void prepareProcess();

} // namespace pbk
