#include "app/Startup.h"

#include "app/PathSettings.h"
#include "core/ArticleUpdate.h"
#include "core/FileStamp.h"
#include "platform/BusyPointer.h"
#include "platform/Twips.h"
#include "platform/UpdateJournal.h"
#include "windows/PBK1.h"
#include "windows/WindowDirector.h"

using namespace Qt::StringLiterals;

namespace pbk {

Startup::Startup(AppState& state, Services& services, WindowDirector& director)
    : m_state(state)
    , m_services(services)
    , m_director(director) {}

std::unique_ptr<Form1> Startup::run(SingleInstance& instance, const QString& programDirectory,
                                    const Environment& environment, const MountTable& mounts) {
    if (!instance.acquire()) {
        m_services.dialogs.message(nullptr, u"Sorry - you're already running this program"_s);
        return nullptr;
    }

    auto form = std::make_unique<Form1>(m_state, m_services, m_director);
    BusyPointer busy(form.get());
    placeWindow(form.get(), Form1Definition::ClientWidth, Form1Definition::ClientHeight);

    if (!loadConfiguration(programDirectory, m_state.settings)) {
        busy.release();
        m_services.dialogs.message(form.get(), u"No PBK.INI file found - assuming defaults"_s);
    }
    resolveNetworkPaths(m_state.settings, mounts, gvfsDirectory(environment));

    // Updates that a killed copy of the program left part-written are put right before anything else
    // reads the files; this costs one look at the state folder when there are none.
    if (const QList<InterruptedUpdate> found = recoverInterruptedUpdates(); !found.isEmpty()) {
        busy.release();
        m_services.dialogs.message(form.get(), interruptedUpdatesMessage(found));
    }

    // An unreadable news file leaves the stamp empty: "Latest news: " alone, and no update alert.
    m_state.LatestNewsStamp = fileStamp(m_state.settings.TodayFile);

    if (m_state.settings.FirstForm == u"YES") {
        form->show();
        m_director.showStatus();
    }

    readEnvironment(*form, environment);
    form->writeStatusLines();
    form->writeCaption();
    form->startTimers();
    busy.release();
    form->show();
    return form;
}

void Startup::readEnvironment(Form1& form, const Environment& environment) {
    m_state.UserFullName = u"Not set"_s;
    for (qsizetype index = 0;; ++index) {
        const QString entry = environment.entry(index);
        if (entry.isEmpty())
            break;
        // Only the first eight characters name the entry: FULLNAMES=... looks FULLNAME up as well.
        if (entry.startsWith(u"FULLNAME"_s)) {
            m_state.UserFullName = environment.value(u"FULLNAME"_s).value_or(QString());
        } else if (entry.startsWith(u"PBKADMIN"_s)) {
            const bool granted = environment.value(u"PBKADMIN"_s).value_or(QString()).toUpper() == u"YES";
            m_state.AdminMode = granted;
            if (granted)
                form.controls().Label3->setText(u"You have administrator access"_s);
        }
    }
}

} // namespace pbk
