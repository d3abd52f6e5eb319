/*
 * Parses an XML datapacket into a DataPacket. Parser is a forward-only scanner over the input
 * bytes that keeps one read position. prolog() must run first so that utf8 is set; next() then
 * hands out tags one at a time. read() expects a fixed order of elements: DATAPACKET, METADATA,
 * FIELDS with its FIELD children (each becomes a PacketColumn), an optional PARAMS, then ROWDATA,
 * whose ROW attributes are matched to columns by attrname and parsed with that column's type. Tags
 * and attributes are views into the input until parseValue decodes them, and any departure from
 * the expected structure raises Mismatch.
 */
#include "record/XmlPacketReader.h"

#include "record/BinaryPacketReader.h"
#include "record/Cp1252.h"
#include "record/IntegerText.h"
#include "record/VarnoError.h"
#include "record/XmlPacketWriter.h"

#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <cmath>

using namespace DataPacketType;

namespace {

// Every structural or lexical error in this reader ends here; being noreturn, it lets callers use
// it as the last statement of a value-returning path.
[[noreturn]] void mismatch() {
    DataPacketError::raise(DataPacketError::Mismatch);
}

struct Attribute {
    QByteArrayView name;
    // A view into the caller's input, so it is only valid while that QByteArray lives and is
    // unchanged.
    QByteArrayView raw; // as written, entities not yet resolved
};

struct Tag {
    QByteArrayView name;
    QList<Attribute> attributes;
    bool end = false;
    bool selfClosing = false;

    // Comparison is exact and case-sensitive, and only the first attribute with a given name is
    // returned, so a repeated attribute is ignored by find() but still listed in attributes.
    const Attribute* find(QByteArrayView n) const {
        for (const Attribute& a : attributes)
            if (a.name == n)
                return &a;
        return nullptr;
    }
};

// Only these four bytes count as blanks; any other control byte is treated as part of a name or
// value.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

class Parser {
public:
    // Keeps a reference, not a copy, so the data must outlive the parser and every Tag it returns.
    explicit Parser(const QByteArray& data) : m_data(data) {}

    // Set by prolog() and read by callers to choose how attribute text is decoded.
    bool utf8 = false;

    // The declaration, if any: notes a UTF-8 encoding.
    void prolog() {
        // A UTF-8 byte order mark alone selects UTF-8, and a later declaration cannot switch it
        // off.
        if (m_data.startsWith("\xEF\xBB\xBF")) {
            m_pos = 3;
            utf8 = true;
        }
        skipSpace();
        if (rest().startsWith("<?xml")) {
            const qsizetype end = m_data.indexOf("?>", m_pos);
            if (end < 0)
                mismatch();
            // The declaration is lowercased before searching, so encoding="UTF-8" and "utf8" both
            // match; a declaration that names any other encoding leaves the mode unchanged.
            const QByteArray decl = m_data.mid(m_pos, end - m_pos).toLower();
            if (decl.contains("utf-8") || decl.contains("utf8"))
                utf8 = true;
            m_pos = end + 2;
        }
    }

    // The next tag, skipping text, comments and processing instructions.
    Tag next() {
        // Text between tags is discarded. Running out of input is a Mismatch because every caller
        // still expects a tag at that point.
        for (;;) {
            while (m_pos < m_data.size() && m_data[m_pos] != '<')
                ++m_pos;
            if (m_pos >= m_data.size())
                mismatch();
            const QByteArrayView r = rest();
            // Comments are tested before the general "<!" case so that a '>' inside a comment does
            // not end it early.
            if (r.startsWith("<!--")) {
                skipPast("-->");
                continue;
            }
            // Declarations such as DOCTYPE are skipped up to their first '>', with no nesting, so
            // internal subsets are not supported.
            if (r.startsWith("<?") || r.startsWith("<!")) {
                skipPast(">");
                continue;
            }
            return tag();
        }
    }

    // The bytes not read yet.
    QByteArrayView rest() const { return QByteArrayView(m_data).sliced(m_pos); }

private:
    // A bounds-checked read, so truncated input raises Mismatch instead of indexing past the end.
    char at(qsizetype i) const {
        if (i >= m_data.size())
            mismatch();
        return m_data[i];
    }
    void skipSpace() {
        while (m_pos < m_data.size() && isSpace(m_data[m_pos]))
            ++m_pos;
    }
    // If the marker never appears, the rest of the document is unterminated, which is a Mismatch.
    void skipPast(const char* marker) {
        const qsizetype end = m_data.indexOf(marker, m_pos);
        if (end < 0)
            mismatch();
        m_pos = end + qsizetype(qstrlen(marker));
    }
    // A name runs up to a blank or any markup or quote character. An empty name, as in "<>" or "<
    // ROW", is a Mismatch.
    QByteArrayView name() {
        const qsizetype start = m_pos;
        while (m_pos < m_data.size()) {
            const char c = m_data[m_pos];
            if (isSpace(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\'')
                break;
            ++m_pos;
        }
        if (m_pos == start)
            mismatch();
        return QByteArrayView(m_data).sliced(start, m_pos - start);
    }
    // Precondition: m_pos is on '<'. An end tag may have blanks before its '>', as in "</ROW >",
    // but no attributes.
    Tag tag() {
        Tag t;
        ++m_pos; // '<'
        if (at(m_pos) == '/') {
            ++m_pos;
            t.end = true;
            t.name = name();
            skipSpace();
            if (at(m_pos) != '>')
                mismatch();
            ++m_pos;
            return t;
        }
        t.name = name();
        for (;;) {
            skipSpace();
            const char c = at(m_pos);
            if (c == '>') {
                ++m_pos;
                return t;
            }
            // The slash must be followed directly by '>', so "/ >" is rejected.
            if (c == '/') {
                if (at(m_pos + 1) != '>')
                    mismatch();
                m_pos += 2;
                t.selfClosing = true;
                return t;
            }
            Attribute a;
            a.name = name();
            skipSpace();
            if (at(m_pos) != '=')
                mismatch();
            ++m_pos;
            skipSpace();
            // Either quote character may delimit a value, and it runs to the next occurrence of
            // the same character, so "It's" can sit inside double quotes; '<' and '>' inside
            // values are not checked.
            const char quote = at(m_pos);
            if (quote != '"' && quote != '\'')
                mismatch();
            const qsizetype start = ++m_pos;
            const qsizetype end = m_data.indexOf(quote, start);
            if (end < 0)
                mismatch();
            a.raw = QByteArrayView(m_data).sliced(start, end - start);
            m_pos = end + 1;
            t.attributes.append(a);
        }
    }

    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

// Resolves one entity starting at raw[i] == '&'; returns the character and moves i past it.
char32_t entity(QByteArrayView raw, qsizetype& i) {
    // The ';' must lie within 12 bytes of the '&': "&#x10FFFF;" has its ';' 9 bytes on and passes,
    // while a bare '&' with no nearby ';' is a Mismatch.
    const qsizetype semi = raw.indexOf(';', i);
    if (semi < 0 || semi - i > 12)
        mismatch();
    const QByteArrayView e = raw.sliced(i + 1, semi - i - 1);
    i = semi + 1;
    if (e == "lt")
        return '<';
    if (e == "gt")
        return '>';
    if (e == "amp")
        return '&';
    if (e == "apos")
        return '\'';
    if (e == "quot")
        return '"';
    // Numeric references are decimal or, after x/X, hexadecimal. "&#;" fails the size test, and
    // "&#x;" fails toUInt, so both fall through to Mismatch, as does any code above 0x10FFFF.
    if (e.size() >= 2 && e[0] == '#') {
        bool ok = false;
        const uint code =
            (e[1] == 'x' || e[1] == 'X') ? e.sliced(2).toUInt(&ok, 16) : e.sliced(1).toUInt(&ok, 10);
        if (ok && code <= 0x10FFFF)
            return char32_t(code);
    }
    mismatch();
}

// Splits raw at each entity: the text runs in between are decoded as a whole in the document's
// encoding, and each entity is appended as its code point. For "a&amp;b", "a" is flushed, '&' is
// appended, start moves past the ';', and "b" is flushed last.
QString decodeString(QByteArrayView raw, bool utf8) {
    QString out;
    qsizetype start = 0, i = 0;
    // Decodes raw[start, end) and appends it; callers move start past each entity so that no bytes
    // are decoded twice.
    auto flush = [&](qsizetype end) {
        const QByteArrayView run = raw.sliced(start, end - start);
        out += utf8 ? QString::fromUtf8(run) : Cp1252::decode(run.toByteArray());
    };
    while (i < raw.size()) {
        if (raw[i] != '&') {
            ++i;
            continue;
        }
        flush(i);
        const char32_t c = entity(raw, i);
        // fromUcs4 turns code points above 0xFFFF into a surrogate pair.
        out += QString::fromUcs4(&c, 1);
        start = i;
    }
    flush(i);
    return out;
}

// Windows-1252 bytes of an attribute value.
QByteArray decodeBytes(QByteArrayView raw, bool utf8) {
    // In UTF-8 mode, only values that contain a non-ASCII byte need a real conversion; ASCII text
    // is the same in both encodings and takes the byte-copying path below.
    if (utf8) {
        for (char c : raw)
            if (quint8(c) >= 0x80)
                return Cp1252::encode(decodeString(raw, true));
    }
    QByteArray out;
    out.reserve(raw.size());
    qsizetype i = 0;
    while (i < raw.size()) {
        const qsizetype amp = raw.indexOf('&', i);
        if (amp < 0) {
            out.append(raw.sliced(i));
            break;
        }
        out.append(raw.sliced(i, amp - i));
        i = amp;
        const char32_t c = entity(raw, i);
        // Entities below 0x80 become one byte. Others go through Cp1252::encode, so "&#233;"
        // yields the Windows-1252 byte for that character.
        if (c < 0x80)
            out.append(char(c));
        else
            out.append(Cp1252::encode(QString::fromUcs4(&c, 1)));
    }
    // An attribute that is present but empty yields a non-null empty array, which keeps it apart
    // from a null QByteArray in a QVariant.
    if (out.isNull())
        out = QByteArray("");
    return out;
}

// Blanks around the number are trimmed. Anything toLongLong rejects, including values beyond 64
// bits, is a Mismatch.
qint64 parseSigned(QByteArrayView t) {
    bool ok = false;
    const qint64 v = t.trimmed().toLongLong(&ok);
    if (!ok)
        mismatch();
    return v;
}

quint64 parseUnsigned(QByteArrayView t) {
    bool ok = false;
    const quint64 v = t.trimmed().toULongLong(&ok);
    if (!ok)
        mismatch();
    return v;
}

// Reads exactly n ASCII digits starting at from, with no sign or blanks allowed; for example,
// "0712" read from 0 with n 4 gives 712.
qint64 parseFixedDigits(QByteArrayView t, qsizetype from, qsizetype n) {
    if (from + n > t.size())
        mismatch();
    qint64 v = 0;
    for (qsizetype i = from; i < from + n; ++i) {
        if (t[i] < '0' || t[i] > '9')
            mismatch();
        v = v * 10 + (t[i] - '0');
    }
    return v;
}

// The format is exactly eight digits, year then month then day; QDate validation rejects a month
// of 13 or a day 31 in a 30-day month.
qint64 parseDay(QByteArrayView t) {
    if (t.size() != 8)
        mismatch();
    const QDate d(int(parseFixedDigits(t, 0, 4)), int(parseFixedDigits(t, 4, 2)),
                  int(parseFixedDigits(t, 6, 2)));
    if (!d.isValid() || d.year() < 1)
        mismatch();
    return DataPacketTime::dayNumber(d);
}

// The form is hh:mm: followed by five digits that hold seconds and milliseconds together.
// "12:30:15500" gives 12*3600000 + 30*60000 + 15500 = 45015500 ms.
qint64 parseTime(QByteArrayView t) {
    if (t.size() != 11 || t[2] != ':' || t[5] != ':')
        mismatch();
    const qint64 h = parseFixedDigits(t, 0, 2), m = parseFixedDigits(t, 3, 2), s = parseFixedDigits(t, 6, 5);
    if (h > 23 || m > 59 || s > 59999)
        mismatch();
    return h * 3600000 + m * 60000 + s;
}

// Returns a QVariant whose C++ type depends on the logical type: qint64, quint64, bool, double,
// qint32 for Date and Time, double for DateTime, QByteArray for Text and Bytes, and QString for
// WideText.
QVariant parseValue(quint32 type, QByteArrayView raw, bool utf8, bool subtypeText) {
    if (isArray(type)) {
        // The element type is the array type with both flags cleared. Elements are separated by
        // any run of blanks, so an empty or all-blank value gives an empty list.
        const quint32 element = type & ~(ArrayFlag | VariableFlag);
        QVariantList list;
        qsizetype i = 0;
        while (i < raw.size()) {
            while (i < raw.size() && isSpace(raw[i]))
                ++i;
            const qsizetype start = i;
            while (i < raw.size() && !isSpace(raw[i]))
                ++i;
            if (i > start)
                list.append(parseValue(element, raw.sliced(start, i - start), utf8, false));
        }
        return list;
    }
    switch (logical(type)) {
    case Signed:
        return QVariant::fromValue<qint64>(parseSigned(raw));
    case Unsigned:
        return QVariant::fromValue<quint64>(parseUnsigned(raw));
    // TRUE and FALSE match in any case, and 1 and 0 are also accepted; mismatch() does not return,
    // so there is no fall-through into Float.
    case Boolean: {
        const QByteArrayView t = raw.trimmed();
        if (t.compare("TRUE", Qt::CaseInsensitive) == 0 || t == "1")
            return true;
        if (t.compare("FALSE", Qt::CaseInsensitive) == 0 || t == "0")
            return false;
        mismatch();
    }
    case Float: {
        bool ok = false;
        const double d = raw.trimmed().toDouble(&ok);
        if (!ok)
            mismatch();
        return d;
    }
    // Dates are stored as the day number from DataPacketTime::dayNumber, narrowed to qint32.
    case Date:
        return QVariant(qint32(parseDay(raw.trimmed())));
    case Time:
        return QVariant(qint32(parseTime(raw.trimmed())));
    case DateTime: {
        const QByteArrayView t = raw.trimmed();
        const qint64 day = parseDay(t.first(qMin<qsizetype>(8, t.size())));
        // After the eight date digits only "T" followed by a time may come; the comma operator
        // lets mismatch() stand in a ternary. Without a time part the value is midnight of that
        // day.
        const qint64 ms = t.size() > 8 ? (t[8] == 'T' ? parseTime(t.sliced(9)) : (mismatch(), 0)) : 0;
        return QVariant(double(day * DataPacketTime::MsPerDay + ms));
    }
    // Text stops at the first NUL, including one produced by an entity: "ab&#0;cd" yields "ab".
    case Text: {
        QByteArray b = decodeBytes(raw, utf8);
        const qsizetype z = b.indexOf('\0');
        if (z >= 0)
            b.truncate(z);
        return b;
    }
    case WideText:
        return decodeString(raw, utf8);
    // A text-subtype column holds its bytes as escaped text. Otherwise the value is strict base64,
    // and any invalid character aborts with a Mismatch.
    case Bytes: {
        if (subtypeText)
            return decodeBytes(raw, utf8);
        auto r = QByteArray::fromBase64Encoding(raw.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            mismatch();
        QByteArray b = *r;
        // A fixed-width bytes value is cut or zero-padded to its width: with width 4, two decoded
        // bytes get two zero bytes appended.
        if (!isVariable(type)) {
            b = b.left(width(type));
            b.append(QByteArray(width(type) - b.size(), '\0'));
        }
        return b.isNull() ? QByteArray("") : b;
    }
    // Any logical type without a text form here is reported as InvalidFieldType rather than as a
    // Mismatch.
    default:
        DataPacketError::raise(DataPacketError::InvalidFieldType);
    }
}

// Names are matched exactly and case-sensitively. An unknown name gives 0, which callers treat as
// an invalid type.
quint32 typeOfName(QByteArrayView n) {
    static const QHash<QByteArray, quint32> types = {
        {"i1", make(Signed, 1)},
        {"i2", make(Signed, 2)},
        {"i4", make(Signed, 4)},
        {"i8", make(Signed, 8)},
        {"ui1", make(Unsigned, 1)},
        {"ui2", make(Unsigned, 2)},
        {"ui4", make(Unsigned, 4)},
        {"boolean", Bool2},
        {"r8", make(Float, 8)},
        {"date", make(Date, 4)},
        {"time", make(Time, 4)},
        {"dateTime", DateTime8},
        {"string", Text2},
        {"string.uni", make(WideText, 2, VariableFlag)},
        {"bin.hex", Blob4},
        {"IntArray", make(Signed, 4, ArrayFlag)},
        {"UIntArray", make(Unsigned, 4, ArrayFlag)},
    };
    return types.value(n.toByteArray(), 0);
}

// Property names are matched case-insensitively; any name not listed is parsed as text.
quint32 propertyType(QByteArrayView name) {
    for (const char* n : {"WIDTH", "DECIMALS", "CALCULATED"})
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            return UInt2;
    for (const char* n : {"AUTOINCVALUE", "LCID"})
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            return Int4;
    return Text2;
}

// Name and Value are required, and a missing Type means text. The Roundtrip bit is set only after
// the value has been parsed, so it never changes how the value is read; the writer tests this bit
// to emit Roundtrip again.
PacketProperty param(const Tag& t, bool utf8) {
    const Attribute* name = t.find("Name");
    const Attribute* value = t.find("Value");
    if (!name || !value)
        mismatch();
    PacketProperty p;
    p.name = decodeBytes(name->raw, utf8);
    const Attribute* type = t.find("Type");
    p.type = type ? typeOfName(type->raw) : Text2;
    if (p.type == 0)
        DataPacketError::raise(DataPacketError::InvalidFieldType);
    p.value = parseValue(p.type, value->raw, utf8, false);
    if (const Attribute* rt = t.find("Roundtrip"); rt && rt->raw.compare("True", Qt::CaseInsensitive) == 0)
        p.type |= 0x80000000;
    return p;
}

// The PARAM children of an element that has an end tag.
void params(Parser& in, QByteArrayView parent, QList<PacketProperty>& out) {
    // Reads PARAM children until the parent's end tag. A PARAM that is not self-closing must be
    // followed straight away by </PARAM>; any text in between is skipped by next().
    for (;;) {
        const Tag t = in.next();
        if (t.end && t.name == parent)
            return;
        if (t.end || t.name != "PARAM")
            mismatch();
        out.append(param(t, in.utf8));
        if (!t.selfClosing) {
            const Tag close = in.next();
            if (!close.end || close.name != "PARAM")
                mismatch();
        }
    }
}

// Returns the start tag named name, which may be self-closing; an end tag or any other name is a
// Mismatch.
Tag expectStart(Parser& in, QByteArrayView name) {
    const Tag t = in.next();
    if (t.end || t.name != name)
        mismatch();
    return t;
}

// Type code of a column from its fieldtype and WIDTH attributes.
quint32 columnType(QByteArrayView fieldtype, const QList<PacketProperty>& props, int widthAttributes,
                   quint32 firstWidth) {
    // When several WIDTH properties are present, the last one wins, capped at 0xFFFF. Only
    // attribute properties are seen here, because column() calls this before any PARAM children
    // are added.
    quint32 declared = 0;
    for (const PacketProperty& p : props)
        if (p.name.compare("WIDTH", Qt::CaseInsensitive) == 0)
            declared = quint32(qMin<quint64>(p.value.toULongLong(), 0xFFFF));
    // WIDTH 253 gives 254 and so Text1; WIDTH 254 gives 255 and so Text2.
    if (fieldtype == "string")
        return declared + 1 > 254 ? Text2 : Text1;
    // Wide text needs two bytes per character: WIDTH 126 gives 254 and a one-byte size, while
    // WIDTH 127 gives 256 and a two-byte size.
    if (fieldtype == "string.uni")
        return make(WideText, (declared + 1) * 2 > 254 ? 2 : 1, VariableFlag);
    if (fieldtype == "bin.hex") {
        // A fixed-size bytes column carries its size in a WIDTH before its properties; a
        // variable one has a WIDTH only as a declared width, after its SUBTYPE.
        bool subtype = false;
        for (const PacketProperty& p : props)
            subtype = subtype || p.name.compare("SUBTYPE", Qt::CaseInsensitive) == 0;
        // WIDTH="16" alone makes a 16-byte fixed column; WIDTH="16" with SUBTYPE="Text" makes
        // Blob4; two WIDTH attributes always make the column fixed, using the first one.
        if (firstWidth > 0 && (widthAttributes >= 2 || (widthAttributes == 1 && !subtype)))
            return make(Bytes, firstWidth);
        return Blob4;
    }
    // Array types are refused as column types, as is any unknown name.
    const quint32 t = typeOfName(fieldtype);
    if (t == 0 || isArray(t))
        DataPacketError::raise(DataPacketError::InvalidFieldType);
    return t;
}

// attrname and fieldtype are required; fieldname defaults to attrname, and the attrname is passed
// back so the caller can map row attributes to this column.
PacketColumn column(const Tag& t, bool utf8, QByteArray* attrName) {
    PacketColumn c;
    const Attribute* attr = t.find("attrname");
    const Attribute* type = t.find("fieldtype");
    if (!attr || !type)
        mismatch();
    *attrName = decodeBytes(attr->raw, utf8);
    const Attribute* fieldname = t.find("fieldname");
    c.name = fieldname ? decodeBytes(fieldname->raw, utf8) : *attrName;
    if (c.name.isEmpty())
        DataPacketError::raise(DataPacketError::NullFieldName);
    int widths = 0;
    quint32 firstWidth = 0;
    bool firstWidthSkipped = false;
    for (const Attribute& a : t.attributes) {
        if (a.name == "attrname" || a.name == "fieldname" || a.name == "fieldtype")
            continue;
        // The four flag attributes are compared case-sensitively by name, while "true" is matched
        // in any case; any other value leaves the flag clear.
        const bool flag = a.raw.compare("true", Qt::CaseInsensitive) == 0;
        if (a.name == "readonly") {
            c.attributes |= flag ? DataPacketAttr::ReadOnly : 0;
            continue;
        }
        if (a.name == "required") {
            c.attributes |= flag ? DataPacketAttr::Required : 0;
            continue;
        }
        if (a.name == "hidden") {
            c.attributes |= flag ? DataPacketAttr::Hidden : 0;
            continue;
        }
        if (a.name == "linkfield") {
            c.attributes |= flag ? DataPacketAttr::LinkField : 0;
            continue;
        }
        // Every other attribute becomes a property, in document order, typed by its name.
        PacketProperty p;
        p.name = a.name.toByteArray();
        p.type = propertyType(a.name);
        p.value = parseValue(p.type, a.raw, utf8, false);
        // Only an uppercase WIDTH is counted toward the fixed-width rule, although propertyType
        // accepts any case.
        if (p.name == "WIDTH") {
            if (++widths == 1)
                firstWidth = quint32(qMin<quint64>(p.value.toULongLong(), 0xFFFF));
        }
        c.properties.append(p);
    }
    c.type = columnType(type->raw, c.properties, widths, firstWidth);
    // The WIDTH that gave a fixed bytes column its size is part of the type, not a property.
    if (logical(c.type) == Bytes && !isVariable(c.type)) {
        // Only the first WIDTH is removed; a second one stays as the declared width.
        for (qsizetype i = 0; i < c.properties.size() && !firstWidthSkipped; ++i)
            if (c.properties[i].name == "WIDTH") {
                c.properties.removeAt(i);
                firstWidthSkipped = true;
            }
    }
    return c;
}

// Every attribute of the PARAMS tag becomes a packet property, typed by its name.
void packetProperties(const Tag& t, bool utf8, QList<PacketProperty>& out) {
    for (const Attribute& a : t.attributes) {
        PacketProperty p;
        p.name = a.name.toByteArray();
        p.type = propertyType(a.name);
        p.value = parseValue(p.type, a.raw, utf8, false);
        out.append(p);
    }
}

// A number that its column's width cannot hold is refused rather than wrapped around (70000 in
// a two-byte column is no 4464).
void checkRange(const PacketColumn& c, const QVariant& v, QByteArrayView raw) {
    // Only integer columns narrower than eight bytes are checked. A signed two-byte column allows
    // -32768 to 32767, and an unsigned one allows values below 65536.
    const quint32 w = width(c.type);
    if (isArray(c.type) || w >= 8 || (logical(c.type) != Signed && logical(c.type) != Unsigned))
        return;
    bool fits;
    if (logical(c.type) == Signed) {
        const qint64 n = v.toLongLong(), limit = qint64(1) << (8 * w - 1);
        fits = n >= -limit && n < limit;
    } else {
        fits = v.toULongLong() < (quint64(1) << (8 * w));
    }
    // The error carries the value as written, trimmed, and the column name.
    if (!fits)
        IntegerText::raiseInvalid(QString::fromLatin1(raw.trimmed()), Cp1252::decode(c.name));
}

} // namespace

// Input is consumed strictly in element order; any element missing or out of order is a Mismatch.
DataPacket XmlPacketReader::read(const QByteArray& data) {
    Parser in(data);
    in.prolog();
    // DATAPACKET and METADATA must have content. FIELDS may be self-closing, but then there are no
    // columns, and that is refused further down.
    const Tag root = expectStart(in, "DATAPACKET");
    if (root.selfClosing)
        mismatch();
    if (expectStart(in, "METADATA").selfClosing)
        mismatch();
    const Tag fields = expectStart(in, "FIELDS");

    DataPacket packet;
    // attrname to column index. If two columns share an attrname, the later one wins, so row
    // attributes with that name go to it.
    QHash<QByteArray, int> byAttrName;
    // Kept index-aligned with packet.columns. It is filled after the PARAM children are added, so
    // a SUBTYPE given in a PARAM also counts.
    QList<bool> textSubtype;
    if (!fields.selfClosing) {
        for (;;) {
            const Tag t = in.next();
            if (t.end && t.name == "FIELDS")
                break;
            if (t.end || t.name != "FIELD")
                mismatch();
            QByteArray attrName;
            PacketColumn c = column(t, in.utf8, &attrName);
            if (!t.selfClosing)
                params(in, "FIELD", c.properties);
            byAttrName.insert(attrName, int(packet.columns.size()));
            const PacketProperty* subtype = c.property("SUBTYPE");
            textSubtype.append(subtype &&
                               subtype->value.toByteArray().compare("Text", Qt::CaseInsensitive) == 0);
            packet.columns.append(std::move(c));
            // More than 0xFFFF columns are refused.
            if (packet.columns.size() > 0xFFFF)
                mismatch();
        }
    }
    if (packet.columns.isEmpty())
        mismatch();

    // PARAMS is optional; when present, its attributes come before its PARAM children in
    // packet.properties.
    Tag t = in.next();
    if (!t.end && t.name == "PARAMS") {
        packetProperties(t, in.utf8, packet.properties);
        if (!t.selfClosing)
            params(in, "PARAMS", packet.properties);
        t = in.next();
    }
    if (!t.end || t.name != "METADATA")
        mismatch();

    const Tag rowdata = expectStart(in, "ROWDATA");
    if (!rowdata.selfClosing) {
        const qsizetype n = packet.columns.size();
        // The rows are counted (an upper bound: every "<ROW" tag that follows) and checked
        // against the cell budget before the first one is made.
        qsizetype tags = 0;
        const QByteArrayView rest = in.rest();
        // Only "<ROW" followed by '/', '>' or a blank is counted, which leaves out "<ROWDATA";
        // matches inside comments or values are counted too, hence the upper bound.
        for (qsizetype at = rest.indexOf("<ROW"); at >= 0; at = rest.indexOf("<ROW", at + 4)) {
            const char after = at + 4 < rest.size() ? rest[at + 4] : '\0';
            if (after == '/' || after == '>' || isSpace(after))
                ++tags;
        }
        DataPacketError::checkCells(tags, n, data.size());
        // Reserving the bound avoids repeated growth while rows are appended.
        packet.rows.reserve(tags);
        for (;;) {
            const Tag r = in.next();
            if (r.end && r.name == "ROWDATA")
                break;
            if (r.end || r.name != "ROW")
                mismatch();
            // Checked again for each row with the true count, since the pre-count is only an
            // estimate.
            DataPacketError::checkCells(packet.rows.size() + 1, n, data.size());
            PacketRow row;
            row.values = QList<QVariant>(n); // exactly as many as needed: resize() would round up
            // A column with no attribute on this row stays Null.
            row.states = QList<CellState>(n, CellState::Null);
            for (const Attribute& a : r.attributes) {
                // RowState is narrowed to 8 bits, so a written 260 is stored as 4.
                if (a.name == "RowState") {
                    row.status = quint8(parseUnsigned(a.raw));
                    continue;
                }
                const int j = byAttrName.value(a.name.toByteArray(), -1);
                if (j < 0)
                    continue; // an attribute of no column
                // If an attribute repeats on the same row, the later occurrence overwrites the
                // earlier one.
                row.values[j] = parseValue(packet.columns[j].type, a.raw, in.utf8, textSubtype[j]);
                checkRange(packet.columns[j], row.values[j], a.raw);
                row.states[j] = CellState::Value;
            }
            if (!r.selfClosing) {
                const Tag close = in.next();
                if (!close.end || close.name != "ROW")
                    mismatch();
            }
            packet.rows.append(std::move(row));
        }
    }
    // Reading stops at the DATAPACKET end tag; anything after it is never examined.
    const Tag close = in.next();
    if (!close.end || close.name != "DATAPACKET")
        mismatch();
    return packet;
}
