#pragma once

#include <QPixmap>
#include <QWidget>

// The picture of the printed page under the controls of a page: either one of the three printed
// pages, painted by form/ at the view's scale and its screen's device pixel ratio when it is first
// shown (and kept there for the next view at the same scale), or a picture given as it is.
class PagePictureView : public QWidget {
    Q_OBJECT

public:
    explicit PagePictureView(QWidget* parent = nullptr);

    // The printed page 1 to 3 at the current scale.
    void setPage(int page);
    // A picture of its own instead of a printed page.
    void setPicture(const QPixmap& picture);
    // Page units per logical pixel: 1 shows the page at its natural size, 900 pixels wide.
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }

    // The picture's size in logical pixels, known without painting it.
    QSize pictureSize() const;
    // The picture as shown, painted now if it has not been yet.
    QPixmap pixmap() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_page = 0;
    qreal m_scale = 1.0;
    QPixmap m_picture;
};
