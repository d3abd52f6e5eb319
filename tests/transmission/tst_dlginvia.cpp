// The send dialog against a scripted server on 127.0.0.1: the list, the action, every message and
// result line, the update question, a server text, errors, and the controls during a send.
#include "record/Cp1252.h"
#include "record/Dataset.h"
#include "record/FieldDef.h"
#include "record/FormStore.h"
#include "record/IniFile.h"
#include "record/VarnoError.h"
#include "tests/support/Figlio.h"
#include "tests/support/ScriptedHttpServer.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/Sistema.h"
#include "transmission/DlgInvia.h"
#include "transmission/HttpTransport.h"
#include "ui/ExeDir.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <cstdio>
#include <unistd.h>

namespace {

// The list in the dialog shows these names sorted. layoutAndTheAction writes kB before kA and
// still expects kA first.
const char* const kA = "Sq12_n0001_(05-03-2009).VARNO";
const char* const kB = "Sq12_n0002_(05-03-2009).VARNO";
const char* const kC = "Sq12_n0003_(05-03-2009).VARNO";

// Turns a Latin-1 literal into a QString. All three names above are ASCII.
QString n(const char* name) {
    return QString::fromLatin1(name);
}

// A saved form: squad, number and notes set, as Save writes it.
void scriviScheda(const QString& path, const QString& numero, const QString& note = QString()) {
    Dataset ds(QStringLiteral("TblScheda"));
    ds.createFields(SchemaScheda());
    ds.createDataSet();
    ds.append();
    ds.fieldByName(QStringLiteral("S1_Squadra"))->setAsString(QStringLiteral("12"));
    ds.fieldByName(QStringLiteral("S1_SchedaN"))->setAsString(numero);
    ds.fieldByName(QStringLiteral("S1_Data"))->setValue(QDateTime(QDate(2009, 3, 5), QTime(0, 0), Qt::UTC));
    // Notes are written only when given, so forms made without them leave S9_Annotazioni as the
    // schema creates it.
    if (!note.isEmpty())
        ds.fieldByName(QStringLiteral("S9_Annotazioni"))->setAsString(note);
    ds.post();
    ds.mergeChangeLog();
    ds.saveToFile(path);
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare equal.
QByteArray leggi(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The server's answer: result, OvewriteIfExist and aInfo.
QByteArray risposta(bool result, bool overwrite = false, const QByteArray& info = QByteArray()) {
    // Unlike the tool test's helper, each element carries xsi:type. An empty info becomes a
    // self-closing aInfo element, so the dialog must read that shape as "no text".
    const auto b = [](bool v) { return QByteArray(v ? "true" : "false"); };
    return ScriptedHttpServer::response(
        200, "OK",
        ScriptedHttpServer::sendSchedaResponse(
            "<return xsi:type=\"xsd:boolean\">" + b(result) +
            "</return><OvewriteIfExist xsi:type=\"xsd:boolean\">" + b(overwrite) + "</OvewriteIfExist>" +
            (info.isEmpty() ? QByteArray("<aInfo xsi:type=\"xsd:string\"/>")
                            : "<aInfo xsi:type=\"xsd:string\">" + info + "</aInfo>")));
}

// The parameters of a recorded SendScheda request, by name.
QHash<QString, QString> parametri(const ScriptedHttpServer::Request& r) {
    // Collects every element at nesting depth 4, the SendScheda parameters under the envelope,
    // body and operation elements. A repeated name keeps its last value.
    QHash<QString, QString> p;
    QXmlStreamReader xml(r.body);
    int depth = 0;
    while (!xml.atEnd()) {
        const auto t = xml.readNext();
        // readElementText consumes the element through its end tag, so no EndElement follows for
        // it. Depth is therefore lowered here at once. Example: reaching NomeUtente takes depth
        // from 3 to 4, its text "squadra12" is stored, and depth returns to 3.
        if (t == QXmlStreamReader::StartElement && ++depth == 4)
            p.insert(xml.name().toString(), xml.readElementText()), --depth;
        else if (t == QXmlStreamReader::EndElement)
            --depth;
    }
    return p;
}

QString riepilogo(const QStringList& righe) {
    // Lines the dialog's summary with CRLF after the title and after each line, where the
    // command-line tool uses LF.
    QString t = QStringLiteral("RIEPILOGO INVIO SCHEDE\r\n");
    for (const QString& r : righe)
        t += r + QStringLiteral("\r\n");
    return t;
}

QStringList voci(const TDialogInvia& d) {
    // The list's row texts in display order. An unreadable folder shows up here as a single
    // message row.
    QStringList l;
    for (int i = 0; i < d.LboxSchede()->count(); ++i)
        l.append(d.LboxSchede()->item(i)->text());
    return l;
}

} // namespace

class TestDlgInvia : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Recreated for each test function, so counts of requests and connections start at zero.
    std::unique_ptr<ScriptedHttpServer> m_server;
    // The dialog gets this object at construction. Tests rewrite IP_ADDRESS between sends, and the
    // next send uses the new value.
    std::unique_ptr<IniFile> m_ini;

    // The folder paths end with a separator, because a name is appended directly. The default
    // empty name gives the folder itself.
    QString daInviare(const char* name = "") const { return CartellaDaInviare(ExeDir()) + n(name); }
    QString inviati(const char* name = "") const { return CartellaInviati(ExeDir()) + n(name); }

    // The dialog shown, its list filled, user name and password typed.
    std::unique_ptr<TDialogInvia> apri(const QString& utente = QStringLiteral("squadra12"),
                                       const QString& password = QStringLiteral("segreta")) {
        // Waits for the window to be exposed before typing, but a failed wait only warns.
        // keyClicks sends real key events, so the action's enabled state follows the edits as it
        // would for a user.
        auto d = std::make_unique<TDialogInvia>(nullptr, m_ini.get());
        d->show();
        if (!QTest::qWaitForWindowExposed(d.get()))
            qWarning("dialog not exposed");
        QTest::keyClicks(d->EdNomeUtente(), utente);
        QTest::keyClicks(d->EdPassword(), password);
        return d;
    }

    static void selezionaTutto(TDialogInvia& d) { QTest::mouseClick(d.BtnSelectAll(), Qt::LeftButton); }

    // After every send: the progress bar gone, the controls back, the cursor the default one.
    static void dopoInvio(const TDialogInvia& d) {
        QVERIFY(!d.ProgressBar()->isVisible());
        QVERIFY(d.BtnSelectAll()->isVisible());
        QVERIFY(d.LboxSchede()->isEnabled() && d.EdNomeUtente()->isEnabled() && d.EdPassword()->isEnabled());
        QVERIFY(d.actInvia()->isEnabled());
        QVERIFY(!d.InvioInCorso());
        QVERIFY(!QApplication::overrideCursor());
        // A send also clears the list selection, so each later send in a test starts with
        // selezionaTutto.
        QVERIFY(d.LboxSchede()->selectedItems().isEmpty());
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        // Points the program folder at the temporary one, so DaInviare, Inviati and Varno.Ini all
        // live there.
        SetExeDir(m_dir->path());
        QVERIFY(QDir().mkpath(daInviare()));
        m_server = std::make_unique<ScriptedHttpServer>();
        QVERIFY(m_server->listen());
        m_ini = std::make_unique<IniFile>(ExeDir() + QStringLiteral("Varno.Ini"));
        // The address carries the scripted server's port, which changes from test to test.
        m_ini->writeString(QStringLiteral("SERVER"), QStringLiteral("IP_ADDRESS"),
                           QStringLiteral("127.0.0.1:%1").arg(m_server->port()));
    }

    void layoutAndTheAction() {
        scriviScheda(daInviare(kB), QStringLiteral("0002"));
        scriviScheda(daInviare(kA), QStringLiteral("0001"));
        ScriptedPrompter p;
        // Opens with empty name and password to check the disabled state before any text.
        auto d = apri(QString(), QString());
        QCOMPARE(d->windowTitle(), QStringLiteral("Invia Schede ..."));
        QCOMPARE(d->LblSchede()->text(), QStringLiteral("Schede Da Inviare"));
        QCOMPARE(d->BtnSelectAll()->text(), QStringLiteral("Seleziona Tutto"));
        QCOMPARE(d->BtnInvia()->text(), QStringLiteral("INVIA Schede Selezionate"));
        QCOMPARE(d->actInvia()->text(), QStringLiteral("INVIA Schede Selezionate"));
        QCOMPARE(d->EdPassword()->echoMode(), QLineEdit::Password);
        QCOMPARE(voci(*d), (QStringList{n(kA), n(kB)}));
        QVERIFY(!d->ProgressBar()->isVisible());
        // The default size and the minimum size are part of the checked layout.
        QCOMPARE(d->size(), QSize(554, 427));
        QCOMPARE(d->minimumSize(), QSize(400, 250));
        // Tab order: user name, password, send button, list, select all.
        d->EdNomeUtente()->setFocus();
        QWidget* order[] = {d->EdPassword(), d->BtnInvia(), d->LboxSchede(), d->BtnSelectAll()};
        QWidget* w = d->EdNomeUtente();
        for (QWidget* next : order) {
            w = w->nextInFocusChain();
            // Widgets that never take focus, such as the label, are skipped while walking the
            // focus chain.
            while (w->focusPolicy() == Qt::NoFocus)
                w = w->nextInFocusChain();
            QCOMPARE(w, next);
        }

        // Disabled without user name or password: neither the button nor a double-click sends.
        QVERIFY(!d->actInvia()->isEnabled());
        QVERIFY(!d->BtnInvia()->isEnabled());
        // The rectangle of the first row, kA, is used for every double-click in this test.
        const QRect r = d->LboxSchede()->visualItemRect(d->LboxSchede()->item(0));
        QTest::mouseDClick(d->LboxSchede()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseClick(d->BtnInvia(), Qt::LeftButton);
        // A user name alone, with no password, leaves the action disabled.
        QTest::keyClicks(d->EdNomeUtente(), QStringLiteral("u"));
        QVERIFY(!d->actInvia()->isEnabled());
        QTest::mouseDClick(d->LboxSchede()->viewport(), Qt::LeftButton, {}, r.center());
        QCoreApplication::processEvents();
        d->EdNomeUtente()->clear();
        // After the name is cleared, a password alone also leaves it disabled.
        QTest::keyClicks(d->EdPassword(), QStringLiteral("p"));
        QVERIFY(!d->actInvia()->isEnabled());
        QCoreApplication::processEvents();
        // None of the clicks and double-clicks above reached the server or showed a message.
        QVERIFY(m_server->requests.isEmpty());
        QVERIFY(p.shown.isEmpty());
        // A single blank counts as text.
        QTest::keyClicks(d->EdNomeUtente(), QStringLiteral(" "));
        QVERIFY(d->actInvia()->isEnabled());
        QVERIFY(d->BtnInvia()->isEnabled());

        // Select all selects both rows. The selection is then replaced below, so only kA is sent.
        selezionaTutto(*d);
        QCOMPARE(d->LboxSchede()->selectedItems().size(), 2);

        // With both texts a double-click on a form sends that form.
        m_server->answers = {risposta(true)};
        d->LboxSchede()->clearSelection();
        // A single click first makes kA the only selected row, then the double-click sends just
        // that form.
        QTest::mouseClick(d->LboxSchede()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(d->LboxSchede()->viewport(), Qt::LeftButton, {}, r.center());
        QTRY_COMPARE(p.shown.size(), 1);
        QCOMPARE(m_server->requests.size(), 1);
        // The one-blank user name is sent exactly as typed, not trimmed.
        QCOMPARE(parametri(m_server->requests[0]).value(QStringLiteral("NomeUtente")), QStringLiteral(" "));
        QCOMPARE(p.shown[0].text,
                 riepilogo({QStringLiteral("   ") + n(kA) + QStringLiteral(" - [INVIATA]")}));
        // The accepted form leaves the list; kB stays.
        QCOMPARE(voci(*d), QStringList{n(kB)});
    }

    // The focus starts in "Nome Utente": a user who types at once types the name, and the
    // list's type-ahead selects no form.
    void focusStartsInTheUserName() {
        scriviScheda(daInviare(kA), QStringLiteral("0001"));
        scriviScheda(daInviare(kB), QStringLiteral("0002"));
        ScriptedPrompter p;
        TDialogInvia d(nullptr, m_ini.get());
        d.show();
        // Activating the window gives the dialog keyboard focus, so the check below sees where the
        // focus starts.
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.EdNomeUtente()));
        // Keys go to whatever widget has focus. If the list had it, type-ahead would select a row.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Sq12"));
        QCOMPARE(d.EdNomeUtente()->text(), QStringLiteral("Sq12"));
        QVERIFY(d.LboxSchede()->selectedItems().isEmpty());
    }

    // A form whose file name is not UTF-8 (an accented squad written by another system) is
    // listed as it reads, sent, and moved by the bytes of its name; a folder that cannot be read
    // says so in the list.
    void nameNotUtf8AndUnreadableFolder() {
        if (*Sistema::NomiNonUtf8)
            QSKIP(Sistema::NomiNonUtf8);
        // The single non-ASCII byte in this name is not valid UTF-8 on its own. The list is
        // expected to show it as U+00E0.
        const QByteArray bytes = "SqCitt\xE0_n0009_(05-03-2009).VARNO";
        scriviScheda(daInviare("x.VARNO"), QStringLiteral("0009"));
        // std::rename works on raw bytes, so the name on disk keeps that single byte. A QString
        // name would be encoded back to valid UTF-8.
        QVERIFY(std::rename(QFile::encodeName(daInviare("x.VARNO")).constData(),
                            (QFile::encodeName(daInviare()) + bytes).constData()) == 0);
        ScriptedPrompter p;
        {
            auto d = apri();
            QCOMPARE(voci(*d), QStringList{QStringLiteral("SqCitt\u00E0_n0009_(05-03-2009).VARNO")});
            m_server->answers = {risposta(true)};
            selezionaTutto(*d);
            QTest::mouseClick(d->BtnInvia(), Qt::LeftButton);
            QTRY_COMPARE(p.shown.size(), 1);
            QVERIFY2(p.shown.first().text.contains(
                         QStringLiteral("   SqCitt\u00E0_n0009_(05-03-2009).VARNO - [INVIATA]")),
                     qPrintable(p.shown.first().text));
            QCOMPARE(m_server->requests.size(), 1);
            // access is called with raw bytes for the same reason: the moved file must keep the
            // exact bytes of its name.
            QVERIFY(::access((QFile::encodeName(inviati()) + bytes).constData(), F_OK) == 0);
            QVERIFY(::access((QFile::encodeName(daInviare()) + bytes).constData(), F_OK) != 0);
        }
        if (Superutente())
            return; // the superuser reads every folder; the listing's own test covers the message
        // Removing read permission makes the listing fail. Permission is restored right after the
        // dialog is built, so the folder can still be removed at cleanup.
        QVERIFY(QFile::setPermissions(daInviare(), QFile::WriteOwner | QFile::ExeOwner));
        auto d = apri();
        QFile::setPermissions(daInviare(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(voci(*d),
                 QStringList{
                     QStringLiteral("Impossibile leggere il contenuto della cartella %1").arg(daInviare())});
        selezionaTutto(*d);
        // The message row cannot be selected, so select all selects nothing.
        QVERIFY(d->LboxSchede()->selectedItems().isEmpty());
    }

    void nothingSelected() {
        scriviScheda(daInviare(kA), QStringLiteral("0001"));
        ScriptedPrompter p;
        auto d = apri();
        // No row is selected. The click shows a message and opens no connection.
        QTest::mouseClick(d->BtnInvia(), Qt::LeftButton);
        QCOMPARE(p.shown.size(), 1);
        QCOMPARE(p.shown[0].text, QStringLiteral("Nessuna scheda selezionata!"));
        QCOMPARE(p.shown[0].flags, -1); // the plain information box
        QCoreApplication::processEvents();
        QCOMPARE(m_server->connections(), 0);
        QVERIFY(m_server->requests.isEmpty());
        dopoInvio(*d);
        QCOMPARE(voci(*d), QStringList{n(kA)});
    }

    void acceptedRefusedAccepted() {
        // kA's notes hold a non-ASCII character, checked below in the request body.
        scriviScheda(daInviare(kA), QStringLiteral("0001"), QStringLiteral("perch\u00e8"));
        scriviScheda(daInviare(kB), QStringLiteral("0002"));
        scriviScheda(daInviare(kC), QStringLiteral("0003"));
        // Loads kA back and takes its datapacket for comparison with the sent Scheda parameter.
        const QByteArray xmlA = [&] {
            Dataset ds;
            ds.loadFromFile(daInviare(kA));
            return ds.xmlData();
        }();
        ScriptedPrompter p;
        auto d = apri();
        m_server->answers = {risposta(true), risposta(false), risposta(true)};
        selezionaTutto(*d);
        QTest::mouseClick(d->BtnInvia(), Qt::LeftButton);

        QCOMPARE(p.shown.size(), 1);
        QCOMPARE(p.shown[0].flags, -1);
        QCOMPARE(p.shown[0].text, QStringLiteral("RIEPILOGO INVIO SCHEDE\r\n"
                                                 "   Sq12_n0001_(05-03-2009).VARNO - [INVIATA]\r\n"
                                                 "   Sq12_n0002_(05-03-2009).VARNO - [RIFIUTATA] \r\n"
                                                 "   Sq12_n0003_(05-03-2009).VARNO - [INVIATA]\r\n"));
        QVERIFY(QFile::exists(inviati(kA)) && QFile::exists(inviati(kC)));
        QVERIFY(!QFile::exists(daInviare(kA)) && !QFile::exists(daInviare(kC)));
        QVERIFY(QFile::exists(daInviare(kB)));
        QCOMPARE(voci(*d), QStringList{n(kB)});
        dopoInvio(*d);

        // Three calls in selection order, each a first call with the file's XML datapacket.
        QCOMPARE(m_server->requests.size(), 3);
        const auto prima = parametri(m_server->requests[0]);
        QCOMPARE(prima.value(QStringLiteral("NomeUtente")), QStringLiteral("squadra12"));
        QCOMPARE(prima.value(QStringLiteral("Password")), QStringLiteral("segreta"));
        QCOMPARE(prima.value(QStringLiteral("OvewriteIfExist")), QStringLiteral("false"));
        QCOMPARE(prima.value(QStringLiteral("aInfo")), QString());
        // Scheda equals the saved datapacket read as Cp1252, and the request body carries è as the
        // UTF-8 bytes C3 A8.
        QCOMPARE(prima.value(QStringLiteral("Scheda")), Cp1252::decode(xmlA));
        QVERIFY(m_server->requests[0].body.contains("perch\xC3\xA8"));
        // Each request carries its own form number, 0001 to 0003, in selection order.
        for (int i = 0; i < 3; ++i)
            QVERIFY(parametri(m_server->requests[i])
                        .value(QStringLiteral("Scheda"))
                        .contains(QStringLiteral("S1_SchedaN=\"000%1\"").arg(i + 1)));
        // One address, one kept-alive connection for the whole send.
        QCOMPARE(m_server->connections(), 1);
    }

    void updateQuestion() {
        scriviScheda(daInviare(kA), QStringLiteral("0001"));
        scriviScheda(daInviare(kB), QStringLiteral("0002"));
        scriviScheda(daInviare(kC), QStringLiteral("0003"));
        ScriptedPrompter p;
        auto d = apri();
        // A exists: No. B exists: Yes, then accepted. C exists: Yes, and the second answer again
        // says "exists": refused, with no second question.
        p.answers = {MB::IdNo, MB::IdYes, MB::IdYes};
        m_server->answers = {risposta(false, true), risposta(false, true), risposta(true, true),
                             risposta(false, true), risposta(false, true)};
        selezionaTutto(*d);
        QTest::mouseClick(d->BtnInvia(), Qt::LeftButton);

        QCOMPARE(p.shown.size(), 4);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(p.shown[i].text, QStringLiteral("La scheda \"%1\" esiste già vuoi aggiornarla?")
                                          .arg(n(i == 0   ? kA
                                                 : i == 1 ? kB
                                                          : kC)));
            QCOMPARE(p.shown[i].caption, QStringLiteral("ATTENZIONE!!!"));
            // Only the low byte of the flags is compared, with 36 expected.
            QCOMPARE(p.shown[i].flags & 0xFF, 36);
        }
        // A, turned down by the user, is missing from the summary. C's refused line keeps the
        // trailing blank.
        QCOMPARE(p.shown[3].text,
                 riepilogo({QStringLiteral("   ") + n(kB) + QStringLiteral(" - [INVIATA]"),
                            QStringLiteral("   ") + n(kC) + QStringLiteral(" - [RIFIUTATA] ")}));
        QCOMPARE(m_server->requests.size(), 5);
        // The second call of a file goes out with OvewriteIfExist true and aInfo empty.
        for (int i : {2, 4}) {
            const auto q = parametri(m_server->requests[i]);
            QCOMPARE(q.value(QStringLiteral("OvewriteIfExist")), QStringLiteral("true"));
            QCOMPARE(q.value(QStringLiteral("aInfo")), QString());
            QCOMPARE(q.value(QStringLiteral("Scheda")), parametri(m_server->requests[i - 1]).value("Scheda"));
        }
        QVERIFY(QFile::exists(daInviare(kA)));
        QVERIFY(QFile::exists(inviati(kB)));
        QVERIFY(QFile::exists(daInviare(kC)));
        QCOMPARE(voci(*d), (QStringList{n(kA), n(kC)}));
        dopoInvio(*d);
    }

    void serverTextStopsTheSend() {
        scriviScheda(daInviare(kA), QStringLiteral("0001"));
        scriviScheda(daInviare(kB), QStringLiteral("0002"));
        scriviScheda(daInviare(kC), QStringLiteral("0003"));
        ScriptedPrompter p;
        auto d = apri();
        // The text comes with "exists, may be updated": it is still an error, and no question.
        m_server->answers = {risposta(true), risposta(false, true, "Utente non abilitato &amp; basta"),
                             risposta(true)};
        selezionaTutto(*d);
        QTest::mouseClick(d->BtnInvia(), Qt::LeftButton);

        QCOMPARE(p.shown.size(), 1); // no summary
        QCOMPARE(p.shown[0].text, QStringLiteral("Utente non abilitato & basta"));
        QCOMPARE(p.shown[0].caption, QStringLiteral("ERRORE!!!"));
        QCOMPARE(p.shown[0].flags & 0xFF, 16);
        QCOMPARE(m_server->requests.size(), 2);
        QVERIFY(QFile::exists(inviati(kA)));
        QCOMPARE(voci(*d), (QStringList{n(kB), n(kC)}));
        dopoInvio(*d);

        // A long text, in aInfo or as a fault, shows its first 2 000 characters and its length.
        const QByteArray lungo = QByteArray("0123456789").repeated(500) + "fine";
        const QString mostrato = QString::fromLatin1(lungo.left(2000)) +
                                 QStringLiteral("\u2026 (testo di 5 004 caratteri, troncato)");
        m_server->answers = {risposta(false, false, lungo),
                             ScriptedHttpServer::response(
                                 500, "Internal Server Error",
                                 ScriptedHttpServer::envelope("<SOAP-ENV:Fault><faultstring>" + lungo +
                                                              "</faultstring></SOAP-ENV:Fault>"))};
        // Each round sends B again with one answer, text then fault, and each round ends with a
        // single error message. The size bound leaves room for the short line that comes before
        // the fault text.
        for (int i : {1, 2}) {
            selezionaTutto(*d);
            QTest::mouseClick(d->BtnInvia(), Qt::LeftButton);
            QCOMPARE(p.shown.size(), 1 + i);
            // The fault comes after the line that says the server answered with an error.
            QVERIFY2(p.shown[i].text.endsWith(mostrato) && p.shown[i].text.size() < mostrato.size() + 100,
                     qPrintable(p.shown[i].text.left(120)));
        }
    }

    void replacesTheCopyInTheSentFolder() {
        // An older file with the same name already in Inviati is replaced by the new content, and
        // the source file is removed.
        scriviScheda(daInviare(kA), QStringLiteral("0001"));
        QVERIFY(QDir().mkpath(inviati()));
        QFile old(inviati(kA));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("vecchia");
        old.close();
        const QByteArray nuova = leggi(daInviare(kA));
        ScriptedPrompter p;
        auto d = apri();
        m_server->answers = {risposta(true)};
        selezionaTutto(*d);
        QTest::mouseClick(d->BtnInvia(), Qt::LeftButton);
        QCOMPARE(p.shown.size(), 1);
        QCOMPARE(leggi(inviati(kA)), nuova);
        QVERIFY(!QFile::exists(daInviare(kA)));
    }

    // While a call waits: the controls are disabled, the window repaints, and clicks that arrive
    // meanwhile start no second send.
    void oneFileAndTheControlsDuringASend() {
        scriviScheda(daInviare(kA), QStringLiteral("0001"));
        ScriptedPrompter p;
        auto d = apri();
        m_server->answers = {risposta(true)};
        // The delay keeps the call waiting long enough for the handler below to look at the dialog
        // mid-send.
        m_server->answerDelayMs = 300;
        // Each field records what the handler saw on the first request. The defaults are the
        // opposite of the expected values, so a handler that never runs fails the checks.
        struct Stato {
            bool visto = false;
            bool progressoVisibile = false, selezionaVisibile = true;
            int minimo = -1, massimo = -1;
            bool abilitati = true;
            bool barraVuota = false;
            int dipinti = 0;
        } s;
        // Counts paint events on the progress bar to show the window still repaints while the call
        // waits.
        struct Dipinti : QObject {
            int* n;
            explicit Dipinti(int* c) : n(c) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint)
                    ++*n;
                return false;
            }
        } contaDipinti(&s.dipinti);
        d->ProgressBar()->installEventFilter(&contaDipinti);
        // The scripted server reports the request while the dialog is still waiting for the reply.
        // Its handler therefore runs inside the event loop the dialog keeps turning during the
        // call.
        connect(m_server.get(), &ScriptedHttpServer::requestReceived, this, [&] {
            if (s.visto)
                return;
            s.visto = true;
            s.progressoVisibile = d->ProgressBar()->isVisible();
            s.selezionaVisibile = d->BtnSelectAll()->isVisible();
            // Minimum and maximum both 0 is Qt's busy-indicator mode of QProgressBar.
            s.minimo = d->ProgressBar()->minimum();
            s.massimo = d->ProgressBar()->maximum();
            // One form: the bar moves while the call waits, unlike one of range 0 to 1 at 0.
            QProgressBar vuota(d.get());
            vuota.setTextVisible(false);
            vuota.setRange(0, 1);
            vuota.setValue(0);
            vuota.setGeometry(d->ProgressBar()->geometry());
            s.barraVuota = d->ProgressBar()->grab().toImage() == vuota.grab().toImage();
            s.abilitati = d->LboxSchede()->isEnabled() || d->EdNomeUtente()->isEnabled() ||
                          d->EdPassword()->isEnabled() || d->BtnInvia()->isEnabled() ||
                          d->actInvia()->isEnabled();
            // The counter is reset here, so a later count above zero means a repaint after the
            // call started.
            s.dipinti = 0;
            d->ProgressBar()->update();
            // Input that arrives during the call waits for the end of the call.
            const QPoint c = d->BtnInvia()->rect().center();
            const QPoint g = d->BtnInvia()->mapToGlobal(c);
            for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(d->BtnInvia(),
                                            new QMouseEvent(t, QPointF(c), QPointF(g), Qt::LeftButton,
                                                            Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(d->LboxSchede()->viewport(),
                                        new QMouseEvent(QEvent::MouseButtonDblClick, QPointF(5, 5),
                                                        QPointF(d->mapToGlobal(QPoint(15, 33))),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            // Nor do direct attempts: the button, the action, the handler, closing.
            d->BtnInvia()->click();
            d->actInvia()->trigger();
            d->actInviaExecute();
            d->reject();
            d->close();
        });
        selezionaTutto(*d);
        // Focus is placed on the button first, so the check after the send shows focus came back
        // to it.
        d->BtnInvia()->setFocus();
        QTest::mouseClick(d->BtnInvia(), Qt::LeftButton);
        // This delivers the mouse events posted during the call. They must still send nothing,
        // since the form has already gone.
        QCoreApplication::processEvents();

        QVERIFY(d->BtnInvia()->hasFocus());
        QVERIFY(s.visto);
        QVERIFY(s.progressoVisibile);
        QVERIFY(!s.selezionaVisibile);
        QCOMPARE(s.minimo, 0);
        QCOMPARE(s.massimo, 0);
        QVERIFY(!s.barraVuota);
        QVERIFY(!s.abilitati);
        QVERIFY(s.dipinti > 0);
        QVERIFY(d->isVisible());
        QCOMPARE(m_server->requests.size(), 1);
        QCOMPARE(p.shown.size(), 1);
        QCOMPARE(p.shown[0].text,
                 riepilogo({QStringLiteral("   ") + n(kA) + QStringLiteral(" - [INVIATA]")}));
        dopoInvio(*d);
    }

    // A server that takes the request and never answers: Interrompi ends the call within a second
    // of the click and skips the rest; the forms stay to send and the summary says so. A server
    // that does not answer in time is named in Italian before the engine's text.
    void interrompiStopsAWaitingSend() {
        scriviScheda(daInviare(kA), QStringLiteral("0001"));
        scriviScheda(daInviare(kB), QStringLiteral("0002"));
        QTcpServer muto;
        // This server accepts the connection but never answers.
        QVERIFY(muto.listen(QHostAddress::LocalHost));
        m_ini->writeString(QStringLiteral("SERVER"), QStringLiteral("IP_ADDRESS"),
                           QStringLiteral("127.0.0.1:%1").arg(muto.serverPort()));
        ScriptedPrompter p;
        auto d = apri();
        QElapsedTimer dalClic;
        // The click on Interrompi happens 300 ms after the connection and starts the timer.
        // mouseClick on BtnInvia returns only after the send ends, so the elapsed time is read
        // right after.
        connect(&muto, &QTcpServer::newConnection, this, [&] {
            QTimer::singleShot(300, this, [&] {
                QVERIFY(d->BtnInterrompi()->isVisible() && d->BtnInterrompi()->isEnabled());
                dalClic.start();
                QTest::mouseClick(d->BtnInterrompi(), Qt::LeftButton);
            });
        });
        selezionaTutto(*d);
        QTest::mouseClick(d->BtnInvia(), Qt::LeftButton);
        QVERIFY(dalClic.isValid());
        QVERIFY2(dalClic.elapsed() < 1000, qPrintable(QString::number(dalClic.elapsed())));
        QCOMPARE(p.shown.size(), 1);
        // After an interruption the summary starts with a notice, and every form, even one not yet
        // reached, is listed as NON INVIATA.
        QCOMPARE(p.shown[0].text,
                 riepilogo({QStringLiteral("Invio interrotto: le schede non inviate restano da inviare."),
                            QStringLiteral("   ") + n(kA) + QStringLiteral(" - [NON INVIATA]"),
                            QStringLiteral("   ") + n(kB) + QStringLiteral(" - [NON INVIATA]")}));
        QVERIFY(QFile::exists(daInviare(kA)) && QFile::exists(daInviare(kB)));
        QVERIFY(!d->BtnInterrompi()->isVisible());
        dopoInvio(*d);

        // TestoErrore turns the timeout in milliseconds into seconds, 60000 into "60 secondi". It
        // then puts two CRs and the engine's text after the Italian line.
        const VarnoError scaduto(QStringLiteral("Operation timed out - URL:x"),
                                 int(HttpTransport::Guasto::TempoScaduto));
        QCOMPARE(
            TDialogInvia::TestoErrore(scaduto, QStringLiteral("127.0.0.1:8080"), 60000),
            QStringLiteral("Il server non ha risposto entro 60 secondi.\r\rOperation timed out - URL:x"));
    }

    void acceptedButNotMoved() {
        scriviScheda(daInviare(kA), QStringLiteral("0001"));
        QFile blocco(ExeDir() + QStringLiteral("Inviati")); // a file where the sent folder should be
        QVERIFY(blocco.open(QIODevice::WriteOnly));
        blocco.close();
        ScriptedPrompter p;
        auto d = apri();
        m_server->answers = {risposta(true)};
        selezionaTutto(*d);
        QTest::mouseClick(d->BtnInvia(), Qt::LeftButton);
        QCOMPARE(p.shown.size(), 1);
        QCOMPARE(p.shown[0].text,
                 riepilogo({QStringLiteral("   ") + n(kA) + QStringLiteral(" - [INVIATA] (non spostata)")}));
        QVERIFY(QFile::exists(daInviare(kA)));
        QCOMPARE(voci(*d), QStringList{n(kA)});
    }

    void errorsAreShownAndEndTheSend() {
        scriviScheda(daInviare(kA), QStringLiteral("0001"));
        scriviScheda(daInviare(kB), QStringLiteral("0002"));
        ScriptedPrompter p;
        auto d = apri();

        // A SOAP fault on the second file: the first stays sent, no summary.
        m_server->answers = {
            risposta(true),
            ScriptedHttpServer::response(
                500, "Internal Server Error",
                ScriptedHttpServer::envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                                             "<faultstring>Archivio pieno</faultstring></SOAP-ENV:Fault>"))};
        selezionaTutto(*d);
        QTest::mouseClick(d->BtnInvia(), Qt::LeftButton);
        QCOMPARE(p.shown.size(), 1);
        QCOMPARE(p.shown[0].text,
                 QStringLiteral("Il server 127.0.0.1:%1 ha risposto con un errore.\r\rArchivio pieno")
                     .arg(m_server->port()));
        QCOMPARE(p.shown[0].flags, -1);
        QVERIFY(QFile::exists(inviati(kA)));
        QCOMPARE(voci(*d), QStringList{n(kB)});
        dopoInvio(*d);

        // A file that vanished after the list was filled.
        scriviScheda(daInviare(kC), QStringLiteral("0003"));
        // Reloads the list to include kC. kB is then deleted on disk before the click.
        d->ElencaSchede();
        selezionaTutto(*d);
        QVERIFY(QFile::remove(daInviare(kB)));
        p.shown.clear();
        QTest::mouseClick(d->BtnInvia(), Qt::LeftButton);
        QCOMPARE(p.shown.size(), 1);
        QVERIFY2(p.shown[0].text.contains(n(kB)), qPrintable(p.shown[0].text));
        // No new request: the vanished file fails before any call, and the send stops before kC.
        QCOMPARE(m_server->requests.size(), 2);
        // The vanished kB leaves the list too.
        QCOMPARE(voci(*d), QStringList{n(kC)});
        dopoInvio(*d);

        // No server listening.
        const quint16 porta = m_server->port();
        // The saved port gives the exact refused address in the expected message.
        m_server->close();
        p.shown.clear();
        selezionaTutto(*d);
        QTest::mouseClick(d->BtnInvia(), Qt::LeftButton);
        QCOMPARE(p.shown.size(), 1);
        QCOMPARE(p.shown[0].text,
                 QStringLiteral("Impossibile contattare il server 127.0.0.1:%1: connessione rifiutata.\r\r"
                                "Connection refused - URL:http://127.0.0.1:%1/VARNO/ServerVARNO.DLL/soap/"
                                "IServerVARNO - SOAPAction:urn:ServerVARNOIntf-IServerVARNO#SendScheda")
                     .arg(porta));
        dopoInvio(*d);

        // No address in the INI file, or one that is no URL: no server was reached, and the message
        // names the address as not valid, the client's reason after it.
        for (const QString& indirizzo :
             {QString(), QStringLiteral("pippo pluto"), QStringLiteral("http://")}) {
            m_ini->writeString(QStringLiteral("SERVER"), QStringLiteral("IP_ADDRESS"), indirizzo);
            p.shown.clear();
            selezionaTutto(*d);
            QTest::mouseClick(d->BtnInvia(), Qt::LeftButton);
            QCOMPARE(p.shown.size(), 1);
            QVERIFY2(p.shown[0].text.startsWith(
                         QStringLiteral(
                             "L'indirizzo del server \"%1\" (IP_ADDRESS in Varno.Ini) non è valido.\r\r")
                             .arg(indirizzo)),
                     qPrintable(p.shown[0].text));
            QVERIFY(QFile::exists(daInviare(kC)));
            dopoInvio(*d);
        }
        QVERIFY2(p.shown[0].text.endsWith(
                     QStringLiteral("URL:http:/VARNO/ServerVARNO.DLL/soap/IServerVARNO - "
                                    "SOAPAction:urn:ServerVARNOIntf-IServerVARNO#SendScheda")),
                 qPrintable(p.shown[0].text));
    }
};

// QTEST_MAIN creates the application object that the dialog's widgets need.
QTEST_MAIN(TestDlgInvia)
#include "tst_dlginvia.moc"
