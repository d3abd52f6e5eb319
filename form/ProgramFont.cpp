#include "form/ProgramFont.h"

#include <QFile>
#include <QFontDatabase>

namespace {

// The faces are carried inside the program (see form/CMakeLists.txt), so that every system letters
// the screen, the paper and the PDF alike: Tahoma regular first, then bold, and DejaVu Sans, the
// lettering of the printed form's own texts. The form asks for it semi-condensed: the condensed
// faces are carried too, or each system would fall back on its own (a condensed face installed on
// Linux, widths squeezed by the font engine on Windows) and the texts would be set differently.
constexpr const char* kRegularFace = ":/fonts/tahoma.ttf";
constexpr const char* kBoldFace = ":/fonts/tahomabd.ttf";
constexpr const char* kFormFaces[] = {":/fonts/DejaVuSans.ttf",
                                      ":/fonts/DejaVuSans-Bold.ttf",
                                      ":/fonts/DejaVuSans-Oblique.ttf",
                                      ":/fonts/DejaVuSansCondensed.ttf",
                                      ":/fonts/DejaVuSansCondensed-Bold.ttf",
                                      ":/fonts/DejaVuSansCondensed-Oblique.ttf"};

constexpr const char* kCondensedFamily = "DejaVu Sans Condensed";

quint32 bigEndian32(const QByteArray& b, qsizetype at) {
    return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 | quint32(quint8(b[at + 2])) << 8 |
           quint8(b[at + 3]);
}

// The bold Tahoma installed with Wine has the bold face's widths but the regular face's strokes,
// so bold text looks regular. Marked as a semi-bold face that is not bold in its style bits, it
// is still chosen for bold text, and the font engine then thickens its outlines: bold text keeps
// the bold widths and gets bold strokes. A file whose tables cannot be found is left as it is.
QByteArray boldFaceEmboldened(QByteArray font) {
    if (font.size() < 12)
        return font;
    const int tables = int(quint8(font[4])) << 8 | quint8(font[5]);
    for (int i = 0; i < tables; ++i) {
        const qsizetype record = 12 + qsizetype(i) * 16;
        if (record + 16 > font.size())
            break;
        const QByteArray tag = font.mid(record, 4);
        const qsizetype offset = bigEndian32(font, record + 8);
        const qsizetype length = bigEndian32(font, record + 12);
        if (offset < 0 || length < 0 || offset + length > font.size())
            continue;
        if (tag == "OS/2" && length >= 64) {
            // usWeightClass 600: still the nearest face to a bold request, and light enough for
            // the engine to thicken it.
            font[offset + 4] = char(600 >> 8);
            font[offset + 5] = char(600 & 0xFF);
            font[offset + 63] = char(quint8(font[offset + 63]) & ~0x20); // fsSelection: not BOLD
        } else if (tag == "head" && length >= 46)
            font[offset + 45] = char(quint8(font[offset + 45]) & ~0x01); // macStyle: not bold
    }
    return font;
}

// The face's bytes as the font database gets them; empty when the file cannot be read.
QByteArray readFace(const char* path, bool bold) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return bold ? boldFaceEmboldened(data) : data;
}

// How the font database names the condensed faces: Linux's and the Windows screen's give them a
// family of their own, "DejaVu Sans Condensed"; others only file them under "DejaVu Sans" with
// their width. Asked for by that family, a condensed face must not be squeezed again.
bool condensedFamilyOfItsOwn = false;

QString loadFaces() {
    for (const char* face : kFormFaces) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(face));
        if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(QLatin1String(kCondensedFamily)))
            condensedFamilyOfItsOwn = true;
    }
    QString family;
    for (const bool bold : {false, true}) {
        const QByteArray data = readFace(bold ? kBoldFace : kRegularFace, bold);
        const int id = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
        if (id >= 0 && family.isEmpty() && !QFontDatabase::applicationFontFamilies(id).isEmpty())
            family = QFontDatabase::applicationFontFamilies(id).first();
    }
    return family.isEmpty() ? QStringLiteral("DejaVu Sans") : family;
}

} // namespace

void LoadProgramFonts() {
    ProgramFontFamily();
}

QString ProgramFontFamily() {
    static const QString family = loadFaces();
    return family;
}

QString FormFontFamily() {
    ProgramFontFamily();
    return QStringLiteral("DejaVu Sans");
}

QFont ProgramFont(int pixelSize, bool bold) {
    QFont f(ProgramFontFamily());
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont FormFont(bool condensed) {
    ProgramFontFamily();
    QFont f(FormFontFamily());
    if (condensed && condensedFamilyOfItsOwn) {
        f.setFamilies({QLatin1String(kCondensedFamily), FormFontFamily()});
        f.setStretch(QFont::AnyStretch);
    } else if (condensed) {
        f.setStretch(QFont::SemiCondensed);
    }
    // The advances of the design: a font engine that hints them to whole pixels (Windows does by
    // default) would set every line to another width.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}
