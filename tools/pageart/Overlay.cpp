/*
 * Draws a red outline of every form control over a copy of a page picture, so the two can be
 * compared. Each control is boxed at its EffectiveRect, with a glyph for its kind: button circles
 * for radio groups, a drop arrow, spin arrows, a cross for pictures, a scroll column for memos.
 * Its tab order is written above the box.
 */
#include "tools/pageart/Overlay.h"

#include "form/ControlGeometry.h"

#include <QPainter>

QImage DrawOverlay(const QImage& page, const QList<ControlDef>& table) {
    QImage out = page.convertToFormat(QImage::Format_ARGB32);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor red(230, 0, 0);
    QFont tabFont(QStringLiteral("DejaVu Sans"));
    tabFont.setPixelSize(8);
    p.setFont(tabFont);
    for (const ControlDef& s : table) {
        // Insetting by half a pixel centres the 1-pixel stroke on the rect's outermost pixels, so
        // the outline stays inside the control.
        const QRectF r = QRectF(EffectiveRect(s)).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(red, 1.0, s.kind == ControlKind::Label ? Qt::DashLine : Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        switch (s.kind) {
        case ControlKind::RadioGroup: {
            p.setPen(QPen(red, 0.6, Qt::DotLine));
            p.drawRect(r);
            p.setPen(QPen(red, 1.0));
            const RadioLayout l = RadioGroupLayout(int(s.items.size()), s.columns);
            for (int i = 0; i < s.items.size(); ++i) {
                // Cells are laid out in the control's own rect, then moved into page coordinates
                // by its top-left corner.
                const QRect cell = RadioCell(l, s.rect.size(), i).translated(s.rect.topLeft());
                p.drawEllipse(RadioButtonCentre(cell), kRadioButtonSize / 2.0, kRadioButtonSize / 2.0);
            }
            break;
        }
        case ControlKind::ChoiceBox: {
            p.drawRect(r);
            // The drop arrow is centred 8 pixels in from the right, inside the 16-pixel button
            // column.
            const qreal x = r.right() - 8, y = r.center().y();
            p.drawLine(QPointF(r.right() - 16, r.top()), QPointF(r.right() - 16, r.bottom()));
            p.drawPolygon(QPolygonF({QPointF(x - 4, y - 2), QPointF(x + 4, y - 2), QPointF(x, y + 3)}));
            break;
        }
        case ControlKind::SpinEdit: {
            p.drawRect(r);
            const qreal x = r.right() - 8;
            p.drawLine(QPointF(r.right() - 16, r.top()), QPointF(r.right() - 16, r.bottom()));
            p.drawLine(QPointF(r.right() - 16, r.center().y()), QPointF(r.right(), r.center().y()));
            p.drawLine(QPointF(x - 3, r.top() + 7), QPointF(x, r.top() + 3));
            p.drawLine(QPointF(x + 3, r.top() + 7), QPointF(x, r.top() + 3));
            p.drawLine(QPointF(x - 3, r.bottom() - 7), QPointF(x, r.bottom() - 3));
            p.drawLine(QPointF(x + 3, r.bottom() - 7), QPointF(x, r.bottom() - 3));
            break;
        }
        case ControlKind::Picture:
            p.drawRect(r);
            p.drawLine(r.topLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomLeft());
            break;
        case ControlKind::Memo:
            p.drawRect(r);
            p.drawLine(QPointF(r.right() - 16, r.top()), QPointF(r.right() - 16, r.bottom()));
            break;
        default:
            p.drawRect(r);
            break;
        }
        // A negative tab order means the control is not in the tab sequence, so no number is
        // drawn; the baseline one pixel above the box puts the number outside it.
        if (s.tabOrder >= 0) {
            p.setPen(red);
            p.drawText(QPointF(r.left() + 1, r.top() - 1), QString::number(s.tabOrder));
        }
    }
    p.end();
    return out;
}
