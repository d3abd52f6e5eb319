#include "tools/varno-server/ServizioSchede.h"

#include "record/Cp1252.h"
#include "record/SafeFile.h"
#include "record/XmlEscape.h"
#include "tools/varno-server/XmlAPezzi.h"
#include "transmission/WSDL_ServerVARNO.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstring>

using namespace ServerVARNO;

namespace {

struct Errore {
    QString testo;
    QString codice = QStringLiteral("SOAP-ENV:Client");
};

const QString kNsEnvelope12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");

// The parameters of a call. The form's text is kept in UTF-8 as it is read, never whole in UTF-16;
// of the others, which the server only looks at, the first kMassimoParametro characters.
struct Chiamata {
    QString NomeUtente, Password, aInfo;
    QByteArray Scheda;
    bool schedaInCp1252 = true; // every character of Scheda fits Windows-1252
    bool OvewriteIfExist = false;
};
constexpr qsizetype kMassimoParametro = 64 * 1024;

// Character data of an answer, in UTF-8 and escaped; a character that XML cannot carry becomes
// "?" (as a lone surrogate always did) rather than break the client's parser.
QByteArray testoXml(const QString& t) {
    QByteArray out;
    QStringView resto(t);
    for (;;) {
        const qsizetype rifiutato = XmlEscape::appendUtf8(out, resto, XmlEscape::Answer);
        if (rifiutato < 0)
            return out;
        out += '?';
        resto = resto.sliced(rifiutato + 1);
    }
}

QByteArray inizioDocumento() {
    return (QLatin1String("<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"") + kNsEnvelope +
            QLatin1String("\" xmlns:xsd=\"") + kNsXsd + QLatin1String("\" xmlns:xsi=\"") + kNsXsi +
            QLatin1String("\" xmlns:SOAP-ENC=\"") + kNsEncoding + QLatin1String("\">"))
        .toUtf8();
}

ServizioSchede::Risposta fault(const QString& codice, const QString& testo) {
    ServizioSchede::Risposta r;
    r.stato = 500;
    r.corpo = ServizioSchede::corpoFault(codice, testo);
    r.esito = QStringLiteral("errore: ") + testo;
    return r;
}

ServizioSchede::Risposta esito(bool ritorno, bool OvewriteIfExist, const QString& aInfo,
                               const QString& riga) {
    const auto booleano = [](bool b) { return b ? "true" : "false"; };
    ServizioSchede::Risposta r;
    r.corpo = inizioDocumento() + "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"" + kNsEncoding.toUtf8() +
              "\"><NS1:SendSchedaResponse xmlns:NS1=\"" + kNamespace.toUtf8() +
              "\"><return xsi:type=\"xsd:boolean\">" + booleano(ritorno) +
              "</return><OvewriteIfExist xsi:type=\"xsd:boolean\">" + booleano(OvewriteIfExist) +
              "</OvewriteIfExist>" +
              (aInfo.isEmpty() ? QByteArray("<aInfo xsi:type=\"xsd:string\"/>")
                               : "<aInfo xsi:type=\"xsd:string\">" + testoXml(aInfo) + "</aInfo>") +
              "</NS1:SendSchedaResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    r.esito = riga;
    return r;
}

void controlla(const QXmlStreamReader& xml, const char* cosa) {
    if (!xml.hasError())
        return;
    // The place in the body as sent, without the joints of the pieces it was read in.
    const auto* pezzi = dynamic_cast<const XmlAPezzi*>(xml.device());
    throw Errore{QStringLiteral("%1 non leggibile: %2 (riga %3, colonna %4)")
                     .arg(QLatin1String(cosa), xml.errorString())
                     .arg(xml.lineNumber())
                     .arg(pezzi ? pezzi->colonnaNeiDati(xml.characterOffset(), xml.columnNumber())
                                : xml.columnNumber())};
}

constexpr int kProfonditaMassima = 32;

// Hands each piece of a parameter's text, child elements' text included, to pezzo, read without
// recursion. Nesting past a few levels is no request of ours: it is refused, so a hostile body
// costs neither stack nor time.
template <typename F> void testoParametro(QXmlStreamReader& xml, F pezzo) {
    int profondita = 1;
    while (profondita > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++profondita > kProfonditaMassima)
                throw Errore{QStringLiteral("Richiesta non leggibile: elementi annidati oltre %1 livelli")
                                 .arg(kProfonditaMassima)};
            break;
        case QXmlStreamReader::EndElement:
            --profondita;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            pezzo(xml.text());
            break;
        default:
            break;
        }
    }
}

// A parameter's text, up to kMassimoParametro characters.
QString testoBreve(QXmlStreamReader& xml) {
    QString testo;
    testoParametro(
        xml, [&](QStringView t) { testo += t.first(std::min(t.size(), kMassimoParametro - testo.size())); });
    return testo;
}

// Up to the document's first element. A document type declaration is refused: no SOAP message
// carries one, and its entities could make a small body expand without end.
bool primoElemento(QXmlStreamReader& xml, const char* cosa) {
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::DTD)
            throw Errore{QStringLiteral("%1 con una dichiarazione del tipo di documento (DTD): non ammessa")
                             .arg(QLatin1String(cosa))};
        if (t == QXmlStreamReader::StartElement)
            return true;
    }
    return false;
}

// A parameter given by reference (href="#id1") to a value elsewhere in the message.
void nessunRiferimento(const QXmlStreamReader& xml) {
    const QStringView href = xml.attributes().value(QLatin1String("href"));
    if (!href.isEmpty())
        throw Errore{QStringLiteral("Valori a riferimento multiplo non supportati: %1 rimanda a \"%2\"; "
                                    "i parametri vanno scritti nell'operazione")
                         .arg(xml.name(), href)};
}

// Envelope > Body > SendScheda > the parameters, by local name. A header entry that must be
// understood is not: this server knows no header.
Chiamata leggiChiamata(const QByteArray& corpo) {
    // Read through a device that serves the body a piece at a time and cuts its long texts, so
    // neither the reader nor this code ever holds the form's text whole in UTF-16.
    XmlAPezzi dati(corpo, false);
    dati.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QXmlStreamReader xml(&dati);
    if (!primoElemento(xml, "Richiesta") || xml.name() != QLatin1String("Envelope")) {
        controlla(xml, "Richiesta");
        throw Errore{QStringLiteral("Richiesta senza busta SOAP")};
    }
    if (xml.namespaceUri() != kNsEnvelope)
        throw Errore{
            xml.namespaceUri() == kNsEnvelope12
                ? QStringLiteral("Versione SOAP non supportata: la richiesta è in SOAP 1.2, il server "
                                 "accetta solo SOAP 1.1")
                : QStringLiteral("Versione SOAP non supportata: busta nello spazio dei nomi \"%1\", "
                                 "il server accetta solo SOAP 1.1")
                      .arg(xml.namespaceUri()),
            QStringLiteral("SOAP-ENV:VersionMismatch")};
    bool inBody = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Body")) {
            inBody = true;
            break;
        }
        if (xml.name() == QLatin1String("Header")) {
            while (xml.readNextStartElement()) {
                const QStringView deve = xml.attributes().value(kNsEnvelope, QLatin1String("mustUnderstand"));
                if (deve == QLatin1String("1") || deve == QLatin1String("true"))
                    throw Errore{QStringLiteral("Intestazione SOAP non compresa: {%1}%2")
                                     .arg(xml.namespaceUri(), xml.name()),
                                 QStringLiteral("SOAP-ENV:MustUnderstand")};
                xml.skipCurrentElement();
            }
            continue;
        }
        xml.skipCurrentElement();
    }
    controlla(xml, "Richiesta");
    if (!inBody || !xml.readNextStartElement()) {
        controlla(xml, "Richiesta");
        throw Errore{QStringLiteral("Richiesta SOAP senza operazione")};
    }
    nessunRiferimento(xml);
    if (xml.name() != QLatin1String("SendScheda"))
        throw Errore{QStringLiteral("Operazione sconosciuta: %1").arg(xml.name())};
    Chiamata c;
    while (xml.readNextStartElement()) {
        nessunRiferimento(xml);
        const QStringView nome = xml.name();
        if (nome == QLatin1String("Scheda")) {
            // Straight into the bytes that are stored; the body bounds their size.
            c.Scheda.resize(0);
            c.Scheda.reserve(corpo.size());
            c.schedaInCp1252 = true;
            testoParametro(xml, [&](QStringView t) {
                c.Scheda += t.toUtf8();
                c.schedaInCp1252 = c.schedaInCp1252 && std::all_of(t.begin(), t.end(), [](QChar ch) {
                                       return Cp1252::canEncode(ch);
                                   });
            });
        } else if (nome == QLatin1String("NomeUtente")) {
            c.NomeUtente = testoBreve(xml);
        } else if (nome == QLatin1String("Password")) {
            c.Password = testoBreve(xml);
        } else if (nome == QLatin1String("aInfo")) {
            c.aInfo = testoBreve(xml);
        } else if (nome == QLatin1String("OvewriteIfExist")) {
            const QString v = testoBreve(xml).trimmed().toLower();
            c.OvewriteIfExist = v == QLatin1String("true") || v == QLatin1String("1");
        } else {
            testoParametro(xml, [](QStringView) {});
        }
    }
    controlla(xml, "Richiesta");
    return c;
}

struct Chiave {
    QString squadra, numero, data;
};

// The squad, number and date of the form: attributes of the first ROW of the datapacket.
Chiave leggiChiave(const QByteArray& utf8) {
    // Read from its bytes, a piece at a time, its long attributes (a photograph) served short; a
    // text whose declaration names an encoding was decoded already, so the name is not heeded.
    const qsizetype fineDichiarazione = utf8.startsWith("<?xml") ? utf8.indexOf("?>") : -1;
    const bool dichiarata = fineDichiarazione > 0 && utf8.left(fineDichiarazione).contains("encoding");
    XmlAPezzi dati(utf8, true, dichiarata);
    dati.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QXmlStreamReader xml(&dati);
    if (!primoElemento(xml, "Scheda")) {
        controlla(xml, "Scheda");
        throw Errore{QStringLiteral("Scheda senza righe di dati")};
    }
    for (; !xml.atEnd(); xml.readNext()) {
        if (xml.tokenType() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("ROW")) {
            const QXmlStreamAttributes a = xml.attributes();
            Chiave k{a.value(QLatin1String("S1_Squadra")).toString(),
                     a.value(QLatin1String("S1_SchedaN")).toString(),
                     a.value(QLatin1String("S1_Data")).toString()};
            if (k.squadra.isEmpty() || k.numero.isEmpty() || k.data.isEmpty())
                throw Errore{QStringLiteral("Scheda senza squadra, numero o data")};
            return k;
        }
    }
    controlla(xml, "Scheda");
    throw Errore{QStringLiteral("Scheda senza righe di dati")};
}

// UTF-8 text whose every character fits Windows-1252, rewritten in place in that code page: each
// character takes one byte there and at least one in UTF-8, so the writing never overtakes the
// reading, and no second copy of the form is made.
void inCp1252(QByteArray& testo) {
    char* d = testo.data();
    const qsizetype n = testo.size();
    qsizetype letti = 0, scritti = 0;
    while (letti < n) {
        qsizetype fine = std::min(n, letti + 64 * 1024);
        while (fine < n && (uchar(d[fine]) & 0xC0) == 0x80) // no character is cut in two
            --fine;
        const QByteArray pezzo = Cp1252::encode(QString::fromUtf8(d + letti, fine - letti));
        std::memcpy(d + scritti, pezzo.constData(), size_t(pezzo.size()));
        scritti += pezzo.size();
        letti = fine;
    }
    testo.resize(scritti);
}

QString parteSicura(const QString& testo) {
    return QString::fromLatin1(QUrl::toPercentEncoding(testo, QByteArrayLiteral(" -+=,;()[]{}!~'")));
}

} // namespace

ServizioSchede::ServizioSchede(QString cartella) : m_cartella(std::move(cartella)) {}

QByteArray ServizioSchede::corpoFault(const QString& codice, const QString& testo) {
    return inizioDocumento() + "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>" + codice.toUtf8() +
           "</faultcode><faultstring>" + testoXml(testo) +
           "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

QString ServizioSchede::nomeFile(const QString& squadra, const QString& numero, const QString& data) {
    // The datapacket's date: YYYYMMDD, then "T" and the time when it is not midnight.
    static const QRegularExpression formaData(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(T.*)?$"));
    const QRegularExpressionMatch m = formaData.match(data);
    const QString giorno =
        m.hasMatch() ? m.captured(3) + QLatin1Char('-') + m.captured(2) + QLatin1Char('-') + m.captured(1)
                     : parteSicura(data);
    return QStringLiteral("Sq") + parteSicura(squadra) + QStringLiteral("_n") + parteSicura(numero) +
           QStringLiteral("_(") + giorno + QStringLiteral(").xml");
}

ServizioSchede::Risposta ServizioSchede::rispondi(QByteArray richiesta) {
    try {
        Chiamata c = leggiChiamata(richiesta);
        richiesta = QByteArray(); // from here on the form is held once, as the bytes that are stored
        if (c.NomeUtente.isEmpty())
            return fault(QStringLiteral("SOAP-ENV:Client"), QStringLiteral("Nome utente mancante"));
        const Chiave k = leggiChiave(c.Scheda);
        if (c.schedaInCp1252)
            inCp1252(c.Scheda);
        const QByteArray& dati = c.Scheda;
        const QString nome = nomeFile(k.squadra, k.numero, k.data);
        const QString percorso = QDir(m_cartella).filePath(nome);
        const bool esiste = QFile::exists(percorso);
        if (esiste && !c.OvewriteIfExist)
            return esito(false, true, QString(), nome + QStringLiteral(" esiste già"));

        // A form stored only in part is not accepted: the answer is a fault, never true.
        QString motivo;
        if (!SafeFile::replace(percorso, dati, &motivo))
            return fault(QStringLiteral("SOAP-ENV:Server"),
                         QStringLiteral("Impossibile salvare la scheda %1: %2").arg(nome, motivo));
        return esito(true, c.OvewriteIfExist, QString(),
                     nome + (esiste ? QStringLiteral(" aggiornata") : QStringLiteral(" ricevuta")));
    } catch (const Errore& e) {
        return fault(e.codice, e.testo);
    }
}
