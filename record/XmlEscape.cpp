/*
 * Appends escaped bytes or UTF-8 text to a QByteArray by growing the buffer first and writing
 * straight into it.
 */
#include "record/XmlEscape.h"

#include <QChar>

void XmlEscape::append(QByteArray& out, QByteArrayView bytes, const Table& table) {
    const qsizetype start = out.size();
    // escapedSize gives the exact length in a first pass, so the resize is exact and escape never
    // writes past it.
    out.resize(start + escapedSize(bytes.data(), bytes.size(), table));
    escape(out.data() + start, bytes.data(), bytes.size(), table);
}

qsizetype XmlEscape::appendUtf8(QByteArray& out, QStringView text, const Table& table) {
    // One pass from UTF-16 to escaped UTF-8, written in place: one unit never takes more than the
    // longest escape or 3 bytes (a surrogate pair takes 4 for its two).
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    const qsizetype start = out.size();
    // This is an upper bound per UTF-16 unit. With Packet, whose longest replacement is 6 bytes,
    // 10 units reserve 60 bytes, and the final truncate gives back what is unused.
    out.resize(start + n * qMax<qsizetype>(table.longest, 3));
    char* d = out.data() + start;
    qsizetype refused = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0x80) {
            // The table is tested before the control check, so a table may replace tab, line feed
            // or carriage return. Any other character below 0x20 stops the text.
            if (const quint8 len = table.of(char(c))) {
                memcpy(d, table.rep[c], len);
                d += len;
            } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                refused = i;
                break;
            } else {
                *d++ = char(c);
            }
        } else if (c < 0x800) {
            *d++ = char(0xC0 | (c >> 6));
            *d++ = char(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || (c >= 0xE000 && c <= 0xFFFD)) {
            *d++ = char(0xE0 | (c >> 12));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            // A high surrogate followed by a low one makes one code point of 4 bytes. A lone
            // surrogate, U+FFFE or U+FFFF falls through to the refusal below.
            const char32_t cp = QChar::surrogateToUcs4(c, u[i + 1]);
            ++i;
            *d++ = char(0xF0 | (cp >> 18));
            *d++ = char(0x80 | ((cp >> 12) & 0x3F));
            *d++ = char(0x80 | ((cp >> 6) & 0x3F));
            *d++ = char(0x80 | (cp & 0x3F));
        } else {
            refused = i;
            break;
        }
    }
    // When a character is refused, what was written before it stays in out.
    out.truncate(d - out.constData());
    return refused;
}
