#pragma once

#include "app/AppState.h"
#include "platform/Services.h"

#include <QWidget>

namespace pbk {

class WindowDirector;

// The article list window of News in Detail or the Notice Board.
class Form3 : public QWidget {
    Q_OBJECT
public:
    Form3(AppState& state, Services& services, WindowDirector& director, const QString& title,
          const QString& directory);

    // The load step: places the window and fills it.
    void load();

    QString title() const { return m_title; }
    QString directory() const { return m_directory; }

private:
    AppState& m_state;
    Services& m_services;
    WindowDirector& m_director;
    QString m_title;
    QString m_directory;
};

} // namespace pbk
