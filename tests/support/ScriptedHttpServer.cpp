/*
 * Accepts connections on the loopback address and gathers each connection's bytes in its own
 * buffer until a whole request has arrived. It then records the request and answers with the next
 * scripted answer. Connections are numbered by a counter in accept(), and the per-socket hashes
 * are dropped on disconnect or close(). TLS is taken either by QSslServer or by a TlsOspite that
 * relays the decrypted bytes to the plain listener.
 */
#include "tests/support/ScriptedHttpServer.h"

#include "tests/support/Ospite.h"
#include "tests/support/TlsOspite.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

ScriptedHttpServer::ScriptedHttpServer(QObject* parent) : QObject(parent) {}

ScriptedHttpServer::~ScriptedHttpServer() {
    close();
}

// Each call replaces the previous listener; port 0 lets the system pick a free port, which port()
// then reports.
bool ScriptedHttpServer::listen(quint16 port) {
    m_server = std::make_unique<QTcpServer>();
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &ScriptedHttpServer::accept);
    return m_server->listen(QHostAddress::LocalHost, port);
}

bool ScriptedHttpServer::listenTls(const QList<QSslCertificate>& chain, const QSslKey& key) {
    // Here the plain listener is what OpenSSL relays to, and clients use the TLS end's port, which
    // is 0 if OpenSSL never began listening.
    if (Ospite::TlsDaOspite()) {
        if (!listen())
            return false;
        m_tlsOspite = std::make_unique<TlsOspite>(chain, key, m_server->serverPort());
        return m_tlsOspite->porta() != 0;
    }
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificateChain(chain);
    ssl.setPrivateKey(key);
    // VerifyNone: the server asks the client for no certificate.
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(ssl);
    m_server = std::move(server);
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &ScriptedHttpServer::accept);
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 ScriptedHttpServer::port() const {
    // With a TLS end on the host, clients connect to OpenSSL's port, not to the plain listener's.
    if (m_tlsOspite)
        return m_tlsOspite->porta();
    return m_server ? m_server->serverPort() : 0;
}

void ScriptedHttpServer::close() {
    m_tlsOspite.reset();
    if (m_server)
        m_server->close();
    for (QTcpSocket* s : m_buffers.keys()) {
        // Disconnecting first keeps the disconnected handler from editing the hashes while they
        // are being walked.
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    m_buffers.clear();
    // m_connections is not reset, so connections after close() go on counting from where they
    // were.
    m_numbers.clear();
}

void ScriptedHttpServer::dropConnections() {
    for (QTcpSocket* s : m_buffers.keys())
        s->disconnectFromHost();
}

void ScriptedHttpServer::accept() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, {});
        m_numbers.insert(socket, ++m_connections);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            m_numbers.remove(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected would otherwise wait for the next
        // arrival.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void ScriptedHttpServer::readFrom(QTcpSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Loops so that several requests that arrive together are each taken, in order.
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        request.head = buffer.left(end);
        qsizetype length = 0;
        const QByteArray value = header(request, "Content-Length");
        if (!value.isEmpty())
            length = value.trimmed().toLongLong();
        // Example: a blank line found at 100 with Content-Length 5 needs 109 bytes; with fewer,
        // the method waits for more. A missing or unreadable Content-Length counts as 0.
        if (buffer.size() < end + 4 + length)
            return;
        request.raw = buffer.left(end + 4 + length);
        request.body = buffer.mid(end + 4, length);
        request.connection = m_numbers.value(socket);
        buffer.remove(0, end + 4 + length);
        requests.append(request);
        // Emitted before an answer is taken, so a handler can still add or change the answer for
        // this request.
        emit requestReceived(int(requests.size()) - 1);
        if (answers.isEmpty())
            return; // silent from now on
        if (answerDelayMs > 0) {
            QPointer<QTcpSocket> later(socket);
            // The answer is taken now, which keeps the order, but written later; the QPointer
            // drops it if the socket is gone by then.
            QTimer::singleShot(answerDelayMs, this, [this, later, answer = answers.takeFirst()] {
                if (!later)
                    return;
                later->write(answer);
                if (closeAfterAnswer)
                    later->disconnectFromHost();
            });
            continue;
        }
        socket->write(answers.takeFirst());
        if (closeAfterAnswer) {
            socket->disconnectFromHost();
            // Bytes left in the buffer are not read, since the connection is closing.
            return;
        }
    }
}

QByteArray ScriptedHttpServer::header(const Request& request, const QByteArray& name) {
    const QList<QByteArray> lines = request.head.split('\n');
    // Starts at 1 to skip the request line; trimming removes the carriage return left by splitting
    // on line feeds.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // colon > 0 skips lines that have no name before the colon.
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

QList<QByteArray> ScriptedHttpServer::headerNames(const Request& request) {
    QList<QByteArray> names;
    const QList<QByteArray> lines = request.head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            names.append(lines.at(i).left(colon).trimmed());
    }
    return names;
}

QByteArray ScriptedHttpServer::response(int status, const QByteArray& reason, const QByteArray& body,
                                        const QByteArray& contentType) {
    // Content-Length is the body's byte count, so the response is complete without the connection
    // being closed.
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray ScriptedHttpServer::envelope(const QByteArray& bodyContent) {
    return "<?xml version=\"1.0\"?>"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
           "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">" +
           bodyContent + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

QByteArray ScriptedHttpServer::sendSchedaResponse(const QByteArray& elements) {
    return envelope("<NS1:SendSchedaResponse xmlns:NS1=\"urn:ServerVARNOIntf-IServerVARNO\">" + elements +
                    "</NS1:SendSchedaResponse>");
}
