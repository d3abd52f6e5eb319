/*
 * Tests the varnotool command-line program by running it through varnotool(), which takes the
 * arguments and a working directory and returns the exit status and both output streams. The
 * checks compare its results byte for byte with what Dataset produces in-process. They cover
 * creating a form, the to-xml and from-xml round trip, the check report and what happens on a full
 * device. They also cover exit codes: 1 when a file or output fails, 2 for a bad command line.
 * Every run works in one QTemporaryDir, so test functions that reuse a name such as f.VARNO
 * overwrite each other's files.
 */
#include "record/Dataset.h"
#include "record/FieldDef.h"
#include "record/FormRecord.h"
#include "tests/support/DiscoPieno.h"
#include "tests/support/Sistema.h"
#include "tests/tools/RunVarnotool.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that cannot be opened reads as an empty array, so a missing output makes a comparison
// fail instead of aborting the test.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestVarnotool : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Names are resolved in the same temporary directory that every varnotool run uses as its
    // working directory, so relative arguments and these paths meet.
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void newFormAsTheProgramMakesIt() {
        const Run r = varnotool({QStringLiteral("new"), QStringLiteral("n.VARNO"), QStringLiteral("--date"),
                                 QStringLiteral("2009-04-23")},
                                m_dir.path());
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.isEmpty() && r.err.isEmpty());

        // The same form made here: New with empty identification values, merged.
        Dataset ds(QStringLiteral("TblScheda"));
        ds.createFields(SchemaScheda());
        // The handler is connected before append() so that TblSchedaNewRecord fills the new
        // record's defaults, as it does for a form made by the tool.
        QObject::connect(&ds, &Dataset::newRecord, &ds, [](Dataset* d) { TblSchedaNewRecord(d); });
        ds.createDataSet();
        ds.append();
        for (const char* n :
             {"S1_Squadra", "S1_SchedaN", "S1_IstatReg", "S1_IstatProv", "S1_IstatComune", "S1_CodLocIstat",
              "S1_SezCensIstat", "S1_Provincia", "S1_Comune", "S1_Localita"})
            ds.fieldByName(QLatin1String(n))->setAsString(QString());
        ds.fieldByName(QStringLiteral("S1_Data"))
            ->setValue(QDateTime(QDate(2009, 4, 23), QTime(0, 0), Qt::UTC));
        ds.post();
        // After post(), mergeChangeLog() folds the change into the data, so the saved file holds
        // no pending change log. The byte comparison below depends on this.
        ds.mergeChangeLog();
        ds.saveToFile(path("same.VARNO"));
        QCOMPARE(readAll(path("n.VARNO")), readAll(path("same.VARNO")));

        // Today by default.
        QCOMPARE(varnotool({QStringLiteral("new"), QStringLiteral("today.VARNO")}, m_dir.path()).status, 0);
        Dataset today;
        today.loadFromFile(path("today.VARNO"));
        // Only the date is compared, since the tool's default is the current day.
        QCOMPARE(today.fieldByName(QStringLiteral("S1_Data"))->asDateTime().date(), QDate::currentDate());
    }

    void toXmlAndBack() {
        QCOMPARE(varnotool({QStringLiteral("new"), QStringLiteral("f.VARNO"), QStringLiteral("--date"),
                            QStringLiteral("2010-01-02")},
                           m_dir.path())
                     .status,
                 0);
        const Run x = varnotool({QStringLiteral("to-xml"), QStringLiteral("f.VARNO")}, m_dir.path());
        QCOMPARE(x.status, 0);
        Dataset ds;
        ds.loadFromFile(path("f.VARNO"));
        // to-xml must write to standard output exactly the bytes xmlData() gives for the loaded
        // form.
        QCOMPARE(x.out, ds.xmlData()); // what the send dialog sends, byte for byte
        QFile xml(path("f.xml"));
        QVERIFY(xml.open(QIODevice::WriteOnly));
        xml.write(x.out);
        xml.close();
        const Run b = varnotool(
            {QStringLiteral("from-xml"), QStringLiteral("f.xml"), QStringLiteral("g.XML")}, m_dir.path());
        QCOMPARE(b.status, 0);
        // The output is compared with the original form file, so from-xml writes the binary format
        // even when the target name ends in .XML.
        QCOMPARE(readAll(path("g.XML")), readAll(path("f.VARNO"))); // binary whatever the name
    }

    void checkReportsEachFile() {
        QCOMPARE(varnotool({QStringLiteral("new"), QStringLiteral("ok.VARNO")}, m_dir.path()).status, 0);
        QFile empty(path("empty.VARNO"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        Run r = varnotool({QStringLiteral("check"), QStringLiteral("ok.VARNO")}, m_dir.path());
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QByteArray("ok.VARNO: OK\n"));
        // With several files, one line is reported for each in argument order. A single bad file
        // makes the status 1, while good files are still reported as OK.
        r = varnotool({QStringLiteral("check"), QStringLiteral("ok.VARNO"), QStringLiteral("empty.VARNO"),
                       QStringLiteral("none.VARNO")},
                      m_dir.path());
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, "ok.VARNO: OK\n"
                        "empty.VARNO: Missing data provider or data packet\n"
                        "none.VARNO: Cannot open file \"none.VARNO\". " +
                            Sistema::FileMancante().toUtf8() + '\n');
    }

    // A full disk fails the command and leaves an earlier file as it was.
    void fullDisk_data() {
        QTest::addColumn<QString>("modo");
        for (const QString& m : DiscoPieno::modi())
            QTest::newRow(qPrintable(m)) << m;
    }

    void fullDisk() {
        QFETCH(QString, modo);
        QCOMPARE(varnotool({QStringLiteral("new"), QStringLiteral("f.VARNO")}, m_dir.path()).status, 0);
        const Run x = varnotool({QStringLiteral("to-xml"), QStringLiteral("f.VARNO")}, m_dir.path());
        QFile xml(path("f.xml"));
        QVERIFY(xml.open(QIODevice::WriteOnly));
        xml.write(x.out);
        xml.close();

        // A non-empty motivo() means the device cannot be set up here, and the test is skipped.
        DiscoPieno disco(modo);
        if (!disco.motivo().isEmpty())
            QSKIP(qPrintable(disco.motivo()));
        const QString out = disco.percorso(QStringLiteral("g.VARNO"));
        // A copy of the form is placed on the device first, so the test can show that a failed
        // write leaves this earlier content untouched.
        QVERIFY(QFile::copy(path("f.VARNO"), out));
        const QByteArray earlier = readAll(out);
        disco.riempi();
        const Run b = varnotool({QStringLiteral("from-xml"), QStringLiteral("f.xml"), out}, m_dir.path());
        const Run s = varnotool({QStringLiteral("set-server"), disco.percorso(QStringLiteral("Varno.Ini")),
                                 QStringLiteral("10.0.0.1")},
                                m_dir.path());
        // The device is emptied before any assertion, because a failing QCOMPARE returns at once
        // and would otherwise leave it full.
        disco.svuota();
        QCOMPARE(b.status, 1);
        QVERIFY2(b.err.startsWith("Cannot create file \"" + QFile::encodeName(out) + "\". "),
                 b.err.constData());
        QCOMPARE(readAll(out), earlier);
        QCOMPARE(s.status, 1);

        // Standard output on a full device.
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        // Standard output goes to /dev/full, so every write to it fails; the tool must report this
        // and exit with 1.
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(VARNOTOOL), {QStringLiteral("to-xml"), QStringLiteral("f.VARNO")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(p.readAllStandardError(),
                 QByteArray("Impossibile scrivere l'uscita: No space left on device\n"));
    }

    void errorsOnStandardError() {
        Run r = varnotool({QStringLiteral("to-xml"), QStringLiteral("missing.VARNO")}, m_dir.path());
        QCOMPARE(r.status, 1);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err, "Cannot open file \"missing.VARNO\". " + Sistema::FileMancante().toUtf8() + '\n');
        r = varnotool({QStringLiteral("new"), QStringLiteral("--date"), QStringLiteral("2009-02-30"),
                       QStringLiteral("x.VARNO")},
                      m_dir.path());
        // An impossible date such as 2009-02-30 is a usage error: status 2, and no file is
        // created.
        QCOMPARE(r.status, 2);
        QVERIFY(!QFile::exists(path("x.VARNO")));
        r = varnotool({QStringLiteral("frobnicate")}, m_dir.path());
        QCOMPARE(r.status, 2);
        // An unknown command makes the tool print its usage, which lists the check syntax, on
        // standard error.
        QVERIFY(r.err.contains("varnotool check FILE..."));
    }
};

QTEST_GUILESS_MAIN(TestVarnotool)
#include "tst_varnotool.moc"
