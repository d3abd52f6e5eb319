/*
 * Places the small marks the page drawing puts on controls: radio button centres, tick squares,
 * item and star squares, and inset text areas. Each is derived from a control or cell rectangle.
 */
#include "form/ControlGeometry.h"

#include <algorithm>

QPointF RadioButtonCentre(const QRect& cell) {
    return QPointF(cell.left() + 7.5, cell.top() + cell.height() / 2.0);
}

QRect TickSquare(const QRect& control) {
    const int side = std::min(control.height() - 2, 14);
    return QRect(control.left(), control.top() + (control.height() - side) / 2, side, side);
}

QRect ItemSquare(const QRect& cell) {
    const int centre = int(RadioButtonCentre(cell).y());
    return QRect(cell.left() - 6, centre - 19, 38, 38);
}

QRect StarSquare(const QRect& box, int stars) {
    const int middle = box.left() + box.width() / 2;
    // One star takes the centre of the left half, otherwise the right half: a box 40 wide starting
    // at 0 centres at 10 or at 30.
    const int centre = stars == 1 ? (box.left() + middle) / 2 : (middle + box.right() + 1) / 2;
    return QRect(centre - 6, box.center().y() - 6, 13, 13);
}

QRectF TextArea(const QRect& box) {
    return QRectF(box).adjusted(kTextInset, 0, -kTextInset, 0);
}
