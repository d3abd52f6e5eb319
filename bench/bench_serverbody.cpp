// The local server taking one large form: a form with a photograph, as the program sends it (a
// SendScheda body of 20 and 60 MB), posted to a fresh varno-server on 127.0.0.1. Prints the
// server's peak memory above its idle peak beside the body's size, as a ratio (the goal: about
// twice the body, the body and the form's bytes that are stored, no more), and the time from the first byte
// sent to the answer read.
//   build/bin/bench_serverbody [MB ...]        (20 60 if omitted; varno-server beside it)
#include "bench/BenchTable.h"
#include "bench/SampleForms.h"
#include "record/Cp1252.h"
#include "record/Dataset.h"
#include "tests/support/Figlio.h"
#include "transmission/WSDL_ServerVARNO.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The body of a SendScheda call for a form whose photograph makes the body about `bytes` long.
QByteArray corpoConFoto(qint64 bytes) {
    Dataset form(QStringLiteral("TblScheda"));
    NewSampleForm(form);
    FillSampleTexts(form);
    form.fieldByName(QStringLiteral("S1_Squadra"))->setAsString(QStringLiteral("B01"));
    form.fieldByName(QStringLiteral("S1_SchedaN"))->setAsString(QStringLiteral("1"));
    form.fieldByName(QStringLiteral("S1_Data"))
        ->setValue(QDateTime(QDate(2009, 4, 23), QTime(0, 0), Qt::UTC));
    // Base64 makes 3 bytes 4 characters.
    QByteArray foto(qsizetype(bytes * 3 / 4), Qt::Uninitialized);
    QRandomGenerator rng(7);
    rng.fillRange(reinterpret_cast<quint32*>(foto.data()), foto.size() / 4);
    form.fieldByName(QStringLiteral("S9_Foto"))->setValue(foto);
    form.post();
    return RichiestaSendScheda(QStringLiteral("bench"), QStringLiteral("x"), Cp1252::decode(form.xmlData()),
                               false, QString());
}

// One request on a new connection; the answer's status line, empty on failure.
QByteArray invia(quint16 porta, const QByteArray& corpo) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, porta);
    if (!s.waitForConnected(5000))
        return {};
    s.write("POST " + ServerVARNO::kPercorso.toUtf8() + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
            "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n\r\n");
    s.write(corpo);
    QByteArray risposta;
    while (s.state() == QAbstractSocket::ConnectedState || s.bytesAvailable() > 0) {
        s.waitForReadyRead(100);
        risposta += s.readAll();
        if (s.state() != QAbstractSocket::ConnectedState && s.bytesAvailable() == 0)
            break;
    }
    return risposta.left(risposta.indexOf("\r\n"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList dimensioni = app.arguments().mid(1);
    if (dimensioni.isEmpty())
        dimensioni = {QStringLiteral("20"), QStringLiteral("60")};
    const QString server =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("varno-server"));
    if (!QFileInfo(server).isExecutable()) {
        std::fprintf(stderr, "varno-server is not beside this program\n");
        return 2;
    }
    // The store on a memory file system when there is one, so the disk does not blur the time.
    QTemporaryDir lavoro(QDir(QStringLiteral("/dev/shm")).exists()
                             ? QStringLiteral("/dev/shm/bench_serverbody-XXXXXX")
                             : QDir::tempPath() + QStringLiteral("/bench_serverbody-XXXXXX"));
    for (const QString& mb : dimensioni) {
        const QByteArray corpo = corpoConFoto(mb.toLongLong() * 1000 * 1000);
        const QByteArray piccolo = corpoConFoto(1000);
        QTcpServer libera;
        libera.listen(QHostAddress::LocalHost);
        const quint16 porta = libera.serverPort();
        libera.close();
        QDir(lavoro.path()).removeRecursively();
        QDir().mkpath(lavoro.path());
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(server, {QStringLiteral("--port"), QString::number(porta), QStringLiteral("--dir"),
                         lavoro.path(), QStringLiteral("--max-body"), QString::number(corpo.size() + 1024)});
        QByteArray uscita;
        while (!uscita.contains("In ascolto") && p.waitForReadyRead(5000))
            uscita += p.readAllStandardOutput();
        // Idle: started, and one small form taken, so the code a request runs is in memory.
        if (!invia(porta, piccolo).contains(" 200 ")) {
            std::fprintf(stderr, "the server did not take a small form\n");
            return 1;
        }
        const qint64 riposo = PiccoMemoriaResidenteKb(p.processId());
        QElapsedTimer t;
        t.start();
        const QByteArray stato = invia(porta, corpo);
        const double secondi = t.nsecsElapsed() / 1e9;
        const qint64 picco = PiccoMemoriaResidenteKb(p.processId());
        p.kill();
        p.waitForFinished();
        if (!stato.contains(" 200 ")) {
            std::fprintf(stderr, "the server answered %s\n", stato.constData());
            return 1;
        }
        const double sopra = (picco - riposo) * 1024.0, rapporto = sopra / corpo.size();
        std::printf("%s MB form: body %lld bytes, idle peak %lld KiB, peak %lld KiB, %.1f MB above idle "
                    "(%.2fx the body), answered in %.2f s\n",
                    qPrintable(mb), qint64(corpo.size()), riposo, picco, sopra / 1e6, rapporto, secondi);
        PrintTableRow(QStringLiteral("varno-server peak memory above idle, %1 MB form").arg(mb),
                      QStringLiteral("%1 MB (%2 s)").arg(sopra / 1e6, 0, 'f', 1).arg(secondi, 0, 'f', 2),
                      QStringLiteral("%1 MB body").arg(corpo.size() / 1e6, 0, 'f', 1),
                      QStringLiteral("%1x").arg(rapporto, 0, 'f', 2), QStringLiteral("<= 2.1x"),
                      rapporto <= 2.1);
    }
    return 0;
}
