#include "platform/SSCommand.h"

#include <QMouseEvent>
#include <QPainter>

namespace pbk {

SSCommand::SSCommand(QWidget* parent)
    : QAbstractButton(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void SSCommand::setPicture(const QIcon& picture) {
    m_picture = picture;
    update();
}

QSize SSCommand::sizeHint() const {
    return {37, 37};
}

void SSCommand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = rect();
    const bool sunken = isDown() || isChecked();
    const QPalette& pal = palette();

    painter.fillRect(frame, pal.button());
    // Two-pixel bevel: light above and left, dark below and right; reversed while pressed.
    const QColor light = sunken ? pal.shadow().color() : pal.light().color();
    const QColor midLight = sunken ? pal.dark().color() : pal.midlight().color();
    const QColor dark = sunken ? pal.light().color() : pal.shadow().color();
    const QColor midDark = sunken ? pal.midlight().color() : pal.dark().color();
    const int r = frame.right();
    const int b = frame.bottom();
    painter.setPen(light);
    painter.drawLine(0, 0, r - 1, 0);
    painter.drawLine(0, 0, 0, b - 1);
    painter.setPen(midLight);
    painter.drawLine(1, 1, r - 2, 1);
    painter.drawLine(1, 1, 1, b - 2);
    painter.setPen(dark);
    painter.drawLine(0, b, r, b);
    painter.drawLine(r, 0, r, b);
    painter.setPen(midDark);
    painter.drawLine(1, b - 1, r - 1, b - 1);
    painter.drawLine(r - 1, 1, r - 1, b - 1);

    const QRect inner = frame.adjusted(4, 4, -4, -4).translated(sunken ? 1 : 0, sunken ? 1 : 0);
    m_picture.paint(&painter, inner, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);

    if (hasFocus()) {
        // A solid ring in the style's focus colour just inside the bevel, three pixels wide: the style's
        // own focus rectangle is a faint tint in some styles, where a focused push button wears a plain
        // outline. The ring's area matches a two-pixel outline round the whole button.
        const QRect ring = frame.adjusted(2, 2, -2, -2);
        const QColor colour = pal.color(QPalette::Highlight);
        const int width = 3;
        painter.fillRect(QRect(ring.left(), ring.top(), ring.width(), width), colour);
        painter.fillRect(QRect(ring.left(), ring.bottom() - width + 1, ring.width(), width), colour);
        painter.fillRect(QRect(ring.left(), ring.top(), width, ring.height()), colour);
        painter.fillRect(QRect(ring.right() - width + 1, ring.top(), width, ring.height()), colour);
    }
}

void SSCommand::mouseMoveEvent(QMouseEvent* event) {
    emit pointerMoved();
    QAbstractButton::mouseMoveEvent(event);
}

} // namespace pbk
