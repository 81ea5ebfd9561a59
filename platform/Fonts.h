#pragma once

#include <QFont>

namespace pbk {

// The dialog font every control uses unless its definition states one: a narrow sans serif, so that
// each caption fits its control at the fixed geometry.
QFont dialogFont();

// The stated "MS Sans Serif" fonts of the definitions, in our dialog font's family.
QFont statedFont(qreal points, bool bold = false);

} // namespace pbk
