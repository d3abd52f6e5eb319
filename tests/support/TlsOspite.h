#pragma once

#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>

// The TLS end of a plain test server, taken by the host's OpenSSL (s_server) where Qt cannot take
// the server side of TLS (Ospite::TlsDaOspite()). OpenSSL accepts one TLS connection at porta()
// with the certificate chain (the server's own first) and key; its standard input and output are a
// plain connection to the server at `portaInChiaro`, opened as it starts, so the server reads what
// came through TLS and its answers go back through it (a refused handshake leaves that connection
// without a request). OpenSSL ends after that one connection, or a minute after it started at the
// latest.
class TlsOspite {
public:
    TlsOspite(const QList<QSslCertificate>& chain, const QSslKey& key, quint16 portaInChiaro);
    ~TlsOspite();
    TlsOspite(const TlsOspite&) = delete;
    TlsOspite& operator=(const TlsOspite&) = delete;
    // 0 when OpenSSL did not start listening.
    quint16 porta() const { return m_porta; }

private:
    QTemporaryDir m_cartella;
    quint16 m_porta = 0;
};
