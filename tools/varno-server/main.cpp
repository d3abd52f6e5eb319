// varno-server: a survey server for training squads and for the tests. It answers SendScheda on
// 127.0.0.1 and keeps each form it accepts as an XML file in a folder.
#include "record/SafeFile.h"
#include "tools/varno-server/ServerHttp.h"
#include "tools/varno-server/ServizioSchede.h"
#include "transmission/WSDL_ServerVARNO.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>

// Parses and checks the options before anything is opened or bound. A bad option value ends the
// program with 2, a failure to listen with 1; otherwise the event loop runs.
int main(int argc, char** argv) {
    // Every descriptor the system allows: each connection holds one.
    ServerHttp::alzaLimiteDescrittori();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varno-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Server di prova per l'invio delle schede VARNO."));
    parser.addHelpOption();
    const QCommandLineOption porta({QStringLiteral("p"), QStringLiteral("port")},
                                   QStringLiteral("Porta su 127.0.0.1 (8080 se omessa)."),
                                   QStringLiteral("porta"), QStringLiteral("8080"));
    const QCommandLineOption cartella(
        {QStringLiteral("d"), QStringLiteral("dir")},
        QStringLiteral("Cartella delle schede ricevute (SchedeRicevute accanto al programma se omessa)."),
        QStringLiteral("cartella"));
    // The default comes from a default-constructed Limiti, so the option follows that struct's own
    // value.
    const QCommandLineOption corpoMassimo(
        QStringLiteral("max-body"),
        QStringLiteral("Dimensione massima del corpo di una richiesta, in byte (64 MiB se omessa)."),
        QStringLiteral("byte"), QString::number(ServerHttp::Limiti().corpoMassimo));
    const QCommandLineOption attesaMassima(
        QStringLiteral("idle-timeout"),
        QStringLiteral("Secondi di silenzio dopo i quali una connessione viene chiusa (60 se omessa)."),
        QStringLiteral("secondi"), QStringLiteral("60"));
    // The default 0 passes the check below; only negative numbers are refused.
    const QCommandLineOption connessioniMassime(
        QStringLiteral("max-connections"),
        QStringLiteral(
            "Connessioni tenute aperte al massimo (se omessa, quante ne consentono i descrittori)."),
        QStringLiteral("numero"), QStringLiteral("0"));
    parser.addOption(porta);
    parser.addOption(cartella);
    parser.addOption(corpoMassimo);
    parser.addOption(attesaMassima);
    parser.addOption(connessioniMassime);
    // Exits by itself for --help and for unknown options.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool ok = false;
    const uint numeroPorta = parser.value(porta).toUInt(&ok);
    // toUInt fails on text and on negative numbers; 0 passes this check, and the port shown below
    // is the one ascolta returns.
    if (!ok || numeroPorta > 65535) {
        err << "Porta non valida: " << parser.value(porta) << Qt::endl;
        return 2;
    }
    ServerHttp::Limiti limiti;
    limiti.corpoMassimo = parser.value(corpoMassimo).toLongLong(&ok);
    if (!ok || limiti.corpoMassimo < 1) {
        err << "Dimensione massima non valida: " << parser.value(corpoMassimo) << Qt::endl;
        return 2;
    }
    const double secondi = parser.value(attesaMassima).toDouble(&ok);
    // Accepts (0, 86400] seconds; the top value gives 86 400 000 ms, which still fits an int.
    if (!ok || secondi <= 0 || secondi > 86400) {
        err << "Attesa massima non valida: " << parser.value(attesaMassima) << Qt::endl;
        return 2;
    }
    // Fractions are kept to the millisecond: 1.5 s becomes 1500 ms.
    limiti.attesaMassimaMs = int(secondi * 1000);
    limiti.connessioniMassime = parser.value(connessioniMassime).toInt(&ok);
    if (!ok || limiti.connessioniMassime < 0) {
        err << "Numero di connessioni non valido: " << parser.value(connessioniMassime) << Qt::endl;
        return 2;
    }
    // Without -d, the folder is placed beside the executable, not in the working directory.
    const QString dir =
        parser.isSet(cartella)
            ? parser.value(cartella)
            : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("SchedeRicevute"));
    if (!SafeFile::makeFolder(dir)) {
        err << "Impossibile creare la cartella " << dir << Qt::endl;
        return 2;
    }
    // Runs once, after the folder exists and before any request can write into it.
    SafeFile::removeLeftovers(dir);

    // Made absolute here, so a relative -d is resolved once, against the working directory at
    // startup.
    ServizioSchede servizio(QDir(dir).absolutePath());
    ServerHttp server(
        ServerVARNO::kPercorso.toUtf8(),
        [&](QByteArray corpo) {
            // The body is moved in, so rispondi can release it early; each answer logs its
            // one-line esito.
            const ServizioSchede::Risposta r = servizio.rispondi(std::move(corpo));
            out << r.esito << Qt::endl;
            return ServerHttp::Risposta{r.stato, r.corpo};
        },
        [&](const QString& motivo) {
            // A refused request is logged with its reason, and that reason is sent back inside a
            // SOAP-ENV:Client fault.
            out << "rifiutata: " << motivo << Qt::endl;
            return ServizioSchede::corpoFault(QStringLiteral("SOAP-ENV:Client"), motivo);
        },
        limiti);
    const quint16 ascolto = server.ascolta(quint16(numeroPorta));
    // 0 means the socket could not be bound; server.errore() says why.
    if (ascolto == 0) {
        err << "Impossibile ascoltare su 127.0.0.1:" << numeroPorta << ": " << server.errore() << Qt::endl;
        return 1;
    }
    out << "In ascolto su http://127.0.0.1:" << ascolto << ServerVARNO::kPercorso << Qt::endl;
    out << "Schede ricevute in " << servizio.cartella() << Qt::endl;
    // Requests are handled only from here on, until the application quits.
    return app.exec();
}
