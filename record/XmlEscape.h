#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <cstring>

// The one way text is escaped for XML. A table names the ASCII characters that are replaced and
// what replaces each; every other byte (or character) is copied as it is. Each document that
// escapes has its table here, so what a document writes is read in one place.
namespace XmlEscape {

struct Table {
    const char* rep[256] = {};
    quint8 len[256] = {};
    quint8 longest = 1; // the longest replacement, or 1

    struct Entry {
        char c;
        const char* rep;
    };
    template <size_t N> constexpr explicit Table(const Entry (&entries)[N]) {
        for (const Entry& e : entries) {
            quint8 n = 0;
            while (e.rep[n])
                ++n;
            rep[quint8(e.c)] = e.rep;
            len[quint8(e.c)] = n;
            if (n > longest)
                longest = n;
        }
    }
    // How many bytes replace byte c: 0 when it is copied.
    constexpr quint8 of(char c) const { return len[quint8(c)]; }
};

// The datapacket's text (attribute values and names): nine characters, every other byte copied,
// bytes 0x80 to 0xFF included.
inline constexpr Table::Entry PacketEntries[] = {{'<', "&lt;"},    {'>', "&gt;"},    {'&', "&amp;"},
                                                 {'\'', "&apos;"}, {'"', "&quot;"},  {'\r', "&#013;"},
                                                 {'\n', "&#010;"}, {'\t', "&#009;"}, {'\\', "&#092;"}};
inline constexpr Table Packet(PacketEntries);

// Character data of the SOAP request: the three characters XML reserves, and the carriage
// return, which a parser would otherwise read as a line feed.
inline constexpr Table::Entry RequestEntries[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'\r', "&#13;"}};
inline constexpr Table Request(RequestEntries);

// Character data of the local server's answers: as the request's, and the double quote.
inline constexpr Table::Entry AnswerEntries[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\r', "&#13;"}};
inline constexpr Table Answer(AnswerEntries);

// The bytes escaped into `to`, which has room for size * table.longest bytes; returns the end of
// what was written.
inline char* escape(char* to, const char* data, qsizetype size, const Table& table) {
    const char* end = data + size;
    for (const char* p = data; p < end; ++p) {
        if (const quint8 n = table.of(*p)) {
            memcpy(to, table.rep[quint8(*p)], n);
            to += n;
        } else {
            *to++ = *p;
        }
    }
    return to;
}

// The exact length of the escaped bytes.
inline qsizetype escapedSize(const char* data, qsizetype size, const Table& table) {
    qsizetype need = size;
    for (const char *p = data, *end = data + size; p < end; ++p)
        if (const quint8 n = table.of(*p))
            need += n - 1;
    return need;
}

// The bytes escaped, appended to out.
void append(QByteArray& out, QByteArrayView bytes, const Table& table);

// The text in UTF-8, escaped, appended to out. A character that XML 1.0 cannot carry (a control
// character other than tab, line feed and carriage return, a lone surrogate, U+FFFE, U+FFFF) is
// not written: the text stops before it and its index is returned; -1 when the whole text was
// written.
qsizetype appendUtf8(QByteArray& out, QStringView text, const Table& table);

} // namespace XmlEscape
