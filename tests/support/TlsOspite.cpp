#include "tests/support/TlsOspite.h"

#include "tests/support/Ospite.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

bool scrivi(const QString& nome, const QByteArray& dati) {
    QFile f(nome);
    return f.open(QIODevice::WriteOnly) && f.write(dati) == dati.size();
}

// The host's table of TCP sockets holds 127.0.0.1:porta in state LISTEN (0A). Asked without
// connecting, since OpenSSL takes one connection only.
bool inAscolto(quint16 porta) {
    QFile tabella(Ospite::Programma(QStringLiteral("/proc/net/tcp")));
    if (!tabella.open(QIODevice::ReadOnly))
        return false;
    const QByteArray cercato =
        "0100007F:" + QByteArray::number(porta, 16).toUpper().rightJustified(4, '0') + " 00000000:0000 0A";
    return tabella.readAll().contains(cercato);
}

} // namespace

TlsOspite::TlsOspite(const QList<QSslCertificate>& chain, const QSslKey& key, quint16 portaInChiaro) {
    const QString certificato = m_cartella.filePath(QStringLiteral("server.crt"));
    const QString chiave = m_cartella.filePath(QStringLiteral("server.key"));
    const QString altri = m_cartella.filePath(QStringLiteral("chain.crt"));
    QByteArray pemAltri;
    for (qsizetype i = 1; i < chain.size(); ++i)
        pemAltri += chain.at(i).toPem();
    if (chain.isEmpty() || !scrivi(certificato, chain.first().toPem()) || !scrivi(chiave, key.toPem()) ||
        !scrivi(altri, pemAltri))
        return;
    quint16 porta = 0;
    {
        QTcpServer libera;
        if (!libera.listen(QHostAddress::LocalHost))
            return;
        porta = libera.serverPort();
    }
    // wine hands a Linux program the pipe of its standard output but not that of its input, so the
    // plain connection is made on the host's side, by bash.
    QStringList argomenti = {
        QStringLiteral("-c"),
        QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/$0 && exec /usr/bin/timeout 60 \"$@\" <&3 >&3 3>&-"),
        QString::number(portaInChiaro),
        QStringLiteral("/usr/bin/openssl"),
        QStringLiteral("s_server"),
        QStringLiteral("-quiet"),
        QStringLiteral("-naccept"),
        QStringLiteral("1"),
        QStringLiteral("-accept"),
        QStringLiteral("127.0.0.1:%1").arg(porta),
        QStringLiteral("-cert"),
        Ospite::Percorso(certificato),
        QStringLiteral("-key"),
        Ospite::Percorso(chiave)};
    if (chain.size() > 1)
        argomenti << QStringLiteral("-cert_chain") << Ospite::Percorso(altri);
    // Detached: under wine no process could be waited for or ended anyway.
    if (!QProcess::startDetached(Ospite::Programma(QStringLiteral("/bin/bash")), argomenti))
        return;
    for (QDeadlineTimer limite(10000); !limite.hasExpired(); QThread::msleep(20)) {
        if (inAscolto(porta)) {
            m_porta = porta;
            return;
        }
    }
}

TlsOspite::~TlsOspite() {
    // A connection that comes and goes at once ends an OpenSSL still waiting for its one.
    if (m_porta != 0) {
        QTcpSocket ultima;
        ultima.connectToHost(QHostAddress::LocalHost, m_porta);
        ultima.waitForConnected(1000);
        ultima.abort();
    }
}
