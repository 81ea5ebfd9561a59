#include "platform/SSCommand.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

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
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = frame.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void SSCommand::mouseMoveEvent(QMouseEvent* event) {
    emit pointerMoved();
    QAbstractButton::mouseMoveEvent(event);
}

} // namespace pbk
