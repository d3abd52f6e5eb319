#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>

// The picture of a printed page (1 to 3) under the controls, painted from the page art: `scale`
// page units per logical pixel (1 is the page at its natural size, 900 pixels wide), sharp on a
// screen of the given device pixel ratio.

// The page's size in logical pixels at the scale.
QSize PagePictureSize(int page, qreal scale = 1.0);
// The page painted into a new image of PagePictureSize × devicePixelRatio device pixels, carrying
// that ratio; a null image for another page number.
QImage PaintPagePicture(int page, qreal scale = 1.0, qreal devicePixelRatio = 1.0);
// The same as a pixmap, painted once per page, scale and ratio and kept for the next call (the
// few most recent ones). Only on the thread of the QGuiApplication.
QPixmap PagePicture(int page, qreal scale = 1.0, qreal devicePixelRatio = 1.0);
// Drops the kept pictures (after a page table has changed).
void ForgetPagePictures();
