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
const QColor kNullInk(150, 150, 150);

// The largest lettering up to 11 pixels with which the text fits the rectangle (wrapped when
// asked); the smallest when none does.
QFont fittingFont(const QString& text, const QRectF& r, bool wrap) {
    for (int px = kValuePixels; px > kSmallestPixels; --px) {
        const QFont f = ProgramFont(px);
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
    return ProgramFont(kSmallestPixels);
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

// The tick of a check box inside the square printed under it.
void drawTick(QPainter& p, const QRect& control, const QColor& ink) {
    const QRectF sq = TickSquare(control);
    const qreal side = sq.width();
    QPainterPath tick;
    tick.moveTo(sq.left() + 0.2 * side, sq.top() + 0.52 * side);
    tick.lineTo(sq.left() + 0.42 * side, sq.top() + 0.76 * side);
    tick.lineTo(sq.left() + 0.82 * side, sq.top() + 0.22 * side);
    p.save();
    p.setPen(QPen(ink, std::max(1.4, side / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    p.restore();
}

void drawCheckBox(QPainter& p, const ControlDef& def, const Field* f) {
    const QRect r = EffectiveRect(def);
    if (!f || f->isNull()) {
        // A null field shows the greyed state.
        if (f)
            drawTick(p, r, kNullInk);
        return;
    }
    if (f->asBoolean())
        drawTick(p, r, kValueInk);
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
            p.setFont(ProgramFont(kValuePixels, def.bold));
            p.setPen(kValueInk);
            p.drawText(QRectF(cell.left() + 17, cell.top(), cell.width() - 17, cell.height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
        }
        if (i == chosen) {
            p.setPen(Qt::NoPen);
            p.setBrush(kValueInk);
            p.drawEllipse(centre, 3.5, 3.5);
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
    case ControlKind::Edit:
    case ControlKind::DateEdit:
    case ControlKind::ChoiceBox:
    case ControlKind::SpinEdit:
    case ControlKind::Label:
        drawLine(p, EffectiveRect(def), ControlText(def, f));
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
