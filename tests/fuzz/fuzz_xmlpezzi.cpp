// Any bytes as an XML document, read by QXmlStreamReader once as they are and once through the
// device that cuts long texts into pieces (here pieces of a few bytes): both readings end in an
// error or neither does, and without one they give the same elements, attributes and text.

#include "tools/varno-server/XmlAPezzi.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <cstdint>

namespace {

// What a reader reports, comments left out and adjacent texts joined; whether it ended in error.
QString lettura(QIODevice& dispositivo, bool& errore) {
    dispositivo.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QXmlStreamReader xml(&dispositivo);
    QString out;
    bool testo = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::Comment || t == QXmlStreamReader::Invalid)
            continue;
        if (t == QXmlStreamReader::Characters) {
            if (!testo)
                out += u'\x1';
            out += xml.text();
            testo = true;
            continue;
        }
        testo = false;
        out += u'\x2' + QString::number(int(t));
        for (const QStringView v : {xml.qualifiedName(), xml.namespaceUri(),
                                    xml.processingInstructionTarget(), xml.processingInstructionData()})
            out += v.toString() + u'\x4';
        for (const QXmlStreamAttribute& a : xml.attributes())
            out += u'\x3' + a.qualifiedName().toString() + u'=' + a.value().toString();
    }
    errore = xml.hasError();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The size sets the length of the pieces, so any XML file is a seed as it is.
    const qsizetype pezzo = qsizetype(size % 16) + 1;
    const QByteArray documento(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer intero;
    intero.setData(documento);
    XmlAPezzi pezzi(documento, false, false, pezzo);
    bool erroreIntero = false, errorePezzi = false;
    const QString a = lettura(intero, erroreIntero);
    const QString b = lettura(pezzi, errorePezzi);
    if (erroreIntero != errorePezzi || (!erroreIntero && a != b))
        __builtin_trap();
    return 0;
}
