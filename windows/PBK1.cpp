#include "windows/PBK1.h"

#include "core/UpdateWatch.h"
#include "windows/WindowDirector.h"

#include <QCloseEvent>

using namespace Qt::StringLiterals;

namespace pbk {

Form1::Form1(AppState& state, Services& services, WindowDirector& director, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_services(services)
    , m_director(director) {
    m_ui.setup(this);
    setMouseTracking(true);
    connect(m_ui.Command7, &QPushButton::clicked, this, &Form1::exitRequested);
    connect(m_ui.Timer1, &QTimer::timeout, this, &Form1::onTimer1Tick);
    connect(m_ui.Timer2, &QTimer::timeout, this, &Form1::onTimer2Tick);
}

void Form1::writeStatusLines() {
    m_ui.Label1->setText(u"Latest news: "_s + m_state.LatestNewsStamp);
    m_ui.Label2->setText(u"Support: "_s + m_state.settings.SupportNumber);
}

void Form1::writeCaption() {
    setWindowTitle(clockCaption(m_services.clock.now()));
}

void Form1::startTimers() {
    m_ui.Timer1->start(60000);
    m_ui.Timer2->start(60000);
}

void Form1::onTimer1Tick() {}

void Form1::onTimer2Tick() {
    writeCaption();
}

void Form1::closeEvent(QCloseEvent* event) {
    event->accept();
    emit exitRequested();
}

} // namespace pbk
