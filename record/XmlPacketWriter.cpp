/*
 * Serialises a DataPacket to the one-line XML form that the reader parses. All output goes through
 * Sink, a growable byte buffer filled through a raw pointer with paired room() and commit() calls.
 * appendValue is the text formatter for each type, producing eight-digit dates,
 * hh:mm:ss-plus-milliseconds times, base64 bytes and blank-separated arrays. write() emits the
 * declaration, then the FIELDS block, which a FieldCache can carry from one call to the next while
 * the columns stay equal, then PARAMS, then one self-closing ROW per row holding only the cells in
 * the Value state. Properties accepted by isAttributeProperty become attributes; all others become
 * PARAM elements.
 */
#include "record/XmlPacketWriter.h"

#include "record/Cp1252.h"
#include "record/XmlEscape.h"

#include <QDate>
#include <algorithm>
#include <cstring>

using namespace DataPacketType;

namespace {

// The two trailing blanks are part of the output.
constexpr char Declaration[] = "<?xml version=\"1.0\" standalone=\"yes\"?>  ";

// The document is written through a raw pointer into a buffer that grows by doubling: each piece
// costs a bounds check and a memcpy, not a call into QByteArray.
class Sink {
public:
    // The buffer's size acts as its capacity, and the position m_p marks how much is used; take()
    // cuts the buffer to the used length.
    explicit Sink(qsizetype estimate) {
        m_buf.resize(qMax<qsizetype>(estimate, 256));
        m_p = m_buf.data();
        m_end = m_p + m_buf.size();
    }
    // Makes room for n more bytes and returns where they go; commit() then says how many were
    // written.
    char* room(qsizetype n) {
        // The returned pointer is valid only until the next call that may grow the buffer, because
        // grow() can reallocate.
        if (m_end - m_p < n)
            grow(n);
        return m_p;
    }
    // The pointer must lie within the region the last room() call returned.
    void commit(char* to) { m_p = to; }
    bool hasRoom(qsizetype n) const { return m_end - m_p >= n; }
    void put(const char* s, qsizetype n) {
        memcpy(room(n), s, size_t(n));
        m_p += n;
    }
    void put(QByteArrayView v) { put(v.data(), v.size()); }
    // For string literals: N counts the terminating NUL, which is not written.
    template <size_t N> void put(const char (&s)[N]) { put(s, qsizetype(N - 1)); }
    void put(char c) {
        *room(1) = c;
        ++m_p;
    }
    // Moves the buffer out, so this must be the last call on the Sink.
    QByteArray take() {
        m_buf.truncate(m_p - m_buf.constData());
        return std::move(m_buf);
    }

private:
    // Doubles the buffer or grows it to exactly what is needed, whichever is larger: with 256
    // bytes, 200 used and n = 400, the new size is max(512, 600) = 600.
    void grow(qsizetype n) {
        const qsizetype used = m_p - m_buf.data();
        m_buf.resize(qMax(m_buf.size() * 2, used + n));
        m_p = m_buf.data() + used;
        m_end = m_buf.data() + m_buf.size();
    }

    QByteArray m_buf;
    char* m_p = nullptr;
    char* m_end = nullptr;
};

void putEscaped(Sink& out, const char* data, qsizetype size) {
    // Room for the text at once: for the worst case (every byte escaped) when the buffer has it,
    // else for the exact length.
    qsizetype need = size * XmlEscape::Packet.longest;
    // escape() returns the end of what it wrote, and commit() records that as the new position.
    if (!out.hasRoom(need))
        need = XmlEscape::escapedSize(data, size, XmlEscape::Packet);
    out.commit(XmlEscape::escape(out.room(need), data, size, XmlEscape::Packet));
}

constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two base64 characters for every 12 bits.
struct Base64Pairs {
    // Entry i holds the characters for its high and low six bits. The table is built at compile
    // time and takes 8 KB.
    char pair[4096][2] = {};
    constexpr Base64Pairs() {
        for (int i = 0; i < 4096; ++i) {
            pair[i][0] = Base64Alphabet[i >> 6];
            pair[i][1] = Base64Alphabet[i & 63];
        }
    }
};
constexpr Base64Pairs Base64;

void putBase64(Sink& out, const char* data, qsizetype size) {
    const auto* in = reinterpret_cast<const quint8*>(data);
    // Four characters for every started group of three bytes: 5 bytes need (5+2)/3*4 = 8.
    char* to = out.room((size + 2) / 3 * 4);
    qsizetype i = 0;
    // Each 24-bit group is split into two 12-bit halves, so one table lookup yields two characters
    // at a time.
    for (; i + 3 <= size; i += 3) {
        const quint32 v = quint32(in[i]) << 16 | quint32(in[i + 1]) << 8 | in[i + 2];
        memcpy(to, Base64.pair[v >> 12], 2);
        memcpy(to + 2, Base64.pair[v & 0xFFF], 2);
        to += 4;
    }
    // One byte left over gives two characters and "==".
    if (size - i == 1) {
        const quint32 v = quint32(in[i]) << 16;
        memcpy(to, Base64.pair[v >> 12], 2);
        to[2] = '=';
        to[3] = '=';
        to += 4;
    } else if (size - i == 2) {
        const quint32 v = quint32(in[i]) << 16 | quint32(in[i + 1]) << 8;
        memcpy(to, Base64.pair[v >> 12], 2);
        to[2] = Base64Alphabet[(v >> 6) & 63];
        to[3] = '=';
        to += 4;
    }
    out.commit(to);
}

[[noreturn]] void unsupportedType() {
    DataPacketError::raise(DataPacketError::XmlFieldType);
}

// Digits are collected least significant first, then written in reverse. The value is zero-padded
// to at least digits characters: 7 with digits 2 gives "07", and 0 with digits 1 gives "0";
// callers here ask for at most 5.
void appendNumber(Sink& out, quint64 v, int digits) {
    char buf[24];
    int n = 0;
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 || n < digits);
    char* to = out.room(n);
    while (n > 0)
        *to++ = buf[--n];
    out.commit(to);
}

void appendSigned(Sink& out, qint64 v) {
    if (v < 0) {
        out.put('-');
        // The negation is done in unsigned arithmetic, so the most negative qint64 gives its
        // magnitude 9223372036854775808 without overflow.
        appendNumber(out, quint64(0) - quint64(v), 1);
    } else {
        appendNumber(out, quint64(v), 1);
    }
}

void appendDate(Sink& out, qint64 day) {
    const QDate d = DataPacketTime::dateOfDay(day);
    if (!d.isValid())
        DataPacketError::raise(DataPacketError::Mismatch);
    // Years are padded to four digits, giving the eight-digit form the reader requires.
    appendNumber(out, quint64(d.year()), 4);
    appendNumber(out, quint64(d.month()), 2);
    appendNumber(out, quint64(d.day()), 2);
}

void appendTime(Sink& out, qint64 ms) {
    if (ms < 0 || ms >= DataPacketTime::MsPerDay)
        DataPacketError::raise(DataPacketError::Mismatch);
    // 45015500 ms gives 12, 30 and 15500, written "12:30:15500", the same form parseTime reads.
    appendNumber(out, quint64(ms / 3600000), 2);
    out.put(':');
    appendNumber(out, quint64(ms / 60000 % 60), 2);
    out.put(':');
    appendNumber(out, quint64(ms % 60000), 5);
}

void appendWide(Sink& out, const QString& text) {
    // Output stops at the first NUL. Characters that Windows-1252 can encode are written as
    // escaped bytes, and all others as a decimal reference to their UTF-16 code unit.
    for (QChar c : text) {
        if (c.unicode() != 0 && Cp1252::canEncode(c)) {
            const QByteArray b = Cp1252::encode(QString(c));
            putEscaped(out, b.constData(), b.size());
        } else if (c.unicode() == 0) {
            return;
        } else {
            out.put("&#");
            appendNumber(out, c.unicode(), 1);
            out.put(';');
        }
    }
}

// The text form of a value of the given type; subtypeText marks a memo's bytes.
void appendValue(Sink& out, quint32 type, const QVariant& v, bool subtypeText) {
    // Elements are separated by single blanks, which the reader's blank splitting accepts.
    if (isArray(type)) {
        const quint32 element = type & ~(ArrayFlag | VariableFlag);
        const QVariantList list = v.toList();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                out.put(' ');
            appendValue(out, element, list[i], false);
        }
        return;
    }
    switch (logical(type)) {
    case Signed:
        appendSigned(out, v.toLongLong());
        return;
    case Unsigned:
        appendNumber(out, v.toULongLong(), 1);
        return;
    case Boolean:
        if (v.toBool())
            out.put("TRUE");
        else
            out.put("FALSE");
        return;
    // The shortest form that reads back as the same double.
    case Float:
        out.put(QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest));
        return;
    case Date:
        appendDate(out, v.toLongLong());
        return;
    case Time:
        appendTime(out, v.toLongLong());
        return;
    // The time part is left out when it is zero, and the reader then takes midnight.
    case DateTime: {
        qint64 day = 0, ms = 0;
        if (!DataPacketTime::split(v.toDouble(), &day, &ms, true))
            DataPacketError::raise(DataPacketError::Mismatch);
        appendDate(out, day);
        if (ms != 0) {
            out.put('T');
            appendTime(out, ms);
        }
        return;
    }
    // Text is written up to its first NUL, matching the reader's truncation.
    case Text: {
        const QByteArray b = v.toByteArray(); // shared with the variant, not copied
        const char* z = static_cast<const char*>(memchr(b.constData(), 0, size_t(b.size())));
        putEscaped(out, b.constData(), z ? z - b.constData() : b.size());
        return;
    }
    case WideText:
        appendWide(out, v.toString());
        return;
    case Bytes: {
        const QByteArray b = v.toByteArray();
        // Bytes with a text subtype are written as escaped text; all others are base64.
        if (subtypeText)
            putEscaped(out, b.constData(), b.size());
        else
            putBase64(out, b.constData(), b.size()); // the base64 alphabet needs no escape
        return;
    }
    // Types without a form here are reported as XmlFieldType.
    default:
        unsupportedType();
    }
}

// The value is written unescaped, so callers pass only literals or type names.
void appendAttribute(Sink& out, QByteArrayView name, QByteArrayView value) {
    out.put(' ');
    out.put(name);
    out.put("=\"");
    out.put(value);
    out.put('"');
}

// Writes the attribute properties of a list and returns the others (PARAM elements).
QList<const PacketProperty*> appendProperties(Sink& out, const QList<PacketProperty>& props) {
    // The pointers refer into props and stay valid only while that list does.
    QList<const PacketProperty*> params;
    for (const PacketProperty& p : props) {
        if (!XmlPacketWriter::isAttributeProperty(p.name)) {
            params.append(&p);
            continue;
        }
        out.put(' ');
        putEscaped(out, p.name.constData(), p.name.size());
        out.put("=\"");
        appendValue(out, p.type, p.value, false);
        out.put('"');
    }
    return params;
}

void appendParams(Sink& out, const QList<const PacketProperty*>& params) {
    for (const PacketProperty* p : params) {
        out.put("<PARAM Name=\"");
        putEscaped(out, p->name.constData(), p->name.size());
        out.put("\" Value=\"");
        appendValue(out, p->type, p->value, false);
        out.put('"');
        // Type is left out only for non-array Text, so it is read back with the reader's default
        // type for a missing Type.
        if (logical(p->type) != Text || isArray(p->type)) {
            const QByteArray name = XmlPacketWriter::typeName(p->type);
            if (name.isEmpty())
                unsupportedType();
            appendAttribute(out, "Type", name);
        }
        // The top bit of the type marks a Roundtrip property.
        if (p->type & 0x80000000)
            appendAttribute(out, "Roundtrip", "True");
        out.put("/>");
    }
}

} // namespace

namespace {

// Characters that alteredName replaces with '_'.
bool altersInName(char c) {
    return c == ' ' || c == '(' || c == ')' || c == '#' || c == '*' || c == '!' || c == '$' || c == '%' ||
           c == '?';
}

// The fieldtype name as a literal; empty when the type has none.
QByteArrayView typeNameOf(quint32 type) {
    // Some logical types have no name, or have one only for certain widths, and then an empty view
    // is returned, which callers refuse.
    const quint32 lt = logical(type), w = width(type);
    if (isArray(type)) {
        if (lt == Signed)
            return "IntArray";
        if (lt == Unsigned)
            return "UIntArray";
        return {};
    }
    switch (lt) {
    case Signed:
        return w == 1 ? "i1" : w == 2 ? "i2" : w == 4 ? "i4" : w == 8 ? "i8" : QByteArrayView();
    case Unsigned:
        return w == 1 ? "ui1" : w == 2 ? "ui2" : w == 4 ? "ui4" : QByteArrayView();
    case Boolean:
        return "boolean";
    case Float:
        return w == 8 ? "r8" : QByteArrayView();
    case Bcd:
        return "fixed";
    case Date:
        return "date";
    case Time:
        return "time";
    case DateTime:
        return "dateTime";
    case Text:
        return "string";
    case WideText:
        return "string.uni";
    case Bytes:
        return "bin.hex";
    case NestedTable:
        return "nested";
    case SqlTimeStamp:
        return "SQLdateTime";
    case FormattedBcd:
        return "fixedFMT";
    default:
        return {};
    }
}

} // namespace

QByteArray XmlPacketWriter::alteredName(const QByteArray& name) {
    // Names that need no change (all of the form's) are shared, not copied.
    if (std::none_of(name.cbegin(), name.cend(), altersInName))
        return name;
    // "Order Total(%)" becomes "Order_Total___".
    QByteArray out = name;
    for (char& c : out)
        if (altersInName(c))
            c = '_';
    return out;
}

QByteArray XmlPacketWriter::typeName(quint32 type) {
    return typeNameOf(type).toByteArray();
}

bool XmlPacketWriter::isAttributeProperty(const QByteArray& name) {
    // Matched case-insensitively; the size test is only a quick filter before the compare.
    static constexpr QByteArrayView names[] = {
        "UNIQUE_KEY", "DEFAULT_ORDER", "CHANGE_LOG",   "SERVER_COL", "DATASET_DELTA", "READONLY",
        "SUBTYPE",    "DECIMALS",      "WIDTH",        "LCID",       "AUTOINCVALUE",  "TABLENAME",
        "TYPENAME",   "UPDATEMODE",    "MD_SEMANTICS", "CALCULATED", "DELTA",         "PRIMARY_KEY",
        "MINVALUE",   "MAXVALUE",      "DEFVALUE"};
    for (QByteArrayView n : names)
        if (n.size() == name.size() && n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace {

// Renders each column's FIELD element once, so that write() can reuse the text across calls.
// attrNames and textSubtype are index-aligned with columns, and the stored copy of columns is what
// later calls compare against.
XmlPacketWriter::FieldCache renderFields(const QList<PacketColumn>& columns) {
    XmlPacketWriter::FieldCache r;
    r.columns = columns;
    Sink out(256 + columns.size() * 64);
    for (const PacketColumn& c : columns) {
        // A column named RowState would clash with the ROW attribute of that name, so it is
        // refused.
        if (c.name == "RowState")
            DataPacketError::raise(DataPacketError::NotApplicable);
        const QByteArrayView type = typeNameOf(c.type);
        if (type.isEmpty())
            unsupportedType();
        const QByteArray altered = XmlPacketWriter::alteredName(c.name);
        r.attrNames.append(altered);
        const PacketProperty* subtype = c.property("SUBTYPE");
        r.textSubtype.append(subtype &&
                             subtype->value.toByteArray().compare("Text", Qt::CaseInsensitive) == 0);

        out.put("<FIELD");
        // fieldname is written only when the attrname had to be altered; otherwise the reader
        // takes the name from attrname.
        if (altered != c.name) {
            out.put(" fieldname=\"");
            putEscaped(out, c.name.constData(), c.name.size());
            out.put('"');
        }
        out.put(" attrname=\"");
        putEscaped(out, altered.constData(), altered.size());
        out.put('"');
        appendAttribute(out, "fieldtype", type);
        if (c.attributes & DataPacketAttr::ReadOnly)
            appendAttribute(out, "readonly", "true");
        if (c.attributes & DataPacketAttr::Required)
            appendAttribute(out, "required", "true");
        if (c.attributes & DataPacketAttr::Hidden)
            appendAttribute(out, "hidden", "true");
        if (c.attributes & DataPacketAttr::LinkField)
            appendAttribute(out, "linkfield", "true");
        // The size of a fixed bytes column is written as a WIDTH before its properties, which is
        // where column() in the reader looks for the first WIDTH.
        if (logical(c.type) == Bytes && !isVariable(c.type)) {
            out.put(" WIDTH=\"");
            appendNumber(out, width(c.type), 1);
            out.put('"');
        }
        // Properties that cannot be attributes turn the FIELD into an element with PARAM children.
        const QList<const PacketProperty*> params = appendProperties(out, c.properties);
        if (params.isEmpty()) {
            out.put("/>");
        } else {
            out.put('>');
            appendParams(out, params);
            out.put("</FIELD>");
        }
    }
    r.text = out.take();
    return r;
}

} // namespace

// Appends the base64 form of data to out, using a Sink sized exactly for it.
void XmlPacketWriter::appendBase64(QByteArray& out, const char* data, qsizetype size) {
    Sink sink((size + 2) / 3 * 4);
    putBase64(sink, data, size);
    out.append(sink.take());
}

QByteArray XmlPacketWriter::write(const DataPacket& packet, FieldCache* cache) {
    // Rough size: the metadata plus the values, base64 taking a third more than the bytes.
    qsizetype estimate = 256 + packet.columns.size() * 64;
    // Only byte-array values are counted, since base64 makes them the largest; other values fit in
    // the slack that Sink growth covers.
    for (const PacketRow& r : packet.rows)
        for (const QVariant& v : r.values)
            if (v.typeId() == QMetaType::QByteArray)
                estimate += v.toByteArray().size() * 4 / 3 + 64;
    Sink out(estimate);
    out.put(Declaration);
    out.put("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");

    // Without a caller cache, a local one is used and always rendered, since its text starts
    // empty.
    FieldCache none;
    FieldCache& fields = cache ? *cache : none;
    // The rendering is redone whenever the columns differ from the cached copy or the cache has no
    // text.
    if (packet.columns != fields.columns || fields.text.isEmpty())
        fields = renderFields(packet.columns);
    const QList<QByteArray>& attrNames = fields.attrNames;
    const QList<bool>& textSubtype = fields.textSubtype;
    out.put(fields.text);
    out.put("</FIELDS><PARAMS");
    const QList<const PacketProperty*> params = appendProperties(out, packet.properties);
    if (params.isEmpty()) {
        out.put("/>");
    } else {
        out.put('>');
        appendParams(out, params);
        out.put("</PARAMS>");
    }
    out.put("</METADATA><ROWDATA>");

    for (const PacketRow& row : packet.rows) {
        out.put("<ROW");
        // A zero status is left out, and the reader keeps its default for it.
        if (row.status != 0) {
            out.put(" RowState=\"");
            appendNumber(out, row.status, 1);
            out.put('"');
        }
        for (qsizetype j = 0; j < packet.columns.size(); ++j) {
            // A row with fewer states than there are columns is treated as Null for the rest; a
            // NotIncluded cell cannot be written and raises XmlDelayedFetch.
            const CellState s = j < row.states.size() ? row.states[j] : CellState::Null;
            if (s == CellState::NotIncluded)
                DataPacketError::raise(DataPacketError::XmlDelayedFetch);
            if (s != CellState::Value)
                continue;
            out.put(' ');
            putEscaped(out, attrNames[j].constData(), attrNames[j].size());
            out.put("=\"");
            // value() gives an empty QVariant for a missing index instead of reading out of range.
            appendValue(out, packet.columns[j].type, row.values.value(j), textSubtype[j]);
            out.put('"');
        }
        // Every row is self-closing, because its cells are attributes.
        out.put("/>");
    }
    out.put("</ROWDATA></DATAPACKET>");
    return out.take();
}
