/*
 * Tests the INI handling that fills a new form's ten identification fields and remembers them on
 * save. IniFile reads and writes single keys, LeggiIni and ScriviIni move the ten CONFIG values
 * between the file and a TIniDati, and AvanzaNumeroScheda steps the form number kept under
 * SchedaN. The helpers nuova and salva repeat the order the form code uses: read, append, assign,
 * post; then advance, read, remember, write. All tests share one temporary directory, and init
 * removes the file before each test so every test starts with no file. The tests cover parsing,
 * length and encoding, keeping unrelated lines, refused and full-disk writes, unusual files,
 * permissions, integer conversion and number formatting.
 */
#include "record/Dataset.h"
#include "record/FieldDef.h"
#include "record/FormRecord.h"
#include "record/IniDati.h"
#include "record/IniFile.h"
#include "record/VarnoError.h"
#include "tests/support/DiscoPieno.h"
#include "tests/support/Sistema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestIniFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Every test uses this one path; writeKeepsTheRestOfTheFile checks that it is the only file
    // left in the directory after a write.
    QString iniPath() const { return m_dir.filePath(QStringLiteral("Varno.Ini")); }

    // Truncate drops whatever an earlier step wrote. A failed QVERIFY here returns only from this
    // helper. The file closes when f leaves scope, so the bytes are on disk before the caller
    // reads them.
    void writeFile(const QByteArray& bytes) {
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Gives an empty array when the file cannot be opened, so a comparison against expected
    // content fails instead of stopping the test.
    QByteArray fileBytes() const {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The newRecord connection makes append run TblSchedaNewRecord, so each appended record starts
    // with the handler's values, as in the record tests.
    static std::unique_ptr<Dataset> formDataset() {
        auto ds = std::make_unique<Dataset>(QStringLiteral("TblScheda"));
        ds->createFields(SchemaScheda());
        QObject::connect(ds.get(), &Dataset::newRecord, ds.get(), [](Dataset* d) { TblSchedaNewRecord(d); });
        return ds;
    }

    // New as the main window does it: the record appended, then the ten values assigned.
    static void nuova(Dataset& ds, const IniFile& ini) {
        // createDataSet opens an empty dataset on the schema fields; append needs it to be open.
        ds.createDataSet();
        TIniDati dati;
        // The file is read once, before the record exists. AssegnaDatiIni runs after append, so
        // the ten values replace the empty strings the new-record handler set.
        LeggiIni(ini, dati);
        ds.append();
        AssegnaDatiIni(ds, dati);
        // Post commits the insert, so the record is in browse state when the test edits it.
        ds.post();
    }

    // The INI part of Save: the advance for a new form, then the nine values remembered.
    static void salva(Dataset& ds, IniFile& ini, bool nuovaScheda) {
        // The advance runs before LeggiIni so the dati that ScriviIni writes back already hold the
        // stepped number. Reading first would write the old number back over it. For example, 0007
        // in the form becomes SchedaN=0008 in the file.
        if (nuovaScheda)
            AvanzaNumeroScheda(ini, ds.fieldByName(QStringLiteral("S1_SchedaN"))->asString());
        TIniDati dati;
        LeggiIni(ini, dati);
        RicordaDatiScheda(ds, dati);
        ScriviIni(ini, dati);
    }

    static void set(Dataset& ds, const char* field, const QString& text) {
        ds.fieldByName(QLatin1String(field))->setAsString(text);
    }

private slots:
    // Runs before each test. Owner write permission is restored first because refusedWrite leaves
    // the file read-only, which could block the removal.
    void init() {
        QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(iniPath());
    }

    // Setting Comune before reading checks that LeggiIni resets every field of dati, not only the
    // keys it finds.
    void noFileAtAll() {
        IniFile ini(iniPath());
        TIniDati dati;
        dati.Comune = QStringLiteral("vecchio");
        LeggiIni(ini, dati);
        QCOMPARE(dati, TIniDati());
        QCOMPARE(LeggiIndirizzoServer(ini), QString());
        QVERIFY(!QFile::exists(iniPath())); // reading makes nothing

        // New gives ten empty identification fields, empty text rather than null.
        auto ds = formDataset();
        nuova(*ds, ini);
        // ChiaviConfig pairs each INI key with its form field. Each field must hold empty text,
        // not null.
        for (const ChiaveIni& k : ChiaviConfig()) {
            const Field* f = ds->fieldByName(QLatin1String(k.campo));
            QVERIFY2(!f->isNull(), k.campo);
            QCOMPARE(f->asString(), QString());
        }

        // Saving creates the file with the ten keys; the advance wrote SchedaN first.
        set(*ds, "S1_Squadra", QStringLiteral("12"));
        set(*ds, "S1_SchedaN", QStringLiteral("0007"));
        // The edits are posted first so RicordaDatiScheda reads committed values.
        ds->post();
        salva(*ds, ini, true);
        // A new file gets CRLF line ends. SchedaN comes first because the advance created the file
        // with that key, and ScriviIni then adds the other nine in its own order. 0007 becomes
        // 0008, keeping four digits.
        QCOMPARE(fileBytes(),
                 QByteArray("[CONFIG]\r\nSchedaN=0008\r\nSquadra=12\r\nIstatReg=\r\nIstatProv=\r\n"
                            "IstatComune=\r\nCodLocIstat=\r\nSezCensIstat=\r\nProvincia=\r\n"
                            "Comune=\r\nLocalita=\r\n"));
    }

    void readingRules() {
        // The rules this content shows: lines before any section are ignored. Section and key
        // names match without regard to case and surrounding blanks. Lines starting with ';' and
        // lines without '=' are skipped. Values are trimmed of blanks and tabs. One matching pair
        // of outer quotes is removed and the blanks inside it are kept. The first '=' splits key
        // from value. The first occurrence of a key wins.
        writeFile("; identificazione della squadra\n"
                  "Squadra=fuori da ogni sezione\n"
                  "[ config ]\n"
                  "  squadra  =   12  \r\n"
                  "SCHEDAN=0041\n"
                  "; Comune=commento\n"
                  "Comune = \" San Giovanni \" \n"
                  "Localita='Borgo'\n"
                  "Provincia=\"Aquila'\n"
                  "IstatReg=\"\"\n"
                  "IstatProv=\"\"\"\n"
                  "IstatComune= a = b \n"
                  "\tCodLocIstat\t=\t\xa0x\xa0\t\n"
                  "riga senza uguale\n"
                  "Localita=seconda\n"
                  "[Server]\n"
                  "ip_address = 10.0.0.1:8080\n"
                  "[CONFIG]\n"
                  "SezCensIstat=dalla seconda sezione\n"); // only the first section of a name is read
        IniFile ini(iniPath());
        TIniDati dati;
        LeggiIni(ini, dati);
        QCOMPARE(dati.Squadra, QStringLiteral("12"));
        QCOMPARE(dati.SchedaN, QStringLiteral("0041"));
        QCOMPARE(dati.Comune, QStringLiteral(" San Giovanni "));
        QCOMPARE(dati.Localita, QStringLiteral("Borgo")); // the first of two
        // The quotes do not match, so both stay.
        QCOMPARE(dati.Provincia, QStringLiteral("\"Aquila'"));
        QCOMPARE(dati.IstatReg, QString());
        // Three quotes count as one quoted pair around a single quote character, so one quote is
        // left.
        QCOMPARE(dati.IstatProv, QStringLiteral("\""));
        // Only the first '=' separates the key, so "a = b" is the value, trimmed at its ends.
        QCOMPARE(dati.IstatComune, QStringLiteral("a = b"));
        QCOMPARE(dati.CodLocIstat,
                 QStringLiteral("\u00a0x\u00a0")); // tabs are blanks, no-break spaces are not
        // SezCensIstat exists only in the second CONFIG section, which is never read, so the value
        // is empty.
        QCOMPARE(ini.readString(QStringLiteral("CONFIG"), QStringLiteral("SezCensIstat")), QString());
        QCOMPARE(LeggiIndirizzoServer(ini), QStringLiteral("10.0.0.1:8080"));
        // A section that does not exist gives the supplied default.
        QCOMPARE(ini.readString(QStringLiteral("NESSUNA"), QStringLiteral("x"), QStringLiteral("def")),
                 QStringLiteral("def"));
    }

    void valueLengthAndCodePage() {
        // 3000 bytes is more than the 2047-character limit the reads below expect.
        const QByteArray big(3000, 'z');
        writeFile("[CONFIG]\r\nComune=" + big + "\r\nLocalita=\"" + big +
                  "\"\r\nProvincia=Citt\xe0 \x80\r\n");
        IniFile ini(iniPath());
        // A long unquoted value is cut to 2047 characters.
        QCOMPARE(ini.readString(QStringLiteral("CONFIG"), QStringLiteral("Comune")).size(), 2047);
        // The quoted value also comes back as exactly 2047 letters, with no quote left at either
        // end.
        QCOMPARE(ini.readString(QStringLiteral("CONFIG"), QStringLiteral("Localita")), QString(2047, u'z'));
        // The file's bytes are read as Windows-1252, as the expected text shows.
        QCOMPARE(ini.readString(QStringLiteral("CONFIG"), QStringLiteral("Provincia")),
                 QStringLiteral("Città €"));

        // A file with Windows-1252 bytes is written back in the same encoding, and the value reads
        // back unchanged.
        ini.writeString(QStringLiteral("CONFIG"), QStringLiteral("Comune"), QStringLiteral("Forlì"));
        QVERIFY(fileBytes().contains("\r\nComune=Forl\xec\r\n"));
        QCOMPARE(ini.readString(QStringLiteral("CONFIG"), QStringLiteral("Comune")), QStringLiteral("Forlì"));
    }

    // The content mixes comments, blank lines, key case and spacing that differ from the code's,
    // and a later section that uses the same key name.
    void writeKeepsTheRestOfTheFile() {
        const QByteArray before = "; installato a mano\n"
                                  "\n"
                                  "[SERVER]\n"
                                  "IP_ADDRESS=server.example:8080\n"
                                  "\n"
                                  "[Config]\n"
                                  "  squadra = 7\n"
                                  "Extra=resta\n"
                                  "; nota sul comune\n"
                                  "comune=Vecchio\n"
                                  "\n"
                                  "[ALTRO]\n"
                                  "Squadra=non toccare\n"
                                  "; fine";
        writeFile(before);
        IniFile ini(iniPath());
        TIniDati dati;
        LeggiIni(ini, dati);
        QCOMPARE(dati.Squadra, QStringLiteral("7"));
        dati.Squadra = QStringLiteral("12");
        dati.Comune = QStringLiteral("L'Aquila");
        // CR and LF each become a blank, so the value stays on one line: "\r\n" turns into two
        // blanks and IP_ADDRESS never becomes a key of its own.
        dati.Provincia = QStringLiteral("AQ\r\nIP_ADDRESS=intruso"); // a line break stays inside the value
        ScriviIni(ini, dati);
        // Existing keys are rewritten in place as key=value, keeping the file's spelling
        // ("squadra", "comune"). Other lines are kept as they were. Keys the section lacks go
        // after its last key line and before the blank line. The file's LF line ends are kept, and
        // [ALTRO] is not touched.
        QCOMPARE(fileBytes(), QByteArray("; installato a mano\n"
                                         "\n"
                                         "[SERVER]\n"
                                         "IP_ADDRESS=server.example:8080\n"
                                         "\n"
                                         "[Config]\n"
                                         "squadra=12\n"
                                         "Extra=resta\n"
                                         "; nota sul comune\n"
                                         "comune=L'Aquila\n"
                                         "SchedaN=\n"
                                         "IstatReg=\n"
                                         "IstatProv=\n"
                                         "IstatComune=\n"
                                         "CodLocIstat=\n"
                                         "SezCensIstat=\n"
                                         "Provincia=AQ  IP_ADDRESS=intruso\n"
                                         "Localita=\n"
                                         "\n"
                                         "[ALTRO]\n"
                                         "Squadra=non toccare\n"
                                         "; fine"));
        // The server address is still read after the rewrite.
        QCOMPARE(LeggiIndirizzoServer(ini), QStringLiteral("server.example:8080"));

        // A missing section goes at the end, after a last line that had no line end.
        writeFile("[SERVER]\r\nIP_ADDRESS=1.2.3.4");
        ini.writeString(QStringLiteral("CONFIG"), QStringLiteral("Squadra"), QStringLiteral("5"));
        // The last line gets the file's CRLF before the new section is added.
        QCOMPARE(fileBytes(), QByteArray("[SERVER]\r\nIP_ADDRESS=1.2.3.4\r\n[CONFIG]\r\nSquadra=5\r\n"));
        // Hidden is included so that a dot-named leftover would also be listed.
        const QStringList left = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{QStringLiteral("Varno.Ini")}); // no temporary file stays behind
    }

    void refusedWrite() {
        writeFile("[CONFIG]\r\nSchedaN=0041\r\n");
        // Read-only for everyone, so the write is refused.
        QVERIFY(QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        IniFile ini(iniPath());
        TIniDati dati;
        dati.Squadra = QStringLiteral("12");
        try {
            ScriviIni(ini, dati);
            QFAIL("a read-only file was written");
        } catch (const VarnoError& e) {
            // The error message must name the file path.
            QVERIFY2(e.message().contains(iniPath()), qPrintable(e.message()));
        }
        // The advance swallows the same failure and leaves the key alone.
        QVERIFY(!AvanzaNumeroScheda(ini, QStringLiteral("0041")));
        QCOMPARE(fileBytes(), QByteArray("[CONFIG]\r\nSchedaN=0041\r\n"));

        // A folder where the file should be.
        IniFile onDir(m_dir.path());
        // A directory at the path makes the write throw.
        QVERIFY_THROWS_EXCEPTION(VarnoError,
                                 onDir.writeString(QStringLiteral("CONFIG"), QStringLiteral("a"), {}));
    }

    // On a full disk neither the advance nor the ten-key write may leave an emptied file: the
    // write fails naming the file, and the old bytes stay as they were.
    void fullDisk_data() {
        // One row per mode that DiscoPieno::modi returns.
        QTest::addColumn<QString>("modo");
        for (const QString& m : DiscoPieno::modi())
            QTest::newRow(qPrintable(m)) << m;
    }

    void fullDisk() {
        QFETCH(QString, modo);
        DiscoPieno disco(modo);
        // A non-empty motivo means this mode cannot run here, and that text becomes the skip
        // reason.
        if (!disco.motivo().isEmpty())
            QSKIP(qPrintable(disco.motivo()));
        const QString path = disco.percorso(QStringLiteral("Varno.Ini"));
        const QByteArray old =
            "[CONFIG]\r\nSquadra=12\r\nSchedaN=0041\r\n[SERVER]\r\nIP_ADDRESS=10.1.2.3:8080\r\n";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(old), old.size());
        }
        IniFile ini(path);
        TIniDati dati;
        LeggiIni(ini, dati);
        dati.Comune = QStringLiteral("Città");
        // The disk is filled only after the file is written and read, so both writes below meet a
        // full disk.
        disco.riempi();
        // The advance reports failure with false and does not throw.
        QVERIFY(!AvanzaNumeroScheda(ini, QStringLiteral("0041")));
        QString error;
        try {
            ScriviIni(ini, dati);
        } catch (const VarnoError& e) {
            error = e.message();
        }
        // Space is freed before the checks so the file can be opened and read.
        disco.svuota();
        QVERIFY2(error.contains(path), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
        QStringList left = QDir(disco.cartella()).entryList(QDir::Files | QDir::Hidden);
        // The file named riempitivo is left out of the listing, so any other extra entry is
        // something the failed writes left behind.
        left.removeAll(QStringLiteral("riempitivo"));
        QCOMPARE(left, QStringList{QStringLiteral("Varno.Ini")});
    }

    // Line ends of every kind; only regular files are read; UTF-8 written by hand is read as
    // UTF-8 and written back so.
    void strangeFiles() {
        IniFile ini(iniPath());
        // CR-only line ends. Section and key names are looked up in lower case below.
        writeFile("[CONFIG]\rSquadra=12\rComune=Paganica\r[SERVER]\rIP_ADDRESS=1.2.3.4\r");
        QCOMPARE(ini.readString(QStringLiteral("config"), QStringLiteral("comune")),
                 QStringLiteral("Paganica"));
        QCOMPARE(LeggiIndirizzoServer(ini), QStringLiteral("1.2.3.4"));
        ini.writeString(QStringLiteral("CONFIG"), QStringLiteral("SchedaN"), QStringLiteral("0042"));
        // The new key goes after the section's last key, before [SERVER], and ends with the file's
        // own CR.
        QCOMPARE(fileBytes(),
                 QByteArray(
                     "[CONFIG]\rSquadra=12\rComune=Paganica\rSchedaN=0042\r[SERVER]\rIP_ADDRESS=1.2.3.4\r"));
        // Mixed line ends, and a last line with no line end.
        writeFile("[CONFIG]\nSquadra=1\r\nComune=x\r[SERVER]\nIP_ADDRESS=h:80");
        QCOMPARE(ini.readString(QStringLiteral("CONFIG"), QStringLiteral("Comune")), QStringLiteral("x"));
        QCOMPARE(LeggiIndirizzoServer(ini), QStringLiteral("h:80"));

        // UTF-8, as an editor on this system writes it: read as UTF-8, written back in UTF-8.
        writeFile("[CONFIG]\r\nComune=Citt\xC3\xA0\r\n; perch\xC3\xA9\r\n");
        QCOMPARE(ini.readString(QStringLiteral("CONFIG"), QStringLiteral("Comune")),
                 QStringLiteral("Citt\u00E0"));
        // The new key goes after the last key line, so the trailing comment stays last.
        ini.writeString(QStringLiteral("CONFIG"), QStringLiteral("Provincia"),
                        QStringLiteral("L'Aquila \u00E8"));
        QCOMPARE(fileBytes(),
                 QByteArray("[CONFIG]\r\nComune=Citt\xC3\xA0\r\nProvincia=L'Aquila \xC3\xA8\r\n; "
                            "perch\xC3\xA9\r\n"));
        // Windows-1252, and bytes that are not UTF-8, stay Windows-1252.
        writeFile("[CONFIG]\r\nComune=Citt\xE0\r\n");
        QCOMPARE(ini.readString(QStringLiteral("CONFIG"), QStringLiteral("Comune")),
                 QStringLiteral("Citt\u00E0"));
        ini.writeString(QStringLiteral("CONFIG"), QStringLiteral("Localita"), QStringLiteral("Pogget\u00E0"));
        QCOMPARE(fileBytes(), QByteArray("[CONFIG]\r\nComune=Citt\xE0\r\nLocalita=Pogget\xE0\r\n"));
        // Plain ASCII has no encoding to keep: new text goes in Windows-1252.
        writeFile("[CONFIG]\r\n");
        ini.writeString(QStringLiteral("CONFIG"), QStringLiteral("Comune"), QStringLiteral("Citt\u00E0"));
        QCOMPARE(fileBytes(), QByteArray("[CONFIG]\r\nComune=Citt\xE0\r\n"));

        // A FIFO at the path (on Windows the NUL device): reading gives the defaults at once,
        // writing fails naming the file.
        QFile::remove(iniPath());
        // NonFile gives a path that is not a regular file. An empty result means none could be
        // made.
        const QString other = Sistema::NonFile(m_dir.path());
        QVERIFY(!other.isEmpty());
        IniFile pipe(other);
        // The timer checks that reading the special file returns at once instead of waiting for a
        // writer.
        QElapsedTimer clock;
        clock.start();
        TIniDati dati;
        dati.Comune = QStringLiteral("resta");
        LeggiIni(pipe, dati);
        // The defaults come back, so Comune's earlier value is cleared.
        QCOMPARE(dati, TIniDati());
        QVERIFY_THROWS_EXCEPTION(VarnoError, ScriviIni(pipe, dati));
        QVERIFY(!AvanzaNumeroScheda(pipe, QStringLiteral("1")));
        QVERIFY(clock.elapsed() < 2000);
        QFile::remove(other);
        // A device that never ends.
        IniFile device{QLatin1String(Sistema::DispositivoSenzaFine)};
        // A device that never ends gives the default instead of being read without end.
        QCOMPARE(device.readString(QStringLiteral("CONFIG"), QStringLiteral("Comune"), QStringLiteral("d")),
                 QStringLiteral("d"));
        QVERIFY_THROWS_EXCEPTION(VarnoError,
                                 device.writeString(QStringLiteral("CONFIG"), QStringLiteral("a"), {}));
    }

    void writeKeepsPermissions() {
        // A non-empty PermessiPosix text means the check cannot run here, and the text is the skip
        // reason.
        if (*Sistema::PermessiPosix)
            QSKIP(Sistema::PermessiPosix);
        writeFile("[CONFIG]\r\n");
        const auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(iniPath(), perms));
        IniFile(iniPath()).writeString(QStringLiteral("CONFIG"), QStringLiteral("Squadra"),
                                       QStringLiteral("1"));
        // The User flags are masked out because they report the current user's access. Only the
        // owner, group and other bits must match what was set before the write.
        QCOMPARE(QFile::permissions(iniPath()) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 perms);
    }

    void conversion_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        // Each row gives an input, whether TestoInIntero accepts it, and the value it should give.
        const struct {
            const char* text;
            bool ok;
            int value;
        } rows[] = {
            {"7", true, 7},
            {"0041", true, 41},
            {"   12", true, 12},
            {"+9", true, 9},
            {"-5", true, -5},
            {"$1F", true, 31},
            {"x1f", true, 31},
            {"X1F", true, 31},
            {"0x10", true, 16},
            {"0X10", true, 16},
            {"-$10", true, -16},
            {"$FFFFFFFF", true, -1},
            {"2147483647", true, 2147483647},
            {"-2147483648", true, int(-2147483647 - 1)},
            {"2147483648", false, 0},
            {"$100000000", false, 0},
            {"12a", false, 0},
            {"12 ", false, 0},
            {"", false, 0},
            {"   ", false, 0},
            {"-", false, 0},
            {"$", false, 0},
            {"0x", false, 0},
            {"- 5", false, 0},
            {"\t5", false, 0},
            {"1e3", false, 0},
            {"$G", false, 0},
            {"1.0", false, 0},
        };
        // QTest needs a non-empty row name, so the empty input is labelled "empty".
        for (const auto& r : rows)
            QTest::newRow(r.text[0] ? r.text : "empty") << QString::fromLatin1(r.text) << r.ok << r.value;
    }

    // The rows show the rules. Leading spaces are allowed, but not tabs or trailing blanks. A sign
    // is optional, and before a hex number it negates it ("-$10" gives -16). Hex takes a $, x, X,
    // 0x or 0X prefix. Hex up to 32 bits wraps, so $FFFFFFFF gives -1. A decimal number outside
    // the 32-bit range is refused.
    void conversion() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        const std::optional<qint32> n = TestoInIntero(text);
        QCOMPARE(n.has_value(), ok);
        if (ok)
            QCOMPARE(*n, value);
    }

    // At least four digits, padded with zeros. A minus sign goes before the zeros. Wider numbers
    // are not cut. The argument is 64-bit, so 2147483648 is formatted whole.
    void numberPattern() {
        QCOMPARE(FormatoNumeroScheda(0), QStringLiteral("0000"));
        QCOMPARE(FormatoNumeroScheda(8), QStringLiteral("0008"));
        QCOMPARE(FormatoNumeroScheda(42), QStringLiteral("0042"));
        QCOMPARE(FormatoNumeroScheda(10000), QStringLiteral("10000"));
        QCOMPARE(FormatoNumeroScheda(-4), QStringLiteral("-0004"));
        QCOMPARE(FormatoNumeroScheda(2147483648LL), QStringLiteral("2147483648"));
    }

    void advanceThroughSaves() {
        writeFile("[CONFIG]\r\nSquadra=12\r\nSchedaN=0041\r\nComune=Vecchio\r\n");
        IniFile ini(iniPath());
        auto ds = formDataset();
        nuova(*ds, ini);
        // A new form shows the file's number unchanged; it is stepped only on save.
        QCOMPARE(ds->fieldByName(QStringLiteral("S1_SchedaN"))->asString(), QStringLiteral("0041"));
        set(*ds, "S1_Comune", QStringLiteral("Nuovo"));
        ds->post();
        // A new form's save steps 0041 to 0042 and records Comune.
        salva(*ds, ini, true);
        TIniDati dati;
        LeggiIni(ini, dati);
        QCOMPARE(dati.SchedaN, QStringLiteral("0042"));
        QCOMPARE(dati.Comune, QStringLiteral("Nuovo"));

        // Saved again, no longer new: the number stays, the nine values are recorded.
        set(*ds, "S1_Comune", QStringLiteral("Altro"));
        ds->post();
        // This save is not for a new form, so no advance happens and SchedaN stays 0042.
        salva(*ds, ini, false);
        LeggiIni(ini, dati);
        QCOMPARE(dati.SchedaN, QStringLiteral("0042"));
        QCOMPARE(dati.Comune, QStringLiteral("Altro"));

        // A number that is not an integer leaves the key, and the other nine are still written.
        nuova(*ds, ini);
        set(*ds, "S1_SchedaN", QStringLiteral("12a"));
        set(*ds, "S1_Squadra", QStringLiteral("7"));
        ds->fieldByName(QStringLiteral("S1_Provincia"))->clear();
        ds->post();
        // "12a" is not an integer, so the advance returns false and leaves the key as it was.
        QVERIFY(!AvanzaNumeroScheda(ini, QStringLiteral("12a")));
        // Inside salva the same advance fails silently, and ScriviIni still writes the nine
        // remembered values.
        salva(*ds, ini, true);
        LeggiIni(ini, dati);
        QCOMPARE(dati.SchedaN, QStringLiteral("0042"));
        QCOMPARE(dati.Squadra, QStringLiteral("7"));
        QCOMPARE(dati.Comune, QStringLiteral("Altro"));
        QVERIFY(fileBytes().contains("\r\nProvincia=\r\n")); // a null field gives an empty value

        // -5 plus one is -4, formatted with the sign before four digits.
        QVERIFY(AvanzaNumeroScheda(ini, QStringLiteral("-5")));
        QCOMPARE(ini.readString(QStringLiteral("CONFIG"), QStringLiteral("SchedaN")),
                 QStringLiteral("-0004"));
        // 9999 plus one needs five digits, and no padding is added.
        QVERIFY(AvanzaNumeroScheda(ini, QStringLiteral("9999")));
        QCOMPARE(ini.readString(QStringLiteral("CONFIG"), QStringLiteral("SchedaN")),
                 QStringLiteral("10000"));
    }

    // The values are longer than their fields on purpose.
    void newCutsToFieldSize() {
        writeFile("[CONFIG]\r\nSchedaN=10000\r\nSquadra=ABCDE\r\nComune=\"" + QByteArray(60, 'c') + "\"\r\n");
        IniFile ini(iniPath());
        auto ds = formDataset();
        nuova(*ds, ini);
        // Assigning cuts each value to its field size: SchedaN to four characters, Squadra to
        // three, and Comune to fifty once its quotes are removed.
        QCOMPARE(ds->fieldByName(QStringLiteral("S1_SchedaN"))->asString(), QStringLiteral("1000"));
        QCOMPARE(ds->fieldByName(QStringLiteral("S1_Squadra"))->asString(), QStringLiteral("ABC"));
        QCOMPARE(ds->fieldByName(QStringLiteral("S1_Comune"))->asString(), QString(50, u'c'));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
