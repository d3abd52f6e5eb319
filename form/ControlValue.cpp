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
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// The lettering of the controls: Tahoma 8 point at 96 pixels per inch, 11 pixels high, and never
// smaller than this where a long text has to fit its box.
constexpr int kValuePixels = 11;
// No value is printed smaller than this on paper.
constexpr qreal kSmallestPoints = 6.0;
constexpr qreal kNarrowest = 0.8;
// Pictures are drawn at no more than this resolution on paper.
constexpr qreal kPictureDpi = 300.0;

const QColor kValueInk(0, 0, 0);
constexpr qreal kChosenRadius = 5.25;

// The program's font for values: letters as typed, never joined into ligatures, so that the
// PDF's text copies out as the inspector wrote it ("fi", not one ligature character), at the
// advances of the design, never hinted to whole pixels, so that a value takes the same width on
// every system.
QFont valueFont(int pixelSize, bool bold = false) {
    QFont f = ProgramFont(pixelSize, bold);
    f.setStyleStrategy(QFont::PreferNoShaping);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// A text laid out in a box: the lettering (the value font at 11 pixels, drawn `scale` times that
// size), the lines shown and whether the text had to be cut.
struct FittedText {
    QFont font;
    qreal scale = 1.0;
    qreal squeeze = 1.0; // across, at the smallest size
    QStringList lines;
    bool cut = false;
};

// The lines of a text wrapped at `width`: at a blank where there is one, else at the box's edge
// (a long word breaks there); a line break of the text starts a new line.
QList<std::pair<qsizetype, qsizetype>> wrapLines(const QString& text, const QFont& font, qreal width) {
    QString laid = text;
    laid.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<std::pair<qsizetype, qsizetype>> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return lines;
}

QString lineText(const QString& text, std::pair<qsizetype, qsizetype> line) {
    QString t = text.mid(line.first, line.second);
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    return t;
}

// The largest lettering from 11 pixels down to `smallest` (in steps of half a pixel) with which
// the text fits the box, on as many lines as the box holds (one for a one-line box); at the
// smallest, the lines that fit, the last one ending in the continuation mark.
FittedText fitText(const QString& text, const QRectF& r, bool multiLine, qreal smallest) {
    FittedText fitted;
    fitted.font = valueFont(kValuePixels);
    const QFontMetricsF fm(fitted.font);
    // At the smallest size the letters may also stand up to a fifth narrower, which keeps them as
    // tall and readable: a short value then still fits its box.
    for (qreal size = kValuePixels, squeeze = 1.0;;) {
        fitted.scale = size / kValuePixels;
        fitted.squeeze = squeeze;
        const QSizeF room(r.width() / (fitted.scale * squeeze), r.height() / fitted.scale);
        const int rows = multiLine ? std::max(1, int(room.height() / fm.lineSpacing())) : 1;
        const auto lines = wrapLines(text, fitted.font, room.width());
        const bool last = size <= smallest && squeeze <= kNarrowest;
        if (lines.size() > rows && !last) {
            if (size > smallest)
                size = std::max(smallest, size - 0.5);
            else
                squeeze = std::max(kNarrowest, squeeze - 0.1);
            continue;
        }
        fitted.lines.clear();
        for (qsizetype i = 0; i < std::min<qsizetype>(rows, lines.size()); ++i)
            fitted.lines << lineText(text, lines[i]);
        if (lines.size() <= rows)
            return fitted;
        // The last line shown takes as much of the rest as leaves room for the mark.
        fitted.cut = true;
        const QString mark = QStringLiteral("…(segue)");
        const QString rest = text.mid(lines[rows - 1].first);
        const qreal width = room.width() - fm.horizontalAdvance(mark);
        qsizetype n = 0;
        while (n < rest.size() && rest[n] != u'\n' && fm.horizontalAdvance(rest.left(n + 1)) <= width)
            ++n;
        QString kept = rest.left(n);
        while (!kept.isEmpty() && kept.back().isSpace())
            kept.chop(1);
        fitted.lines.last() = kept + mark;
        return fitted;
    }
}

// The smallest lettering of a value in page units where one unit measures `pointsPerUnit`
// points: 6 points, and no more than the ordinary 11 pixels.
qreal smallestFor(qreal pointsPerUnit) {
    if (pointsPerUnit <= 0)
        return kValuePixels;
    return std::min<qreal>(kValuePixels, kSmallestPoints / pointsPerUnit);
}

qreal pointsPerUnit(const QPainter& p) {
    const QPaintDevice* device = p.device();
    const qreal dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    return std::hypot(p.worldTransform().m11(), p.worldTransform().m12()) * 72.0 / dpi;
}

// The text a text control shows, and the area it takes in the box; empty text for the others.
struct TextPlace {
    QString text;
    QRectF area;
    bool multiLine = false;
    bool top = false; // from the top (labels, memos), else centred down
};
TextPlace textPlace(const ControlDef& def, const Field* f) {
    TextPlace t;
    const QRect box = EffectiveRect(def);
    switch (def.kind) {
    case ControlKind::ChoiceBox:
        if (def.paperMark != PaperMark::AsShown)
            break;
        [[fallthrough]];
    case ControlKind::Edit:
    case ControlKind::DateEdit:
    case ControlKind::SpinEdit:
        t.text = ControlText(def, f);
        t.area = TextArea(box);
        break;
    case ControlKind::Label:
        // As the label shows it: from its top left corner, on no box of its own.
        t.text = ControlText(def, f);
        t.area = box;
        t.top = true;
        break;
    case ControlKind::Memo:
        if (f && !f->isNull()) {
            t.text = f->asString();
            t.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            t.text.replace(u'\r', u'\n');
            if (t.text.trimmed().isEmpty())
                t.text.clear();
        }
        t.area = TextArea(box).adjusted(0, 2, 0, -2);
        t.multiLine = true;
        t.top = true;
        break;
    default:
        break;
    }
    return t;
}

void drawText(QPainter& p, const ControlDef& def, const Field* f) {
    const TextPlace t = textPlace(def, f);
    if (t.text.isEmpty())
        return;
    const FittedText fitted = fitText(t.text, t.area, t.multiLine, smallestFor(pointsPerUnit(p)));
    const QFontMetricsF fm(fitted.font);
    p.save();
    p.translate(t.area.topLeft());
    p.scale(fitted.scale * fitted.squeeze, fitted.scale);
    p.setFont(fitted.font);
    p.setPen(kValueInk);
    const qreal height = t.area.height() / fitted.scale;
    qreal y = t.top ? fm.ascent() : (height - fm.ascent() - fm.descent()) / 2 + fm.ascent();
    for (const QString& line : fitted.lines) {
        p.drawText(QPointF(0, y), line);
        y += fm.lineSpacing();
    }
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
        drawText(p, def, f);
        break;
    case ControlKind::Edit:
    case ControlKind::DateEdit:
    case ControlKind::SpinEdit:
    case ControlKind::Label:
    case ControlKind::Memo:
        drawText(p, def, f);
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

QList<CutText> CutTexts(const Dataset& record, qreal pointsPerUnit) {
    QList<CutText> cut;
    QSet<QString> seen;
    for (int page = 1; page <= 3; ++page)
        for (const ControlDef& def : PageTable(page)) {
            if (!def.visible || seen.contains(def.field))
                continue;
            const TextPlace t = textPlace(def, ControlField(def, record));
            if (t.text.isEmpty())
                continue;
            if (fitText(t.text, t.area, t.multiLine, smallestFor(pointsPerUnit)).cut) {
                seen.insert(def.field);
                cut.append({def, t.text});
            }
        }
    return cut;
}

QString PaperCaption(const QString& field) {
    static const QHash<QString, const char*> captions = {
        {QStringLiteral("S1_Squadra"), "Rilevatore"},
        {QStringLiteral("S1_SchedaN"), "N° scheda"},
        {QStringLiteral("S1_IstatReg"), "Codice Istat Regione"},
        {QStringLiteral("S1_IstatProv"), "Codice Istat Provincia"},
        {QStringLiteral("S1_IstatComune"), "Codice Istat Comune"},
        {QStringLiteral("S1_NAggregato"), "N° aggregato"},
        {QStringLiteral("S1_NEdificio"), "N° edificio"},
        {QStringLiteral("S1_CodLocIstat"), "Codice Località Istat"},
        {QStringLiteral("S1_TipoCarta"), "Tipo carta"},
        {QStringLiteral("S1_SezCensIstat"), "Sezione di censimento Istat"},
        {QStringLiteral("S1_NCarta"), "N° carta"},
        {QStringLiteral("S1_Foglio"), "Foglio"},
        {QStringLiteral("S1_Allegato"), "Allegato"},
        {QStringLiteral("S1_Particelle"), "Particelle"},
        {QStringLiteral("S1_Provincia"), "Provincia"},
        {QStringLiteral("S1_Comune"), "Comune"},
        {QStringLiteral("S1_Localita"), "Frazione/Località"},
        {QStringLiteral("S1_Via"), "Indirizzo"},
        {QStringLiteral("S1_NumeroCivico"), "Num. Civico"},
        {QStringLiteral("S1_TipoAltro"), "Indirizzo, altro"},
        {QStringLiteral("S1_CoordinataE"), "Coordinata E"},
        {QStringLiteral("S1_CoordinataN"), "Coordinata N"},
        {QStringLiteral("S1_Fuso"), "Fuso"},
        {QStringLiteral("S1_DenominazioneEdificio"), "Denominazione edificio o proprietario"},
        {QStringLiteral("S1_CodiceUso"), "Codice di uso"},
        {QStringLiteral("S8_VisitaNonEseguitaAltro"), "Accuratezza della visita, altro"},
        {QStringLiteral("S8_PIRapidoSuggeritoDes_11"), "Provvedimento 11"},
        {QStringLiteral("S8_PIRapidoSuggeritoDes_12"), "Provvedimento 12"},
        {QStringLiteral("S9_Argomento"), "Argomento"},
        {QStringLiteral("S9_Annotazioni"), "Annotazioni"},
        {QStringLiteral("S9_Compilatore"), "Nome del compilatore"},
        {QStringLiteral("S9_Firma"), "Firma del compilatore"},
    };
    // The section is the number after the field's leading "S".
    const QString section = field.section(u'_', 0, 0).mid(1);
    const char* caption = captions.value(field);
    return QStringLiteral("Sezione %1 - %2")
        .arg(section, caption ? QString::fromUtf8(caption) : field.section(u'_', 1));
}

QStringList RigheTesto(const QString& text, const QFont& font, qreal width) {
    QStringList lines;
    for (const auto& line : wrapLines(text, font, width))
        lines << lineText(text, line);
    return lines;
}
