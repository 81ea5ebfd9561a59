#pragma once

// Form6 (PBK1-4): the About window.

#include "app/AppState.h"
#include "windows/FileRead.h"
#include "windows/PBK1-4-def.h"

#include <QWidget>

namespace pbk {

// The About window: the program's name, the information file's text and the news scan period.
class Form6 : public QWidget {
    Q_OBJECT
public:
    explicit Form6(AppState& state);

    const Form6Definition& controls() const { return m_ui; }

    // The load step: places the window, writes the scan period and starts reading the information
    // file, whose text fills the window once read.
    void load();

    // True while the information file is being read ("Reading…" shows meanwhile).
    bool reading() const { return m_read.running(); }

private:
    void showInformation(const QString& information);

    AppState& m_state;
    Form6Definition m_ui;
    FileRead<QString> m_read{this};
};

} // namespace pbk
