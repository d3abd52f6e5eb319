#include "form/ControlValue.h"

#include "form/ControlDef.h"
#include "form/ControlGeometry.h"
#include "form/PageArt.h"
#include "form/PageTables.h"
#include "form/ProgramFont.h"
#include "pictures/PictureDecoding.h"
#include "record/Dataset.h"
#include "record/PictureFormat.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// The lettering of the controls: Tahoma 8 point at 96 pixels per inch, 11 pixels high, and never
// smaller than this where a long text has to fit its box.
constexpr int kValuePixels = 11;
constexpr int kSmallestPixels = 6;
// Pictures are drawn at no more than this resolution on paper.
constexpr qreal kPictureDpi = 300.0;

const QColor kValueInk(0, 0, 0);
constexpr qreal kChosenRadius = 5.25;

// The program's font for values: letters as typed, never joined into ligatures, so that the
// PDF's text copies out as the inspector wrote it ("fi", not one ligature character).
QFont valueFont(int pixelSize, bool bold = false) {
    QFont f = ProgramFont(pixelSize, bold);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// The largest lettering up to 11 pixels with which the text fits the rectangle (wrapped when
// asked); the smallest when none does.
QFont fittingFont(const QString& text, const QRectF& r, bool wrap) {
    for (int px = kValuePixels; px > kSmallestPixels; --px) {
        const QFont f = valueFont(px);
        const QFontMetricsF fm(f);
        if (wrap) {
            const QRectF need =
                fm.boundingRect(QRectF(0, 0, r.width(), 1e6), Qt::TextWordWrap | Qt::AlignLeft, text);
            if (need.height() <= r.height())
                return f;
        } else if (fm.horizontalAdvance(text) <= r.width()) {
            return f;
        }
    }
    return valueFont(kSmallestPixels);
}

void drawLine(QPainter& p, const QRect& box, const QString& text) {
    if (text.isEmpty())
        return;
    const QRectF r = TextArea(box);
    p.save();
    p.setClipRect(box);
    p.setFont(fittingFont(text, r, false));
    p.setPen(kValueInk);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p.restore();
}

// A label's text as the label shows it: from its top left corner, on no box of its own.
void drawLabel(QPainter& p, const QRect& label, const QString& text) {
    if (text.isEmpty())
        return;
    p.save();
    p.setClipRect(label);
    p.setFont(fittingFont(text, label, false));
    p.setPen(kValueInk);
    p.drawText(label, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    p.restore();
}

void drawMemo(QPainter& p, const QRect& box, QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    if (text.trimmed().isEmpty())
        return;
    const QRectF r = TextArea(box).adjusted(0, 2, 0, -2);
    p.save();
    p.setClipRect(box);
    p.setFont(fittingFont(text, r, true));
    p.setPen(kValueInk);
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    p.restore();
}

// A tick filling most of a printed square, as a pen would mark it.
void drawTick(QPainter& p, const QRectF& sq) {
    const qreal side = sq.width();
    QPainterPath tick;
    tick.moveTo(sq.left() + 0.18 * side, sq.top() + 0.5 * side);
    tick.lineTo(sq.left() + 0.42 * side, sq.top() + 0.8 * side);
    tick.lineTo(sq.left() + 0.86 * side, sq.top() + 0.16 * side);
    p.save();
    p.setPen(QPen(kValueInk, std::max(1.6, side / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    p.restore();
}

// A cross over most of a printed square.
void drawCross(QPainter& p, const QRectF& sq) {
    const QRectF in =
        sq.adjusted(sq.width() * 0.15, sq.height() * 0.15, -sq.width() * 0.15, -sq.height() * 0.15);
    p.save();
    p.setPen(QPen(kValueInk, std::max(1.6, sq.width() / 9.0), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(in.topLeft(), in.bottomRight());
    p.drawLine(in.topRight(), in.bottomLeft());
    p.restore();
}

// Only a True prints a tick: a null (unanswered) box prints empty like a False one, since a grey
// tick reads as a tick on paper and after a photocopy.
void drawCheckBox(QPainter& p, const ControlDef& def, const Field* f) {
    if (f && !f->isNull() && f->asBoolean())
        drawTick(p, TickSquare(EffectiveRect(def)));
}

void drawRadioGroup(QPainter& p, const ControlDef& def, const Field* f) {
    const QRect r = EffectiveRect(def);
    const RadioLayout layout = RadioGroupLayout(int(def.items.size()), def.columns);
    const int chosen = f ? MatchItem(def.items, f->value()) : -1;
    p.save();
    if (!def.transparent)
        p.fillRect(r, Qt::white);
    for (int i = 0; i < def.items.size(); ++i) {
        const QRect cell = RadioCell(layout, r.size(), i).translated(r.topLeft());
        const QPointF centre = RadioButtonCentre(cell);
        const QString& caption = def.items[i].caption;
        if (!caption.isEmpty() || !def.transparent) {
            // The button and its caption, where the page has printed neither.
            p.setPen(QPen(QColor(60, 60, 60), 0.9));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(centre, 6, 6);
            p.setFont(valueFont(kValuePixels, def.bold));
            p.setPen(kValueInk);
            p.drawText(QRectF(cell.left() + 17, cell.top(), cell.width() - 17, cell.height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
        }
        if (i != chosen)
            continue;
        if (def.paperMark == PaperMark::ItemSquares) {
            drawCross(p, ItemSquare(cell));
        } else {
            // A disc filling the printed circle (6 or 7 pixels in radius) inside its ring.
            p.setPen(Qt::NoPen);
            p.setBrush(kValueInk);
            p.drawEllipse(centre, kChosenRadius, kChosenRadius);
        }
    }
    p.restore();
}

// The size a picture of `natural` pixels takes in its box: its own at 96 pixels per inch, shrunk
// to fit keeping its proportions.
QSizeF fittedSize(QSizeF natural, const QRect& box) {
    if (natural.width() > box.width() || natural.height() > box.height())
        natural.scale(box.size(), Qt::KeepAspectRatio);
    return natural;
}

// Pixels of the painter's device per pixel of page coordinates, at no more than 300 dpi on paper.
qreal picturePixelsPerUnit(const QPainter& p) {
    const QPaintDevice* device = p.device();
    const qreal dpi = device && device->logicalDpiX() > 0 ? device->logicalDpiX() : 96;
    return std::hypot(p.worldTransform().m11(), p.worldTransform().m12()) / dpi * kPictureDpi;
}

QSize wantedPixels(const QSizeF& size, qreal perUnit) {
    return QSize(std::max(1, int(std::ceil(size.width() * perUnit))),
                 std::max(1, int(std::ceil(size.height() * perUnit))));
}

// The picture scaled into its box keeping its proportions (never enlarged past its own size at
// 96 pixels per inch), centred; stored bytes of no known format draw nothing, as on screen.
void drawPicture(QPainter& p, const ControlDef& def, const Field* f) {
    if (!f || f->isNull())
        return;
    const QByteArray bytes = SkipLegacyHeader(f->asBytes());
    if (bytes.isEmpty())
        return;
    const QRect box = EffectiveRect(def).adjusted(1, 1, -1, -1);
    const qreal perUnit = picturePixelsPerUnit(p);
    // Decoded by the same bounded decoder as the picture boxes; a JPEG photograph is read straight
    // at about the size it will be drawn, far quicker than decoding 12 megapixels and scaling them.
    PictureRequest request;
    const JpegLayout jpeg =
        DetectPictureFormat(bytes) == PictureFormat::Jpeg ? ScanJpeg(bytes) : JpegLayout{};
    if (jpeg.size.isValid())
        request.fitInto = wantedPixels(fittedSize(jpeg.size, box), perUnit);
    const DecodedPicture decoded = DecodePicture(bytes, request);
    if (!decoded.ok())
        return;
    QImage image = decoded.image;
    const QSizeF natural = decoded.naturalSize;
    if (image.isNull() || natural.isEmpty())
        return;
    const QSizeF size = fittedSize(natural, box);
    const QRectF target(box.left() + (box.width() - size.width()) / 2.0,
                        box.top() + (box.height() - size.height()) / 2.0, size.width(), size.height());
    // As many pixels as the paper shows at 300 dpi, so that a photograph does not carry its
    // whole resolution into the document.
    const QSize want = wantedPixels(size, perUnit);
    if (image.width() > want.width() || image.height() > want.height())
        image = image.scaled(want, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p.save();
    p.setClipRect(box);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image);
    p.restore();
}

QString dateText(const QVariant& v) {
    const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : v.toDateTime().date();
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace

const Field* ControlField(const ControlDef& def, const Dataset& record) {
    if (def.field.isEmpty())
        return nullptr;
    const Field* f = record.field(def.field);
    return f && f->bound() ? f : nullptr;
}

QString ControlText(const ControlDef& def, const Field* f) {
    if (!f || f->isNull())
        return {};
    switch (def.kind) {
    case ControlKind::Edit:
    case ControlKind::Label:
    case ControlKind::DateEdit:
        if (f->kind() == FieldKind::DateTime || f->kind() == FieldKind::Date)
            return dateText(f->value());
        return f->asString();
    case ControlKind::SpinEdit:
        return QString::number(f->asInteger());
    case ControlKind::ChoiceBox: {
        const int i = MatchItem(def.items, f->value());
        return i >= 0 ? def.items[i].caption : QString();
    }
    default:
        return {};
    }
}

void DrawControlValue(QPainter& p, const ControlDef& def, const Field* f) {
    if (!def.visible)
        return;
    switch (def.kind) {
    case ControlKind::ChoiceBox:
        if (def.paperMark == PaperMark::StarSquares) {
            // The chosen item's column: 1 the one-star square, 2 the two-star one.
            const int item = f ? MatchItem(def.items, f->value()) : -1;
            const int stars = item >= 0 ? def.items[item].value.toInt() : 0;
            if (stars == 1 || stars == 2)
                drawTick(p, StarSquare(EffectiveRect(def), stars));
            break;
        }
        drawLine(p, EffectiveRect(def), ControlText(def, f));
        break;
    case ControlKind::Edit:
    case ControlKind::DateEdit:
    case ControlKind::SpinEdit:
        drawLine(p, EffectiveRect(def), ControlText(def, f));
        break;
    case ControlKind::Label:
        drawLabel(p, EffectiveRect(def), ControlText(def, f));
        break;
    case ControlKind::Memo:
        if (f && !f->isNull())
            drawMemo(p, EffectiveRect(def), f->asString());
        break;
    case ControlKind::CheckBox:
        drawCheckBox(p, def, f);
        break;
    case ControlKind::RadioGroup:
        drawRadioGroup(p, def, f);
        break;
    case ControlKind::Picture:
        drawPicture(p, def, f);
        break;
    case ControlKind::PushButton:
    case ControlKind::WebImage:
        break;
    }
}

void DrawFilledPage(QPainter& painter, int page, const Dataset& record) {
    DrawPagina(page, painter);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const ControlDef& def : PageTable(page))
        DrawControlValue(painter, def, ControlField(def, record));
    painter.restore();
}
