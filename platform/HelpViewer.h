#pragma once

#include <QString>

namespace pbk {

// Opens the network user guide in a separate program.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // Starts the program viewer on helpFile without waiting for it; false when it cannot be started.
    virtual bool open(const QString& viewer, const QString& helpFile) = 0;
};

// Starts the viewer with the mapped help file as its one argument, never through a shell, so blanks and
// shell characters in the name stay part of the name. The file never reaches the viewer as an option: a
// relative name that begins with "-" goes as an absolute path; any other name goes as configured.
class ProgramHelpViewer final : public HelpViewer {
public:
    bool open(const QString& viewer, const QString& helpFile) override;
};

} // namespace pbk
