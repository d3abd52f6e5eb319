/*
 * Walks a Windows metafile's records before any renderer sees them: after an optional 22-byte
 * placeable header and the 18-byte header, each record's size in 16-bit words leads to the next
 * record.
 */
#include "pictures/MetafileRenderer.h"

#include <QtEndian>
#include <algorithm>

namespace {

quint16 u16(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(b.constData()) + at);
}

quint32 u32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(b.constData()) + at);
}

} // namespace

bool WindowsMetafileWellFormed(const QByteArray& b) {
    qsizetype at = 0;
    if (b.size() >= 22 && u32(b, 0) == 0x9AC6CDD7u)
        at = 22;
    if (at + 18 > b.size() || (u16(b, at) != 1 && u16(b, at) != 2) || u16(b, at + 2) != 9)
        return false;
    at += 18;
    while (at + 6 <= b.size()) {
        const quint64 words = u32(b, at);
        // Widened to 64 bits so a huge count cannot overflow the check. Fewer than 3 words cannot
        // hold the size and function.
        if (words < 3 || quint64(at) + words * 2 > quint64(b.size()))
            return false;
        if (u16(b, at + 4) == 0) // the end record
            return true;
        at += qsizetype(words * 2);
    }
    return false;
}
