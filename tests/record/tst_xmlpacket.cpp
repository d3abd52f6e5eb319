/*
 * Tests the XML form of data packets: one-row datasets are turned into packets by
 * DatasetPacket::fromDataset, written by XmlPacketWriter::write and read back by
 * XmlPacketReader::read. The tests compare the exact bytes written and check that reading gives an
 * equal packet. Other cases cover value text forms, null versus empty, escaping and base64 against
 * plain Qt, and caches reused across datasets with different columns. They also cover metadata
 * that form files never carry, rendering and parsing error codes, truncated input, memory-bounding
 * row counts, integer ranges, millisecond truncation and over-wide text. The helpers in the
 * anonymous namespace build packets and pull single ROW elements out of whole documents.
 */
#include "record/BinaryPacketReader.h"
#include "record/BinaryPacketWriter.h"
#include "record/DatasetPacket.h"
#include "record/VarnoError.h"
#include "record/XmlEscape.h"
#include "record/XmlPacketReader.h"
#include "record/XmlPacketWriter.h"
#include "tests/record/PacketTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace PacketTest;

namespace {

// The one-row packet of a dataset on the given columns holding the given values.
DataPacket packetOf(const QList<FieldDef>& cols, const Dataset::Row& row,
                    DatasetPacket::Cache* cache = nullptr) {
    // Builds a dataset holding just the one row; the optional cache is handed on to fromDataset so
    // tests can reuse it across packets.
    Dataset ds;
    ds.open(cols, {row}, 1);
    return DatasetPacket::fromDataset(ds, cache);
}

// The ROW element of a one-column packet.
QByteArray rowOf(const FieldDef& col, const QVariant& value) {
    // Writes the whole document and slices out its ROW element. The slice starts 9 bytes past the
    // start of "<ROWDATA>", its length, and ends with the first "/>" after it. For a value x in
    // column F it yields <ROW F="x"/>, which works because the writer emits rows self-closed.
    const QByteArray xml = XmlPacketWriter::write(packetOf({col}, {value}));
    const qsizetype from = xml.indexOf("<ROWDATA>") + 9;
    return xml.mid(from, xml.indexOf("/>", from) + 2 - from);
}

// Returns the VarnoError code the reader throws, or 0 when the document loads, so data rows can
// state the expected code and 0 means accepted; any other exception type passes through.
int xmlError(const QByteArray& data) {
    try {
        XmlPacketReader::read(data);
    } catch (const VarnoError& e) {
        return e.code();
    }
    return 0;
}

// Dates in these tests are UTC; missing time parts default to midnight, which the writer prints as
// a date alone.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

class TestXmlPacket : public QObject {
    Q_OBJECT

private slots:
    // One column per shape: a null string (S1_Via) is left out of ROW entirely, a midnight
    // dateTime is written as 20090423, a boolean as TRUE, and a memo as bin.hex with SUBTYPE Text
    // whose apostrophe and CR LF become entities. The five blob bytes become 8 base64 characters
    // with one pad.
    void workedExampleByteForByte() {
        const QList<FieldDef> cols = {
            def("S1_Squadra", FieldKind::String, 3), def("S1_Data", FieldKind::DateTime),
            def("S1_Via", FieldKind::String, 17),    def("S3_TM_A1", FieldKind::Boolean),
            def("S9_Annotazioni", FieldKind::Memo),  def("S9_Foto", FieldKind::Blob)};
        const Dataset::Row row = {QByteArray("A12"),
                                  at(2009, 4, 23),
                                  QVariant(),
                                  true,
                                  QByteArray("Crepa d'angolo\r\nlato nord"),
                                  QByteArray("\x01\x02\x03\x04\x05")};
        // The header is matched exactly, including the two blanks between the declaration and
        // DATAPACKET.
        const QByteArray expected =
            "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"S1_Squadra\" fieldtype=\"string\" WIDTH=\"3\"/>"
            "<FIELD attrname=\"S1_Data\" fieldtype=\"dateTime\"/>"
            "<FIELD attrname=\"S1_Via\" fieldtype=\"string\" WIDTH=\"17\"/>"
            "<FIELD attrname=\"S3_TM_A1\" fieldtype=\"boolean\"/>"
            "<FIELD attrname=\"S9_Annotazioni\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
            "<FIELD attrname=\"S9_Foto\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>"
            "</FIELDS><PARAMS/></METADATA><ROWDATA>"
            "<ROW S1_Squadra=\"A12\" S1_Data=\"20090423\" S3_TM_A1=\"TRUE\" "
            "S9_Annotazioni=\"Crepa d&apos;angolo&#013;&#010;lato nord\" S9_Foto=\"AQIDBAU=\"/>"
            "</ROWDATA></DATAPACKET>";
        const DataPacket p = packetOf(cols, row);
        // Checks the writer byte for byte first; the read-back comparison then proves the reader
        // inverts this exact text.
        QCOMPARE(XmlPacketWriter::write(p), expected);
        // Read back, it is the same packet.
        QCOMPARE(XmlPacketReader::read(expected), p);
    }

    // formDataset and newForm come from PacketTestUtil; only the parts of the document that the
    // assertions below name are fixed here.
    void formDocument() {
        auto ds = formDataset();
        newForm(*ds);
        const QByteArray xml = ds->xmlData();
        QVERIFY(xml.startsWith(
            "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA>"
            "<FIELDS><FIELD attrname=\"IdScheda\" fieldtype=\"i4\" readonly=\"true\" "
            "SUBTYPE=\"Autoinc\"/><FIELD attrname=\"CodiceRichiesta\" fieldtype=\"string\" "
            "WIDTH=\"9\"/>"));
        // After one form row whose IdScheda is 1, PARAMS carries AUTOINCVALUE="2", the next value
        // the Autoinc column would take.
        QVERIFY(xml.contains("<FIELD attrname=\"S9_Firma\" fieldtype=\"string\" WIDTH=\"255\"/></FIELDS>"
                             "<PARAMS AUTOINCVALUE=\"2\"/></METADATA><ROWDATA><ROW IdScheda=\"1\" "));
        QVERIFY(xml.endsWith(" S9_Firma=\"\"/></ROWDATA></DATAPACKET>"));
        // The document is one line, so CR and LF inside values can only appear as &#013; and
        // &#010;.
        QVERIFY(!xml.contains('\n'));
        // Form rows carry no RowState attribute, unlike the row with status 4 in otherPackets.
        QVERIFY(!xml.contains("RowState"));
        QVERIFY(xml.contains(" S1_Data=\"20090423\" "));
        QVERIFY(xml.contains(" S1_TipoIndirizzo=\"1\" "));
        QVERIFY(xml.contains(" S2_PianiInterrati=\"A\" "));
        QVERIFY(!xml.contains("S9_Annotazioni=")); // memo null
        // One FIELD element per column of the form dataset, so any added or lost column changes
        // this count.
        QCOMPARE(xml.count("<FIELD "), 262);
    }

    // The field kind travels as int and is cast back to FieldKind in valueForms.
    void valueForms_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("text");
        const auto k = [](FieldKind f) { return int(f); };
        QTest::newRow("midnight") << k(FieldKind::DateTime) << QVariant(at(2009, 4, 23))
                                  << QByteArray("20090423");
        // Times are hh:mm:ss followed directly by three millisecond digits with no separator:
        // 12:30:45 with 0 ms gives 12:30:45000, 09:05:07.250 gives 09:05:07250.
        QTest::newRow("afternoon") << k(FieldKind::DateTime) << QVariant(at(2009, 4, 23, 12, 30, 45))
                                   << QByteArray("20090423T12:30:45000");
        QTest::newRow("milliseconds") << k(FieldKind::DateTime) << QVariant(at(2009, 4, 23, 9, 5, 7, 250))
                                      << QByteArray("20090423T09:05:07250");
        // Year 1 is zero-padded to four digits.
        QTest::newRow("year 1") << k(FieldKind::DateTime) << QVariant(at(1, 1, 1)) << QByteArray("00010101");
        QTest::newRow("true") << k(FieldKind::Boolean) << QVariant(true) << QByteArray("TRUE");
        QTest::newRow("false") << k(FieldKind::Boolean) << QVariant(false) << QByteArray("FALSE");
        QTest::newRow("small -1") << k(FieldKind::SmallInt) << QVariant(-1) << QByteArray("-1");
        QTest::newRow("small min") << k(FieldKind::SmallInt) << QVariant(-32768) << QByteArray("-32768");
        QTest::newRow("integer 0") << k(FieldKind::Integer) << QVariant(0) << QByteArray("0");
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int, so
        // negating it would not yield an int.
        QTest::newRow("integer min") << k(FieldKind::Integer) << QVariant(-2147483647 - 1)
                                     << QByteArray("-2147483648");
        QTest::newRow("date") << k(FieldKind::Date) << QVariant(QDate(2009, 4, 23)) << QByteArray("20090423");
        QTest::newRow("time") << k(FieldKind::Time) << QVariant(QTime(12, 30, 45))
                              << QByteArray("12:30:45000");
        QTest::newRow("float") << k(FieldKind::Float) << QVariant(2.5) << QByteArray("2.5");
        QTest::newRow("large") << k(FieldKind::LargeInt) << QVariant(qlonglong(-9000000000LL))
                               << QByteArray("-9000000000");
        // All nine escaped characters at once; tab and backslash use numeric references rather
        // than passing through.
        QTest::newRow("every escape") << k(FieldKind::String) << QVariant(QByteArray("<>&'\"\r\n\t\\"))
                                      << QByteArray("&lt;&gt;&amp;&apos;&quot;&#013;&#010;&#009;&#092;");
        // Bytes of 0x80 and above are copied unchanged, with no character reference.
        QTest::newRow("high bytes copied")
            << k(FieldKind::String) << QVariant(QByteArray("Citt\xE0 \x80")) << QByteArray("Citt\xE0 \x80");
        // Trailing blanks are dropped on write; a value of blanks only still writes the attribute,
        // empty, rather than turning null.
        QTest::newRow("trailing blanks dropped")
            << k(FieldKind::String) << QVariant(QByteArray("Via   ")) << QByteArray("Via");
        QTest::newRow("empty text") << k(FieldKind::String) << QVariant(QByteArray("")) << QByteArray("");
        QTest::newRow("blanks only") << k(FieldKind::String) << QVariant(QByteArray("   ")) << QByteArray("");
        QTest::newRow("memo two lines")
            << k(FieldKind::Memo) << QVariant(QByteArray("a\r\nb")) << QByteArray("a&#013;&#010;b");
        // Three bytes make one full base64 group (4 characters, no pad); five bytes need one '='
        // pad.
        QTest::newRow("picture 3 bytes")
            << k(FieldKind::Graphic) << QVariant(QByteArray("abc")) << QByteArray("YWJj");
        QTest::newRow("picture 5 bytes")
            << k(FieldKind::Blob) << QVariant(QByteArray("\x01\x02\x03\x04\x05")) << QByteArray("AQIDBAU=");
        // A wide string is written in the one-byte code page where it can be: è becomes one byte,
        // ≠ has no such byte and becomes a decimal reference, and < is escaped as usual.
        QTest::newRow("wide text") << k(FieldKind::WideString) << QVariant(QStringLiteral("è≠<"))
                                   << QByteArray("\xE8&#8800;&lt;");
    }

    void valueForms() {
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, text);
        // String columns get width 50 so no test value is cut; other kinds take width 0.
        const FieldDef col = def("F", FieldKind(kind), kind == int(FieldKind::String) ? 50 : 0);
        QCOMPARE(rowOf(col, value), "<ROW F=\"" + text + "\"/>");
        // The reader turns each text form back into the same value.
        const DataPacket back = XmlPacketReader::read(XmlPacketWriter::write(packetOf({col}, {value})));
        // The reader must rebuild an equal packet from each text form.
        QCOMPARE(back, packetOf({col}, {value}));
    }

    void nullAndEmpty() {
        // A null value, string or memo, leaves the attribute out; an empty but non-null QByteArray
        // writes F="".
        QCOMPARE(rowOf(def("F", FieldKind::String, 3), QVariant()), QByteArray("<ROW/>"));
        QCOMPARE(rowOf(def("F", FieldKind::Memo), QByteArray()), QByteArray("<ROW/>"));
        QCOMPARE(rowOf(def("F", FieldKind::String, 3), QByteArray("")), QByteArray("<ROW F=\"\"/>"));
        // Read back, the missing attribute is CellState::Null while F="" is a Value holding empty
        // bytes, so the distinction survives a round trip.
        const DataPacket p = XmlPacketReader::read(XmlPacketWriter::write(packetOf(
            {def("A", FieldKind::String, 3), def("B", FieldKind::String, 3)}, {QVariant(), QByteArray("")})));
        QCOMPARE(p.rows[0].states[0], CellState::Null);
        QCOMPARE(p.rows[0].states[1], CellState::Value);
        QCOMPARE(p.rows[0].values[1].toByteArray(), QByteArray(""));
    }

    // 100000 bytes make 33334 base64 groups, 133336 characters; the 11 extra bytes are <ROW F="
    // (8) and "/> (3).
    void base64Lengths() {
        const QByteArray big(100000, '\x7F');
        const QByteArray row = rowOf(def("F", FieldKind::Graphic), big);
        QCOMPARE(row.size(), qsizetype(133336 + 11));
        // Base64 is never wrapped into lines.
        QVERIFY(!row.contains('\n'));
        QCOMPARE(
            XmlPacketReader::read(XmlPacketWriter::write(packetOf({def("F", FieldKind::Graphic)}, {big})))
                .rows[0]
                .values[0]
                .toByteArray(),
            big);
    }

    // The writer's own escaping and base64 give exactly what the plain Qt calls give, on every
    // byte value, on the lengths around the base64 padding, on text that is nothing but escapes,
    // and inside a whole document.
    void escapingAndBase64AgainstPlainQt() {
        // Ampersand is replaced first; done later, it would also escape the ampersands that the
        // other entities bring in.
        auto plainEscaped = [](QByteArray b) {
            return b.replace('&', "&amp;")
                .replace('<', "&lt;")
                .replace('>', "&gt;")
                .replace('\'', "&apos;")
                .replace('"', "&quot;")
                .replace('\r', "&#013;")
                .replace('\n', "&#010;")
                .replace('\t', "&#009;")
                .replace('\\', "&#092;");
        };
        auto escaped = [](const QByteArray& b) {
            // Starting from a non-empty buffer checks that append adds after what is there instead
            // of overwriting it; mid(1) drops the marker.
            QByteArray out("x"); // appends after what is there
            XmlEscape::append(out, b, XmlEscape::Packet);
            return out.mid(1);
        };
        auto base64 = [](const QByteArray& b) {
            QByteArray out("x");
            XmlPacketWriter::appendBase64(out, b.constData(), b.size());
            return out.mid(1);
        };
        // Every byte value 0 to 255, including NUL and the high bytes.
        QByteArray every;
        for (int c = 0; c < 256; ++c)
            every += char(c);
        // Inputs include an empty array, embedded NULs (the length 3 keeps the constructor from
        // stopping at the first NUL) and 70000 ampersands, which grow fivefold to 350000 escaped
        // bytes.
        QList<QByteArray> inputs = {QByteArray(),
                                    every,
                                    every + every,
                                    QByteArray("<>&'\"\r\n\t\\", 9).repeated(50),
                                    QByteArray("\x01\x02\x1f\x7f\x80\x9f\xe8\xff"),
                                    QByteArray("\0a\0", 3),
                                    QByteArray(70000, '&')};
        // Lengths 1 to 5 cover each remainder modulo 3, so base64 with no pad, one '=' and two '='
        // are all compared.
        for (int n = 1; n <= 5; ++n)
            inputs << every.mid(250, n) << QByteArray(n, '\xff') << QByteArray(n, '\0');
        for (const QByteArray& in : inputs) {
            QCOMPARE(escaped(in), plainEscaped(in));
            QCOMPARE(base64(in), in.toBase64());
        }
        // In a document: a text and a memo of nothing but escapes, a picture of every byte.
        const QByteArray text = QByteArray("<>&'\"\t\\ab", 9).left(9);
        // 12000 bytes of memo made only of escaped characters, checked inside a whole document.
        const QByteArray memo = QByteArray("\r\n&<", 4).repeated(3000);
        const QByteArray row = rowOf(def("F", FieldKind::String, 9), text);
        QCOMPARE(row, "<ROW F=\"" + plainEscaped(text) + "\"/>");
        QCOMPARE(rowOf(def("M", FieldKind::Memo), memo), "<ROW M=\"" + plainEscaped(memo) + "\"/>");
        // 769 bytes leave one byte over after 256 full groups, so the encoded value ends with two
        // '=' pads.
        QCOMPARE(rowOf(def("P", FieldKind::Graphic), every.repeated(3) + 'z'),
                 "<ROW P=\"" + (every.repeated(3) + 'z').toBase64() + "\"/>");
    }

    // Packets of datasets with other columns, one after another through the same caches, each
    // describe their own.
    void packetsOfDatasetsWithOtherColumns() {
        // Both caches are shared across all packets below, so each result must still come from its
        // own column list, not from whatever was cached before.
        DatasetPacket::Cache cache;
        XmlPacketWriter::FieldCache fields;
        const QList<FieldDef> a = {def("A", FieldKind::String, 3), def("N", FieldKind::Integer)};
        const QList<FieldDef> b = {def("A", FieldKind::String, 5)};
        const DataPacket pa = packetOf(a, {QByteArray("xyz"), 4}, &cache);
        const DataPacket pb = packetOf(b, {QByteArray("uvwxy")}, &cache);
        const DataPacket pa2 = packetOf(a, {QByteArray("abc"), 5}, &cache);
        QCOMPARE(pa.columns.size(), 2);
        QCOMPARE(pb.columns.size(), 1);
        // The second list differs from the first in width and count, and the third packet returns
        // to the first list; its width must be 3 again, not the 5 of the list in between.
        QCOMPARE(pb.columns[0].property("WIDTH")->value.toULongLong(), 5ull);
        QCOMPARE(pa2.columns, pa.columns);
        QCOMPARE(pa2.columns[0].property("WIDTH")->value.toULongLong(), 3ull);
        QCOMPARE(pa2.rows[0].values[0].toByteArray(), QByteArray("abc"));
        // Their documents too, also for a list of as many columns that differs in one name only.
        const DataPacket pc = packetOf({def("A", FieldKind::String, 3), def("M", FieldKind::Integer)},
                                       {QByteArray("xyz"), 4}, &cache);
        // pc has the same count and kinds as a and differs only in the second name (M for N), and
        // still must be written with its own name.
        const QByteArray xa = XmlPacketWriter::write(pa, &fields), xb = XmlPacketWriter::write(pb, &fields);
        const QByteArray xc = XmlPacketWriter::write(pc, &fields), xa2 = XmlPacketWriter::write(pa2, &fields);
        QVERIFY(xa.contains("<FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"3\"/><FIELD attrname=\"N\""));
        QVERIFY(xb.contains("<FIELDS><FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"5\"/></FIELDS>"));
        QVERIFY(xb.contains("<ROW A=\"uvwxy\"/>"));
        QVERIFY(xc.contains("<FIELD attrname=\"M\" fieldtype=\"i4\"/>") &&
                xc.contains("<ROW A=\"xyz\" M=\"4\"/>"));
        // Same columns, so xa2 may differ from xa only in the row's values.
        QCOMPARE(xa2, QByteArray(xa).replace("A=\"xyz\" N=\"4\"", "A=\"abc\" N=\"5\""));
        // Opened one after another, each packet gives its own columns.
        Dataset scratch;
        // Opening one packet after another into the same dataset must replace its columns each
        // time.
        DatasetPacket::open(scratch, pa, &cache);
        QCOMPARE(scratch.columns(), a);
        DatasetPacket::open(scratch, pb, &cache);
        QCOMPARE(scratch.columns(), b);
        QCOMPARE(scratch.fieldByName(QStringLiteral("A"))->asString(), QStringLiteral("uvwxy"));
        DatasetPacket::open(scratch, pc, &cache);
        QCOMPARE(scratch.columns().at(1).name, QStringLiteral("M"));
        DatasetPacket::open(scratch, pa2, &cache);
        QCOMPARE(scratch.columns(), a);
        QCOMPARE(scratch.fieldByName(QStringLiteral("N"))->asInteger(), 5);
    }

    // Metadata form files never carry: flags, altered names, PARAM elements, arrays, RowState.
    void otherPackets() {
        using namespace DataPacketType;
        // A name that is not a valid attribute gets each space and parenthesis turned into '_'
        // ("Via (nr)" becomes "Via__nr_"), with the real name kept in fieldname. The four flags
        // come out as readonly, required, hidden and linkfield, in that order.
        DataPacket p;
        p.columns.append({"Via (nr)",
                          Text1,
                          DataPacketAttr::Hidden | DataPacketAttr::Required | DataPacketAttr::ReadOnly |
                              DataPacketAttr::LinkField,
                          {{"WIDTH", UInt2, QVariant::fromValue<quint64>(10)}}});
        // Non-width column properties are written as PARAM children; the array property gets Type
        // IntArray, Roundtrip True and its items joined by a blank.
        p.columns.append({"Code",
                          make(Unsigned, 4),
                          0,
                          {{"MYPROP", Text2, QByteArray("a<b")},
                           {"LIMITS", make(Signed, 4, ArrayFlag) | 0x80000000u,
                            QVariantList{QVariant::fromValue<qint64>(-1), QVariant::fromValue<qint64>(7)}}}});
        p.columns.append({"Raw", make(Bytes, 4), 0, {}});
        // Here LCID is written as an attribute on PARAMS, while OWNER becomes a PARAM element
        // carrying its Type.
        p.properties.append({"LCID", Int4, QVariant::fromValue<qint64>(1040)});
        p.properties.append({"OWNER", make(Unsigned, 2), QVariant::fromValue<quint64>(65535)});
        PacketRow r;
        // A non-zero row status is written first in ROW as RowState.
        r.status = 4;
        // 4000000000 is beyond signed 32 bits but fits the ui4 column; the four raw bytes become 8
        // base64 characters with two pads.
        r.values = {QByteArray("12 b"), QVariant::fromValue<quint64>(4000000000u), QByteArray("\0\1\2\3", 4)};
        r.states.fill(CellState::Value, 3);
        p.rows.append(r);

        const QByteArray xml = XmlPacketWriter::write(p);
        QVERIFY(xml.contains(
            "<FIELD fieldname=\"Via (nr)\" attrname=\"Via__nr_\" fieldtype=\"string\" "
            "readonly=\"true\" required=\"true\" hidden=\"true\" linkfield=\"true\" WIDTH=\"10\"/>"));
        QVERIFY(xml.contains(
            "<FIELD attrname=\"Code\" fieldtype=\"ui4\"><PARAM Name=\"MYPROP\" Value=\"a&lt;b\"/>"
            "<PARAM Name=\"LIMITS\" Value=\"-1 7\" Type=\"IntArray\" Roundtrip=\"True\"/></FIELD>"));
        QVERIFY(xml.contains("<FIELD attrname=\"Raw\" fieldtype=\"bin.hex\" WIDTH=\"4\"/>"));
        QVERIFY(xml.contains(
            "<PARAMS LCID=\"1040\"><PARAM Name=\"OWNER\" Value=\"65535\" Type=\"ui2\"/></PARAMS>"));
        QVERIFY(xml.contains("<ROW RowState=\"4\" Via__nr_=\"12 b\" Code=\"4000000000\" Raw=\"AAECAw==\"/>"));
        // Flags, renamed fields, properties and row status all read back into an equal packet.
        QCOMPARE(XmlPacketReader::read(xml), p);
    }

    void renderingFailures() {
        using namespace DataPacketType;
        DataPacket p;
        // A Structure column has no XML form: error 16400.
        p.columns.append({"S", make(Structure, 0), 0, {}});
        try {
            XmlPacketWriter::write(p);
            QFAIL("structure rendered");
        } catch (const VarnoError& e) {
            QCOMPARE(e.code(), 16400);
            QCOMPARE(e.message(), QStringLiteral("Fieldtype not supported for XML."));
        }
        // A blob cell marked NotIncluded cannot be written as XML: error 16401.
        p.columns = {{"B", Blob4, 0, {}}};
        PacketRow r;
        r.values = {QVariant(100u)};
        r.states = {CellState::NotIncluded};
        p.rows = {r};
        try {
            XmlPacketWriter::write(p);
            QFAIL("delayed bytes rendered");
        } catch (const VarnoError& e) {
            QCOMPARE(e.code(), 16401);
            QCOMPARE(e.message(), QStringLiteral("Delayed fetching not supported for XML."));
        }
        p.rows.clear();
        // A column named RowState is refused with 10756; in XML that name is already used for the
        // row status attribute.
        p.columns = {{"RowState", Int4, 0, {}}};
        using Write = QByteArray (*)(const DataPacket&);
        // A captureless lambda wraps the XML writer because its own address has a second
        // parameter, the field cache, and so would not match Write; the binary writer's address
        // converts directly.
        const Write xml = [](const DataPacket& q) { return XmlPacketWriter::write(q); };
        for (Write write : {xml, Write(&BinaryPacketWriter::write)}) {
            try {
                write(p);
                QFAIL("RowState column written");
            } catch (const VarnoError& e) {
                QCOMPARE(e.code(), 10756);
                QCOMPARE(e.message(), QStringLiteral("Operation not applicable."));
            }
        }
    }

    // A document laid out by another tool: byte order mark, encoding attribute, CR LF and indents,
    // blanks before "/>", a comment, a single-quoted value and a ROW with an end tag.
    void readerAcceptsLaidOutAndUtf8() {
        const QByteArray doc = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                               "<DATAPACKET Version=\"2.0\">\n  <METADATA>\n    <FIELDS>\n"
                               "      <FIELD attrname=\"Via\" fieldtype=\"string\" WIDTH=\"20\" />\n"
                               "    </FIELDS>\n    <PARAMS />\n  </METADATA>\n  <!-- rows -->\n"
                               "  <ROWDATA>\n    <ROW Via='Citt\xC3\xA0 &#8364;'></ROW>\n  </ROWDATA>\n"
                               "</DATAPACKET>\n";
        const DataPacket p = XmlPacketReader::read(doc);
        // The UTF-8 text and the character reference both end up as single bytes of the one-byte
        // code page the values are stored in.
        QCOMPARE(p.rows[0].values[0].toByteArray(), QByteArray("Citt\xE0 \x80"));
    }

    void readerRejects_data() {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<int>("code");
        const QByteArray head =
            "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA>";
        const QByteArray field =
            "<FIELDS><FIELD attrname=\"A\" fieldtype=\"i2\"/></FIELDS><PARAMS/></METADATA>";
        // Broken structure, syntax or values give 16389; an unknown fieldtype gives 10000 and an
        // empty attrname 10038.
        QTest::newRow("no DATAPACKET") << QByteArray("<?xml version=\"1.0\"?><ROOT/>") << 16389;
        QTest::newRow("plain text") << QByteArray("just some words") << 16389;
        QTest::newRow("no METADATA") << QByteArray("<DATAPACKET><ROWDATA/></DATAPACKET>") << 16389;
        QTest::newRow("no column") << head + "<FIELDS></FIELDS><PARAMS/></METADATA><ROWDATA/></DATAPACKET>"
                                   << 16389;
        // Everything is present except the closing </DATAPACKET>.
        QTest::newRow("no end tag") << head + field + "<ROWDATA><ROW A=\"1\"/></ROWDATA>" << 16389;
        QTest::newRow("unquoted value")
            << head + field + "<ROWDATA><ROW A=1/></ROWDATA></DATAPACKET>" << 16389;
        QTest::newRow("bad number") << head + field + "<ROWDATA><ROW A=\"x1\"/></ROWDATA></DATAPACKET>"
                                    << 16389;
        QTest::newRow("bad entity") << head + field + "<ROWDATA><ROW A=\"&foo;\"/></ROWDATA></DATAPACKET>"
                                    << 16389;
        QTest::newRow("unknown fieldtype")
            << head +
                   "<FIELDS><FIELD attrname=\"A\" fieldtype=\"blob\"/></FIELDS><PARAMS/></METADATA><ROWDATA/>"
                   "</DATAPACKET>"
            << 10000;
        QTest::newRow("empty name")
            << head + "<FIELDS><FIELD attrname=\"\" fieldtype=\"i2\"/></FIELDS><PARAMS/></METADATA><ROWDATA/>"
                      "</DATAPACKET>"
            << 10038;
    }

    void readerRejects() {
        QFETCH(QByteArray, doc);
        QFETCH(int, code);
        QCOMPARE(xmlError(doc), code);
    }

    // The memo and picture are set so the document holds entities and base64 that can be cut
    // mid-way too.
    void cutAtEveryLength() {
        auto ds = formDataset();
        newForm(*ds);
        ds->fieldByName(QStringLiteral("S9_Annotazioni"))
            ->setValue(QByteArray("Crepa d'angolo\r\nlato nord"));
        ds->fieldByName(QStringLiteral("S9_Foto"))->setValue(QByteArray(200, '\x11'));
        ds->post();
        const QByteArray xml = ds->xmlData();
        // Every proper prefix, from empty up to one byte short, must be refused; only the whole
        // document loads.
        for (qsizetype n = 0; n < xml.size(); ++n) {
            const QByteArray cut(xml.constData(), n);
            if (xmlError(cut) == 0)
                QFAIL(qPrintable(QStringLiteral("cut at %1 accepted").arg(n)));
        }
        QCOMPARE(xmlError(xml), 0);
    }

    // Rows of a few bytes that each make room for hundreds of columns: refused before the memory
    // runs out, while the same columns with a handful of rows still load.
    void rowsOutnumberingTheirBytesAreRefused() {
        // 300 columns, so each 6-byte "<ROW/>" would need 300 cells; 4000 such rows, about 24000
        // bytes, would call for 1.2 million cells and give 16389, while 10 rows load.
        QByteArray fields;
        for (int i = 0; i < 300; ++i)
            fields += "<FIELD attrname=\"C" + QByteArray::number(i) + "\" fieldtype=\"i4\"/>";
        auto packet = [&](int rows) {
            QByteArray xml =
                "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" +
                fields + "</FIELDS><PARAMS/></METADATA><ROWDATA>";
            for (int r = 0; r < rows; ++r)
                xml += "<ROW/>";
            return xml + "</ROWDATA></DATAPACKET>";
        };
        QCOMPARE(XmlPacketReader::read(packet(10)).rows.size(), 10);
        QCOMPARE(xmlError(packet(4000)), 16389);
    }

    // A number its column cannot hold is refused, naming the value and the field; the edges load.
    void integerOutOfRange() {
        // Builds a one-column, one-row document of the given fieldtype and value text.
        auto doc = [](const char* type, const char* value) {
            return QByteArray(
                       "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA>"
                       "<FIELDS><FIELD attrname=\"S2_Piani\" fieldtype=\"") +
                   type + "\"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW S2_Piani=\"" + value +
                   "\"/></ROWDATA></DATAPACKET>";
        };
        auto message = [](const QByteArray& d) {
            try {
                XmlPacketReader::read(d);
            } catch (const VarnoError& e) {
                return e.message();
            }
            return QString();
        };
        // The limits come from the column type: i2 takes -32768 to 32767, ui2 up to 65535, i4 down
        // to -2147483648, and i8 holds values beyond 32 bits. The message quotes the value and the
        // field.
        QCOMPARE(message(doc("i2", "70000")),
                 QStringLiteral("'70000' is not a valid integer value for field 'S2_Piani'"));
        QCOMPARE(message(doc("i2", "-32769")),
                 QStringLiteral("'-32769' is not a valid integer value for field 'S2_Piani'"));
        QCOMPARE(XmlPacketReader::read(doc("i2", "-32768")).rows[0].values[0].toLongLong(), -32768);
        QCOMPARE(XmlPacketReader::read(doc("i2", "32767")).rows[0].values[0].toLongLong(), 32767);
        QVERIFY(!message(doc("i1", "128")).isEmpty());
        QVERIFY(!message(doc("ui2", "65536")).isEmpty());
        QCOMPARE(XmlPacketReader::read(doc("ui2", "65535")).rows[0].values[0].toULongLong(), 65535u);
        QVERIFY(!message(doc("i4", "2147483648")).isEmpty());
        QCOMPARE(XmlPacketReader::read(doc("i4", "-2147483648")).rows[0].values[0].toLongLong(),
                 Q_INT64_C(-2147483648));
        QCOMPARE(XmlPacketReader::read(doc("i8", "9000000000")).rows[0].values[0].toLongLong(),
                 Q_INT64_C(9000000000));
    }

    // A date and time with a fraction of a millisecond in a form file is sent truncated, not
    // rounded: 44.9996 seconds stay 44999.
    void fractionOfAMillisecondIsTruncated() {
        const QList<FieldDef> cols{def("S1_Data", FieldKind::DateTime)};
        DataPacket p = packetOf(cols, {at(2009, 4, 23, 12, 30, 45)});
        // The row value is overwritten with a raw number whose fraction of .6 is below a
        // millisecond, then sent through the binary writer and reader into a Dataset before
        // xmlData renders it.
        p.rows[0].values[0] = 63376173044999.6;
        Dataset ds;
        DatasetPacket::open(ds, BinaryPacketReader::read(BinaryPacketWriter::write(p)));
        QVERIFY2(ds.xmlData().contains("S1_Data=\"20090423T12:30:44999\""), ds.xmlData().constData());
    }

    // A text longer than its column's width loads cut to the width, so the form can be saved.
    void overlongTextIsCutOnLoad() {
        // A 300-character value for a column of width 3.
        const QByteArray xml =
            "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"S1_Squadra\" fieldtype=\"string\" WIDTH=\"3\"/></FIELDS><PARAMS/>"
            "</METADATA><ROWDATA><ROW S1_Squadra=\"" +
            QByteArray(300, 'x') + "\"/></ROWDATA></DATAPACKET>";
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("lungo.xml"));
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(xml);
        f.close();
        Dataset ds;
        ds.loadFromFile(in);
        // Loading keeps the first 3 characters, and the cut value passes a save and reload as
        // well.
        QCOMPARE(ds.fieldByName(QStringLiteral("S1_Squadra"))->asString(), QStringLiteral("xxx"));
        ds.saveToFile(dir.filePath(QStringLiteral("lungo.VARNO")));
        Dataset again;
        again.loadFromFile(dir.filePath(QStringLiteral("lungo.VARNO")));
        QCOMPARE(again.fieldByName(QStringLiteral("S1_Squadra"))->asString(), QStringLiteral("xxx"));
    }
};

QTEST_GUILESS_MAIN(TestXmlPacket)
#include "tst_xmlpacket.moc"
