/*
 * Sends one HTTP/1.1 POST at a time over a QSslSocket that is kept alive between calls, and parses
 * the answer itself with LettoreRisposta. post builds the request bytes and a key made of scheme,
 * host, port and proxy; it reuses the kept socket only when the key matches and the socket is
 * still intact, otherwise it closes it first. scambio then runs a local event loop until the
 * answer is complete, a socket error arrives, a timer fires or interrompi is called, and turns the
 * outcome into a Risposta. Calls cannot nest: post throws VarnoError while one runs. After any
 * failure, or when the answer says the connection cannot serve again, the socket is dropped.
 */
#include "transmission/HttpTransport.h"

#include "record/VarnoError.h"
#include "transmission/Presa.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

const QByteArray HttpTransport::kUserAgent = QByteArrayLiteral("VARNO/1.0");

namespace {

// The system's proxy for every host except the local machine, which is always reached directly.
QNetworkProxy proxyPer(const QUrl& url) {
    const QString host = url.host();
    // A host name that is not a literal address leaves indirizzo null, so only literal addresses
    // go through isLoopback; the name "localhost" is caught by the string compare.
    const QHostAddress indirizzo(host);
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        (!indirizzo.isNull() && indirizzo.isLoopback()))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // Only HTTP and SOCKS5 proxies are usable: the first of them in the system's list wins, other
    // types are skipped, and a NoProxy entry met before any usable one means a direct connection.
    const QList<QNetworkProxy> proxy = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    for (const QNetworkProxy& p : proxy) {
        if (p.type() == QNetworkProxy::HttpProxy || p.type() == QNetworkProxy::Socks5Proxy)
            return p;
        if (p.type() == QNetworkProxy::NoProxy)
            break;
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

// A kept-alive connection is fit for the next request only while the server has neither closed
// it nor sent anything unasked-for; the system knows that before Qt has looked.
bool connessioneIntatta(QSslSocket& s) {
    // Bytes already buffered by Qt while no request is pending came unasked-for, so such a socket
    // is not reused.
    if (s.state() != QAbstractSocket::ConnectedState || s.bytesAvailable() > 0)
        return false;
    const qintptr fd = s.socketDescriptor();
    // Without a native descriptor PresaSilenziosa cannot be asked, so the connection counts as not
    // intact.
    if (fd < 0)
        return false;
    return PresaSilenziosa(fd);
}

QString suUnaRiga(QString testo) {
    // CRLF is replaced first so a pair becomes one space rather than two; lone CR and LF follow,
    // then outer blanks are trimmed.
    testo.replace(QLatin1String("\r\n"), QLatin1String(" "));
    testo.replace(QLatin1Char('\r'), QLatin1Char(' '));
    testo.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return testo.trimmed();
}

bool soloCifre(const QByteArray& testo) {
    // At most 18 digits keeps the value below 10^18, so the later toLongLong or toInt cannot
    // overflow a 64-bit integer.
    if (testo.isEmpty() || testo.size() > 18)
        return false;
    for (char c : testo)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Reads one HTTP/1.x answer as its bytes arrive: status line and headers, then a body delimited
// by Content-Length, by chunks, or by the end of the connection. Every size is checked against
// what has arrived and against the limits; nothing is read past the bytes held.
class LettoreRisposta {
public:
    enum class Fase { Intestazione, Lunghezza, DimensioneBlocco, DatiBlocco, Coda, FinoAChiusura, Finita };

    bool chiudi = false; // the connection cannot serve another request
    // Zero until the status line of a final answer is read; interim 1xx answers reset it.
    int stato = 0;
    QByteArray motivo, tipo, corpo;
    QString errore;

    bool finita() const { return m_fase == Fase::Finita; }

    // Takes the bytes that arrived; false when the answer is malformed (errore says why).
    bool aggiungi(const QByteArray& dati) {
        // m_in keeps the bytes not yet consumed across calls; avanza consumes as many as it can
        // and leaves the rest for the next arrival.
        m_in += dati;
        if (!avanza())
            return false;
        if (finita() && !m_in.isEmpty())
            chiudi = true; // bytes beyond the answer: do not trust this connection again
        return true;
    }

    // The server closed the connection: true when that completes the answer.
    bool fineFlusso() {
        if (m_fase == Fase::FinoAChiusura)
            m_fase = Fase::Finita;
        chiudi = true;
        return finita();
    }

private:
    Fase m_fase = Fase::Intestazione;
    QByteArray m_in;
    // Bytes still due of a Content-Length body, or the size of the chunk being read in DatiBlocco.
    qsizetype m_daLeggere = 0;

    bool sbaglio(const char* testo) {
        errore = QString::fromLatin1(testo);
        return false;
    }

    // One line ended by CRLF, or false when it has not arrived yet.
    bool riga(QByteArray& fuori, bool& ok) {
        ok = true;
        const qsizetype fine = m_in.indexOf("\r\n");
        if (fine < 0) {
            // A line still without CRLF after 4096 bytes is an error; false with ok still true
            // means wait for more bytes.
            if (m_in.size() > 4096)
                ok = sbaglio("Invalid HTTP response: line too long");
            return false;
        }
        fuori = m_in.left(fine);
        m_in.remove(0, fine + 2);
        return true;
    }

    bool intestazione() {
        // Bytes that cannot begin a status line fail at once, not when the call times out.
        static constexpr QByteArrayView kInizio = "HTTP/1.";
        // Compares only as many bytes as have arrived: three bytes "HTT" match the start of
        // "HTTP/1." and wait, while "HTX" fails at once.
        const qsizetype visti = qMin(m_in.size(), kInizio.size());
        if (QByteArrayView(m_in).first(visti) != kInizio.first(visti))
            return sbaglio("Invalid HTTP response: bad status line");
        // Headers end at the empty line; until it arrives the phase stays Intestazione, bounded by
        // kMassimaIntestazione.
        const qsizetype fine = m_in.indexOf("\r\n\r\n");
        if (fine < 0) {
            if (m_in.size() > HttpTransport::kMassimaIntestazione)
                return sbaglio("Invalid HTTP response: headers too long");
            return true;
        }
        // Lines are split on LF and trimmed later, which also drops each trailing CR.
        const QList<QByteArray> righe = m_in.left(fine).split('\n');
        m_in.remove(0, fine + 4);
        const QByteArray primo = righe.first().trimmed();
        // HTTP/1.x NNN reason
        if (!primo.startsWith("HTTP/1.") || primo.size() < 12 || primo.at(8) != ' ' ||
            !soloCifre(primo.mid(9, 3)) || (primo.size() > 12 && primo.at(12) != ' '))
            return sbaglio("Invalid HTTP response: bad status line");
        // Index 7 is the minor version digit: for "HTTP/1.0 200 OK" it is '0', the status from
        // indexes 9 to 11 is 200 and the reason from 13 is "OK"; a 12-byte "HTTP/1.1 204" gets an
        // empty reason.
        const bool http10 = primo.at(7) == '0';
        stato = primo.mid(9, 3).toInt();
        motivo = primo.mid(13);
        QByteArray lunghezza, trasferimento, connessione;
        bool conLunghezza = false;
        for (qsizetype i = 1; i < righe.size(); ++i) {
            const QByteArray r = righe.at(i).trimmed();
            const qsizetype dp = r.indexOf(':');
            if (dp <= 0)
                continue;
            const QByteArray nome = r.left(dp).trimmed().toLower();
            const QByteArray valore = r.mid(dp + 1).trimmed();
            if (nome == "content-type")
                tipo = valore;
            else if (nome == "content-length") {
                // A repeated Content-Length with the same value is accepted; a different value
                // makes the answer malformed.
                if (conLunghezza && valore != lunghezza)
                    return sbaglio("Invalid HTTP response: conflicting Content-Length");
                conLunghezza = true;
                lunghezza = valore;
            } else if (nome == "transfer-encoding")
                trasferimento = valore.toLower();
            else if (nome == "connection")
                connessione = valore.toLower();
        }
        // The phase stays Intestazione, so avanza loops and parses the next header block from the
        // bytes left in m_in.
        if (stato >= 100 && stato < 200) { // an interim answer: the real one follows
            stato = 0;
            motivo.clear();
            tipo.clear();
            return true;
        }
        // The connection ends after this answer when the server says close, or speaks HTTP/1.0
        // without asking for keep-alive.
        chiudi = connessione.contains("close") || (http10 && !connessione.contains("keep-alive"));
        // 204 and 304 carry no body whatever their headers say.
        if (stato == 204 || stato == 304) {
            m_fase = Fase::Finita;
        } else if (!trasferimento.isEmpty() && trasferimento != "identity") {
            // A coding list is accepted only when chunked is last, for example "gzip, chunked".
            if (!trasferimento.endsWith("chunked"))
                return sbaglio("Invalid HTTP response: unsupported Transfer-Encoding");
            m_fase = Fase::DimensioneBlocco;
        } else if (conLunghezza) {
            if (!soloCifre(lunghezza))
                return sbaglio("Invalid HTTP response: bad Content-Length");
            m_daLeggere = lunghezza.toLongLong();
            if (m_daLeggere > HttpTransport::kMassimaRisposta)
                return sbaglio("Invalid HTTP response: answer too large");
            m_fase = m_daLeggere == 0 ? Fase::Finita : Fase::Lunghezza;
        } else {
            // With neither framing the body runs until the server closes, so the connection cannot
            // serve again.
            m_fase = Fase::FinoAChiusura;
            chiudi = true;
        }
        return true;
    }

    bool avanza() {
        for (;;) {
            bool ok = true;
            QByteArray linea;
            switch (m_fase) {
            case Fase::Intestazione: {
                const qsizetype prima = m_in.size();
                if (!intestazione())
                    return false;
                // If intestazione consumed an interim answer, m_in shrank and the loop reads the
                // next headers; unchanged size and phase mean the headers are incomplete.
                if (m_fase == Fase::Intestazione && m_in.size() == prima)
                    return true; // waiting for the rest of the headers
                break;
            }
            case Fase::Lunghezza: {
                // Takes what has arrived up to what is due: with 10 due and 4 held, 4 are appended
                // and 6 remain, and the call waits.
                const qsizetype n = qMin(m_in.size(), m_daLeggere);
                corpo += m_in.left(n);
                m_in.remove(0, n);
                m_daLeggere -= n;
                if (m_daLeggere > 0)
                    return true;
                m_fase = Fase::Finita;
                break;
            }
            case Fase::DimensioneBlocco: {
                if (!riga(linea, ok))
                    return ok;
                // The size is the hex before any ';' extension, at most 8 digits: "1a;x=y" gives
                // 26, and 8 digits cannot exceed 0xFFFFFFFF, so no overflow.
                const qsizetype pv = linea.indexOf(';');
                const QByteArray hex = (pv >= 0 ? linea.left(pv) : linea).trimmed();
                bool valido = !hex.isEmpty() && hex.size() <= 8;
                const qsizetype dimensione = valido ? hex.toLongLong(&valido, 16) : 0;
                if (!valido || dimensione < 0)
                    return sbaglio("Invalid HTTP response: bad chunk size");
                // The running total is checked before the chunk's data is read, so an oversized
                // answer fails early.
                if (corpo.size() + dimensione > HttpTransport::kMassimaRisposta)
                    return sbaglio("Invalid HTTP response: answer too large");
                m_daLeggere = dimensione;
                m_fase = dimensione == 0 ? Fase::Coda : Fase::DatiBlocco;
                break;
            }
            case Fase::DatiBlocco:
                // A chunk of 26 bytes needs 28 held, its data plus the CRLF that must follow it.
                if (m_in.size() < m_daLeggere + 2)
                    return true;
                if (m_in.at(m_daLeggere) != '\r' || m_in.at(m_daLeggere + 1) != '\n')
                    return sbaglio("Invalid HTTP response: bad chunk end");
                corpo += m_in.left(m_daLeggere);
                m_in.remove(0, m_daLeggere + 2);
                m_fase = Fase::DimensioneBlocco;
                break;
            // Trailer lines after the last chunk are discarded until the empty line ends the
            // answer.
            case Fase::Coda:
                if (!riga(linea, ok))
                    return ok;
                if (linea.isEmpty())
                    m_fase = Fase::Finita;
                break;
            case Fase::FinoAChiusura:
                // Everything is body until fineFlusso reports the close; only the size limit can
                // fail here.
                corpo += m_in;
                m_in.clear();
                if (corpo.size() > HttpTransport::kMassimaRisposta)
                    return sbaglio("Invalid HTTP response: answer too large");
                return true;
            case Fase::Finita:
                return true;
            }
        }
    }
};

} // namespace

// Where a request goes and how.
struct HttpTransport::Connessione {
    bool https = false;
    QString host;
    quint16 porta = 80;
    QNetworkProxy proxy;
    bool proxyInChiaro = false; // plain http through an HTTP proxy: the proxy gets the full URL
};

HttpTransport::HttpTransport(QObject* parent) : QObject(parent) {}

// Dropping the kept socket also aborts any kept-alive connection.
HttpTransport::~HttpTransport() {
    chiudiConnessioni();
}

void HttpTransport::setTimeouts(int connessioneMs, int inattivitaMs, int chiamataMs) {
    m_timeoutConnessioneMs = connessioneMs;
    m_timeoutInattivitaMs = inattivitaMs;
    m_timeoutChiamataMs = chiamataMs;
}

void HttpTransport::chiudiConnessioni() {
    if (!m_socket)
        return;
    // Clearing m_chiave with the socket makes the next post connect anew.
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket.reset();
    m_chiave.clear();
}

void HttpTransport::interrompi() {
    // m_interrompi is set only while scambio runs, so outside a call this does nothing.
    if (m_interrompi)
        m_interrompi();
}

HttpTransport::Risposta HttpTransport::post(const QUrl& url, const QList<Header>& headers,
                                            const QByteArray& body) {
    if (m_inCorso)
        throw VarnoError(QStringLiteral("Una chiamata al server è già in corso."));
    m_inCorso = true;
    // The guard clears m_inCorso on every exit from post, including exceptions thrown by scambio.
    struct Fine {
        bool& flag;
        ~Fine() { flag = false; }
    } fine{m_inCorso};

    Connessione c;
    c.https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    c.host = url.host();
    // Without an explicit port in the URL, 443 for https and 80 otherwise.
    c.porta = quint16(url.port(c.https ? 443 : 80));
    c.proxy = proxyPer(url);
    c.proxyInChiaro = !c.https && c.proxy.type() == QNetworkProxy::HttpProxy;

    // The Host value: the ASCII form of the name, or its Latin-1 bytes when toAce gives nothing,
    // brackets for IPv6 literals, and the port only when not the default, as in "name:8443" for
    // https on 8443.
    QByteArray host = QUrl::toAce(c.host);
    if (host.isEmpty())
        host = c.host.toLatin1();
    if (c.host.contains(QLatin1Char(':')))
        host = '[' + host + ']';
    if (c.porta != (c.https ? 443 : 80))
        host += ':' + QByteArray::number(c.porta);
    QByteArray destinazione = url.path(QUrl::FullyEncoded).toLatin1();
    if (destinazione.isEmpty())
        destinazione = "/";
    if (url.hasQuery())
        destinazione += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    if (c.proxyInChiaro)
        destinazione = "http://" + host + destinazione;

    QByteArray richiesta;
    richiesta.reserve(body.size() + 512);
    // The caller's headers come first; User-Agent, Host, Content-Length and Keep-Alive are always
    // added after them.
    richiesta += "POST " + destinazione + " HTTP/1.1\r\n";
    for (const Header& h : headers)
        richiesta += h.first + ": " + h.second + "\r\n";
    richiesta += "User-Agent: " + kUserAgent + "\r\nHost: " + host +
                 "\r\nContent-Length: " + QByteArray::number(body.size()) +
                 "\r\nConnection: Keep-Alive\r\n\r\n";
    richiesta += body;

    const QString chiave = QStringLiteral("%1|%2|%3|%4|%5|%6")
                               .arg(c.https)
                               .arg(c.host)
                               .arg(c.porta)
                               .arg(int(c.proxy.type()))
                               .arg(c.proxy.hostName())
                               .arg(c.proxy.port());
    // A kept-alive connection serves again only if it is the same destination and intact. One the
    // server closed while idle is replaced before the request is written; once the request has
    // been written it is never sent again, since the server may have acted on it.
    if (m_socket && (m_chiave != chiave || !connessioneIntatta(*m_socket)))
        chiudiConnessioni();
    m_chiave = chiave;
    return scambio(c, richiesta);
}

HttpTransport::Risposta HttpTransport::scambio(const Connessione& c, const QByteArray& richiesta) {
    // A socket kept from an earlier call is already connected, so the request is written at once
    // instead of after connecting.
    const bool nuova = !m_socket;
    if (nuova)
        m_socket = std::make_unique<QSslSocket>();
    QSslSocket* s = m_socket.get();

    QEventLoop loop;
    // orologio bounds the connection at first and then each silence between reads and writes;
    // limiteChiamata bounds the whole call.
    QTimer orologio;
    orologio.setSingleShot(true);
    QTimer limiteChiamata;
    limiteChiamata.setSingleShot(true);
    LettoreRisposta lettore;
    QString errore;
    Guasto guasto = Guasto::Nessuno;
    QStringList erroriSsl;
    bool finito = false;

    // The first outcome wins and later ones are ignored; an empty text marks success.
    const auto termina = [&](const QString& testo, Guasto tipo = Guasto::Altro) {
        if (finito)
            return;
        finito = true;
        errore = testo;
        guasto = testo.isEmpty() ? Guasto::Nessuno : tipo;
        loop.quit();
    };
    // m_interrompi captures locals by reference, so the guard clears it before they go out of
    // scope.
    m_interrompi = [&] { termina(QStringLiteral("Operation canceled"), Guasto::Interrotta); };
    struct Fine {
        std::function<void()>& f;
        ~Fine() { f = nullptr; }
    } fine{m_interrompi};
    // Each arrival goes to the reader; a malformed answer or a complete one ends the loop.
    const auto leggi = [&] {
        if (finito)
            return;
        if (!lettore.aggiungi(s->readAll()))
            termina(lettore.errore);
        else if (lettore.finita())
            termina(QString());
    };
    const auto invia = [&] {
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Starting the inactivity timer replaces the connection timeout once the request is being
        // written.
        orologio.start(m_timeoutInattivitaMs);
        s->write(richiesta);
        s->flush(); // hand it to the system now rather than on the next turn of the loop
    };

    connect(s, &QIODevice::readyRead, &loop, [&] {
        orologio.start(m_timeoutInattivitaMs);
        leggi();
    });
    connect(s, &QIODevice::bytesWritten, &loop, [&] { orologio.start(m_timeoutInattivitaMs); });
    // SSL errors are only collected here; they end the call through errorOccurred as a handshake
    // failure.
    connect(s, &QSslSocket::sslErrors, &loop, [&](const QList<QSslError>& errori) {
        for (const QSslError& e : errori)
            erroriSsl.append(e.errorString());
    });
    // Reads any last bytes first; a close succeeds only when it completes the answer, as for one
    // delimited by the end of the connection.
    const auto chiusura = [&] {
        leggi();
        if (finito)
            return;
        if (lettore.fineFlusso()) {
            termina(QString());
            return;
        }
        termina(QStringLiteral("The remote host closed the connection"));
    };
    // A remote close is treated like disconnected; other errors are mapped to a Guasto for the
    // caller.
    connect(s, &QAbstractSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError) {
            chiusura();
            return;
        }
        leggi();
        if (e == QAbstractSocket::SslHandshakeFailedError && !erroriSsl.isEmpty())
            termina(QStringLiteral("SSL handshake failed: ") + erroriSsl.join(QLatin1String("; ")));
        else
            termina(s->errorString(), e == QAbstractSocket::ConnectionRefusedError ? Guasto::Rifiutata
                                      : e == QAbstractSocket::HostNotFoundError    ? Guasto::NonTrovato
                                      : e == QAbstractSocket::SocketTimeoutError   ? Guasto::TempoScaduto
                                                                                   : Guasto::Altro);
    });
    connect(s, &QAbstractSocket::disconnected, &loop, chiusura);
    connect(&orologio, &QTimer::timeout, &loop,
            [&] { termina(QStringLiteral("Operation timed out"), Guasto::TempoScaduto); });
    connect(&limiteChiamata, &QTimer::timeout, &loop,
            [&] { termina(QStringLiteral("Operation timed out"), Guasto::TempoScaduto); });
    // Started before connecting, so the limit covers lookup, connection, handshake, writing and
    // reading.
    limiteChiamata.start(m_timeoutChiamataMs);

    if (nuova) {
        // Through a plain HTTP proxy the socket itself connects to the proxy with no Qt proxy,
        // since the request line already carries the full URL; otherwise Qt's socket handles the
        // proxy.
        s->setProxy(c.proxyInChiaro ? QNetworkProxy(QNetworkProxy::NoProxy) : c.proxy);
        orologio.start(m_timeoutConnessioneMs);
        if (c.https) {
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            // The server certificate is verified against the default CAs plus m_caAggiuntive, for
            // the URL's host name.
            ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
            if (!m_caAggiuntive.isEmpty())
                ssl.addCaCertificates(m_caAggiuntive);
            s->setSslConfiguration(ssl);
            s->setPeerVerifyName(c.host);
            connect(s, &QSslSocket::encrypted, &loop, invia);
            s->connectToHostEncrypted(c.host, c.porta);
        } else {
            connect(s, &QAbstractSocket::connected, &loop, invia);
            if (c.proxyInChiaro)
                s->connectToHost(c.proxy.hostName(), c.proxy.port());
            else
                s->connectToHost(c.host, c.porta);
        }
    } else {
        invia();
    }
    // The loop runs only if no outcome came synchronously; user input is excluded unless
    // m_inputDurante is set.
    if (!finito)
        loop.exec(m_inputDurante ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    orologio.stop();
    limiteChiamata.stop();
    // The loop, timers and lambdas die on return, so the kept socket must no longer signal into
    // them.
    s->disconnect(&loop);

    Risposta risposta;
    // An error or an unfinished answer is a failure; the socket is dropped because its state is
    // unknown.
    if (!errore.isEmpty() || !lettore.finita()) {
        risposta.fallita = true;
        risposta.guasto = guasto == Guasto::Nessuno ? Guasto::Altro : guasto;
        risposta.erroreClient = suUnaRiga(errore.isEmpty() ? QStringLiteral("Unknown error") : errore);
        chiudiConnessioni();
        return risposta;
    }
    risposta.stato = lettore.stato;
    risposta.testoStato = QString::fromLatin1(lettore.motivo);
    risposta.tipo = lettore.tipo;
    risposta.corpo = std::move(lettore.corpo);
    // The answer is returned in full; only the connection is closed when the server will not keep
    // it.
    if (lettore.chiudi)
        chiudiConnessioni();
    return risposta;
}
