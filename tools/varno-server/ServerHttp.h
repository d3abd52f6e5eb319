#pragma once

#include "tools/varno-server/LettoreRichiesta.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <list>

class QSocketNotifier;
class QTcpSocket;

// The HTTP side of the local server, on 127.0.0.1, made to withstand hostile or broken peers:
// a body over the limit is refused on its headers; all bodies being read together never take
// more than twice the limit, and each is read in pieces of a few hundred kilobytes, its handler
// given the body to let go while it works; a connection silent for longer than the idle time is
// closed; at most a bounded number of connections is held open, and a new one makes room by
// closing the one silent the longest; when the process runs out of descriptors it stops
// accepting for a moment instead of spinning.
class ServerHttp : public QObject {
    Q_OBJECT
public:
    struct Risposta {
        int stato = 200;
        QByteArray corpo;
    };
    // Answers the body of a POST to the service path; the body is handed over, so the handler
    // can let it go while it works.
    using Gestore = std::function<Risposta(QByteArray corpo)>;
    // The body (a SOAP fault) of an answer refusing a request, from the reason in Italian.
    using Rifiuto = std::function<QByteArray(const QString& motivo)>;

    struct Limiti {
        qint64 corpoMassimo = 64 * 1024 * 1024;
        int attesaMassimaMs = 60000;
        int connessioniMassime = 0; // 0: from the descriptors the process may open
    };

    ServerHttp(QByteArray percorso, Gestore gestore, Rifiuto rifiuto, Limiti limiti,
               QObject* parent = nullptr);
    ~ServerHttp() override;

    // Listens on 127.0.0.1; the port actually used (port 0 picks a free one), 0 on failure.
    quint16 ascolta(quint16 porta);
    const QString& errore() const { return m_errore; }

    // Raises the soft limit of open descriptors to the hard one; the limit now in force.
    static qint64 alzaLimiteDescrittori();

private:
    struct Connessione {
        QTcpSocket* socket = nullptr;
        LettoreRichiesta lettore;
        QByteArray ingresso;
        qint64 ultimoSegno = 0; // ms of the server's clock when the peer last sent a byte
        qint64 riservato = 0;   // bytes of body counted against the budget
        bool chiudendo = false;
    };
    using Elenco = std::list<Connessione>;

    void accetta();
    void leggi(Elenco::iterator c);
    void rispondi(Elenco::iterator c, int stato, const QByteArray& corpo, bool mantieni);
    void chiudi(Elenco::iterator c);
    // Closes the connection silent the longest that is not writing an answer; false if none.
    bool liberaUna();
    void controllaAttese();

    QByteArray m_percorso;
    Gestore m_gestore;
    Rifiuto m_rifiuto;
    Limiti m_limiti;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    Elenco m_connessioni;
    qint64 m_riservatoTotale = 0;
    QElapsedTimer m_orologio;
    QTimer m_controllo;
    QString m_errore;
};
