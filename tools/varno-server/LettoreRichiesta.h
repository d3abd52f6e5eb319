#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <utility>

// Reads HTTP/1.1 requests from the bytes of one connection as they arrive, one request at a
// time. The headers are read first and reported on their own, so the server can refuse a body
// it will not take (or answer "100 Continue") before a byte of it is read. A body is never
// held beyond the limit given: a Content-Length above it is refused at once, a chunked body as
// soon as it grows past it. Every length is checked; bad input ends in an error with the HTTP
// status to answer, never in a read past the data.
class LettoreRichiesta {
public:
    enum class Esito {
        Incompleta,   // more bytes are needed
        Intestazioni, // the headers are complete: look at them, then call leggi() again
        Completa,     // the whole request is read: take it, then call prossima()
        Errore,       // stato() and motivo() say why; the connection cannot go on
    };

    static constexpr qsizetype kMassimaIntestazione = 64 * 1024;

    explicit LettoreRichiesta(qint64 corpoMassimo);

    // Takes what it can use from the front of dati.
    Esito leggi(QByteArray& dati);
    // Forgets the request read, ready for the next one on the same connection.
    void prossima();

    const QByteArray& metodo() const { return m_metodo; }
    const QByteArray& percorso() const { return m_percorso; }
    // The value of a header (names compared without regard to case); empty when absent.
    QByteArray intestazione(QByteArrayView nome) const;
    // The declared length of the body, or -1 for a chunked body.
    qint64 lunghezza() const { return m_lunghezza; }
    bool attendeContinua() const { return m_continua; }
    bool mantieni() const { return m_mantieni; }
    QByteArray prendiCorpo() { return std::exchange(m_corpo, {}); }

    int stato() const { return m_stato; }
    const QString& motivo() const { return m_motivo; }

private:
    bool prendiRestante(QByteArray& dati);
    enum class Fase { Intestazioni, Corpo, DimensioneBlocco, Blocco, FineBlocco, Coda, Completa, Errore };

    Esito errore(int stato, const QString& motivo);
    Esito intestazioniLette(const QByteArray& blocco);
    // One line (without its end) from the front of dati; false when no whole line is there yet.
    bool riga(QByteArray& dati, QByteArray& linea, Esito& esito);

    qint64 m_corpoMassimo;
    Fase m_fase = Fase::Intestazioni;
    QByteArray m_metodo, m_percorso;
    QList<QPair<QByteArray, QByteArray>> m_intestazioni;
    qint64 m_lunghezza = 0;
    qint64 m_restante = 0; // bytes still to read of the body or of the current chunk
    bool m_continua = false;
    bool m_mantieni = true;
    QByteArray m_corpo;
    int m_stato = 0;
    QString m_motivo;
};
