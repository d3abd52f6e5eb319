/*
 * Checks saving datasets to files and loading them back: binary packets in .VARNO and .bin files,
 * XML files, round trips between the two, which values are stored and how, matching of fields by
 * name and kind, and what failed loads and saves report and leave behind. Each check saves with
 * Dataset::saveToFile, loads with loadFromFile into another dataset, and compares rows, bytes or
 * VarnoError messages, with loadError and saveError catching the failures. Files go into one
 * temporary folder owned by the test object, except where a check needs its own folder, a full
 * disk or a read-only folder. Memory use is measured in a child process by loadPeakBytes, and its
 * bounds are skipped when AddressSanitizer is present.
 */
#include "record/BinaryPacketReader.h"
#include "record/BinaryPacketWriter.h"
#include "record/DatasetPacket.h"
#include "record/VarnoError.h"
#include "tests/record/PacketTestUtil.h"
#include "tests/support/DiscoPieno.h"
#include "tests/support/Figlio.h"
#include "tests/support/Sistema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace PacketTest;

// AddressSanitizer pads every allocation, so memory is measured in the ordinary build only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
// A compiler with neither __SANITIZE_ADDRESS__ nor __has_feature counts as unsanitized, so the
// memory bounds are checked there.
constexpr bool kSanitized = false;
#endif

namespace {

// A missing or unreadable file yields an empty array, so a comparison with earlier bytes fails
// instead of throwing.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open records a test failure and returns from this helper only; the calling check goes
// on.
void writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Returns the VarnoError message of a failed load, or an empty string when the load succeeds;
// *code is set only on a VarnoError, so callers initialise it.
QString loadError(Dataset& ds, const QString& path, int* code = nullptr) {
    try {
        ds.loadFromFile(path);
    } catch (const VarnoError& e) {
        if (code)
            *code = e.code();
        return e.message();
    }
    return QString();
}

// The same for a save; only the message is kept.
QString saveError(Dataset& ds, const QString& path) {
    try {
        ds.saveToFile(path);
    } catch (const VarnoError& e) {
        return e.message();
    }
    return QString();
}

// A form with something in every kind of field, pictures included.
void fillForm(Dataset& ds) {
    auto set = [&](const char* name, const QVariant& v) {
        ds.fieldByName(QString::fromLatin1(name))->setValue(v);
    };
    set("S1_Squadra", QByteArray("A12"));
    set("S1_SchedaN", QByteArray("0007"));
    set("S1_Data", QDateTime(QDate(2009, 4, 23), QTime(12, 30, 45), Qt::UTC));
    set("S1_Via", QByteArray("Via dell'Aquila"));
    set("S1_Comune", QByteArray("L'Aquila \xE8"));
    set("S2_NUnitaUsoA", -1);
    set("S2_Occupanti", 123456);
    set("S3_TM_A1", true);
    set("S8_VisitaNonEseguitaAltro", QByteArray(255, 'w'));
    set("S9_Annotazioni", QByteArray("Crepa d'angolo\r\nlato nord <\"&\\>\t"));
    // 70 000 bytes following (i × 131) >> 3, so neighbouring bytes differ; S9_Foto gets the first
    // 12 345 of them.
    QByteArray picture(70000, '\0');
    for (qsizetype i = 0; i < picture.size(); ++i)
        picture[i] = char((i * 131) >> 3);
    set("S1_FotocopiaAggregato", picture);
    set("S9_Foto", picture.left(12345));
    // Post ends the edit, so the values are in the row before any save or mergeChangeLog.
    ds.post();
}

// The resident memory a load adds, measured in a child process so that earlier tests do not
// hide it; -1 when the child failed. *message gets the load's error text.
qint64 loadPeakBytes(const QString& path, QString* message) {
    // The child takes the resident memory before the load and the peak after it, and writes the
    // difference in bytes, a newline, then the UTF-8 error text.
    const auto esito = InUnFiglio([&](QByteArray& out) {
        const qint64 before = MemoriaResidenteKb();
        Dataset ds(QStringLiteral("TblScheda"));
        const QString error = loadError(ds, path);
        out = QByteArray::number((PiccoMemoriaResidenteKb() - before) * 1024) + '\n' + error.toUtf8();
        return 0;
    });
    // With no result or a nonzero child code the result is -1 and *message stays untouched.
    if (!esito || esito->codice != 0)
        return -1;
    const QByteArray& got = esito->uscita;
    // The number is what precedes the first newline, the message everything after it, newlines
    // included.
    const qsizetype nl = got.indexOf('\n');
    *message = QString::fromUtf8(got.mid(nl + 1));
    return got.left(nl).toLongLong();
}

} // namespace

class TestDatasetFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // m_dir lives as long as the test object, so every check writes into the same folder, and a
    // name such as bad.VARNO is overwritten by each data row.
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void newFormSavedAndReopened() {
        auto ds = formDataset();
        newForm(*ds);
        // newForm ends with mergeChangeLog, so a new form has no pending changes.
        QCOMPARE(ds->changeCount(), 0);
        ds->saveToFile(path("new.VARNO"));
        const QByteArray first = readAll(path("new.VARNO"));
        // Offset 22 holds the row offset; for the form it is 5834, the size of the header and the
        // metadata of 262 columns.
        QCOMPARE(qFromLittleEndian<quint16>(first.constData() + 22), quint16(5834));

        auto other = formDataset();
        other->loadFromFile(path("new.VARNO"));
        QCOMPARE(other->state(), Dataset::State::Browse);
        // One browsing record with the schema's columns, IdScheda 1 and read-only, and the next
        // auto-increment value 2 read from AUTOINCVALUE.
        QCOMPARE(other->recordCount(), 1);
        QCOMPARE(other->columns(), SchemaScheda());
        QCOMPARE(other->rows(), ds->rows());
        QCOMPARE(other->autoIncValue(), 2);
        QCOMPARE(other->fieldByName(QStringLiteral("IdScheda"))->asInteger(), 1);
        QVERIFY(other->fieldByName(QStringLiteral("IdScheda"))->readOnly());
        // Reopened and saved, the file is the same: IdScheda 1, AUTOINCVALUE 2.
        other->mergeChangeLog();
        other->saveToFile(path("again.VARNO"));
        QCOMPARE(readAll(path("again.VARNO")), first);
    }

    // Binary to XML through a dataset with no field objects, then XML back to binary through a
    // form dataset; the XML and the final binary must both match byte for byte.
    void fullFormRoundTrips() {
        auto ds = formDataset();
        newForm(*ds);
        fillForm(*ds);
        ds->mergeChangeLog();
        ds->saveToFile(path("full.VARNO"));
        const QByteArray binary = readAll(path("full.VARNO"));

        // Binary to XML to binary.
        auto a = std::make_unique<Dataset>();
        // A plain Dataset has no field objects of its own, so it takes whatever columns the file
        // brings.
        a->loadFromFile(path("full.VARNO"));
        a->saveToFile(path("full.Xml"));
        const QByteArray xml = readAll(path("full.Xml"));
        QVERIFY(xml.startsWith("<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET"));
        // The XML file equals what xmlData renders for the original dataset, including the text
        // before DATAPACKET.
        QCOMPARE(xml, ds->xmlData());
        auto b = formDataset();
        b->loadFromFile(path("full.Xml"));
        QCOMPARE(b->rows(), ds->rows());
        b->saveToFile(path("back.VARNO"));
        // The binary rebuilt from XML matches the first one, so the XML keeps every value,
        // pictures and line breaks included.
        QCOMPARE(readAll(path("back.VARNO")), binary);

        const QVariant via = b->fieldByName(QStringLiteral("S1_Via"))->value();
        QCOMPARE(via.toByteArray(), QByteArray("Via dell'Aquila"));
        QCOMPARE(b->fieldByName(QStringLiteral("S9_Foto"))->asBytes().size(), 12345);
    }

    void storedValueRules() {
        auto ds = formDataset();
        newForm(*ds);
        // Trailing blanks are dropped: Via Roma followed by three blanks is stored as the 8 bytes
        // of Via Roma.
        ds->fieldByName(QStringLiteral("S1_Via"))->setValue(QByteArray("Via Roma   "));
        ds->fieldByName(QStringLiteral("CodiceRichiesta"))->clear();
        ds->fieldByName(QStringLiteral("S9_Annotazioni"))->setValue(QByteArray("testo"));
        // A null QByteArray set after a text makes the cell Null again, not an empty text.
        ds->fieldByName(QStringLiteral("S9_Annotazioni"))->setValue(QByteArray());
        ds->post();
        const DataPacket p = DatasetPacket::fromDataset(*ds);
        const int via = ds->columnIndex(QStringLiteral("S1_Via"));
        QCOMPARE(p.rows[0].values[via].toByteArray(), QByteArray("Via Roma"));
        QCOMPARE(p.rows[0].states[ds->columnIndex(QStringLiteral("CodiceRichiesta"))], CellState::Null);
        // A cell cleared with clear and a cell set back to a null array both end up Null.
        QCOMPARE(p.rows[0].states[ds->columnIndex(QStringLiteral("S9_Annotazioni"))], CellState::Null);
        // The empty identification texts are values: 01 00 each.
        QCOMPARE(p.rows[0].states[ds->columnIndex(QStringLiteral("S1_Squadra"))], CellState::Value);

        ds->saveToFile(path("rules.VARNO"));
        const QByteArray b = readAll(path("rules.VARNO"));
        QVERIFY(b.contains(bytes("08 \"Via Roma\" 01 00"))); // S1_Via, then S1_NumeroCivico empty
        auto back = formDataset();
        back->loadFromFile(path("rules.VARNO"));
        QCOMPARE(back->fieldByName(QStringLiteral("S1_Via"))->asString(), QStringLiteral("Via Roma"));
        QVERIFY(back->fieldByName(QStringLiteral("CodiceRichiesta"))->isNull());
        QVERIFY(back->fieldByName(QStringLiteral("S9_Annotazioni"))->isNull());
        // The empty identification text loads back as a value: not null, and empty.
        QVERIFY(!back->fieldByName(QStringLiteral("S1_Squadra"))->isNull());
        QCOMPARE(back->fieldByName(QStringLiteral("S1_Squadra"))->asBytes(), QByteArray(""));
    }

    // xmlData posts a pending edit before rendering, but a second call adds no change and gives
    // the same bytes; on a closed dataset it throws.
    void xmlDataPostsAndChangesNothingElse() {
        auto ds = formDataset();
        newForm(*ds);
        ds->fieldByName(QStringLiteral("S1_Squadra"))->setValue(QByteArray("B7"));
        // setValue on the browsing record puts the dataset into Edit.
        QCOMPARE(ds->state(), Dataset::State::Edit);
        const QByteArray xml = ds->xmlData();
        QVERIFY(xml.contains(" S1_Squadra=\"B7\" "));
        QCOMPARE(ds->state(), Dataset::State::Browse);
        // The posted edit is the only change, and rendering again adds none.
        QCOMPARE(ds->changeCount(), 1);
        QCOMPARE(ds->xmlData(), xml);
        QCOMPARE(ds->changeCount(), 1);
        // After close there is nothing to render, so a VarnoError must come out of xmlData.
        ds->close();
        try {
            ds->xmlData();
            QFAIL("closed dataset rendered");
        } catch (const VarnoError&) {
        }
    }

    void fieldsMatchedByName() {
        // A packet with the columns of the form in another order and one unknown column.
        Dataset writer;
        writer.open({def("Extra", FieldKind::Integer), def("S1_Squadra", FieldKind::String, 3),
                     def("IdScheda", FieldKind::AutoInc)},
                    {Dataset::Row{7, QByteArray("Z9"), 5}}, 6);
        writer.saveToFile(path("order.VARNO"));
        auto ds = formDataset();
        // Columns are matched by name: the unknown Extra is dropped and the order of the file does
        // not matter.
        ds->loadFromFile(path("order.VARNO"));
        QCOMPARE(ds->fieldByName(QStringLiteral("S1_Squadra"))->asString(), QStringLiteral("Z9"));
        QCOMPARE(ds->fieldByName(QStringLiteral("IdScheda"))->asInteger(), 5);
        // S1_Via is not in the file, so its field object stays unbound.
        QVERIFY(!ds->fieldByName(QStringLiteral("S1_Via"))->bound());
        QCOMPARE(ds->autoIncValue(), 6);
        ds->append();
        // The appended record gets IdScheda 6 from the loaded auto-increment value.
        QCOMPARE(ds->fieldByName(QStringLiteral("IdScheda"))->asInteger(), 6);
    }

    void fieldOfAnotherKindRefused() {
        Dataset writer;
        writer.open({def("S1_Squadra", FieldKind::String, 3), def("S1_Data", FieldKind::String, 10)},
                    {Dataset::Row{QByteArray("A1"), QByteArray("23/04/2009")}}, 1);
        writer.saveToFile(path("kind.VARNO"));
        auto ds = formDataset();
        // The form's S1_Data is a DateTime field, so a String column of that name is refused with
        // the field, the expected and the actual kind named.
        QCOMPARE(loadError(*ds, path("kind.VARNO")),
                 QStringLiteral("Type mismatch for field 'S1_Data', expecting: DateTime actual: String"));
        // The refused load leaves the form dataset inactive.
        QVERIFY(!ds->active());
        // A dataset without field objects of its own takes the columns as they come.
        Dataset scratch;
        scratch.loadFromFile(path("kind.VARNO"));
        QCOMPARE(scratch.fieldByName(QStringLiteral("S1_Data"))->asString(), QStringLiteral("23/04/2009"));
        // Even when the previous file had the column with another kind.
        auto form = formDataset();
        newForm(*form);
        form->saveToFile(path("form.VARNO"));
        // After form.VARNO, scratch holds S1_Data as the DateTime newForm gave it, whose text the
        // check expects as 23/04/2009.
        scratch.loadFromFile(path("form.VARNO"));
        QCOMPARE(scratch.fieldByName(QStringLiteral("S1_Data"))->asString(), QStringLiteral("23/04/2009"));
        // Loading the String column again over the DateTime one must not throw; an exception here
        // fails the check.
        scratch.loadFromFile(path("kind.VARNO"));
    }

    void otherColumnKindsLoad() {
        using namespace DataPacketType;
        DataPacket p;
        // Kinds form files never use, with values near their ranges: a signed byte of -7, an
        // unsigned 4-byte value above 2^31, an 8-byte value below -2^32, and wide text with
        // non-ASCII letters.
        p.columns = {{"Tiny", make(Signed, 1), 0, {}},
                     {"Big", make(Unsigned, 4), 0, {}},
                     {"Real", make(Float, 8), 0, {}},
                     {"Day", make(Date, 4), 0, {}},
                     {"Clock", make(Time, 4), 0, {}},
                     {"Huge", make(Signed, 8), 0, {}},
                     {"Wide",
                      make(WideText, 2, VariableFlag),
                      0,
                      {{"WIDTH", UInt2, QVariant::fromValue<quint64>(200)}}},
                     {"Flag", make(Boolean, 1), 0, {}},
                     {"Short", Text2, 0, {{"WIDTH", UInt2, QVariant::fromValue<quint64>(5)}}}};
        PacketRow r;
        // Day 733520 and Clock 45045250 must read back as 2009-04-23 and 12:30:45.250.
        r.values = {QVariant::fromValue<qint64>(-7),
                    QVariant::fromValue<quint64>(4000000000u),
                    0.125,
                    qint32(733520),
                    qint32(45045250),
                    QVariant::fromValue<qint64>(-9000000000LL),
                    QStringLiteral("Città ≠ città"),
                    true,
                    QByteArray("abc")};
        r.states.fill(CellState::Value, r.values.size());
        p.rows = {r};
        // The packet goes straight to the file through the writer, with no dataset in between.
        writeAll(path("kinds.bin"), BinaryPacketWriter::write(p));

        Dataset ds;
        // A plain dataset has no field objects, so it accepts each of these kinds.
        ds.loadFromFile(path("kinds.bin"));
        QCOMPARE(ds.fieldByName(QStringLiteral("Tiny"))->asInteger(), -7);
        QCOMPARE(ds.fieldByName(QStringLiteral("Big"))->value().toLongLong(), 4000000000LL);
        QCOMPARE(ds.fieldByName(QStringLiteral("Real"))->value().toDouble(), 0.125);
        QCOMPARE(ds.fieldByName(QStringLiteral("Day"))->value().toDate(), QDate(2009, 4, 23));
        QCOMPARE(ds.fieldByName(QStringLiteral("Clock"))->value().toTime(), QTime(12, 30, 45, 250));
        QCOMPARE(ds.fieldByName(QStringLiteral("Huge"))->value().toLongLong(), -9000000000LL);
        QCOMPARE(ds.fieldByName(QStringLiteral("Wide"))->asString(), QStringLiteral("Città ≠ città"));
        QVERIFY(ds.fieldByName(QStringLiteral("Flag"))->asBoolean());
        QCOMPARE(ds.fieldByName(QStringLiteral("Short"))->asString(), QStringLiteral("abc"));
        // Saved again, each column keeps its type code.
        ds.saveToFile(path("kinds2.bin"));
        // The file saved from the loaded dataset equals the one it was loaded from, so each type
        // code and the WIDTH properties survive the dataset.
        QCOMPARE(readAll(path("kinds2.bin")), readAll(path("kinds.bin")));
        ds.saveToFile(path("kinds.xml"));
        Dataset fromXml;
        fromXml.loadFromFile(path("kinds.xml"));
        // Through XML the rows still compare equal.
        QCOMPARE(fromXml.rows(), ds.rows());
    }

    void loadFailures_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        auto ds = formDataset();
        newForm(*ds);
        // good is the packet of a new form, the base that the corrupted rows start from.
        const QByteArray good = BinaryPacketWriter::write(DatasetPacket::fromDataset(*ds));
        QByteArray b;
        // An empty file gets code 0, and its message starts with the dataset's name TblScheda;
        // unnamedDatasetMessage shows the same message without a name.
        QTest::newRow("empty file") << QByteArray() << 0
                                    << QStringLiteral("TblScheda: Missing data provider or data packet");
        QTest::newRow("not a packet")
            << QByteArray("Sq1_n2 \x01\x02") << 16389 << QStringLiteral("Mismatch in datapacket.");
        b = good;
        b[4] = 4;
        QTest::newRow("version 4") << b << 16389 << QStringLiteral("Mismatch in datapacket.");
        b = good;
        b[18] = 0;
        QTest::newRow("flags 0") << b << 16387 << QStringLiteral("Datapacket contains no meta data.");
        // Even one missing byte gives the mismatch.
        QTest::newRow("cut short") << good.left(good.size() - 1) << 16389
                                   << QStringLiteral("Mismatch in datapacket.");
        b = good;
        // S1_Data follows IdScheda and three empty texts; its double becomes a NaN.
        QCOMPARE(b.mid(5834 + 77, 8), bytes("00 00 60 CC F3 D1 CC 42"));
        // 77 = 1 status byte + 66 bytes of status bits + 4 for IdScheda + 3 × 2 for the empty
        // texts; the 8 bytes there are the midnight 2009-04-23 double of the new form.
        b.replace(5834 + 77, 8, bytes("FF FF FF FF FF FF FF FF"));
        // The reader accepts the NaN without throwing, so this row's refusal comes when the load
        // turns the double into a date.
        BinaryPacketReader::read(b); // a well-formed packet
        QTest::newRow("date out of range") << b << 16389 << QStringLiteral("Mismatch in datapacket.");
    }

    void loadFailures() {
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        QFETCH(QString, message);
        writeAll(path("bad.VARNO"), content);
        auto ds = formDataset();
        // The dataset is open with a new form before the bad load, to show that a failed load also
        // closes what was open.
        newForm(*ds);
        int got = 0;
        QCOMPARE(loadError(*ds, path("bad.VARNO"), &got), message);
        QCOMPARE(got, code);
        QCOMPARE(ds->state(), Dataset::State::Inactive);
        // After the failure the dataset is Inactive and its field objects are unbound.
        QVERIFY(!ds->fieldByName(QStringLiteral("S1_Squadra"))->bound());
    }

    void unnamedDatasetMessage() {
        writeAll(path("empty.VARNO"), QByteArray());
        Dataset ds;
        // A dataset without a name gives the message with no prefix.
        QCOMPARE(loadError(ds, path("empty.VARNO")), QStringLiteral("Missing data provider or data packet"));
    }

    void fileErrors() {
        auto ds = formDataset();
        const QString missing = path("nowhere/x.VARNO");
        // The messages show the path with native separators, followed by the system's text for a
        // missing folder.
        const QString shown = QDir::toNativeSeparators(missing);
        QCOMPARE(loadError(*ds, missing),
                 QStringLiteral("Cannot open file \"%1\". %2").arg(shown, Sistema::CartellaMancante()));
        newForm(*ds);
        QCOMPARE(saveError(*ds, missing),
                 QStringLiteral("Cannot create file \"%1\". %2").arg(shown, Sistema::CartellaMancante()));
        // The failed save in the missing folder leaves no file behind.
        QVERIFY(!QFile::exists(missing));
    }

    // A save that fails leaves the earlier file exactly as it was, and no stray file beside it.
    void failedSaveKeepsEarlierFile() {
        auto ds = formDataset();
        newForm(*ds);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("SqA_n1_(23-04-2009).VARNO"));
        // The earlier file holds a new form; the pictures filled in afterwards make the next save
        // far larger than the limit.
        ds->saveToFile(target);
        const QByteArray earlier = readAll(target);
        fillForm(*ds); // 80 kB of pictures

        // The write breaks off: the file-size limit stops it half way.
        QString error;
        {
            // The limit exists only inside this block, so the later saves run without it; a
            // non-empty motivo means the limit can't be set here, and the check is skipped.
            LimiteScrittura limite(20000);
            if (!limite.motivo().isEmpty())
                QSKIP(qPrintable(limite.motivo()));
            error = saveError(*ds, target);
        }
        // The message names the target as given, followed by the system's reason.
        QVERIFY2(error.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(target)),
                 qPrintable(error));
        QCOMPARE(readAll(target), earlier);
        // Hidden files are listed too, so a temporary file left beside the target would be caught.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(target).fileName()});

        // The target is a folder.
        const QString folder = dir.filePath(QStringLiteral("folder.VARNO"));
        // A folder under the target's name: the save must fail, the folder must remain a folder,
        // and no file may appear.
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(saveError(*ds, folder).startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(folder)));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(target).fileName()});

        // Without the limit the same save succeeds and replaces the earlier content.
        ds->saveToFile(target);
        QVERIFY(readAll(target) != earlier);
    }

    // A small form file on a full disk: the bytes never reach the disk, and the save says so
    // instead of renaming an empty file over the earlier one.
    void fullDiskSmallFile_data() {
        QTest::addColumn<QString>("modo");
        // One data row for each mode DiscoPieno offers.
        for (const QString& m : DiscoPieno::modi())
            QTest::newRow(qPrintable(m)) << m;
    }

    void fullDiskSmallFile() {
        QFETCH(QString, modo);
        DiscoPieno disco(modo);
        // A non-empty motivo means this mode can't be set up here, so it is skipped.
        if (!disco.motivo().isEmpty())
            QSKIP(qPrintable(disco.motivo()));
        auto ds = formDataset();
        newForm(*ds);
        const QString target = disco.percorso(QStringLiteral("SqA_n1_(23-04-2009).VARNO"));
        ds->saveToFile(target);
        const QByteArray earlier = readAll(target);
        // The file of a new form must be over 5000 and under 16384 bytes, the small size this
        // check is about.
        QVERIFY(earlier.size() > 5000 && earlier.size() < 16384);
        // A changed S1_Comune makes the next save differ from the earlier file.
        ds->fieldByName(QStringLiteral("S1_Comune"))->setAsString(QStringLiteral("Paganica"));
        ds->post();
        // riempi comes just before the save, and svuota runs before the checks, so a failing check
        // doesn't leave the disk full.
        disco.riempi();
        const QString error = saveError(*ds, target);
        disco.svuota();
        QVERIFY2(error.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(target)),
                 qPrintable(error));
        QCOMPARE(readAll(target), earlier);
        QStringList left = QDir(disco.cartella()).entryList(QDir::Files | QDir::Hidden);
        // riempitivo is left out of the listing, so only the target may remain in the folder.
        left.removeAll(QStringLiteral("riempitivo"));
        QCOMPARE(left, QStringList{QFileInfo(target).fileName()});
    }

    // A form file has one row. A file with the real header and tens of thousands of rows is
    // refused before its rows are made, and loading any file costs at most 16 times its size
    // plus 64 MiB.
    void hugeRows_data() {
        // Row counts on both sides of the limit: 7000 binary null rows load and 8000 are refused,
        // 3000 XML rows load and 366000 are refused; the one-column files measure what the rows
        // themselves cost.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("error");
        const QString mismatch = QStringLiteral("Mismatch in datapacket.");
        QTest::newRow("binary 60000 null rows") << "binary" << 60000 << mismatch;
        QTest::newRow("binary 7000 null rows load") << "binary" << 7000 << QString();
        QTest::newRow("binary 8000 null rows") << "binary" << 8000 << mismatch;
        QTest::newRow("xml 366000 empty rows") << "xml" << 366000 << mismatch;
        QTest::newRow("xml 3000 empty rows load") << "xml" << 3000 << QString();
        // Of one column, rows cost more in their lists than in their cells.
        QTest::newRow("binary one column, 500000 rows") << "binary 1" << 500000 << mismatch;
        QTest::newRow("xml one column, 500000 rows") << "xml 1" << 500000 << mismatch;
    }

    void hugeRows() {
        QFETCH(QString, kind);
        QFETCH(int, rows);
        QFETCH(QString, error);
        auto ds = formDataset();
        newForm(*ds);
        QByteArray bytes;
        // binary 1: a fixed one-column header whose row count at offset 14 is overwritten,
        // followed by rows of two bytes each, a status byte 00 and a status-bit byte 01.
        if (kind == u"binary 1") {
            bytes = QByteArray::fromHex(
                "9619e0bd0100000018000000010000000000010000000000014104000100000000000000");
            qToLittleEndian<quint32>(quint32(rows), bytes.data() + 14);
            bytes += QByteArray("\x00\x01", 2).repeated(rows);
        } else if (kind == u"xml 1") {
            bytes = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET "
                    "Version=\"2.0\"><METADATA><FIELDS><FIELD "
                    "attrname=\"A\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA><ROWDATA>" +
                    QByteArray("<ROW/>").repeated(rows) + "</ROWDATA></DATAPACKET>";
        } else if (kind == u"binary") {
            // binary: the header and metadata of a saved new form, cut at the row offset read from
            // offset 22, with its row count set to rows.
            ds->saveToFile(path("one.VARNO"));
            const QByteArray one = readAll(path("one.VARNO"));
            const quint16 rowOffset = qFromLittleEndian<quint16>(one.constData() + 22);
            bytes = one.left(rowOffset);
            qToLittleEndian<quint32>(quint32(rows), bytes.data() + 14);
            // Each row is a status byte and (262 + 3) / 4 = 66 bytes of 0x55, which sets the lower
            // bit of every pair of status bits: a null in each of the 262 columns, 67 bytes a row.
            const QByteArray nullRow = '\0' + QByteArray((262 + 3) / 4, '\x55');
            bytes += nullRow.repeated(rows);
        } else {
            // xml: the rendering of a new form, its single row replaced by rows empty ROW elements
            // between ROWDATA and its end tag.
            const QByteArray one = ds->xmlData();
            const qsizetype from = one.indexOf("<ROWDATA>") + 9;
            bytes = one.left(from) + QByteArray("<ROW/>").repeated(rows) + one.mid(one.indexOf("</ROWDATA>"));
        }
        const QString file = path("huge.VARNO");
        writeAll(file, bytes);
        QString message;
        // A non-empty answer from MotivoSenzaFigli means no child can be made; then only the
        // load's answer is checked, in this process.
        if (*MotivoSenzaFigli()) { // the answer is checked here, the memory where a child measures it
            Dataset scratch(QStringLiteral("TblScheda"));
            QCOMPARE(loadError(scratch, file), error);
            return;
        }
        const qint64 peak = loadPeakBytes(file, &message);
        QCOMPARE(message, error);
        QVERIFY(peak >= 0);
        // The bound is 16 times the file size plus 64 MiB: for 60000 null rows the file is 5834 +
        // 60000 × 67 = 4 025 834 bytes, which allows about 125 MiB.
        QVERIFY2(kSanitized || peak < 16 * bytes.size() + (qint64(64) << 20),
                 qPrintable(QStringLiteral("%1 bytes for a file of %2").arg(peak).arg(bytes.size())));
        if (error.isEmpty()) {
            // Only the cases meant to load are loaded again here, into the form dataset, to count
            // the records.
            ds->loadFromFile(file);
            QCOMPARE(ds->recordCount(), rows);
        }
    }

    void packetExtent_data() {
        // foto is the picture size and coda the zeros appended after the packet, both in MiB.
        QTest::addColumn<int>("foto");
        QTest::addColumn<int>("coda");
        QTest::newRow("256 MB after the packet") << 0 << 256;
        QTest::newRow("a packet of 40 MB") << 40 << 0;
    }

    // A form followed by 256 MB of zeros loads as the form, and what follows it is never read
    // in; a form larger than the first piece read is read whole.
    void packetExtent() {
        QFETCH(int, foto);
        QFETCH(int, coda);
        auto ds = formDataset();
        newForm(*ds);
        ds->fieldByName(QStringLiteral("S1_Comune"))->setAsString(QStringLiteral("Onna"));
        // A picture of foto MiB whose last byte is z, so a picture cut short would not compare
        // equal.
        QByteArray immagine(qsizetype(foto) << 20, 'f');
        if (foto)
            immagine.back() = 'z';
        ds->fieldByName(QStringLiteral("S9_Foto"))->setValue(immagine);
        const QString file = path("coda.VARNO");
        ds->saveToFile(file);
        QFile f(file);
        QVERIFY(f.resize(f.size() + (qint64(coda) << 20))); // sparse: no disk space taken
        QString message;
        const qint64 peak = loadPeakBytes(file, &message);
        QCOMPARE(message, QString());
        // The peak must stay under 64 MiB plus three times the picture: 64 MiB for the 256 MiB of
        // zeros, 184 MiB for the 40 MiB picture.
        QVERIFY2(kSanitized || (peak >= 0 && peak < (qint64(64 + 3 * foto) << 20)),
                 qPrintable(QString::number(peak)));
        // Loaded in this process as well, the form and the whole picture come back.
        ds->loadFromFile(file);
        QCOMPARE(ds->fieldByName(QStringLiteral("S1_Comune"))->asString(), QStringLiteral("Onna"));
        QCOMPARE(ds->fieldByName(QStringLiteral("S9_Foto"))->asBytes(), immagine);
    }

    void readOnlyFolder() {
        // CartellaSolaLettura holds a reason to skip when it is not empty.
        if (*Sistema::CartellaSolaLettura)
            QSKIP(Sistema::CartellaSolaLettura);
        auto ds = formDataset();
        newForm(*ds);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("form.VARNO"));
        ds->saveToFile(target);
        const QByteArray earlier = readAll(target);
        fillForm(*ds);
        // The folder loses its write permission while the target file keeps its own, so the file
        // could be written in place but nothing can be created in the folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                              QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        QFile::setPermissions(target,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
        QString error;
        if (!Superutente()) {
            error = saveError(*ds, target);
        } else {
            // The superuser writes anywhere: the save runs in a child without its privileges.
            const auto esito = InUnFiglio([&](QByteArray& out) {
                // If SenzaPrivilegi fails, the child returns 1 and the check after it fails.
                if (!SenzaPrivilegi())
                    return 1;
                // The child sends back the message of its save.
                out = saveError(*ds, target).toUtf8();
                return 0;
            });
            QVERIFY(esito && esito->codice == 0);
            error = QString::fromUtf8(esito->uscita);
        }
        // Write permission comes back before any check can return early, so the temporary folder
        // can still be removed.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(error.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(target)),
                 qPrintable(error));
        // The refused save leaves the earlier file as it was.
        QCOMPARE(readAll(target), earlier);
    }
};

QTEST_GUILESS_MAIN(TestDatasetFiles)
#include "tst_datasetfiles.moc"
