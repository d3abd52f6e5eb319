#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>

// Where the parts of a control lie inside its rectangle, in page coordinates. The page pictures
// print their squares, circles and boxes here, the widgets put their indicators and text here,
// and the printed form puts its marks and values here: one place decides each.

// The centre of a radio button in its cell (see RadioCell): 7.5 pixels from the cell's left edge,
// halfway down. The button is 13 pixels across, so it covers the pixels left + 1 to left + 13.
QPointF RadioButtonCentre(const QRect& cell);
constexpr int kRadioButtonSize = 13;

// The square under a check box of the given control rectangle: 14 pixels (less in a control
// under 16 pixels high), at the left, centred down.
QRect TickSquare(const QRect& control);

// The square printed for an item of a radio group marked with squares (PaperMark::ItemSquares):
// 38 pixels, from 6 pixels left of the item's cell, centred on its button's row.
QRect ItemSquare(const QRect& cell);

// The square of a suggested measure's choice box (PaperMark::StarSquares) in the one-star
// (stars 1) or the two-star column (stars 2), which the box covers in halves: 13 pixels, centred
// in its half.
QRect StarSquare(const QRect& box, int stars);

// The space between a text box's edge and its value's first letter (its one-pixel border
// included), and the value's area inside a box.
constexpr int kTextInset = 4;
QRectF TextArea(const QRect& box);
