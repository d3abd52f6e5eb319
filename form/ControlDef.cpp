/*
 * Works on the widget-free control descriptions. It fills in a control's default name and height,
 * scales page rectangles by the zoom, and lays out radio buttons in equal cells. It also decides
 * which item of a radio group or choice box a field value selects, and generates grids of cell
 * descriptions. The functions keep no state of their own.
 */
#include "form/ControlDef.h"

#include "record/Cp1252.h"

#include <QMetaType>
#include <algorithm>

// A name given in the description wins. Otherwise the kind's prefix goes before the field, so a
// RadioGroup on S8_Esito becomes RgS8_Esito and an unbound control gets the bare prefix.
QString DefaultControlName(const ControlDef& def) {
    if (!def.name.isEmpty())
        return def.name;
    const char* prefix = "";
    switch (def.kind) {
    case ControlKind::Edit:
        prefix = "Ed";
        break;
    case ControlKind::CheckBox:
        prefix = "Chk";
        break;
    case ControlKind::RadioGroup:
        prefix = "Rg";
        break;
    case ControlKind::ChoiceBox:
        prefix = "Cb";
        break;
    case ControlKind::SpinEdit:
        prefix = "Se";
        break;
    case ControlKind::DateEdit:
        prefix = "Dt";
        break;
    case ControlKind::Memo:
        prefix = "Mm";
        break;
    case ControlKind::Label:
        prefix = "Lbl";
        break;
    case ControlKind::Picture:
        prefix = "Img";
        break;
    case ControlKind::PushButton:
        prefix = "Btn";
        break;
    case ControlKind::WebImage:
        prefix = "WebImage";
        break;
    }
    return QString::fromLatin1(prefix) + def.field;
}

QRect EffectiveRect(const ControlDef& def) {
    QRect r = def.rect;
    // Only a height of zero or less is filled in; position and width stay as given.
    if (r.height() <= 0)
        r.setHeight(def.kind == ControlKind::Edit ? kEditHeight : kSingleLineHeight);
    return r;
}

// Scaling the edges instead of the width keeps neighbours touching. At zoom 1.5 a box at x 1 with
// width 1 spans 2 to 3, and the next box at x 2 starts at 3. A scaled width of round(1.5) = 2
// would overlap it.
QRect ScaledRect(const QRect& rect, double zoom) {
    const int left = qRound(rect.x() * zoom);
    const int top = qRound(rect.y() * zoom);
    const int right = qRound((rect.x() + rect.width()) * zoom);
    const int bottom = qRound((rect.y() + rect.height()) * zoom);
    return QRect(left, top, right - left, bottom - top);
}

// No items give a 0 by 0 layout. For 7 items in 3 columns, rows = 3: column 0 holds items 0 to 2,
// and column 2 holds only item 6.
RadioLayout RadioGroupLayout(int itemCount, int columnsGiven) {
    RadioLayout l;
    if (itemCount <= 0)
        return l;
    l.columns = std::clamp(columnsGiven, 1, itemCount);
    l.rows = (itemCount + l.columns - 1) / l.columns;
    return l;
}

QRect RadioCell(const RadioLayout& layout, QSize groupSize, int item) {
    if (layout.columns <= 0 || layout.rows <= 0)
        return {};
    const int c = layout.columnOf(item), r = layout.rowOf(item);
    // Equal cells; the edges are rounded so that the cells tile the group exactly.
    const int x0 = c * groupSize.width() / layout.columns, x1 = (c + 1) * groupSize.width() / layout.columns;
    const int y0 = r * groupSize.height() / layout.rows, y1 = (r + 1) * groupSize.height() / layout.rows;
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

namespace {
bool isBool(const QVariant& v) {
    return v.typeId() == QMetaType::Bool;
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

QString asText(const QVariant& v) {
    if (v.typeId() == QMetaType::QByteArray)
        return Cp1252::decode(v.toByteArray()); // field text is Windows-1252
    return v.toString();
}

// A Boolean on either side makes both sides compare as True/False text, so a Boolean never equals
// a number or an ordinary text.
bool sameValue(const QVariant& item, const QVariant& field) {
    if (isBool(item) || isBool(field))
        return MatchText(item) == MatchText(field);
    if (isNumber(item) && isNumber(field))
        return item.toLongLong() == field.toLongLong();
    if (isNumber(item) != isNumber(field)) {
        // A number against a text: equal only when the text is exactly that number.
        const QVariant& num = isNumber(item) ? item : field;
        const QString text = asText(isNumber(item) ? field : item);
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        // The last test demands the plain form of the number: "07" parses to 7 but is not "7", so
        // it does not match.
        return ok && n == num.toLongLong() && text == QString::number(n);
    }
    return asText(item) == asText(field);
}
} // namespace

QString MatchText(const QVariant& value) {
    if (isBool(value))
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return asText(value);
}

int MatchItem(const QList<ControlItem>& items, const QVariant& fieldValue) {
    if (!fieldValue.isValid())
        return -1;
    for (int i = 0; i < items.size(); ++i) {
        // An item without a Value is compared through its caption text. An invalid field value
        // never matches, and the first equal item wins.
        const QVariant item = items[i].value.isValid() ? items[i].value : QVariant(items[i].caption);
        if (sameValue(item, fieldValue))
            return i;
    }
    return -1;
}

// Cells go column by column, and only kept cells take a tab position. Columns A and B, rows 1 and
// 2, missing A2 and firstTab 10 give A1 10, B1 11, B2 12.
QList<ControlDef> GridCells(const QString& prefix, const QList<GridColumn>& columns,
                            const QList<GridRow>& rows, QSize cellSize, int firstTab,
                            const QStringList& missing, ControlKind kind) {
    QList<ControlDef> cells;
    int tab = firstTab;
    for (const GridColumn& c : columns) {
        for (const GridRow& r : rows) {
            const QString cell = c.letter + r.number;
            if (missing.contains(cell))
                continue;
            ControlDef s;
            s.kind = kind;
            s.field = prefix + cell;
            s.rect = QRect(QPoint(c.x, r.y), cellSize);
            s.tabOrder = tab++;
            cells.append(s);
        }
    }
    return cells;
}

// Returns a pointer into the list's storage, to the first description with that field. Adding to
// or removing from the list can move the element it points at.
ControlDef* FindDef(QList<ControlDef>& table, const QString& field) {
    for (ControlDef& s : table)
        if (s.field == field)
            return &s;
    return nullptr;
}
