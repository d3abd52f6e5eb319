// The survey server: its logic without sockets, then the real varno-server program over HTTP.
#include "record/Cp1252.h"
#include "record/VarnoError.h"
#include "tests/support/DiscoPieno.h"
#include "tests/support/Figlio.h"
#include "tools/varno-server/ServizioSchede.h"
#include "tools/varno-server/XmlAPezzi.h"
#include "transmission/WSDL_ServerVARNO.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <memory>
#include <sys/resource.h>

namespace {

// The sanitizers check memory through a pipe of their own, which a process out of descriptors
// cannot make: under them, a server driven out of descriptors reports faults that are not there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

QString scheda(const QString& squadra, const QString& numero, const QString& data, const QString& note) {
    return QStringLiteral(
               "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
               "<FIELD attrname=\"S1_Squadra\" fieldtype=\"string\" WIDTH=\"3\"/></FIELDS><PARAMS "
               "AUTOINCVALUE=\"2\"/></METADATA><ROWDATA><ROW IdScheda=\"1\" S1_Squadra=\"%1\" "
               "S1_SchedaN=\"%2\" S1_Data=\"%3\" S9_Note=\"%4\"/></ROWDATA></DATAPACKET>")
        .arg(squadra, numero, data, note);
}

QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool contiene(const ServizioSchede::Risposta& r, const char* testo) {
    return r.corpo.contains(testo);
}

// The real varno-server on a free port of 127.0.0.1, stopped when this goes; with a descriptor
// limit the server starts under it (soft and hard).
struct ServerVero {
    QTemporaryDir dir;
    QProcess processo;
    quint16 porta = 0;

    explicit ServerVero(const QStringList& opzioni = {}, rlim_t descrittori = 0) {
        QTcpServer libera;
        libera.listen(QHostAddress::LocalHost);
        porta = libera.serverPort();
        libera.close();
        if (descrittori)
            processo.setChildProcessModifier([descrittori] {
                const rlimit rl{descrittori, descrittori};
                ::setrlimit(RLIMIT_NOFILE, &rl);
            });
        processo.start(QStringLiteral(VARNO_SERVER_PROGRAM),
                       QStringList{QStringLiteral("--port"), QString::number(porta), QStringLiteral("--dir"),
                                   dir.path()} +
                           opzioni);
        QByteArray uscita;
        QElapsedTimer t;
        t.start();
        while (!uscita.contains("In ascolto") && t.elapsed() < 10000 && processo.waitForReadyRead(1000))
            uscita += processo.readAllStandardOutput();
        if (!uscita.contains("In ascolto"))
            porta = 0;
    }
    ~ServerVero() {
        processo.kill();
        processo.waitForFinished();
    }
    // Peak resident memory of the server, in kB, from the kernel's count.
    qint64 piccoMemoriaKb() const { return PiccoMemoriaResidenteKb(processo.processId()); }
};

// Writes a request (in pieces when asked) and reads until the server answers whole or closes.
QByteArray scambio(QTcpSocket& s, const QByteArray& richiesta, int attesaMs = 5000) {
    s.write(richiesta);
    QByteArray risposta;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < attesaMs && s.state() == QAbstractSocket::ConnectedState) {
        s.waitForReadyRead(100);
        risposta += s.readAll();
        const qsizetype fine = risposta.indexOf("\r\n\r\n");
        const qsizetype cl = risposta.indexOf("Content-Length: ");
        if (fine > 0 && cl > 0 && cl < fine &&
            risposta.size() >= fine + 4 + risposta.mid(cl + 16, fine).split('\r').value(0).toLongLong())
            break;
    }
    return risposta + s.readAll();
}

QByteArray testa(qint64 lunghezza, const QByteArray& altre = {}) {
    return "POST " + ServerVARNO::kPercorso.toUtf8() +
           " HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(lunghezza) + "\r\n" + altre +
           "\r\n";
}

} // namespace

class TstVarnoServer : public QObject {
    Q_OBJECT
private slots:
    void keepsFormsAndAnswersExists();
    void longFormsStoredWhole();
    void refusesWhatItCannotTake();
    void fileNamesStayInTheFolder();
    void fullFolderIsAFault_data();
    void fullFolderIsAFault();
    void deepNestingIsAFault();
    void realServerOverHttp();
    void soap11Faults();
    void httpLimits();
    void bigBodyRefusedUnread();
    void noLockOut_data();
    void noLockOut();
    void pausesWhenOutOfDescriptors();
};

// What a SOAP 1.1 client notices: headers it must understand, a DTD, a SOAP 1.2 envelope, values
// by reference; each a fault with its code and an Italian text.
void TstVarnoServer::soap11Faults() {
    QTemporaryDir dir;
    ServizioSchede servizio(dir.path());
    const QByteArray buona = RichiestaSendScheda(
        QStringLiteral("u"), QStringLiteral("p"),
        scheda(QStringLiteral("A12"), QStringLiteral("1"), QStringLiteral("20090423"), QString()), false,
        QString());
    const qsizetype corpo = buona.indexOf("<SOAP-ENV:Body");
    const auto conIntestazione = [&](const QByteArray& voce) {
        return buona.left(corpo) + "<SOAP-ENV:Header>" + voce + "</SOAP-ENV:Header>" + buona.mid(corpo);
    };
    QByteArray soap12 = buona;
    soap12.replace("http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/2003/05/soap-envelope");
    QByteArray dtd = buona;
    dtd.replace("<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\">]>");
    QByteArray riferimento = buona;
    const qsizetype scheda = riferimento.indexOf("<Scheda ");
    riferimento.replace(scheda, riferimento.indexOf("</Scheda>") + 9 - scheda, "<Scheda href=\"#id1\"/>");
    struct Caso {
        QByteArray richiesta;
        const char* faultcode;
        const char* faultstring;
    } casi[] = {
        {conIntestazione("<t:Tx xmlns:t=\"urn:t\" SOAP-ENV:mustUnderstand=\"1\">5</t:Tx>"), "MustUnderstand",
         "Intestazione SOAP non compresa: {urn:t}Tx"},
        {soap12, "VersionMismatch", "Versione SOAP non supportata: la richiesta è in SOAP 1.2"},
        {dtd, "Client", "Richiesta con una dichiarazione del tipo di documento (DTD): non ammessa"},
        {riferimento, "Client",
         "Valori a riferimento multiplo non supportati: Scheda rimanda a &quot;#id1&quot;"},
    };
    for (const Caso& c : casi) {
        const ServizioSchede::Risposta r = servizio.rispondi(c.richiesta);
        QCOMPARE(r.stato, 500);
        QVERIFY2(r.corpo.contains(QByteArray("<faultcode>SOAP-ENV:") + c.faultcode +
                                  "</faultcode><faultstring>" + QByteArray(c.faultstring)),
                 r.corpo.constData());
    }
    // A header entry that need not be understood is ignored.
    QCOMPARE(
        servizio.rispondi(conIntestazione("<t:Tx xmlns:t=\"urn:t\" SOAP-ENV:mustUnderstand=\"0\"/>")).stato,
        200);
}

// The HTTP side of the real server, one connection per case: bodies over --max-body refused on
// their headers, whether announced or chunked; lengths in doubt refused; 100-continue answered
// at once; two requests on one connection both answered.
void TstVarnoServer::httpLimits() {
    ServerVero server({QStringLiteral("--max-body"), QStringLiteral("4000")});
    QVERIFY(server.porta);
    const QByteArray form = RichiestaSendScheda(
        QStringLiteral("u"), QStringLiteral("p"),
        scheda(QStringLiteral("H1"), QStringLiteral("1"), QStringLiteral("20090423"), QString()), true,
        QString());
    QVERIFY(form.size() < 4000);
    const QByteArray chunked =
        "POST " + ServerVARNO::kPercorso.toUtf8() + " HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
        QByteArray("800\r\n" + QByteArray(2048, 'x') + "\r\n").repeated(2) + "0\r\n\r\n";
    const struct {
        QByteArray richiesta;
        QByteArray inizio;
    } casi[] = {
        {testa(4001) + QByteArray(4001, 'x'), "HTTP/1.1 413 "},
        {chunked, "HTTP/1.1 413 "},
        {testa(form.size(), "Content-Length: 5\r\n") + form, "HTTP/1.1 400 "},
    };
    for (const auto& c : casi) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server.porta);
        QVERIFY(s.waitForConnected(5000));
        const QByteArray r = scambio(s, c.richiesta);
        QVERIFY2(r.startsWith(c.inizio), r.left(300).constData());
        if (c.inizio.contains("413"))
            QVERIFY2(r.contains("Richiesta troppo grande"), r.constData());
    }
    { // the two requests on one connection: two answers
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server.porta);
        QVERIFY(s.waitForConnected(5000));
        QByteArray r = scambio(s, testa(form.size()) + form + testa(form.size()) + form);
        for (int i = 0; i < 20 && r.count("HTTP/1.1 200 ") < 2; ++i) {
            s.waitForReadyRead(100);
            r += s.readAll();
        }
        QCOMPARE(r.count("HTTP/1.1 200 "), 2);
    }

    // 100-continue: the interim answer comes at once, the body then gets its answer.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server.porta);
    QVERIFY(s.waitForConnected(5000));
    QElapsedTimer t;
    t.start();
    s.write(testa(form.size(), "Expect: 100-continue\r\n"));
    QByteArray r;
    while (!r.contains("\r\n\r\n") && t.elapsed() < 3000 && s.waitForReadyRead(3000))
        r += s.readAll();
    const qint64 ms = t.elapsed();
    QCOMPARE(r, QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
    QVERIFY2(ms < 100, qPrintable(QString::number(ms)));
    QVERIFY(scambio(s, form).startsWith("HTTP/1.1 200 "));
}

// A 200 MB body is refused on its headers: the server never reads it in.
void TstVarnoServer::bigBodyRefusedUnread() {
    ServerVero server;
    QVERIFY(server.porta);
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server.porta);
    QVERIFY(s.waitForConnected(5000));
    const qint64 grande = 200 * 1000 * 1000;
    s.write(testa(grande));
    const QByteArray pezzo(1 << 20, 'x');
    QByteArray r;
    for (qint64 scritti = 0;
         scritti < grande && !r.contains("\r\n\r\n") && s.state() == QAbstractSocket::ConnectedState;
         scritti += pezzo.size()) {
        s.write(pezzo);
        s.waitForBytesWritten(1000);
        r += s.readAll();
    }
    for (int i = 0; i < 50 && !r.contains("\r\n\r\n") && s.waitForReadyRead(100); ++i)
        r += s.readAll();
    QVERIFY2(r.startsWith("HTTP/1.1 413 "), r.left(200).constData());
    const qint64 kb = server.piccoMemoriaKb();
    QVERIFY2(kb > 0 && kb < 200 * 1000, qPrintable(QString::number(kb)));
}

// 1 100 idle connections against a server limited to 1 024 descriptors: a valid send is still
// answered within 2 s, the server does not spin, and with a short idle time a half-sent request
// is closed.
void TstVarnoServer::noLockOut_data() {
    QTest::addColumn<QStringList>("opzioni");
    QTest::newRow("cap from the descriptors") << QStringList();
    // A cap above the descriptors: the server runs out of them and must make room itself.
    QTest::newRow("out of descriptors")
        << QStringList{QStringLiteral("--max-connections"), QStringLiteral("5000")};
}

void TstVarnoServer::noLockOut() {
    QFETCH(QStringList, opzioni);
    if (kSanitized && !opzioni.isEmpty())
        QSKIP("a sanitized server cannot run out of descriptors");
    rlimit rl{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &rl) == 0);
    if (rl.rlim_max < 1300)
        QSKIP("this test needs 1 300 descriptors");
    rl.rlim_cur = rl.rlim_max;
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &rl) == 0);
    ServerVero server(QStringList{QStringLiteral("--idle-timeout"), QStringLiteral("3")} + opzioni, 1024);
    QVERIFY(server.porta);

    std::vector<std::unique_ptr<QTcpSocket>> inattive;
    for (int i = 0; i < 1100; ++i) {
        inattive.push_back(std::make_unique<QTcpSocket>());
        inattive.back()->connectToHost(QHostAddress::LocalHost, server.porta);
        inattive.back()->write("POST / HTTP/1.1\r\nHost:"); // headers never finished
        if (i % 100 == 99)
            QTest::qWait(50);
    }
    QTest::qWait(300);
    const auto cpu = [&] {
        QFile f(QStringLiteral("/proc/%1/stat").arg(server.processo.processId()));
        const QList<QByteArray> campi =
            f.open(QIODevice::ReadOnly) ? f.readAll().split(' ') : QList<QByteArray>();
        return campi.value(13).toLongLong() + campi.value(14).toLongLong(); // user + system ticks
    };
    const qint64 cpuPrima = cpu();
    QElapsedTimer t;
    t.start();
    IServerVARNO proxy(IndirizzoServerVARNO(QStringLiteral("127.0.0.1:%1").arg(server.porta)));
    bool overwrite = false;
    QString info;
    QVERIFY(proxy.SendScheda(
        QStringLiteral("u"), QStringLiteral("p"),
        scheda(QStringLiteral("L1"), QStringLiteral("1"), QStringLiteral("20090423"), QString()), overwrite,
        info));
    QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    QTest::qWait(1000);
    QVERIFY2(cpu() - cpuPrima < 50, qPrintable(QString::number(cpu() - cpuPrima))); // under half a second

    // After the idle time every half-sent request is closed by the server.
    QElapsedTimer attesa;
    attesa.start();
    const auto aperte = [&] {
        return std::count_if(inattive.begin(), inattive.end(), [](const auto& s) {
            s->waitForReadyRead(0);
            return s->state() == QAbstractSocket::ConnectedState;
        });
    };
    while (aperte() > 0 && attesa.elapsed() < 10000)
        QTest::qWait(200);
    QCOMPARE(aperte(), 0);
}

// Out of descriptors with no connection to close, the server stops accepting for a moment instead
// of spinning on the peer that waits; with descriptors again the peer is served.
void TstVarnoServer::pausesWhenOutOfDescriptors() {
    if (kSanitized)
        QSKIP("a sanitized server cannot run out of descriptors");
    ServerVero server;
    QVERIFY(server.porta);
    const pid_t pid = pid_t(server.processo.processId());
    rlimit prima{};
    QVERIFY(::prlimit(pid, RLIMIT_NOFILE, nullptr, &prima) == 0);
    // The limit at the lowest free descriptor: not one more can be opened (and the ones open stay
    // within the limit, which the event loop's poll needs).
    const QStringList aperti =
        QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::Files | QDir::System);
    rlim_t libero = 0;
    while (aperti.contains(QString::number(libero)))
        ++libero;
    const rlimit nessuno{libero, prima.rlim_max};
    QVERIFY(::prlimit(pid, RLIMIT_NOFILE, &nessuno, nullptr) == 0);
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server.porta);
    QVERIFY(s.waitForConnected(5000)); // by the system, in the queue the server cannot take from
    QTest::qWait(200);
    const auto cpu = [&] {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        const QList<QByteArray> campi =
            f.open(QIODevice::ReadOnly) ? f.readAll().split(' ') : QList<QByteArray>();
        return campi.value(13).toLongLong() + campi.value(14).toLongLong(); // user + system ticks
    };
    const qint64 cpuPrima = cpu();
    QTest::qWait(1000);
    // A spinning server takes most of a processor, ten times this even on a busy machine.
    QVERIFY2(cpu() - cpuPrima < 15, qPrintable(QString::number(cpu() - cpuPrima)));

    QVERIFY(::prlimit(pid, RLIMIT_NOFILE, &prima, nullptr) == 0);
    const QByteArray form = RichiestaSendScheda(
        QStringLiteral("u"), QStringLiteral("p"),
        scheda(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("20090423"), QString()), false,
        QString());
    QVERIFY(scambio(s, testa(form.size()) + form, 3000).startsWith("HTTP/1.1 200 "));
}

void TstVarnoServer::keepsFormsAndAnswersExists() {
    QTemporaryDir dir;
    ServizioSchede servizio(dir.path());
    const QString prima = scheda(QStringLiteral("A12"), QStringLiteral("0007"), QStringLiteral("20090423"),
                                 QStringLiteral("perch\u00e8 &amp; poi"));
    const QString file = dir.filePath(QStringLiteral("SqA12_n0007_(23-04-2009).xml"));

    ServizioSchede::Risposta r = servizio.rispondi(
        RichiestaSendScheda(QStringLiteral("u"), QStringLiteral("p"), prima, false, QString()));
    QCOMPARE(r.stato, 200);
    QVERIFY(contiene(r, "<return xsi:type=\"xsd:boolean\">true</return>"));
    QVERIFY(contiene(r, "<OvewriteIfExist xsi:type=\"xsd:boolean\">false</OvewriteIfExist>"));
    QVERIFY(contiene(r, "<aInfo xsi:type=\"xsd:string\"/>"));
    QCOMPARE(leggi(file), Cp1252::encode(prima)); // the datapacket as the program writes it
    QVERIFY(leggi(file).contains("perch\xE8 &amp; poi"));

    // The same squad, number and date again: the form exists and may be updated.
    const QString seconda = scheda(QStringLiteral("A12"), QStringLiteral("0007"),
                                   QStringLiteral("20090423T10:00:00000"), QStringLiteral("seconda"));
    r = servizio.rispondi(
        RichiestaSendScheda(QStringLiteral("u"), QStringLiteral("p"), seconda, false, QString()));
    QCOMPARE(r.stato, 200);
    QVERIFY(contiene(r, "<return xsi:type=\"xsd:boolean\">false</return>"));
    QVERIFY(contiene(r, "<OvewriteIfExist xsi:type=\"xsd:boolean\">true</OvewriteIfExist>"));
    QCOMPARE(leggi(file), Cp1252::encode(prima));

    r = servizio.rispondi(
        RichiestaSendScheda(QStringLiteral("u"), QStringLiteral("p"), seconda, true, QString()));
    QVERIFY(contiene(r, "<return xsi:type=\"xsd:boolean\">true</return>"));
    QCOMPARE(leggi(file), Cp1252::encode(seconda));

    // Another number is another form.
    r = servizio.rispondi(RichiestaSendScheda(
        QStringLiteral("u"), QStringLiteral("p"),
        scheda(QStringLiteral("A12"), QStringLiteral("0008"), QStringLiteral("20090423"), QString()), false,
        QString()));
    QVERIFY(contiene(r, "<return xsi:type=\"xsd:boolean\">true</return>"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // The text of a form travels decoded: an encoding its declaration names is not heeded again.
    QString utf16 =
        scheda(QStringLiteral("A12"), QStringLiteral("0009"), QStringLiteral("20090423"), QString());
    utf16.replace(QStringLiteral("standalone="), QStringLiteral("encoding=\"UTF-16\" standalone="));
    r = servizio.rispondi(
        RichiestaSendScheda(QStringLiteral("u"), QStringLiteral("p"), utf16, false, QString()));
    QVERIFY2(contiene(r, "<return xsi:type=\"xsd:boolean\">true</return>"), r.corpo.constData());
}

// A long form is read in pieces: whatever falls where a piece ends (a reference, a character of
// several bytes, a line end, "]]"), the file holds the text whole, in Windows-1252 or, when the
// text does not fit it, in UTF-8; the same when the form's text comes as CDATA.
void TstVarnoServer::longFormsStoredWhole() {
    QTemporaryDir dir;
    ServizioSchede servizio(dir.path());
    const QString file = dir.filePath(QStringLiteral("SqL1_n1_(23-04-2009).xml"));
    const QString giro = QStringLiteral("ab\r\n]]&<>\"\u00e8\u20ac;x");
    for (const QString& extra : {QString(), QStringLiteral("\u0142\U0001F600")}) {
        QString note;
        for (int i = 0; note.size() < 300000; ++i)
            note += giro.left(i % giro.size() + 1) + extra;
        note += QStringLiteral("x\r\n").repeated(100000); // a line end at every place a piece may end
        // A photograph before the key, the text after the packet (the server reads up to the key).
        QString testo =
            scheda(QStringLiteral("L1"), QStringLiteral("1"), QStringLiteral("20090423"), QString()) + note;
        testo.replace(QStringLiteral("IdScheda=\"1\""),
                      QStringLiteral("IdScheda=\"1\" S9_Foto=\"%1\"").arg(QString(200000, u'Q')));
        QByteArray cdata = RichiestaSendScheda(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("@"),
                                               true, QString());
        cdata.replace(">@<", "><![CDATA[" + testo.toUtf8() + "]]><");
        const auto registrato = [&](const QString& t) {
            return extra.isEmpty() ? Cp1252::encode(t) : t.toUtf8();
        };
        QString normalizzato = testo; // in CDATA every line end is read as a line feed
        normalizzato.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        const struct {
            QByteArray richiesta, atteso;
        } casi[] = {
            {RichiestaSendScheda(QStringLiteral("u"), QStringLiteral("p"), testo, true, QString()),
             registrato(testo)},
            {cdata, registrato(normalizzato)},
        };
        for (const auto& c : casi) {
            const ServizioSchede::Risposta r = servizio.rispondi(c.richiesta);
            QVERIFY2(r.stato == 200, r.corpo.left(400).constData());
            QVERIFY(leggi(file) == c.atteso);
        }
    }
    // A fault past the joints names the place in the body as sent, as a plain reader does.
    const QByteArray rotta =
        RichiestaSendScheda(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("@"), false, QString())
            .replace(">@<", ">" + QByteArray(300000, 'a') + "&nessuna;<");
    QXmlStreamReader piano(rotta);
    while (!piano.atEnd())
        piano.readNext();
    const QByteArray luogo =
        QStringLiteral("(riga %1, colonna %2)").arg(piano.lineNumber()).arg(piano.columnNumber()).toUtf8();
    QVERIFY2(servizio.rispondi(rotta).corpo.contains(luogo), luogo.constData());
}

void TstVarnoServer::refusesWhatItCannotTake() {
    QTemporaryDir dir;
    ServizioSchede servizio(dir.path());
    const QString buona =
        scheda(QStringLiteral("A12"), QStringLiteral("1"), QStringLiteral("20090423"), QString());
    struct Caso {
        QByteArray richiesta;
        const char* faultstring;
    };
    const QList<Caso> casi = {
        {RichiestaSendScheda(QString(), QStringLiteral("p"), buona, false, QString()),
         "Nome utente mancante"},
        {RichiestaSendScheda(QStringLiteral("u"), QStringLiteral("p"),
                             scheda(QString(), QStringLiteral("1"), QStringLiteral("20090423"), QString()),
                             false, QString()),
         "Scheda senza squadra, numero o data"},
        {RichiestaSendScheda(QStringLiteral("u"), QStringLiteral("p"),
                             QStringLiteral("<DATAPACKET><ROWDATA>"), false, QString()),
         "Scheda non leggibile"},
        {"<html/>", "Richiesta senza busta SOAP"},
        // "]]>" may not stand in a text, also where a piece of a long text ends
        {RichiestaSendScheda(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("@"), false, QString())
             .replace(">@<",
                      ">" + QByteArray(XmlAPezzi::kPezzo - 2, 'a') + "]]>" + QByteArray(100, 'a') + "<"),
         "Richiesta non leggibile: "},
        {"non XML", "Richiesta"},
    };
    for (const Caso& c : casi) {
        const ServizioSchede::Risposta r = servizio.rispondi(c.richiesta);
        QCOMPARE(r.stato, 500);
        QVERIFY2(r.corpo.contains(QByteArray("<faultstring>") + c.faultstring), r.corpo.constData());
    }
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void TstVarnoServer::fileNamesStayInTheFolder() {
    QCOMPARE(
        ServizioSchede::nomeFile(QStringLiteral("12"), QStringLiteral("0007"), QStringLiteral("20090305")),
        QStringLiteral("Sq12_n0007_(05-03-2009).xml"));
    QCOMPARE(ServizioSchede::nomeFile(QStringLiteral("../A"), QStringLiteral("1/2"), QStringLiteral("x\\y")),
             QStringLiteral("Sq..%2FA_n1%2F2_(x%5Cy).xml"));
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dentro")));
    ServizioSchede servizio(dir.filePath(QStringLiteral("dentro")));
    const ServizioSchede::Risposta r = servizio.rispondi(RichiestaSendScheda(
        QStringLiteral("u"), QStringLiteral("p"),
        scheda(QStringLiteral("../../fuori"), QStringLiteral("1"), QStringLiteral("20090423"), QString()),
        false, QString()));
    QCOMPARE(r.stato, 200);
    QCOMPARE(QDir(dir.filePath(QStringLiteral("dentro"))).entryList(QDir::Files).size(), 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}

void TstVarnoServer::fullFolderIsAFault_data() {
    QTest::addColumn<QString>("modo");
    for (const QString& m : DiscoPieno::modi())
        QTest::newRow(qPrintable(m)) << m;
}

// A form the server cannot store whole is answered with a fault, and nothing is left stored.
void TstVarnoServer::fullFolderIsAFault() {
    QFETCH(QString, modo);
    DiscoPieno disco(modo);
    if (!disco.motivo().isEmpty())
        QSKIP(qPrintable(disco.motivo()));
    ServizioSchede servizio(disco.cartella());
    const QString form = scheda(QStringLiteral("A12"), QStringLiteral("0007"), QStringLiteral("20090423"),
                                QStringLiteral("nota"));
    disco.riempi();
    const ServizioSchede::Risposta r = servizio.rispondi(
        RichiestaSendScheda(QStringLiteral("u"), QStringLiteral("p"), form, false, QString()));
    disco.svuota();
    QCOMPARE(r.stato, 500);
    QVERIFY2(r.corpo.contains("<faultstring>Impossibile salvare la scheda SqA12_n0007_(23-04-2009).xml: "),
             r.corpo.constData());
    QVERIFY(!r.corpo.contains("true"));
    QStringList left = QDir(disco.cartella()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("riempitivo"));
    QCOMPARE(left, QStringList());

    // With room again the same form is stored and accepted.
    const ServizioSchede::Risposta again = servizio.rispondi(
        RichiestaSendScheda(QStringLiteral("u"), QStringLiteral("p"), form, false, QString()));
    QCOMPARE(again.stato, 200);
    QCOMPARE(leggi(disco.percorso(QStringLiteral("SqA12_n0007_(23-04-2009).xml"))), Cp1252::encode(form));
}

// 100 000 elements nested inside a parameter: a fault, and the server goes on answering.
void TstVarnoServer::deepNestingIsAFault() {
    QTemporaryDir dir;
    ServizioSchede servizio(dir.path());
    const QString form =
        scheda(QStringLiteral("A12"), QStringLiteral("1"), QStringLiteral("20090423"), QString());
    QByteArray richiesta =
        RichiestaSendScheda(QStringLiteral("UTENTE"), QStringLiteral("p"), form, false, QString());
    const qsizetype at = richiesta.indexOf("UTENTE");
    QVERIFY(at > 0);
    richiesta.replace(at, 6, QByteArray("<a>").repeated(100000) + "x" + QByteArray("</a>").repeated(100000));
    QVERIFY(richiesta.size() > 700000);
    const ServizioSchede::Risposta r = servizio.rispondi(richiesta);
    QCOMPARE(r.stato, 500);
    QVERIFY2(r.corpo.contains("<faultstring>Richiesta non leggibile: "), r.corpo.left(600).constData());
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // A little nesting inside a parameter is still read as its text.
    QByteArray poca =
        RichiestaSendScheda(QStringLiteral("UTENTE"), QStringLiteral("p"), form, false, QString());
    poca.replace(poca.indexOf("UTENTE"), 6, "<b>uten</b>te");
    QCOMPARE(servizio.rispondi(poca).stato, 200);
}

void TstVarnoServer::realServerOverHttp() {
    QTemporaryDir dir;
    QTcpServer libera;
    QVERIFY(libera.listen(QHostAddress::LocalHost));
    const quint16 porta = libera.serverPort();
    libera.close();

    QProcess server;
    server.start(QStringLiteral(VARNO_SERVER_PROGRAM),
                 {QStringLiteral("--port"), QString::number(porta), QStringLiteral("--dir"), dir.path()});
    QVERIFY(server.waitForStarted());
    struct Fine {
        QProcess& p;
        ~Fine() {
            p.kill();
            p.waitForFinished();
        }
    } fine{server};
    QByteArray uscita;
    QTRY_VERIFY_WITH_TIMEOUT((uscita += server.readAllStandardOutput()).contains("In ascolto"), 10000);

    IServerVARNO proxy(IndirizzoServerVARNO(QStringLiteral("127.0.0.1:%1").arg(porta)));
    const QString form = scheda(QStringLiteral("B7"), QStringLiteral("3"), QStringLiteral("20240101"),
                                QStringLiteral("caf\u00e8"));
    bool overwrite = false;
    QString info;
    QVERIFY(proxy.SendScheda(QStringLiteral("squadra"), QStringLiteral("x"), form, overwrite, info));
    QCOMPARE(leggi(dir.filePath(QStringLiteral("SqB7_n3_(01-01-2024).xml"))), Cp1252::encode(form));

    overwrite = false;
    QVERIFY(!proxy.SendScheda(QStringLiteral("squadra"), QStringLiteral("x"), form, overwrite, info));
    QVERIFY(overwrite);
    QVERIFY(info.isEmpty());
    QVERIFY(proxy.SendScheda(QStringLiteral("squadra"), QStringLiteral("x"), form, overwrite, info));

    try {
        overwrite = false;
        proxy.SendScheda(QString(), QStringLiteral("x"), form, overwrite, info);
        QFAIL("an empty user name was accepted");
    } catch (const VarnoError& e) {
        QCOMPARE(e.message(), QStringLiteral("Nome utente mancante"));
    }
}

QTEST_GUILESS_MAIN(TstVarnoServer)
#include "tst_varnoserver.moc"
