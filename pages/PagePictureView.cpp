/*
 * Shows either a printed page by number or a given picture, repaints on every change, and paints
 * from the top left without taking focus or the mouse.
 */
#include "pages/PagePictureView.h"

#include "form/PagePicture.h"

#include <QPainter>

PagePictureView::PagePictureView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PagePictureView::setPage(int page) {
    m_page = page;
    // setPage clears the picture and setPicture sets the page to 0, so pixmap() and pictureSize()
    // use the page when it is above 0 and the picture otherwise.
    m_picture = {};
    update();
}

void PagePictureView::setPicture(const QPixmap& picture) {
    m_page = 0;
    m_picture = picture;
    update();
}

void PagePictureView::setScale(qreal scale) {
    // Zero, negative and unchanged scales cause no repaint.
    if (scale <= 0 || qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    update();
}

QSize PagePictureView::pictureSize() const {
    if (m_page > 0)
        return PagePictureSize(m_page, m_scale);
    return m_picture.deviceIndependentSize().toSize();
}

QPixmap PagePictureView::pixmap() const {
    return m_page > 0 ? PagePicture(m_page, m_scale, devicePixelRatioF()) : m_picture;
}

void PagePictureView::paintEvent(QPaintEvent*) {
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return;
    QPainter(this).drawPixmap(0, 0, picture);
}
