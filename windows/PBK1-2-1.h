#pragma once

#include "app/AppState.h"
#include "platform/Services.h"

#include <QWidget>

namespace pbk {

class WindowDirector;

// The article text window: one file, shown whole.
class Form4 : public QWidget {
    Q_OBJECT
public:
    Form4(AppState& state, Services& services, WindowDirector& director, const QString& directory,
          const QString& file);

    // The load step: places the window and fills it.
    void load();

    // Shows another file: the load step runs again for it.
    void open(const QString& directory, const QString& file);
    QString directory() const { return m_directory; }
    QString file() const { return m_file; }

private:
    AppState& m_state;
    Services& m_services;
    WindowDirector& m_director;
    QString m_directory;
    QString m_file;
};

} // namespace pbk
