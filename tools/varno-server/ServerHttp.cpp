#include "tools/varno-server/ServerHttp.h"

#include <QSocketNotifier>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Descriptors kept free for the store's files and the program's own needs.
constexpr int kDescrittoriRiservati = 32;
// After a refusal the rest of the peer's request is read and dropped until it is silent this long,
// so the answer is not lost to a reset.
constexpr int kScaricoMs = 1000;
// Out of descriptors: accepting waits this long before trying again.
constexpr int kPausaAccettazioneMs = 100;
// The most a connection reads at a time.
constexpr qint64 kPezzoLettura = 256 * 1024;

QByteArray testoStato(int stato) {
    switch (stato) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

} // namespace

ServerHttp::ServerHttp(QByteArray percorso, Gestore gestore, Rifiuto rifiuto, Limiti limiti, QObject* parent)
    : QObject(parent), m_percorso(std::move(percorso)), m_gestore(std::move(gestore)),
      m_rifiuto(std::move(rifiuto)), m_limiti(limiti) {
    m_orologio.start();
    if (m_limiti.connessioniMassime <= 0) {
        struct rlimit rl {};
        const qint64 limite =
            ::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY ? qint64(rl.rlim_cur) : 1024;
        m_limiti.connessioniMassime = int(std::clamp<qint64>(limite - kDescrittoriRiservati, 8, 100000));
    }
    m_controllo.setInterval(std::clamp(std::min(m_limiti.attesaMassimaMs, kScaricoMs) / 2, 50, 1000));
    connect(&m_controllo, &QTimer::timeout, this, &ServerHttp::controllaAttese);
    m_controllo.start();
}

ServerHttp::~ServerHttp() {
    while (!m_connessioni.empty())
        chiudi(m_connessioni.begin());
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 ServerHttp::alzaLimiteDescrittori() {
    struct rlimit rl {};
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0)
        return -1;
    if (rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &rl);
        ::getrlimit(RLIMIT_NOFILE, &rl);
    }
    return rl.rlim_cur == RLIM_INFINITY ? -1 : qint64(rl.rlim_cur);
}

quint16 ServerHttp::ascolta(quint16 porta) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        m_errore = QString::fromLocal8Bit(std::strerror(errno));
        return 0;
    }
    const int uno = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    sockaddr_in indirizzo{};
    indirizzo.sin_family = AF_INET;
    indirizzo.sin_port = htons(porta);
    indirizzo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t lunghezza = sizeof indirizzo;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&indirizzo), sizeof indirizzo) != 0 ||
        ::listen(m_fd, SOMAXCONN) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&indirizzo), &lunghezza) != 0) {
        m_errore = QString::fromLocal8Bit(std::strerror(errno));
        ::close(m_fd);
        m_fd = -1;
        return 0;
    }
    m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ServerHttp::accetta);
    return ntohs(indirizzo.sin_port);
}

void ServerHttp::accetta() {
    for (int i = 0; i < 64; ++i) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM)
                return; // EAGAIN, or a peer gone before it was accepted
            // Out of descriptors: the connection silent the longest makes room; with none to
            // close, accepting pauses for a moment rather than spinning on the waiting peer.
            if (liberaUna())
                continue;
            m_notifier->setEnabled(false);
            QTimer::singleShot(kPausaAccettazioneMs, this, [this] { m_notifier->setEnabled(true); });
            return;
        }
        if (int(m_connessioni.size()) >= m_limiti.connessioniMassime)
            liberaUna();
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(qintptr(fd))) {
            ::close(fd);
            delete socket;
            continue;
        }
        // Answers leave at once: the interim "100 Continue" and the answer that follows it
        // must not wait on each other's acknowledgement.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // A body comes in small pieces, each freed for the next once copied into the body: the
        // bytes not yet read wait in the system, not in chunks of megabytes here.
        socket->setReadBufferSize(kPezzoLettura);
        m_connessioni.push_back(
            {socket, LettoreRichiesta(m_limiti.corpoMassimo), {}, m_orologio.elapsed(), 0, false});
        const auto c = std::prev(m_connessioni.end());
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { leggi(c); });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] { chiudi(c); });
        connect(socket, &QTcpSocket::bytesWritten, this, [c] {
            if (c->chiudendo && c->socket->bytesToWrite() == 0)
                ::shutdown(int(c->socket->socketDescriptor()), SHUT_WR);
        });
    }
}

void ServerHttp::leggi(Elenco::iterator c) {
    c->ultimoSegno = m_orologio.elapsed();
    if (c->chiudendo) {
        c->socket->skip(c->socket->bytesAvailable());
        return;
    }
    c->ingresso += c->socket->readAll();
    for (;;) {
        switch (c->lettore.leggi(c->ingresso)) {
        case LettoreRichiesta::Esito::Incompleta:
            return;
        case LettoreRichiesta::Esito::Errore:
            rispondi(c, c->lettore.stato(), m_rifiuto(c->lettore.motivo()), false);
            return;
        case LettoreRichiesta::Esito::Intestazioni: {
            const LettoreRichiesta& l = c->lettore;
            if (l.percorso() != m_percorso) {
                rispondi(c, 404, m_rifiuto(QStringLiteral("Percorso sconosciuto")), false);
                return;
            }
            if (l.metodo() != "POST") {
                rispondi(c, 405, m_rifiuto(QStringLiteral("Metodo non ammesso: si accetta solo POST")),
                         false);
                return;
            }
            // Bodies read at the same time share a budget of twice the largest accepted one.
            const qint64 quota = l.lunghezza() < 0 ? m_limiti.corpoMassimo : l.lunghezza();
            if (m_riservatoTotale + quota > 2 * m_limiti.corpoMassimo) {
                rispondi(c, 503, m_rifiuto(QStringLiteral("Server occupato: riprovare tra poco")), false);
                return;
            }
            c->riservato = quota;
            m_riservatoTotale += quota;
            if (l.attendeContinua())
                c->socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            break;
        }
        case LettoreRichiesta::Esito::Completa: {
            const bool mantieni = c->lettore.mantieni();
            const Risposta r = m_gestore(c->lettore.prendiCorpo());
            m_riservatoTotale -= c->riservato;
            c->riservato = 0;
            c->lettore.prossima();
            rispondi(c, r.stato, r.corpo, mantieni);
            if (!mantieni)
                return;
            break;
        }
        }
    }
}

void ServerHttp::rispondi(Elenco::iterator c, int stato, const QByteArray& corpo, bool mantieni) {
    QByteArray testa = "HTTP/1.1 " + QByteArray::number(stato) + ' ' + testoStato(stato) +
                       "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " +
                       QByteArray::number(corpo.size()) +
                       "\r\nConnection: " + (mantieni ? "keep-alive" : "close") + "\r\n\r\n";
    // Written by the event loop, never here: a failed write closes the socket, and the
    // connection must not go while this function still uses it.
    c->socket->write(testa + corpo);
    if (mantieni)
        return;
    // The rest of the request is dropped as it comes; the connection closes once the peer
    // has read the answer and gone, or falls silent.
    c->chiudendo = true;
    m_riservatoTotale -= c->riservato;
    c->riservato = 0;
    c->ingresso.clear();
    c->ingresso.squeeze();
    c->lettore.prossima();
    if (c->socket->bytesToWrite() == 0)
        ::shutdown(int(c->socket->socketDescriptor()), SHUT_WR);
}

void ServerHttp::chiudi(Elenco::iterator c) {
    m_riservatoTotale -= c->riservato;
    QTcpSocket* socket = c->socket;
    m_connessioni.erase(c);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

bool ServerHttp::liberaUna() {
    auto scelta = m_connessioni.end();
    for (auto it = m_connessioni.begin(); it != m_connessioni.end(); ++it) {
        if (it->socket->bytesToWrite() > 0 && !it->chiudendo)
            continue;
        if (scelta == m_connessioni.end() || it->ultimoSegno < scelta->ultimoSegno)
            scelta = it;
    }
    if (scelta == m_connessioni.end())
        return false;
    chiudi(scelta);
    return true;
}

void ServerHttp::controllaAttese() {
    const qint64 adesso = m_orologio.elapsed();
    for (auto it = m_connessioni.begin(); it != m_connessioni.end();) {
        const auto c = it++;
        const qint64 silenzio = adesso - c->ultimoSegno;
        if (silenzio > (c->chiudendo ? kScaricoMs : m_limiti.attesaMassimaMs))
            chiudi(c);
    }
}
