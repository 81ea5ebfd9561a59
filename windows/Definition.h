#pragma once

#include <QLatin1StringView>
#include <QObject>

#include <initializer_list>
#include <utility>

namespace pbk {

// Every control of a window definition answers to its name in the definition (findChild, a screen
// reader's tree, a failing test's message).
inline void nameControls(std::initializer_list<std::pair<QObject*, const char*>> named) {
    for (const auto& [control, name] : named)
        control->setObjectName(QLatin1StringView(name));
}

} // namespace pbk
