/*
 * Paints page pictures from the page art and keeps the six most recently used pixmaps in a
 * process-wide list, oldest first. PagePictureSize rounds the page's size up at the scale, and
 * PaintPagePicture paints the page into a white image of that many device pixels. PagePicture
 * looks in the list first and moves a hit to the end; on a miss it paints, dropping the front
 * entry when the list is full. ForgetPagePictures empties the list so that later calls repaint.
 */
#include "form/PagePicture.h"

#include "form/PageArt.h"

#include <QList>
#include <QPainter>
#include <cmath>

namespace {

struct Kept {
    int page;
    qreal scale;
    qreal ratio;
    QPixmap pixmap;
};

// Three pages at two scales or ratios; a zoom running through many scales keeps only the last.
constexpr int kKeep = 6;

QList<Kept>& kept() {
    static QList<Kept> list;
    return list;
}

} // namespace

QSize PagePictureSize(int page, qreal scale) {
    const int height = PaginaHeight(page);
    if (height <= 0 || scale <= 0)
        return {};
    // Subtracting 1e-6 before rounding up keeps an exact product from growing a pixel through
    // floating-point noise: 900 × 1.5 gives 1350, and so does 1350.0000000001.
    return QSize(int(std::ceil(kPaginaWidth * scale - 1e-6)), int(std::ceil(height * scale - 1e-6)));
}

QImage PaintPagePicture(int page, qreal scale, qreal devicePixelRatio) {
    const QSize logical = PagePictureSize(page, scale);
    if (logical.isEmpty() || devicePixelRatio <= 0)
        return {};
    // Painting at scale × ratio lets the page art work in page units; at scale 0.5 and ratio 2 one
    // page unit is one device pixel.
    const qreal units = scale * devicePixelRatio; // device pixels per page unit
    QImage image(int(std::ceil(logical.width() * devicePixelRatio - 1e-6)),
                 int(std::ceil(logical.height() * devicePixelRatio - 1e-6)), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(units, units);
        DrawPagina(page, painter);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QPixmap PagePicture(int page, qreal scale, qreal devicePixelRatio) {
    QList<Kept>& list = kept();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Kept& k = list[i];
        if (k.page == page && qFuzzyCompare(k.scale, scale) && qFuzzyCompare(k.ratio, devicePixelRatio)) {
            // Moving the hit to the end keeps the list ordered from least to most recently used,
            // so removeFirst below drops the oldest.
            list.move(i, list.size() - 1);
            return list.last().pixmap;
        }
    }
    const QImage image = PaintPagePicture(page, scale, devicePixelRatio);
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    if (list.size() >= kKeep)
        list.removeFirst();
    list.append({page, scale, devicePixelRatio, pixmap});
    return pixmap;
}

void ForgetPagePictures() {
    kept().clear();
}
