#include "tools/varno-server/XmlAPezzi.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace {

const char* const kCommento = "<!---->";
const char* const kCdata = "]]><![CDATA[";

// The end of the XML declaration the data opens with ("?>" included), 0 without one.
qsizetype fineDichiarazione(const QByteArray& dati, qsizetype inizio) {
    if (dati.size() < inizio + 6 || !QByteArrayView(dati).sliced(inizio).startsWith("<?xml"))
        return 0;
    const char dopo = dati[inizio + 5];
    if (dopo != ' ' && dopo != '\t' && dopo != '\r' && dopo != '\n' && dopo != '?')
        return 0; // another processing instruction, such as <?xml-stylesheet ...?>
    const qsizetype fine = dati.indexOf("?>", inizio);
    return fine < 0 ? 0 : fine + 2;
}

// The UTF-16 characters of UTF-8 bytes: one for each byte that begins a character, two for one of
// four bytes.
qint64 caratteri(const char* b, const char* fine) {
    qint64 n = 0;
    for (; b < fine; ++b)
        n += ((uchar(*b) & 0xC0) != 0x80) + (uchar(*b) >= 0xF0);
    return n;
}

} // namespace

XmlAPezzi::XmlAPezzi(const QByteArray& dati, bool attributiCorti, bool senzaCodifica, qsizetype pezzo)
    : m_dati(dati), m_attributiCorti(attributiCorti), m_pezzo(std::max<qsizetype>(pezzo, 1)) {
    const qsizetype bom = dati.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const qsizetype dichiarazione = fineDichiarazione(dati, bom);
    if (dichiarazione > 0) {
        static const QRegularExpression codifica(
            QStringLiteral("\\s+encoding\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
        const QRegularExpressionMatch m =
            codifica.match(QString::fromLatin1(dati.constData() + bom, dichiarazione - bom));
        if (m.hasMatch() && senzaCodifica)
            m_tagli.push_back({bom + m.capturedStart(), m.capturedLength(), "", m.capturedLength()});
        else if (m.hasMatch() &&
                 (m.captured(1) + m.captured(2)).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
            return;
    } else if (dati.size() < bom + 2 || dati[bom] != '<' || dati[bom + 1] == '\0') {
        return; // UTF-16 or UTF-32, or no XML at all
    }
    pianifica(std::max(bom, dichiarazione));
}

// Follows the markup from inizio: comments, CDATA sections, processing instructions, end tags and
// start tags (whose quoted values may hold any character but their quote), counting the open
// elements; character data is only cut inside the document's element.
void XmlAPezzi::pianifica(qsizetype i) {
    const char* d = m_dati.constData();
    const qsizetype n = m_dati.size();
    const QByteArrayView v(m_dati);
    int aperti = 0;
    while (i < n) {
        if (d[i] != '<') {
            qsizetype fine = m_dati.indexOf('<', i);
            if (fine < 0)
                fine = n;
            if (aperti > 0)
                taglia(i, fine, kCommento);
            i = fine;
            continue;
        }
        const QByteArrayView resto = v.sliced(i);
        qsizetype fine = -1;
        if (resto.startsWith("<!--")) {
            if ((fine = m_dati.indexOf("-->", i + 4)) < 0)
                return;
            i = fine + 3;
        } else if (resto.startsWith("<![CDATA[")) {
            if ((fine = m_dati.indexOf("]]>", i + 9)) < 0)
                return;
            taglia(i + 9, fine, kCdata);
            i = fine + 3;
        } else if (resto.startsWith("<?")) {
            if ((fine = m_dati.indexOf("?>", i + 2)) < 0)
                return;
            i = fine + 2;
        } else if (resto.startsWith("<!")) {
            return; // a document type declaration, or no XML
        } else if (resto.startsWith("</")) {
            if ((fine = m_dati.indexOf('>', i)) < 0)
                return;
            --aperti;
            i = fine + 1;
        } else {
            qsizetype j = i + 1;
            while (j < n && d[j] != '>') {
                if (d[j] != '"' && d[j] != '\'') {
                    ++j;
                    continue;
                }
                const qsizetype chiusa = m_dati.indexOf(d[j], j + 1);
                if (chiusa < 0)
                    return;
                if (m_attributiCorti && chiusa - (j + 1) > m_pezzo) {
                    const qsizetype taglio = puntoSicuro(j + 1 + m_pezzo, chiusa);
                    if (taglio < chiusa)
                        m_tagli.push_back({taglio, chiusa - taglio, "", caratteri(d + taglio, d + chiusa)});
                }
                j = chiusa + 1;
            }
            if (j >= n)
                return;
            if (d[j - 1] != '/')
                ++aperti;
            i = j + 1;
        }
    }
}

void XmlAPezzi::taglia(qsizetype da, qsizetype a, const char* inserto) {
    for (qsizetype p = da + m_pezzo; p < a; p += m_pezzo) {
        p = puntoSicuro(p, a);
        if (p < a)
            m_tagli.push_back({p, 0, inserto});
    }
}

// The first place from p on where the data may be cut: not inside a character of UTF-8, not
// between the CR and LF of one line end, not after "]" (which may begin "]]>"), not inside a
// reference; fine when there is none.
qsizetype XmlAPezzi::puntoSicuro(qsizetype p, qsizetype fine) const {
    const char* d = m_dati.constData();
    for (; p < fine; ++p) {
        const char prima = d[p - 1];
        if ((uchar(d[p]) & 0xC0) == 0x80 || prima == '\r' || prima == ']' || prima == '&')
            continue;
        // A reference has a name of a few characters: an "&" close behind with no ";" after it.
        bool riferimento = false;
        for (qsizetype k = p - 1; k >= 0 && k >= p - 32 && d[k] != ';'; --k)
            if (d[k] == '&') {
                riferimento = true;
                break;
            }
        if (!riferimento)
            return p;
    }
    return fine;
}

qint64 XmlAPezzi::bytesAvailable() const {
    qint64 resto = m_dati.size() - m_pos;
    if (m_prossimo < m_tagli.size())
        resto += qint64(std::strlen(m_tagli[m_prossimo].inserto)) - m_inserto;
    return resto + QIODevice::bytesAvailable();
}

qint64 XmlAPezzi::readData(char* data, qint64 maxSize) {
    qint64 dati = 0;
    while (dati < maxSize) {
        if (m_prossimo < m_tagli.size() && m_pos == m_tagli[m_prossimo].pos) {
            Taglio& t = m_tagli[m_prossimo];
            const qsizetype lunghezza = qsizetype(std::strlen(t.inserto));
            if (m_inserto == 0)
                m_tagli[m_prossimo].servito = m_caratteri;
            if (m_inserto < lunghezza) {
                const qsizetype n = std::min<qint64>(lunghezza - m_inserto, maxSize - dati);
                std::memcpy(data + dati, t.inserto + m_inserto, size_t(n));
                m_inserto += n;
                m_caratteri += n; // the inserts are ASCII
                dati += n;
                continue;
            }
            m_pos += t.salto;
            m_inserto = 0;
            ++m_prossimo;
            continue;
        }
        const qsizetype limite = m_prossimo < m_tagli.size() ? m_tagli[m_prossimo].pos : m_dati.size();
        if (m_pos >= limite)
            break;
        const qsizetype n = std::min<qint64>(limite - m_pos, maxSize - dati);
        std::memcpy(data + dati, m_dati.constData() + m_pos, size_t(n));
        m_caratteri += caratteri(data + dati, data + dati + n);
        m_pos += n;
        dati += n;
    }
    return dati;
}

qint64 XmlAPezzi::colonnaNeiDati(qint64 offset, qint64 colonna) const {
    qint64 spostati = 0;
    for (const Taglio& t : m_tagli)
        if (t.servito >= offset - colonna && t.servito < offset)
            spostati += qint64(std::strlen(t.inserto)) - t.saltati;
    return colonna - spostati;
}
