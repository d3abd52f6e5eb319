/*
 * Turns file-name bytes into a QString and back without loss. Valid UTF-8 sequences decode to
 * their characters, and every other byte b becomes U+DC00 + b. Because bytes below 0x80 always
 * decode, these escapes fall in U+DC80 to U+DCFF. encode restores those bytes and UTF-8-encodes
 * the rest. display shows each escaped byte read as Windows-1252.
 */
#include "record/NativePath.h"

#include "record/Cp1252.h"

namespace {

constexpr char16_t kEscape = 0xDC00;

bool escaped(QChar c) {
    return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
}

// Length of the valid UTF-8 sequence at p (at most n bytes), 0 when there is none.
int sequence(const unsigned char* p, qsizetype n, char32_t* code) {
    const unsigned char b = p[0];
    int len;
    char32_t c;
    if (b < 0x80) {
        *code = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    if (n < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // No overlong form, no surrogate, nothing past U+10FFFF.
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *code = c;
    return len;
}

} // namespace

QString NativePath::decode(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        char32_t code = 0;
        const int len = sequence(p + i, n - i, &code);
        if (len == 0) {
            // A byte that starts no valid sequence is escaped on its own, and decoding resumes at
            // the next byte.
            out.append(QChar(char16_t(kEscape + p[i])));
            ++i;
            continue;
        }
        // Characters above U+FFFF need a surrogate pair in UTF-16.
        if (code >= 0x10000) {
            out.append(QChar::highSurrogate(code));
            out.append(QChar::lowSurrogate(code));
        } else {
            out.append(QChar(char16_t(code)));
        }
        i += len;
    }
    return out;
}

QByteArray NativePath::encode(const QString& path) {
    QByteArray out;
    out.reserve(path.size());
    qsizetype run = 0; // start of the text not yet encoded
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        if (c.isHighSurrogate() && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            ++i; // a pair is text, even when its second half looks like an escaped byte
            continue;
        }
        if (escaped(c)) {
            // The plain text since the last escape is flushed as UTF-8, then the raw byte is
            // appended.
            out += QStringView(path).mid(run, i - run).toUtf8();
            out += char(c.unicode() - kEscape);
            run = i + 1;
        }
    }
    out += QStringView(path).mid(run).toUtf8();
    return out;
}

QString NativePath::display(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            out += c;
            out += name[++i];
        } else if (escaped(c)) {
            // An escaped byte is shown as its Windows-1252 character, so the message never
            // contains a lone surrogate.
            out += Cp1252::decode(QByteArray(1, char(c.unicode() - kEscape)));
        } else {
            out += c;
        }
    }
    return out;
}
