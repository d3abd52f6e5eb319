/*
 * Parses HTTP requests a piece at a time: leggi takes bytes from the front of the caller's buffer
 * and steps through the phases, first the header block, then either a body of declared length or
 * chunks, chunk ends and trailer lines. intestazioniLette checks the request line and the headers
 * and chooses which body path follows. Only prendiRestante and riga take bytes, the first bounded
 * by m_restante, the second by a line end. errore records the status and reason and leaves the
 * reader in Fase::Errore, where each later call returns Errore until prossima resets everything
 * but the body limit.
 */
#include "tools/varno-server/LettoreRichiesta.h"

#include <algorithm>

namespace {

// Used for header names and for the values "chunked" and "100-continue".
bool ugualiSenzaMaiuscole(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A decimal number of at most 18 digits and nothing else; -1 otherwise.
qint64 numeroDecimale(QByteArrayView testo) {
    // At most 18 digits keeps n below 10^18, under the qint64 maximum of about 9.2·10^18, so the
    // loop cannot overflow; an empty value or one with a sign or blank gives -1.
    if (testo.isEmpty() || testo.size() > 18)
        return -1;
    qint64 n = 0;
    for (char c : testo) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The size of a chunk: hexadecimal digits, then optional extensions after ';'; -1 when invalid.
qint64 numeroEsadecimale(QByteArrayView testo) {
    const qsizetype fine = testo.indexOf(';');
    // Extensions after ';' are ignored and blanks around the digits trimmed: "1a ;x=y" gives 26.
    const QByteArrayView cifre = (fine < 0 ? testo : testo.first(fine)).trimmed();
    // Fifteen hex digits are 60 bits, so n fits in a qint64.
    if (cifre.isEmpty() || cifre.size() > 15)
        return -1;
    qint64 n = 0;
    for (char c : cifre) {
        // For "1a": n = 0·16+1 = 1, then 1·16+10 = 26.
        const int v = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (v < 0)
            return -1;
        n = n * 16 + v;
    }
    return n;
}

QString troppoGrande(qint64 massimo) {
    return QStringLiteral("Richiesta troppo grande: il server accetta al massimo %1 byte").arg(massimo);
}

} // namespace

LettoreRichiesta::LettoreRichiesta(qint64 corpoMassimo) : m_corpoMassimo(corpoMassimo) {}

// Only the body limit survives; the phase goes back to Intestazioni and headers, lengths, flags,
// body and error are all cleared.
void LettoreRichiesta::prossima() {
    *this = LettoreRichiesta(m_corpoMassimo);
}

// First match wins, so a repeated header answers with its first value.
QByteArray LettoreRichiesta::intestazione(QByteArrayView nome) const {
    for (const auto& [n, v] : m_intestazioni)
        if (ugualiSenzaMaiuscole(n, nome))
            return v;
    return {};
}

bool LettoreRichiesta::prendiRestante(QByteArray& dati) {
    // Up to m_restante bytes of the body or of the current chunk; true once none is left.
    const qint64 n = std::min<qint64>(m_restante, dati.size());
    // With m_restante 10 and 4 bytes in dati, all 4 are taken, 6 remain and it returns false; with
    // m_restante 0 it takes nothing and returns true.
    m_corpo.append(dati.constData(), qsizetype(n));
    dati.remove(0, qsizetype(n));
    m_restante -= n;
    return m_restante == 0;
}

// The partial body is dropped; the phase stays Errore, so later calls return Errore at once.
LettoreRichiesta::Esito LettoreRichiesta::errore(int stato, const QString& motivo) {
    m_fase = Fase::Errore;
    m_stato = stato;
    m_motivo = motivo;
    m_corpo.clear();
    return Esito::Errore;
}

bool LettoreRichiesta::riga(QByteArray& dati, QByteArray& linea, Esito& esito) {
    const qsizetype fine = dati.indexOf('\n');
    if (fine < 0) {
        // A line may not grow past the header limit while its end is awaited; shorter partial data
        // just waits.
        esito = dati.size() > kMassimaIntestazione
                    ? errore(431, QStringLiteral("Riga della richiesta troppo lunga"))
                    : Esito::Incompleta;
        return false;
    }
    linea = dati.left(fine);
    // Lines ending in LF alone are accepted as well as CRLF.
    if (linea.endsWith('\r'))
        linea.chop(1);
    dati.remove(0, fine + 1);
    return true;
}

LettoreRichiesta::Esito LettoreRichiesta::leggi(QByteArray& dati) {
    Esito esito = Esito::Incompleta;
    QByteArray linea;
    // Phases that move on with break go round again on the same data; every other path returns.
    for (;;) {
        switch (m_fase) {
        case Fase::Intestazioni: {
            // Empty lines before a request are allowed (left over after a previous body).
            qsizetype inizio = 0;
            while (inizio < dati.size() && (dati[inizio] == '\r' || dati[inizio] == '\n'))
                ++inizio;
            dati.remove(0, inizio);
            // Whichever terminator comes first ends the block, and salto is its length: for "GET /
            // HTTP/1.1\n\n" fine is -1, soloLf is 14 and 16 bytes are removed.
            qsizetype fine = dati.indexOf("\r\n\r\n");
            qsizetype salto = 4;
            const qsizetype soloLf = dati.indexOf("\n\n");
            if (soloLf >= 0 && (fine < 0 || soloLf < fine)) {
                fine = soloLf;
                salto = 2;
            }
            // The limit holds both for a found block and for data still without its end.
            if (fine > kMassimaIntestazione || (fine < 0 && dati.size() > kMassimaIntestazione))
                return errore(
                    431,
                    QStringLiteral("Intestazioni della richiesta oltre %1 byte").arg(kMassimaIntestazione));
            if (fine < 0)
                return Esito::Incompleta;
            const QByteArray blocco = dati.left(fine);
            dati.remove(0, fine + salto);
            // Returning here, before any body byte is taken, lets the server refuse or answer on
            // the headers alone; the body waits in dati.
            return intestazioniLette(blocco);
        }
        case Fase::Corpo: {
            if (m_corpo.isEmpty()) // only now: the server may have refused the body on its headers
                m_corpo.reserve(qsizetype(m_lunghezza));
            if (!prendiRestante(dati))
                return Esito::Incompleta;
            m_fase = Fase::Completa;
            return Esito::Completa;
        }
        case Fase::DimensioneBlocco: {
            if (!riga(dati, linea, esito))
                return esito;
            const qint64 n = numeroEsadecimale(linea);
            if (n < 0)
                return errore(400, QStringLiteral("Lunghezza di un blocco non valida"));
            // Written as room left so it cannot overflow: with a limit of 100 and 90 bytes held, a
            // chunk of 11 is refused before it is read.
            if (n > m_corpoMassimo - m_corpo.size())
                return errore(413, troppoGrande(m_corpoMassimo));
            m_restante = n;
            // A size of 0 is the last chunk; trailer lines follow.
            m_fase = n == 0 ? Fase::Coda : Fase::Blocco;
            break;
        }
        case Fase::Blocco: {
            if (!prendiRestante(dati))
                return Esito::Incompleta;
            m_fase = Fase::FineBlocco;
            break;
        }
        case Fase::FineBlocco:
            if (!riga(dati, linea, esito))
                return esito;
            // After a chunk's data only an empty line may follow; other bytes there mean the chunk
            // ran past its size.
            if (!linea.isEmpty())
                return errore(400, QStringLiteral("Blocco più lungo della lunghezza dichiarata"));
            m_fase = Fase::DimensioneBlocco;
            break;
        case Fase::Coda: // trailer fields are read and dropped, up to the empty line
            if (!riga(dati, linea, esito))
                return esito;
            if (linea.isEmpty()) {
                m_fase = Fase::Completa;
                return Esito::Completa;
            }
            break;
        // Repeated until prossima is called.
        case Fase::Completa:
            return Esito::Completa;
        case Fase::Errore:
            return Esito::Errore;
        }
    }
}

LettoreRichiesta::Esito LettoreRichiesta::intestazioniLette(const QByteArray& blocco) {
    QList<QByteArray> righe = blocco.split('\n');
    for (QByteArray& r : righe)
        if (r.endsWith('\r'))
            r.chop(1);
    // Exactly one space between fields: "GET  / HTTP/1.1" splits into four parts and is refused.
    const QList<QByteArray> parti = righe.takeFirst().split(' ');
    if (parti.size() != 3 || parti[0].isEmpty() || parti[1].isEmpty())
        return errore(400, QStringLiteral("Riga della richiesta non valida"));
    if (parti[2] != "HTTP/1.1" && parti[2] != "HTTP/1.0")
        return errore(505, QStringLiteral("Versione HTTP non supportata"));
    m_metodo = parti[0];
    m_percorso = parti[1];
    // HTTP/1.1 keeps the connection by default and 1.0 does not, unless a Connection header says
    // otherwise below.
    m_mantieni = parti[2] == "HTTP/1.1";
    for (const QByteArray& r : righe) {
        const qsizetype dp = r.indexOf(':');
        // A folded line, a name with blanks or without value separator: refused, not guessed at.
        if (dp <= 0 || r.startsWith(' ') || r.startsWith('\t') || r.left(dp).contains(' ') ||
            r.left(dp).contains('\t'))
            return errore(400, QStringLiteral("Intestazione non valida"));
        // The name is kept as sent; only the value is trimmed.
        m_intestazioni.append({r.left(dp), r.mid(dp + 1).trimmed()});
    }

    QByteArray lunghezza;
    bool lunghezzaVista = false;
    for (const auto& [n, v] : m_intestazioni) {
        if (!ugualiSenzaMaiuscole(n, "Content-Length"))
            continue;
        // Two different lengths leave the body's end in doubt.
        if (lunghezzaVista && v != lunghezza)
            return errore(400, QStringLiteral("Lunghezze del corpo in disaccordo"));
        lunghezza = v;
        lunghezzaVista = true;
    }
    const QByteArray trasferimento = intestazione("Transfer-Encoding");
    // Matched inside the lowered value, so "Keep-Alive, Upgrade" counts; when both words appear,
    // close wins.
    const QByteArray connessione = intestazione("Connection").toLower();
    if (connessione.contains("close"))
        m_mantieni = false;
    else if (connessione.contains("keep-alive"))
        m_mantieni = true;
    m_continua = ugualiSenzaMaiuscole(intestazione("Expect"), "100-continue");

    // Only a value equal to "chunked" is taken: "gzip, chunked" ends in 501.
    if (!trasferimento.isEmpty()) {
        if (lunghezzaVista)
            return errore(400, QStringLiteral("Content-Length e Transfer-Encoding insieme"));
        if (!ugualiSenzaMaiuscole(trasferimento, "chunked"))
            return errore(501, QStringLiteral("Codifica di trasferimento non supportata"));
        m_lunghezza = -1;
        m_fase = Fase::DimensioneBlocco;
        return Esito::Intestazioni;
    }
    // No Content-Length means an empty body: the phase goes straight to Completa and the next
    // leggi returns Completa.
    m_lunghezza = lunghezzaVista ? numeroDecimale(lunghezza) : 0;
    if (m_lunghezza < 0)
        return errore(400, QStringLiteral("Content-Length non valida"));
    if (m_lunghezza > m_corpoMassimo)
        return errore(413, troppoGrande(m_corpoMassimo));
    m_restante = m_lunghezza;
    m_fase = m_lunghezza == 0 ? Fase::Completa : Fase::Corpo;
    return Esito::Intestazioni;
}
