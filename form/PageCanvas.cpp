/*
 * Draws the printed form's art through a painter whose state it holds for its own lifetime. The
 * constructor saves the painter and sets antialiasing, the ink pen and no brush, and the
 * destructor restores it, so a canvas belongs on the stack within one painting pass. Each drawing
 * method saves and restores around its own pen, brush and font changes, so the methods can be
 * called in any order. Lines and frames move half a pixel so that a one-unit pen covers whole
 * pixels of integer coordinates.
 */
#include "form/PageCanvas.h"

#include "form/ProgramFont.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <cmath>

const QColor PageCanvas::kInk(20, 20, 20);
const QColor PageCanvas::kBand(70, 70, 70);
const QColor PageCanvas::kTint(232, 232, 232);

// This save pairs with the restore in the destructor, and the settings made here are the default
// for methods that set no pen or brush of their own.
PageCanvas::PageCanvas(QPainter& painter, int height) : m_height(height), m_painter(painter) {
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
    m_painter.setPen(kInk);
    m_painter.setBrush(Qt::NoBrush);
}

PageCanvas::~PageCanvas() {
    m_painter.restore();
}

// A pixelSize above zero overrides the style's size (Plain, Bold and Italic 10, Small 8, Section
// 11, Title 14), so font(Italic, 9) gives italic at 9 pixels.
QFont PageCanvas::font(Style style, int pixelSize) {
    QFont f(FormFontFamily());
    // Letters at the face's own widths, as the PDF and the printer set them: a system's hinting
    // then changes neither where a line ends nor how the PDF's text copies out.
    f.setHintingPreference(QFont::PreferNoHinting);
    int px = 10;
    switch (style) {
    case Plain:
        break;
    case Small:
        px = 8;
        break;
    case Bold:
        f.setBold(true);
        break;
    case Italic:
        f.setItalic(true);
        break;
    case Title:
        f.setBold(true);
        px = 14;
        break;
    case Section:
        f.setBold(true);
        px = 11;
        break;
    }
    f.setStretch(QFont::SemiCondensed);
    f.setPixelSize(pixelSize > 0 ? pixelSize : px);
    return f;
}

void PageCanvas::frame(const QRect& r, qreal width) {
    m_painter.save();
    m_painter.setPen(QPen(kInk, width));
    m_painter.setBrush(Qt::NoBrush);
    // Pulling each edge in half a pixel puts a one-unit pen on the rectangle's outermost pixels,
    // so the frame stays inside r instead of straddling its edge.
    m_painter.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    m_painter.restore();
}

void PageCanvas::hline(int x1, int x2, int y, qreal width) {
    m_painter.save();
    m_painter.setPen(QPen(kInk, width));
    // Adding 0.5 centres the line on pixel row y, so a one-unit line fills that row instead of
    // spreading over two.
    m_painter.drawLine(QPointF(x1, y + 0.5), QPointF(x2, y + 0.5));
    m_painter.restore();
}

void PageCanvas::vline(int x, int y1, int y2, qreal width) {
    m_painter.save();
    m_painter.setPen(QPen(kInk, width));
    m_painter.drawLine(QPointF(x + 0.5, y1), QPointF(x + 0.5, y2));
    m_painter.restore();
}

void PageCanvas::fill(const QRect& r, const QColor& colour) {
    m_painter.fillRect(r, colour);
}

void PageCanvas::sectionBand(const QRect& r, const QString& number, const QString& title,
                             const QString& note) {
    fill(r, kBand);
    m_painter.save();
    m_painter.setPen(Qt::white);
    m_painter.setFont(font(Section));
    const QRect numberBox(r.left() + 4, r.top(), 74, r.height());
    m_painter.drawText(numberBox, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SEZIONE ") + number);
    const QRect titleBox(numberBox.right() + 6, r.top(), r.width() - numberBox.width() - 12, r.height());
    m_painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter, title);
    if (!note.isEmpty()) {
        m_painter.setFont(font(Italic, 9));
        m_painter.drawText(titleBox, Qt::AlignRight | Qt::AlignVCenter, note);
    }
    m_painter.restore();
}

void PageCanvas::text(const QRect& r, const QString& t, Style style, Qt::Alignment align, int pixelSize) {
    m_painter.save();
    m_painter.setFont(font(style, pixelSize));
    m_painter.setPen(style == Section ? QColor(Qt::white) : kInk);
    // TextDontClip prints past r when the text cannot stay within it.
    m_painter.drawText(r, int(align) | Qt::TextDontClip, t);
    m_painter.restore();
}

void PageCanvas::textOnBaseline(int x, int baseline, const QString& t, Style style, Qt::Alignment align,
                                int pixelSize) {
    m_painter.save();
    m_painter.setFont(font(style, pixelSize));
    m_painter.setPen(style == Section ? QColor(Qt::white) : kInk);
    // For a right alignment x is where the text ends: a text 40 pixels wide at x 300 starts at
    // 260.
    const int width = QFontMetrics(m_painter.font()).horizontalAdvance(t);
    m_painter.drawText(QPoint(align & Qt::AlignRight ? x - width : x, baseline), t);
    m_painter.restore();
}

int PageCanvas::labelBaseline(int top) {
    // The ascent of the program's 11-pixel font is measured once, on the first call, and a label
    // placed at this baseline lines up with text drawn from top in that font.
    static const int ascent = QFontMetrics(ProgramFont(11)).ascent();
    return top + ascent;
}

void PageCanvas::paragraph(const QRect& r, const QString& t, Style style, int pixelSize,
                           Qt::Alignment align) {
    m_painter.save();
    m_painter.setFont(font(style, pixelSize));
    m_painter.setPen(kInk);
    m_painter.drawText(r, int(align) | Qt::TextWordWrap, t);
    m_painter.restore();
}

void PageCanvas::upright(const QRect& r, const QString& t, Style style, int pixelSize) {
    m_painter.save();
    m_painter.setFont(font(style, pixelSize));
    m_painter.setPen(kInk);
    // Turning by -90 degrees around r's centre makes the text read upwards, and the turned box
    // swaps width and height so that the text wraps across r's height.
    m_painter.translate(r.center().x() + 0.5, r.center().y() + 0.5);
    m_painter.rotate(-90);
    const QRect turned(-r.height() / 2, -r.width() / 2, r.height(), r.width());
    m_painter.drawText(turned, Qt::AlignCenter | Qt::TextWordWrap, t);
    m_painter.restore();
}

void PageCanvas::writeBox(const QRect& r) {
    m_painter.save();
    m_painter.setPen(QPen(QColor(90, 90, 90), 0.8));
    m_painter.setBrush(Qt::white);
    m_painter.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    m_painter.restore();
}

void PageCanvas::writeLine(int x1, int x2, int y) {
    m_painter.save();
    m_painter.setPen(QPen(QColor(90, 90, 90), 0.8, Qt::DotLine));
    m_painter.drawLine(QPointF(x1, y + 0.5), QPointF(x2, y + 0.5));
    m_painter.restore();
}

void PageCanvas::tickSquare(const QRect& r) {
    m_painter.save();
    m_painter.setPen(QPen(kInk, 0.9));
    m_painter.setBrush(Qt::white);
    m_painter.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    m_painter.restore();
}

void PageCanvas::choiceCircle(const QPointF& centre, qreal radius) {
    m_painter.save();
    m_painter.setPen(QPen(kInk, 0.9));
    m_painter.setBrush(Qt::white);
    m_painter.drawEllipse(centre, radius, radius);
    m_painter.restore();
}

void PageCanvas::arrow(const QList<QPoint>& points, qreal width) {
    if (points.size() < 2)
        return;
    m_painter.save();
    m_painter.setPen(QPen(kInk, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    QPainterPath path;
    // Each point moves to the centre of its pixel, as in hline and vline.
    path.moveTo(QPointF(points.first()) + QPointF(0.5, 0.5));
    for (int i = 1; i < points.size(); ++i)
        path.lineTo(QPointF(points[i]) + QPointF(0.5, 0.5));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPath(path);
    // A filled head, 7 pixels long, along the last stretch.
    const QPointF tip = QPointF(points.last()) + QPointF(0.5, 0.5);
    const QPointF from = QPointF(points[points.size() - 2]) + QPointF(0.5, 0.5);
    // d becomes the unit direction of the last stretch and n its normal, giving a head 7 long and
    // 6 wide; a zero-length last stretch draws no head.
    QPointF d = tip - from;
    const qreal len = std::hypot(d.x(), d.y());
    if (len > 0) {
        d /= len;
        const QPointF n(-d.y(), d.x());
        QPolygonF head;
        head << tip << tip - 7 * d + 3 * n << tip - 7 * d - 3 * n;
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(kInk);
        m_painter.drawPolygon(head);
    }
    m_painter.restore();
}

void PageCanvas::ruledLines(const QRect& r, int pitch) {
    if (pitch <= 0)
        return;
    // Rules start one pitch below the top and stop before r's bottom, so neither edge is ruled:
    // with pitch 10 and r from y 100 to 129, rules fall at 110 and 120.
    for (int y = r.top() + pitch; y < r.bottom(); y += pitch)
        hline(r.left(), r.right(), y, 0.5);
}

// Pixel p has its centre at p + 0.5: 3.6 gives 3, and 4.0, as near pixel 3 as pixel 4, gives 3.
QPoint PageCanvas::pixelAt(const QPointF& point) {
    // The pixel whose centre is nearest, the upper or left one of two as near.
    return QPoint(int(std::ceil(point.x() - 1)), int(std::ceil(point.y() - 1)));
}

void PageCanvas::emblem(const QPoint& centre, int radius) {
    m_painter.save();
    const QPointF c = QPointF(centre) + QPointF(0.5, 0.5);
    m_painter.setPen(QPen(kInk, 1.6));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawEllipse(c, radius, radius);
    // Every shape is measured in tenths of the radius, so radius 20 makes the house 20 wide.
    const qreal s = radius / 10.0;
    QPainterPath house;
    house.moveTo(c + QPointF(-5 * s, 4 * s));
    house.lineTo(c + QPointF(-5 * s, -1 * s));
    house.lineTo(c + QPointF(0, -6 * s));
    house.lineTo(c + QPointF(5 * s, -1 * s));
    house.lineTo(c + QPointF(5 * s, 4 * s));
    m_painter.setPen(QPen(kInk, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    m_painter.drawPath(house);
    m_painter.drawLine(c + QPointF(-7.5 * s, 4 * s), c + QPointF(7.5 * s, 4 * s));
    QPainterPath wave;
    wave.moveTo(c + QPointF(-7.5 * s, 6.5 * s));
    // Six arcs of 2.5 s each run from -7.5 s to 7.5 s, their control points alternating above and
    // below the line at 6.5 s.
    for (int i = 0; i < 6; ++i)
        wave.quadTo(c + QPointF((-6.25 + 2.5 * i) * s, (i % 2 ? 8 : 5) * s),
                    c + QPointF((-5 + 2.5 * i) * s, 6.5 * s));
    m_painter.setPen(QPen(kInk, 1.0));
    m_painter.drawPath(wave);
    m_painter.restore();
}
