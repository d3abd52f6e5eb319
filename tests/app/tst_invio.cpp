// Send through the real program: New, fill in, Save, "Invia ...", the send dialog driven by its
// widgets, to the local survey server started here.
#include "app/WMain.h"
#include "pages/BoundControl.h"
#include "pages/BoundEdit.h"
#include "pages/BoundMemo.h"
#include "pages/WPagina1.h"
#include "pages/WPagina3.h"
#include "record/Dataset.h"
#include "record/FormStore.h"
#include "record/IniFile.h"
#include "tests/support/Ospite.h"
#include "tests/support/ScriptedPrompter.h"
#include "transmission/DlgInvia.h"
#include "ui/ExeDir.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Returns the first control on the page whose bound field is fieldName and which is also a T. A
// control with that field but another type is passed over and the search goes on. With no such
// control, qFatal aborts the whole run, so the function never falls off its end.
template <typename T> T* ctl(TWinSuperPagina* page, const char* fieldName) {
    for (QWidget* c : page->controlList())
        if (auto* b = dynamic_cast<BoundControl*>(c); b && b->dataField() == QLatin1String(fieldName))
            if (auto* t = dynamic_cast<T*>(c))
                return t;
    qFatal("no control on %s", fieldName);
}

// Gives the control the focus on its page, as a click would, and types the text into it.
void typeInto(TWinMain& w, TWinSuperPagina* page, QWidget* c, const QString& text) {
    // The page lives inside a sheet of the page control, so that sheet is made current first; a
    // control on a hidden sheet could not take the focus.
    w.PgCtrl()->setCurrentWidget(page->parentWidget());
    page->SbPg()->ensureWidgetVisible(c);
    c->setFocus(Qt::MouseFocusReason);
    // Each character goes as its own key event that carries only text, so accented letters such as
    // those of "Città" reach the box without a key code.
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, c, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that can't be opened yields an empty array, which then fails the comparisons instead
    // of stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs `act` on the send dialog as soon as it shows; *seen tells whether it did.
void onDialog(bool* seen, const std::function<void(TDialogInvia*)>& act) {
    // A zero timer fires at the next turn of the event loop. When the following call runs the
    // dialog modally, that turn happens inside the dialog's own loop, so the dialog is the active
    // modal widget. If no modal widget is up by then, *seen becomes false and act is never called.
    QTimer::singleShot(0, [seen, act] {
        auto* d = qobject_cast<TDialogInvia*>(QApplication::activeModalWidget());
        *seen = d != nullptr;
        if (d)
            act(d);
    });
}

} // namespace

class TestInvio : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_store;
    ProgrammaOspite m_server;
    quint16 m_port = 0;

private slots:
    void initTestCase() {
        SetExeDir(m_dir.path());
        // Listening without a port lets the system pick a free local one, which is read and then
        // released for the server to bind.
        QTcpServer free;
        QVERIFY(free.listen(QHostAddress::LocalHost));
        m_port = free.serverPort();
        free.close();
        // A non-empty reason from Ospite skips the whole test case before any server is started.
        if (*Ospite::MotivoSenzaOspite())
            QSKIP(Ospite::MotivoSenzaOspite());
        QVERIFY(m_server.avvia(QStringLiteral(VARNO_SERVER_PROGRAM),
                               {QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--dir"),
                                Ospite::Percorso(m_store.path())}));
        // Waits up to ten seconds for the server's output to say it is listening, before any test
        // tries to send.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.uscita().contains("In ascolto"), 10000);
        // Points the program at the local server through Varno.Ini in the temporary program folder
        // set above.
        IniFile(ExeDir() + QStringLiteral("Varno.Ini"))
            .writeString(QStringLiteral("SERVER"), QStringLiteral("IP_ADDRESS"),
                         QStringLiteral("127.0.0.1:%1").arg(m_port));
    }

    void cleanupTestCase() { m_server.ferma(); }

    void cancelledCloseShowsNoDialog() {
        TWinMain w;
        ScriptedPrompter p;
        w.NuovaScheda();
        w.TblScheda()->edit();
        w.TblScheda()->fieldByName(QStringLiteral("S1_Squadra"))->setAsString(QStringLiteral("9"));
        w.TblScheda()->post();
        // This answer goes to the save prompt that sending raises for the open, changed form:
        // Cancel keeps the form open and stops the send before any dialog appears.
        p.answers = {MB::IdCancel};
        bool seen = false;
        onDialog(&seen, [](TDialogInvia* d) { d->reject(); });
        w.mnInvia()->trigger();
        QCoreApplication::processEvents();
        QVERIFY(!seen);
        QCOMPARE(p.shown.size(), 1);
        QCOMPARE(p.shown[0].text, QStringLiteral("Vuoi salvare la scheda prima di chiuderla?"));
        QVERIFY(w.TblScheda()->active());
        // No closes the form without saving, so the window can go away.
        p.answers = {MB::IdNo};
        QVERIFY(w.ChiudiScheda());
    }

    void newFillSaveSend() {
        TWinMain w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ScriptedPrompter p;
        w.mnNuovo()->trigger();
        TWinSuperPagina* p1 = w.Pagina1();
        TWinSuperPagina* p3 = w.Pagina3();
        typeInto(w, p1, ctl<BoundEdit>(p1, "S1_Squadra"), QStringLiteral("12"));
        typeInto(w, p1, ctl<BoundEdit>(p1, "S1_SchedaN"), QStringLiteral("0007"));
        typeInto(w, p1, ctl<BoundEdit>(p1, "S1_Comune"), QStringLiteral("Città di L'Aquila"));
        // The memo text mixes XML special characters with an accented letter, both checked in
        // their escaped form in the stored packet below.
        typeInto(w, p3, ctl<BoundMemo>(p3, "S9_Annotazioni"), QStringLiteral("crepe <diffuse> & \"perchè\""));
        w.mnSalva()->trigger();
        QVERIFY(p.shown.isEmpty());
        const QString name = NomeFileScheda(*w.TblScheda());
        QVERIFY(QFile::exists(CartellaDaInviare(ExeDir()) + name));
        const QByteArray saved = readAll(CartellaDaInviare(ExeDir()) + name);

        bool seen = false;
        onDialog(&seen, [&](TDialogInvia* d) {
            QCOMPARE(d->LboxSchede()->count(), 1);
            QTest::keyClicks(d->EdNomeUtente(), QStringLiteral("squadra12"));
            QTest::keyClicks(d->EdPassword(), QStringLiteral("segreta"));
            QTest::mouseClick(d->BtnSelectAll(), Qt::LeftButton);
            QTest::mouseClick(d->BtnInvia(), Qt::LeftButton);
            QCOMPARE(d->LboxSchede()->count(), 0);
            d->close();
        });
        w.mnInvia()->trigger();
        QVERIFY(seen);
        // Sending closed the form. Since it was already saved, the one prompt shown is the
        // summary, whose line for this form ends in [INVIATA].
        QVERIFY(!w.TblScheda()->active());
        QCOMPARE(p.shown.size(), 1);
        QCOMPARE(p.shown[0].text,
                 QStringLiteral("RIEPILOGO INVIO SCHEDE\r\n   ") + name + QStringLiteral(" - [INVIATA]\r\n"));

        // The form moved, unchanged, to the sent folder.
        QVERIFY(!QFile::exists(CartellaDaInviare(ExeDir()) + name));
        const QString sent = CartellaInviati(ExeDir()) + name;
        QCOMPARE(readAll(sent), saved);

        // The server holds exactly the XML datapacket of the saved file.
        const QStringList stored = QDir(m_store.path()).entryList(QDir::Files);
        QCOMPARE(stored.size(), 1);
        const QByteArray received = readAll(QDir(m_store.path()).filePath(stored.first()));
        QProcess tool;
        // The command-line tool and Dataset each turn the sent file into XML, and the server's
        // copy must match both byte for byte.
        tool.start(QStringLiteral(VARNOTOOL), {QStringLiteral("to-xml"), sent});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(received, tool.readAllStandardOutput());
        Dataset ds;
        ds.loadFromFile(sent);
        QCOMPARE(received, ds.xmlData());
        // The accented letters arrive as single bytes, not as UTF-8, and <, >, &, " and ' arrive
        // as entities.
        QVERIFY(received.contains("S9_Annotazioni=\"crepe &lt;diffuse&gt; &amp; &quot;perch\xE8&quot;\""));
        QVERIFY(received.contains("S1_Comune=\"Citt\xE0 di L&apos;Aquila\""));
    }
};

QTEST_MAIN(TestInvio)
#include "tst_invio.moc"
