#pragma once

// The windows as drawn, one row per control: "Form7 Command4" and its rectangle in twips of the client
// area, and one row per window ("Form7") with its client size. The numbers are the drawings' own, written
// out here rather than read from the definitions, so a definition that moves a control fails its check.

#include "support/WindowChecks.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace pbk::test {

struct DrawnRow {
    const char16_t* name;
    int left;
    int top;
    int width;
    int height;
};

inline constexpr DrawnRow kDrawnRows[] = {
    {u"Form2", 0, 0, 7368, 4392},
    {u"Form2 Text1", 120, 120, 7092, 3732},
    {u"Form2 Command1", 3360, 3960, 972, 372},

    {u"Form3", 0, 0, 7416, 4176},
    {u"Form3 List1", 108, 132, 5532, 3672},
    {u"Form3 Command1", 5760, 120, 1452, 372},
    {u"Form3 Command3", 5760, 600, 1452, 372},
    {u"Form3 Command4", 5760, 1080, 1452, 372},
    {u"Form3 Command2", 5760, 3360, 1452, 372},
    {u"Form3 Label1", 120, 3840, 5496, 252},

    {u"Form4", 0, 0, 7380, 5232},
    {u"Form4 Text1", 120, 120, 7092, 4332},
    {u"Form4 Command3", 120, 4560, 972, 492},
    {u"Form4 Command2", 1200, 4560, 972, 492},
    {u"Form4 Command1", 3360, 4560, 972, 492},

    {u"Form5", 0, 0, 7380, 2808},
    {u"Form5 Label1", 120, 120, 3132, 252},
    {u"Form5 Text1", 120, 360, 6012, 2052},
    {u"Form5 Label2", 120, 2520, 4812, 252},
    {u"Form5 Command1", 6240, 360, 972, 372},
    {u"Form5 Command2", 6240, 840, 972, 372},
    {u"Form5 Command3", 6240, 1320, 972, 372},
    {u"Form5 Command4", 6240, 1800, 972, 372},

    {u"Form6", 0, 0, 4980, 3996},
    {u"Form6 Label2Area", 120, 480, 4692, 2532},

    {u"Form7", 0, 0, 7404, 4164},
    {u"Form7 List1", 120, 120, 5532, 3672},
    {u"Form7 Command1", 5760, 120, 1452, 372},
    {u"Form7 Command4", 5760, 600, 1452, 372},
    {u"Form7 Command3", 5760, 1080, 1452, 372},
    {u"Form7 Command5", 5760, 1560, 1452, 372},
    {u"Form7 Check1", 5760, 2040, 1572, 372},
    {u"Form7 Command2", 5760, 3360, 1452, 372},
    {u"Form7 Label1", 120, 3840, 2652, 252},
};

// The named row in pixels of the window; an empty rectangle for a name the table does not hold.
inline QRect drawnRect(const QWidget* window, QStringView name) {
    for (const DrawnRow& row : kDrawnRows) {
        if (name == QStringView(row.name))
            return twipsRect(window, row.left, row.top, row.width, row.height);
    }
    return {};
}

inline QString rectText(const QRect& rect) {
    return QStringLiteral("(%1, %2, %3 x %4)")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// The window's client size as drawn.
inline QSize drawnSize(const QWidget* window, const QString& form) {
    return drawnRect(window, form).size();
}

// Each control of the form's rows, found by its name in the window, against its rectangle: one line per
// control that is missing or elsewhere, empty when the window is as drawn.
inline QStringList drawnMismatches(const QWidget* window, const QString& form) {
    QStringList mismatches;
    const QString prefix = form + u' ';
    for (const DrawnRow& row : kDrawnRows) {
        const QString name = QString::fromUtf16(row.name);
        if (!name.startsWith(prefix))
            continue;
        const QWidget* control = window->findChild<QWidget*>(name.mid(prefix.size()));
        const QRect drawn = drawnRect(window, name);
        if (!control)
            mismatches.append(name + QStringLiteral(" is missing"));
        else if (control->geometry() != drawn)
            mismatches.append(name + QStringLiteral(" is at ") + rectText(control->geometry()) +
                              QStringLiteral(", drawn at ") + rectText(drawn));
    }
    return mismatches;
}

} // namespace pbk::test
