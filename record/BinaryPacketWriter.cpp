/*
 * Serialises a DataPacket into a little-endian byte buffer in a fixed order: a 24-byte header, one
 * descriptor per column with its properties, the packet-property block, then each row's status
 * byte, its two-bit cell states and the values of the cells that hold one. appendValue sends every
 * value, whether from a row or a property, by its type code to putVariable (length-prefixed) or
 * putFixed (exactly the type's width). The header's version, row count, flags and row offset start
 * as placeholders. putAt patches them in place once they are known, so it must only target bytes
 * that are already appended.
 */
#include "record/BinaryPacketWriter.h"

#include <QtEndian>
#include <cmath>
#include <limits>

using namespace DataPacketType;

namespace {

constexpr quint32 Magic = 0xBDE01996;
// Stored in the header as its own size. The fields written in write() add up to it:
// 4+2+2+4+2+4+4+2 bytes, which puts the row count at offset 14, the flags at 18 and the row offset
// at 22.
constexpr int HeaderSize = 24;
// A longer column name is cut to this many bytes in its descriptor and also travels whole in a
// FIELDNAME property.
constexpr int MaxDescriptorName = 31;
const QByteArray FieldNameProperty("FIELDNAME");

// Appends the value's bytes least significant first, whatever the host's byte order.
template <typename T> void put(QByteArray& out, T v) {
    char buf[sizeof(T)];
    qToLittleEndian(v, buf);
    out.append(buf, sizeof(T));
}

// Overwrites sizeof(T) bytes starting at offset at; those bytes must already exist in out.
template <typename T> void putAt(QByteArray& out, qsizetype at, T v) {
    qToLittleEndian(v, out.data() + at);
}

// Writes the low width bytes of v, lowest first; the higher bytes are dropped, e.g. 0x1234 at
// width 2 gives 0x34 0x12.
void putUnsigned(QByteArray& out, quint64 v, quint32 width) {
    for (quint32 i = 0; i < width; ++i)
        out.append(char((v >> (8 * i)) & 0xFF)); // width is at most 8
}

// One length byte, then the name; a name over 255 bytes is cut to 255 so that its length fits the
// byte.
void putName(QByteArray& out, const QByteArray& name) {
    if (name.isEmpty())
        DataPacketError::raise(DataPacketError::NullFieldName);
    const qsizetype n = qMin<qsizetype>(name.size(), 255);
    out.append(char(n));
    out.append(name.constData(), n);
}

void putLength(QByteArray& out, quint32 width, quint64 length) {
    // Widths other than 1 and 2 share the 4-byte cap, which keeps the top bit clear; in rows that
    // bit marks a value whose content is not included.
    const quint64 max = width == 1 ? 0xFF : width == 2 ? 0xFFFF : 0x7FFFFFFF;
    if (length > max)
        DataPacketError::raise(DataPacketError::Mismatch);
    putUnsigned(out, length, width);
}

void putVariable(QByteArray& out, quint32 type, const QVariant& value, bool property) {
    const quint32 w = width(type);
    if (w != 1 && w != 2 && w != 4)
        DataPacketError::raise(DataPacketError::InvalidFieldType);
    switch (logical(type)) {
    case Text: {
        const QByteArray b = value.toByteArray();
        // A property keeps its terminating zero; the empty text of a row is one zero byte.
        if (property || b.isEmpty()) {
            // For example, property text "ab" is written as length 3 followed by 'a', 'b', 0; the
            // empty text of a row is length 1 and a single zero.
            putLength(out, w, quint64(b.size()) + 1);
            out.append(b);
            out.append('\0');
        } else {
            putLength(out, w, quint64(b.size()));
            out.append(b);
        }
        return;
    }
    case WideText: {
        const QString s = value.toString();
        // The length counts bytes, two per UTF-16 unit, so "hé" gets length 4 and then each unit
        // in little-endian order.
        putLength(out, w, quint64(s.size()) * 2);
        for (QChar c : s)
            put<quint16>(out, c.unicode());
        return;
    }
    default: {
        const QByteArray b = value.toByteArray();
        putLength(out, w, quint64(b.size()));
        out.append(b);
        return;
    }
    }
}

// Writes exactly width(type) bytes. A logical type and width that the encoding does not allow
// leaves the switch through break and raises InvalidFieldType at the end.
void putFixed(QByteArray& out, quint32 type, const QVariant& value) {
    const quint32 w = width(type);
    switch (logical(type)) {
    case Signed:
    case Unsigned:
        if (w != 1 && w != 2 && w != 4 && w != 8)
            break;
        // A signed value goes through quint64 so that its two's-complement low bytes are kept,
        // e.g. -2 at width 2 gives 0xFE 0xFF.
        putUnsigned(out, logical(type) == Signed ? quint64(value.toLongLong()) : value.toULongLong(), w);
        return;
    case Boolean:
        if (w != 1 && w != 2 && w != 4)
            break;
        putUnsigned(out, value.toBool() ? 1 : 0, w);
        return;
    case Float:
    case DateTime:
        if (w == 8) {
            put<double>(out, value.toDouble());
            return;
        }
        if (w == 4 && logical(type) == Float) {
            // Beyond the range of a float the value becomes an infinity, never undefined.
            const double d = value.toDouble();
            const float f = std::isnan(d)                           ? std::numeric_limits<float>::quiet_NaN()
                            : d > std::numeric_limits<float>::max() ? std::numeric_limits<float>::infinity()
                            : d < std::numeric_limits<float>::lowest()
                                ? -std::numeric_limits<float>::infinity()
                                : float(d);
            put<float>(out, f);
            return;
        }
        break;
    case Date:
    case Time:
        if (w != 4)
            break;
        put<qint32>(out, qint32(value.toInt()));
        return;
    case Text:
    case WideText:
    case Bytes:
    case Bcd:
    case FormattedBcd:
    case SqlTimeStamp: {
        if (w == 0)
            break;
        // Fixed-size text and bytes are cut to the width and padded with zeros, e.g. "abc" in
        // width 5 gives 'a', 'b', 'c', 0, 0.
        QByteArray b = value.toByteArray().left(w);
        b.append(QByteArray(qsizetype(w) - b.size(), '\0'));
        out.append(b);
        return;
    }
    default:
        break;
    }
    DataPacketError::raise(DataPacketError::InvalidFieldType);
}

} // namespace

// Both flags are cleared for the element type, so each element goes through putFixed at the
// array's width. For example, a signed width-4 array holding [1, 2] gives a count of 2 and then
// two 4-byte values: 12 bytes in all.
void BinaryPacketWriter::appendValue(QByteArray& out, quint32 type, const QVariant& value, bool property) {
    if (isArray(type)) {
        // An array property: 4-byte element count, then the elements of the type's width.
        const quint32 element = type & ~(ArrayFlag | VariableFlag);
        const QVariantList list = value.toList();
        put<quint32>(out, quint32(list.size()));
        for (const QVariant& v : list)
            putFixed(out, element, v);
        return;
    }
    if (isVariable(type))
        putVariable(out, type, value, property);
    else
        putFixed(out, type, value);
}

QByteArray BinaryPacketWriter::write(const DataPacket& packet) {
    const qsizetype columns = packet.columns.size();
    // The column count goes into a 16-bit header field.
    if (columns > 0xFFFF)
        DataPacketError::raise(DataPacketError::Mismatch);
    // Room for the metadata and every value, so that a large picture is copied once.
    qsizetype estimate = 64 + columns * 48;
    for (const PacketRow& r : packet.rows) {
        // Each row needs a status byte, its state bytes and about 8 bytes per cell. A byte-array
        // value adds its size plus a 4-byte length.
        estimate += 1 + (columns + 3) / 4 + columns * 8;
        for (const QVariant& v : r.values)
            if (v.typeId() == QMetaType::QByteArray)
                estimate += v.toByteArray().size() + 4;
    }
    QByteArray out;
    out.reserve(estimate);
    put<quint32>(out, Magic);
    // Version 1, raised to 2 at offset 4 after the descriptors if any column's logical type lies
    // in Structure..FormattedBcd.
    put<quint16>(out, 1);
    put<quint16>(out, 0);
    put<quint32>(out, HeaderSize);
    put<quint16>(out, quint16(columns));
    put<quint32>(out, 0); // row count, counted as rows are written
    // Flags, which setRowOffset turns into 0x0003 together with the row offset after them.
    put<quint32>(out, 0x0001);
    put<quint16>(out, 0);

    bool version2 = false;
    for (const PacketColumn& c : packet.columns) {
        if (c.name == "RowState")
            DataPacketError::raise(DataPacketError::NotApplicable);
        const quint32 lt = logical(c.type);
        if (lt >= Structure && lt <= FormattedBcd)
            version2 = true;
        if (c.name.isEmpty())
            DataPacketError::raise(DataPacketError::NullFieldName);
        const QByteArray shortName = c.name.left(MaxDescriptorName);
        putName(out, shortName);
        put<quint32>(out, c.type);
        put<quint16>(out, c.attributes);
        // The property count is known only after the FIELDNAME decision, so a zero goes here and
        // is patched at the end of the descriptor.
        const qsizetype countAt = out.size();
        put<quint16>(out, 0);
        quint16 count = 0;
        auto putProperty = [&](const PacketProperty& p) {
            putName(out, p.name);
            put<quint32>(out, p.type);
            appendValue(out, p.type, p.value, true);
            ++count;
        };
        // Any FIELDNAME the column carries is dropped. One is written only when the name was
        // actually cut, so it never appears twice.
        for (const PacketProperty& p : c.properties)
            if (p.name.compare(FieldNameProperty, Qt::CaseInsensitive) != 0)
                putProperty(p);
        // A name longer than a descriptor holds travels whole in a property of its own.
        if (shortName.size() < c.name.size())
            putProperty({FieldNameProperty, Text2, c.name});
        putAt<quint16>(out, countAt, count);
    }
    if (version2)
        putAt<quint16>(out, 4, 2);

    put<quint16>(out, quint16(packet.properties.size()));
    for (const PacketProperty& p : packet.properties) {
        putName(out, p.name);
        put<quint32>(out, p.type);
        appendValue(out, p.type, p.value, true);
    }

    // Two state bits per column, four columns to a byte, e.g. 5 columns need 2 bytes.
    const qsizetype bitBytes = (columns + 3) / 4;
    quint32 rowCount = 0;
    // Records at offset 22 where the rows begin and sets the flags to 0x0003. An offset beyond 16
    // bits leaves the flags at 0x0001 and the offset at 0.
    auto setRowOffset = [&](qsizetype offset) {
        if (offset > 0xFFFF)
            return;
        putAt<quint16>(out, 22, quint16(offset));
        putAt<quint32>(out, 18, 0x0003);
    };
    for (const PacketRow& row : packet.rows) {
        // The offset is taken just before the first row. With no rows it is set to the end of the
        // data after the loop.
        if (rowCount == 0)
            setRowOffset(out.size());
        out.append(char(row.status));
        const qsizetype bitsAt = out.size();
        out.append(QByteArray(bitBytes, '\0'));
        for (qsizetype j = 0; j < columns; ++j) {
            // A row with fewer states than columns treats the missing ones as Null.
            const CellState s = j < row.states.size() ? row.states[j] : CellState::Null;
            const quint32 type = packet.columns[j].type;
            // Only allowed for variable-length width-4 columns. The stored length is written with
            // the top bit set in place of the content, e.g. 1000 gives 0x800003E8, and the cell's
            // state bits stay 0.
            if (s == CellState::NotIncluded) {
                if (!isVariable(type) || width(type) != 4)
                    DataPacketError::raise(DataPacketError::InvalidFieldType);
                put<quint32>(out, (row.values.value(j).toUInt() & 0x7FFFFFFF) | 0x80000000);
                continue;
            }
            if (s != CellState::Value) {
                // Null and not-changed states go into the row's state bytes and no value is
                // written; e.g. Null in column 5 ORs 0x04 into the second state byte.
                out[bitsAt + j / 4] = char(out[bitsAt + j / 4] | (quint8(s) << (2 * (j % 4))));
                continue;
            }
            appendValue(out, type, row.values.value(j), false);
        }
        // Patched after every row, so the header always counts the rows written so far.
        putAt<quint32>(out, 14, ++rowCount);
    }
    if (rowCount == 0)
        setRowOffset(out.size());
    return out;
}
