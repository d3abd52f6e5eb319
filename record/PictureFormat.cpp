/*
 * Recognises picture bytes by their leading signatures and maps formats to and from file
 * extensions, display names and error texts, and builds the file dialog filter.
 * DetectPictureFormat tries the signatures in a fixed order and falls back to None.
 * DefaultExtension and PictureFormatName also take the bytes, so that a metafile can be told apart
 * as enhanced or plain. Stored bytes with the 8-byte legacy prefix must go through
 * SkipLegacyHeader first, since the prefix would hide the signature.
 */
#include "record/PictureFormat.h"

#include <QtEndian>

namespace {

// Little-endian reads at a byte offset. The caller must check that the 2 bytes (4 for u32)
// starting at `at` lie within b.
quint16 u16(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(b.constData()) + at);
}

quint32 u32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(b.constData()) + at);
}

// Input shorter than the signature gives false, so memcmp never reads past the end.
bool startsWith(const QByteArray& b, const char* magic, int length) {
    return b.size() >= length && memcmp(b.constData(), magic, size_t(length)) == 0;
}

// Accepts either the 22-byte placeable header or a bare header of at least 18 bytes. For example,
// the words 1, 9 and 0x0300 (bytes 01 00 09 00 00 03) are accepted as type 1, 9 words, version 3.
bool isWindowsMetafile(const QByteArray& b) {
    if (b.size() >= 22 && u32(b, 0) == 0x9AC6CDD7u) // placeable header
        return true;
    // A bare metafile header: type 1 (memory) or 2 (disk), header size 9 words, version 1 or 3.
    return b.size() >= 18 && (u16(b, 0) == 1 || u16(b, 0) == 2) && u16(b, 2) == 9 &&
           (u16(b, 4) == 0x0100 || u16(b, 4) == 0x0300);
}

} // namespace

// These are the formats accepted as known. Gif is detected and named elsewhere but is not in this
// list, so KnownFormat turns it into None.
const QList<PictureFormat>& KnownPictureFormats() {
    static const QList<PictureFormat> known{PictureFormat::Bitmap, PictureFormat::Icon,
                                            PictureFormat::Metafile, PictureFormat::Png, PictureFormat::Jpeg};
    return known;
}

PictureFormat KnownFormat(PictureFormat format) {
    return KnownPictureFormats().contains(format) ? format : PictureFormat::None;
}

// At least 88 bytes are needed before anything is read, so shorter input is never an enhanced
// metafile.
bool IsEnhancedMetafile(const QByteArray& b) {
    // The first record is the header (type 1) with the signature " EMF" at byte 40.
    return b.size() >= 88 && u32(b, 0) == 1 && u32(b, 40) == 0x464D4520u;
}

// The order matters. The fixed signatures come first, then the icon test, which has only a zero
// word, a type word of 1 and a nonzero count to go on, and the metafiles last. A bitmap also needs
// 26 bytes and a GIF 5. Anything else, including empty input, gives None.
PictureFormat DetectPictureFormat(const QByteArray& b) {
    if (startsWith(b, "BM", 2) && b.size() >= 26)
        return PictureFormat::Bitmap;
    if (startsWith(b, "\xFF\xD8\xFF", 3))
        return PictureFormat::Jpeg;
    if (startsWith(b, "GIF8", 4) && b.size() >= 5)
        return PictureFormat::Gif;
    if (startsWith(b, "\x89PNG\r\n\x1A\n", 8))
        return PictureFormat::Png;
    if (b.size() >= 22 && u16(b, 0) == 0 && u16(b, 2) == 1 && u16(b, 4) > 0)
        return PictureFormat::Icon;
    if (IsEnhancedMetafile(b) || isWindowsMetafile(b))
        return PictureFormat::Metafile;
    return PictureFormat::None;
}

// The comparison ignores case, so "JPG" and "Jpeg" both give Jpeg. The extension is compared
// without its dot: ".bmp" or an empty extension gives None.
PictureFormat FormatForExtension(const QString& extension) {
    const QString e = extension.toLower();
    if (e == QLatin1String("bmp"))
        return PictureFormat::Bitmap;
    if (e == QLatin1String("ico"))
        return PictureFormat::Icon;
    if (e == QLatin1String("emf") || e == QLatin1String("wmf"))
        return PictureFormat::Metafile;
    if (e == QLatin1String("jpg") || e == QLatin1String("jpeg"))
        return PictureFormat::Jpeg;
    if (e == QLatin1String("gif"))
        return PictureFormat::Gif;
    if (e == QLatin1String("png"))
        return PictureFormat::Png;
    return PictureFormat::None;
}

// The bytes matter only for Metafile: enhanced metafile bytes give "emf" and any other bytes give
// "wmf". None gives the empty string.
QString DefaultExtension(PictureFormat format, const QByteArray& bytes) {
    switch (format) {
    case PictureFormat::Bitmap:
        return QStringLiteral("bmp");
    case PictureFormat::Icon:
        return QStringLiteral("ico");
    case PictureFormat::Metafile:
        return IsEnhancedMetafile(bytes) ? QStringLiteral("emf") : QStringLiteral("wmf");
    case PictureFormat::Png:
        return QStringLiteral("png");
    case PictureFormat::Jpeg:
        return QStringLiteral("jpg");
    case PictureFormat::Gif:
        return QStringLiteral("gif");
    case PictureFormat::None:
        break;
    }
    return QString();
}

// The name is the extension in capitals, except that Jpeg gives "JPEG" rather than "JPG". None
// gives an empty name.
QString PictureFormatName(PictureFormat format, const QByteArray& bytes) {
    if (format == PictureFormat::Jpeg)
        return QStringLiteral("JPEG");
    return DefaultExtension(format, bytes).toUpper();
}

// Each entry pairs a dialog description with its ';'-separated patterns. The first entry repeats
// every other entry's pattern, so a new format must be added to it as well.
const QList<PictureFileType>& PictureFileTypes() {
    static const QList<PictureFileType> types{
        {QStringLiteral("All (*.dxf;*.png;*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)"),
         QStringLiteral("*.dxf;*.png;*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf")},
        {QStringLiteral("Formato DXF (*.dxf)"), QStringLiteral("*.dxf")},
        {QStringLiteral("PNG graphics (*.png)"), QStringLiteral("*.png")},
        {QStringLiteral("GIF Image (*.gif)"), QStringLiteral("*.gif")},
        {QStringLiteral("JPEG Image File (*.jpg)"), QStringLiteral("*.jpg")},
        {QStringLiteral("JPEG Image File (*.jpeg)"), QStringLiteral("*.jpeg")},
        {QStringLiteral("Bitmaps (*.bmp)"), QStringLiteral("*.bmp")},
        {QStringLiteral("Icons (*.ico)"), QStringLiteral("*.ico")},
        {QStringLiteral("Enhanced Metafiles (*.emf)"), QStringLiteral("*.emf")},
        {QStringLiteral("Metafiles (*.wmf)"), QStringLiteral("*.wmf")},
    };
    return types;
}

// For example, "All (*.dxf;*.png)" becomes "All (*.dxf *.png)". The entries are then joined with
// ";;" into one filter string.
QString PictureFileFilter() {
    // A file dialog shows each entry as it is given and takes the patterns from its parentheses,
    // separated by blanks: the entry whose description lists them with ';' lists them once, with
    // blanks.
    QStringList entries;
    for (const PictureFileType& t : PictureFileTypes())
        entries << QString(t.description).replace(QLatin1Char(';'), QLatin1Char(' '));
    return entries.join(QStringLiteral(";;"));
}

QString UnknownExtensionMessage(const QString& extension) {
    return QStringLiteral("Unknown picture file extension (.%1)").arg(extension);
}

// None, or any value outside the listed cases, ends at the generic text.
QString InvalidPictureMessage(PictureFormat format) {
    switch (format) {
    case PictureFormat::Bitmap:
        return QStringLiteral("Bitmap image is not valid");
    case PictureFormat::Icon:
        return QStringLiteral("Icon image is not valid");
    case PictureFormat::Metafile:
        return QStringLiteral("Metafile is not valid");
    case PictureFormat::Png:
        return QStringLiteral("PNG image is not valid");
    case PictureFormat::Jpeg:
        return QStringLiteral("JPEG image is not valid");
    case PictureFormat::Gif:
        return QStringLiteral("GIF image is not valid");
    case PictureFormat::None:
        break;
    }
    return QStringLiteral("Picture is not valid");
}

// The 8-byte prefix is dropped only when it reads as word 1, word 0x0100 and a 32-bit length equal
// to exactly what follows; for example, 1008 bytes with length 1000 give the last 1000. Otherwise,
// including input under 8 bytes, the bytes come back unchanged.
QByteArray SkipLegacyHeader(const QByteArray& stored) {
    if (stored.size() >= 8 && u16(stored, 0) == 1 && u16(stored, 2) == 0x0100 &&
        qsizetype(u32(stored, 4)) == stored.size() - 8)
        return stored.mid(8);
    return stored;
}
