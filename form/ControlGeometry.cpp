#include "form/ControlGeometry.h"

#include <algorithm>

QPointF RadioButtonCentre(const QRect& cell) {
    return QPointF(cell.left() + 7.5, cell.top() + cell.height() / 2.0);
}

QRect TickSquare(const QRect& control) {
    const int side = std::min(control.height() - 2, 14);
    return QRect(control.left(), control.top() + (control.height() - side) / 2, side, side);
}

QRectF TextArea(const QRect& box) {
    return QRectF(box).adjusted(kTextInset, 0, -kTextInset, 0);
}
