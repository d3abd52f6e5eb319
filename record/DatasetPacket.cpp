/*
 * Maps a dataset to and from its datapacket form. On the way out, fromRows turns each field
 * definition into a packet column through columnOf and typeCodeOf, and each value into its packet
 * form through packetValue. On the way in, open turns each column back into a definition through
 * defOf, checks it against any persistent field objects, converts each cell through datasetValue,
 * and only then hands columns and rows to Dataset::open. A caller-held Cache keeps the last
 * definitions and columns in both directions, so an unchanged column set is described once.
 */
#include "record/DatasetPacket.h"

#include "record/Cp1252.h"
#include "record/Dataset.h"
#include "record/VarnoError.h"

#include <algorithm>

using namespace DataPacketType;

namespace {

const QByteArray SubtypeName("SUBTYPE");
const QByteArray WidthName("WIDTH");
const QByteArray AutoIncName("AUTOINCVALUE");

QByteArray subtypeOf(FieldKind kind) {
    switch (kind) {
    case FieldKind::AutoInc:
        return "Autoinc";
    case FieldKind::Memo:
        return "Text";
    case FieldKind::Graphic:
        return "Graphics";
    case FieldKind::Blob:
        return "Binary";
    default:
        return {};
    }
}

// Text is stored without its trailing blanks; blanks only become the empty text.
QByteArray stripTrailingBlanks(QByteArray b) {
    qsizetype n = b.size();
    while (n > 0 && b[n - 1] == ' ')
        --n;
    b.truncate(n);
    return b.isNull() ? QByteArray("") : b;
}

// Converts one non-null dataset value to the form the packet stores for its column. Every integer
// kind falls to the default branch, where the column's type code, not the kind, decides between a
// signed and an unsigned 64-bit value.
QVariant packetValue(const FieldDef& def, quint32 type, const QVariant& v) {
    switch (def.kind) {
    case FieldKind::String:
        return stripTrailingBlanks(v.toByteArray());
    case FieldKind::Memo:
    case FieldKind::Graphic:
    case FieldKind::Blob:
        return v.toByteArray();
    case FieldKind::Boolean:
        return v.toBool();
    case FieldKind::DateTime:
        return DataPacketTime::fromDateTime(v.toDateTime());
    case FieldKind::Float:
        return v.toDouble();
    case FieldKind::Date:
        return qint32(DataPacketTime::dayNumber(v.toDate()));
    case FieldKind::Time:
        return qint32(v.toTime().msecsSinceStartOfDay());
    case FieldKind::WideString:
        return v.toString();
    default:
        if (logical(type) == Unsigned)
            return QVariant::fromValue<quint64>(quint64(v.toLongLong()));
        return QVariant::fromValue<qint64>(v.toLongLong());
    }
}

// The names follow the enum's order, so the kind's integer value indexes the table; used only in
// the type-mismatch message of open.
QString kindName(FieldKind kind) {
    static const char* const names[] = {"AutoInc",  "String", "SmallInt", "Integer",   "Boolean",
                                        "DateTime", "Memo",   "Graphic",  "Blob",      "LargeInt",
                                        "Float",    "Date",   "Time",     "WideString"};
    return QString::fromLatin1(names[int(kind)]);
}

[[noreturn]] void mismatch() {
    DataPacketError::raise(DataPacketError::Mismatch);
}

// Converts one packet cell that holds a value back to a dataset value. Dates, times and date-times
// that do not map to a valid value raise a mismatch rather than loading as null.
QVariant datasetValue(const FieldDef& def, const QVariant& v) {
    switch (def.kind) {
    case FieldKind::String: {
        // A text longer than its column's width (another writer's packet) is cut as an
        // assignment would cut it, so the form can always be saved again.
        QByteArray b = v.toByteArray();
        // A size of 0 means no width is known, and then nothing is cut.
        if (def.size > 0 && b.size() > def.size)
            b.truncate(def.size);
        return b.isNull() ? QByteArray("") : b;
    }
    case FieldKind::Memo:
    case FieldKind::Graphic:
    case FieldKind::Blob: {
        const QByteArray b = v.toByteArray();
        return b.isEmpty() ? QVariant() : QVariant(b); // bytes with no content are null
    }
    case FieldKind::Boolean:
        return v.toBool();
    case FieldKind::DateTime: {
        const QDateTime dt = DataPacketTime::toDateTime(v.toDouble());
        if (!dt.isValid())
            mismatch();
        return dt;
    }
    case FieldKind::Float:
        return v.toDouble();
    case FieldKind::Date: {
        const QDate d = DataPacketTime::dateOfDay(v.toLongLong());
        if (!d.isValid())
            mismatch();
        return d;
    }
    case FieldKind::Time: {
        const qint64 ms = v.toLongLong();
        // Anything outside 0 up to one day less a millisecond cannot be a time of day.
        if (ms < 0 || ms >= DataPacketTime::MsPerDay)
            mismatch();
        return QTime::fromMSecsSinceStartOfDay(int(ms));
    }
    case FieldKind::WideString:
        return v.toString();
    case FieldKind::LargeInt:
        return v.toLongLong();
    default:
        // SmallInt, Integer and AutoInc all end here as a 32-bit int.
        return int(v.toLongLong());
    }
}

} // namespace

// A definition loaded from a packet keeps the column's own code here only when the kind and size
// would give a different one, so saving it again writes the same code.
quint32 DatasetPacket::typeCodeOf(const FieldDef& def) {
    if (def.typeCode != 0)
        return def.typeCode;
    switch (def.kind) {
    case FieldKind::AutoInc:
    case FieldKind::Integer:
        return Int4;
    case FieldKind::String:
        // The stored size counts a terminating zero.
        return def.size + 1 > 254 ? Text2 : Text1;
    case FieldKind::SmallInt:
        return Int2;
    case FieldKind::Boolean:
        return Bool2;
    case FieldKind::DateTime:
        return DateTime8;
    case FieldKind::Memo:
    case FieldKind::Graphic:
    case FieldKind::Blob:
        return Blob4;
    case FieldKind::LargeInt:
        return make(Signed, 8);
    case FieldKind::Float:
        return make(Float, 8);
    case FieldKind::Date:
        return make(Date, 4);
    case FieldKind::Time:
        return make(Time, 4);
    case FieldKind::WideString:
        // Two bytes per character plus the zero: size 126 gives 254 and width 1, size 127 gives
        // 256 and width 2.
        return make(WideText, (def.size + 1) * 2 > 254 ? 2 : 1, VariableFlag);
    }
    return 0;
}

PacketColumn DatasetPacket::columnOf(const FieldDef& def) {
    PacketColumn c;
    c.name = Cp1252::encode(def.name);
    c.type = typeCodeOf(def);
    // AutoInc columns are always written read-only, whatever the definition says.
    if (def.readOnly || def.kind == FieldKind::AutoInc)
        c.attributes |= DataPacketAttr::ReadOnly;
    const QByteArray subtype = subtypeOf(def.kind);
    if (!subtype.isEmpty())
        c.properties.append({SubtypeName, Text2, subtype});
    const quint32 lt = logical(c.type);
    // Only text, wide text, bytes and BCD columns carry a WIDTH property, and only when a size is
    // known.
    if (def.size > 0 && (lt == Text || lt == WideText || lt == Bytes || lt == Bcd))
        c.properties.append({WidthName, UInt2, QVariant::fromValue<quint64>(quint64(def.size))});
    return c;
}

// Rebuilds a field definition from a column: name and read-only flag first, size from WIDTH capped
// at 65535, then the kind chosen from the logical type and width.
FieldDef DatasetPacket::defOf(const PacketColumn& column) {
    FieldDef d;
    d.name = Cp1252::decode(column.name);
    d.readOnly = column.attributes & DataPacketAttr::ReadOnly;
    const quint32 w = width(column.type);
    const PacketProperty* width = column.property(WidthName);
    const PacketProperty* subtypeProp = column.property(SubtypeName);
    const QByteArray subtype = subtypeProp ? subtypeProp->value.toByteArray() : QByteArray();
    auto subtypeIs = [&](const char* s) { return subtype.compare(s, Qt::CaseInsensitive) == 0; };
    if (width)
        d.size = int(qMin<quint64>(width->value.toULongLong(), 0xFFFF));

    switch (logical(column.type)) {
    case Signed:
        // Signed widths: 1 or 2 give SmallInt, 4 gives Integer, anything wider LargeInt; only a
        // 4-byte column with subtype Autoinc becomes AutoInc, and it is then read-only.
        d.kind = w <= 2 ? FieldKind::SmallInt : w == 4 ? FieldKind::Integer : FieldKind::LargeInt;
        if (w == 4 && subtypeIs("Autoinc")) {
            d.kind = FieldKind::AutoInc;
            d.readOnly = true;
        }
        break;
    case Unsigned:
        // An unsigned value needs the next larger signed kind: a 1-byte column fits SmallInt and a
        // 2-byte one Integer.
        d.kind = w == 1 ? FieldKind::SmallInt : w == 2 ? FieldKind::Integer : FieldKind::LargeInt;
        break;
    case Boolean:
        d.kind = FieldKind::Boolean;
        break;
    case Float:
        d.kind = FieldKind::Float;
        break;
    case Date:
        d.kind = FieldKind::Date;
        break;
    case Time:
        d.kind = FieldKind::Time;
        break;
    case DateTime:
        d.kind = FieldKind::DateTime;
        break;
    case Text:
        d.kind = FieldKind::String;
        break;
    case WideText:
        d.kind = FieldKind::WideString;
        break;
    case Bytes:
        // Memo and Graphic need a variable 4-byte column and the matching subtype, compared
        // without case; any other byte column loads as Blob.
        if (isVariable(column.type) && w == 4 && subtypeIs("Text"))
            d.kind = FieldKind::Memo;
        else if (isVariable(column.type) && w == 4 && subtypeIs("Graphics"))
            d.kind = FieldKind::Graphic;
        else
            d.kind = FieldKind::Blob;
        break;
    default:
        DataPacketError::raise(DataPacketError::InvalidFieldType);
    }
    // Checked after the switch, so array columns and codes with any bit of the high byte set are
    // refused even when their logical type is known.
    if (isArray(column.type) || (column.type & 0xFF000000))
        DataPacketError::raise(DataPacketError::InvalidFieldType);
    d.typeCode = 0;
    if (typeCodeOf(d) != column.type)
        d.typeCode = column.type;
    return d;
}

DataPacket DatasetPacket::fromDataset(const Dataset& dataset, Cache* cache) {
    return fromRows(dataset.columns(), dataset.rows(), dataset.autoIncValue(), cache);
}

// Builds a packet from a copy of the columns and rows. The cached columns are reused when the
// definitions compare equal to the last ones described.
DataPacket DatasetPacket::fromRows(const QList<FieldDef>& cols, const QList<QList<QVariant>>& rows,
                                   int autoIncValue, Cache* cache) {
    DataPacket p;
    Cache none;
    Cache& c = cache ? *cache : none;
    if (c.columnsOut.isEmpty() || cols != c.defsIn) {
        QList<PacketColumn> made;
        made.reserve(cols.size());
        for (const FieldDef& d : cols)
            made.append(columnOf(d));
        c.defsIn = cols;
        c.columnsOut = std::move(made);
    }
    // Assigning the cached list shares it with the cache rather than copying the columns.
    p.columns = c.columnsOut;
    const bool autoInc = std::any_of(cols.cbegin(), cols.cend(),
                                     [](const FieldDef& d) { return d.kind == FieldKind::AutoInc; });
    // AUTOINCVALUE is written only when some column is AutoInc.
    if (autoInc)
        p.properties.append({AutoIncName, Int4, QVariant::fromValue<qint64>(autoIncValue)});
    for (const QList<QVariant>& r : rows) {
        PacketRow row;
        row.values.resize(cols.size());
        row.states.resize(cols.size());
        for (qsizetype j = 0; j < cols.size(); ++j) {
            // A row shorter than the columns gives an invalid value here, so its missing cells
            // become null.
            const QVariant v = r.value(j);
            // Null covers both invalid values and empty bytes in Memo, Graphic and Blob columns,
            // matching datasetValue, which loads such content back as null.
            if (!v.isValid() || ((cols[j].kind == FieldKind::Memo || cols[j].kind == FieldKind::Graphic ||
                                  cols[j].kind == FieldKind::Blob) &&
                                 v.toByteArray().isEmpty())) {
                row.states[j] = CellState::Null;
                continue;
            }
            row.values[j] = packetValue(cols[j], p.columns.at(j).type, v);
            row.states[j] = CellState::Value;
        }
        p.rows.append(std::move(row));
    }
    return p;
}

void DatasetPacket::open(Dataset& dataset, const DataPacket& packet, Cache* cache) {
    DataPacket copy = packet;
    open(dataset, std::move(copy), cache);
}

// Every check and conversion happens before Dataset::open, so a column or cell that raises leaves
// the dataset as it was.
void DatasetPacket::open(Dataset& dataset, DataPacket&& packet, Cache* cache) {
    Cache none;
    Cache& c = cache ? *cache : none;
    // The cached definitions are used only when the packet's columns compare equal to the last
    // ones read.
    const bool known = !c.columnsIn.isEmpty() && packet.columns == c.columnsIn;
    QList<FieldDef> made;
    if (!known)
        made.reserve(packet.columns.size());
    for (qsizetype i = 0; i < packet.columns.size(); ++i) {
        if (!known)
            made.append(defOf(packet.columns[i]));
        // A field object made for one kind cannot show a column of another (a form file whose
        // S1_Data is text).
        const FieldDef& d = known ? c.defsOut[i] : made[i];
        if (const Field* f = dataset.hasPersistentFields() ? dataset.field(d.name) : nullptr) {
            // Integer and AutoInc both hold 32-bit values, so either one may load into a field
            // object of the other; any other change of kind raises.
            const bool bothInt32 = (f->kind() == FieldKind::AutoInc || f->kind() == FieldKind::Integer) &&
                                   (d.kind == FieldKind::AutoInc || d.kind == FieldKind::Integer);
            if (f->kind() != d.kind && !bothInt32)
                throw VarnoError(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                                     .arg(d.name, kindName(f->kind()), kindName(d.kind)));
        }
    }
    // The cache is updated only after every column has passed the kind check.
    if (!known) {
        c.columnsIn = packet.columns;
        c.defsOut = made;
    }
    QList<FieldDef> defs = c.defsOut;
    // Defaults belong to the field objects: a matching field lends its own.
    if (dataset.hasPersistentFields())
        for (FieldDef& d : defs)
            if (const Field* f = dataset.field(d.name))
                d.defaultExpr = f->def().defaultExpr;
    QList<Dataset::Row> rows;
    rows.reserve(packet.rows.size());
    for (PacketRow& r : packet.rows) {
        // The values are moved out and the packet row reset, so each row's memory is held once
        // while the dataset's rows are built.
        Dataset::Row row = std::move(r.values);
        const QList<CellState> states = std::move(r.states);
        r = PacketRow();
        // Pads missing cells with invalid values, or drops cells beyond the columns.
        row.resize(defs.size());
        for (qsizetype j = 0; j < defs.size(); ++j) {
            // Content the packet leaves out cannot be loaded as null: the picture would be lost
            // at the next save.
            if (j < states.size() && states[j] == CellState::NotIncluded)
                DataPacketError::raise(DataPacketError::XmlDelayedFetch);
            // Cells marked Null, and cells beyond the states list, load as null.
            row[j] = j < states.size() && states[j] == CellState::Value ? datasetValue(defs.at(j), row[j])
                                                                        : QVariant();
        }
        rows.append(std::move(row));
    }
    packet.rows.clear();
    int autoInc = 1;
    if (const PacketProperty* p = packet.property(AutoIncName))
        autoInc = int(p->value.toLongLong());
    dataset.open(defs, std::move(rows), autoInc);
}
