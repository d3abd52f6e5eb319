// varnotool export: the table read back by Python's csv module, cell by cell against what
// varnotool to-xml says of each form file.
#include "form/TabellaPagina1.h"
#include "form/TabellaPagina2.h"
#include "form/TabellaPagina3.h"
#include "record/Cp1252.h"
#include "record/Dataset.h"
#include "record/FieldDef.h"
#include "record/FormRecord.h"
#include "tests/support/Ospite.h"
#include "tests/support/Sistema.h"
#include "tests/tools/RunVarnotool.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <cmath>
#include <functional>

namespace {

using Table = QList<QStringList>;

// A file that cannot be opened reads as an empty array.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Inside a void helper, QVERIFY and QCOMPARE return only from the helper, but the failure is
    // still recorded against the running test.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A picture's bytes: the magic of its format, then bytes that need escaping in every encoding.
QByteArray jpeg() {
    // The explicit length of 11 is needed because the literal holds zero bytes, which would
    // otherwise end it early. Since 7 and 256 share no factor, every run of 256 steps covers all
    // byte values, and the total is 11 + 3000 = 3011 bytes.
    QByteArray b("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
    for (int i = 0; i < 3000; ++i)
        b.append(char(i * 7 % 256));
    return b;
}

QByteArray png() {
    // The length 16 is explicit for the same reason. The 40 semicolons match the default
    // separator, giving 56 bytes in all.
    QByteArray b("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16);
    b.append(QByteArray(40, ';'));
    return b;
}

// A form file as Save writes it, after the given changes to a new form.
void scriviScheda(const QString& path, const std::function<void(Dataset&)>& fill) {
    // Builds the form the same way as the new-form test: schema, new-record defaults, one appended
    // record. fill runs before post(), and the change log is merged so the file matches what Save
    // writes.
    Dataset ds(QStringLiteral("TblScheda"));
    ds.createFields(SchemaScheda());
    QObject::connect(&ds, &Dataset::newRecord, &ds, [](Dataset* d) { TblSchedaNewRecord(d); });
    ds.createDataSet();
    ds.append();
    fill(ds);
    ds.post();
    ds.mergeChangeLog();
    ds.saveToFile(path);
}

void riempiTutto(Dataset& ds) {
    const auto f = [&ds](const char* name) { return ds.fieldByName(QLatin1String(name)); };
    f("S1_Squadra")->setAsString(QStringLiteral("A,1"));
    f("S1_SchedaN")->setAsString(QStringLiteral("0007"));
    f("S1_Data")->setValue(QDateTime(QDate(2009, 4, 23), QTime(12, 30, 45), Qt::UTC));
    f("S1_Via")->setAsString(QStringLiteral("Via \"Roma\"; 3"));
    f("S1_Comune")->setAsString(QStringLiteral("Perchè 5 € d'affitto"));
    f("S1_Provincia")->clear(); // null
    f("S1_Localita")->setAsString(QStringLiteral("  rientro; lato est"));
    f("S1_DenominazioneEdificio")->setAsString(QStringLiteral("Casa\rTorre")); // a lone carriage return
    f("S2_NUnitaUsoA")->setValue(-5);
    f("S2_Occupanti")->setValue(-123456);
    f("S3_TM_A1")->setValue(true);
    f("S8_Esito")->setAsString(QStringLiteral("E"));
    f("S9_Annotazioni")->setAsString(QStringLiteral("Crepa d'angolo\r\nlato nord; \"grave\"\nfine"));
    f("S9_Foto")->setValue(jpeg());
    f("S1_FotocopiaAggregato")->setValue(png());
}

void riempiSemplice(Dataset& ds) {
    ds.fieldByName(QStringLiteral("S1_Data"))->setValue(QDateTime(QDate(2010, 1, 2), QTime(0, 0), Qt::UTC));
    ds.fieldByName(QStringLiteral("S8_Esito"))->setAsString(QStringLiteral("A"));
    // Longer than the writer's buffer, so rows are handed on while the table is being written.
    ds.fieldByName(QStringLiteral("S9_Argomento"))
        ->setAsString(QStringLiteral("Lesione \"a croce\"; ").repeated(5000));
}

// The table as Python's csv module reads it (UTF-8 with its byte-order mark, strict quoting).
Table leggiCsv(const QString& path, const QString& separator) {
    // utf-8-sig drops the byte-order mark, newline='' keeps carriage returns inside quoted cells,
    // and strict=True makes badly quoted cells an error rather than a silent guess.
    const Ospite::Esito p = Ospite::Esegui(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv, json, sys\n"
                        "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                        "    json.dump(list(csv.reader(f, delimiter=sys.argv[2], strict=True)),"
                        " sys.stdout)\n"),
         Ospite::Percorso(path), separator},
        {}, 30000);
    // On failure the table is empty, which the callers' size and non-empty checks then reject.
    if (p.codice != 0) {
        qWarning("python3 is needed to read the table back: %s", p.errore.constData());
        return {};
    }
    Table rows;
    // Each JSON array row becomes a QStringList; a reply that is not valid JSON yields no rows.
    for (const QJsonValue& row : QJsonDocument::fromJson(p.uscita).array()) {
        QStringList cells;
        for (const QJsonValue& c : row.toArray())
            cells.append(c.toString());
        rows.append(cells);
    }
    return rows;
}

// What to-xml says of a form file, as the cells of the table should show it: the ROW attribute
// of each field in its table form. Pictures are left as their bytes (base64 decoded) in *pictures.
QStringList celleDaXml(const QString& dir, const QString& file, QHash<QString, QByteArray>* pictures,
                       QStringList* tipi = nullptr) {
    const Run x = varnotool({QStringLiteral("to-xml"), file}, dir);
    if (x.status != 0)
        return {};
    // The output is decoded with Cp1252 before parsing, so accented texts reach the cells as
    // characters.
    QXmlStreamReader xml(Cp1252::decode(x.out));
    QHash<QString, QString> types, values;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == u"FIELD") {
            const QString type = a.value(QLatin1String("fieldtype")).toString();
            // For bin.hex fields the type is kept together with its SUBTYPE, e.g.
            // "bin.hex/Graphics", so pictures can be told apart from other types below.
            types.insert(a.value(QLatin1String("attrname")).toString(),
                         type == u"bin.hex" ? type + u'/' + a.value(QLatin1String("SUBTYPE")).toString()
                                            : type);
        } else if (xml.name() == u"ROW") {
            // Each attribute of a ROW is one field's value. A field with no attribute is absent
            // from values and later shown as an empty cell.
            for (const QXmlStreamAttribute& at : a)
                values.insert(at.name().toString(), at.value().toString());
        }
    }
    if (xml.hasError())
        return {};
    QStringList cells;
    // Cells follow the schema's order rather than the XML's, so they line up with the table's
    // columns. tipi, when given, receives one type for each schema field.
    for (const FieldDef& f : SchemaScheda()) {
        if (tipi)
            tipi->append(types.value(f.name));
        if (!values.contains(f.name)) {
            cells.append(QString()); // null
            continue;
        }
        const QString v = values.value(f.name);
        const QString type = types.value(f.name);
        if (type == u"boolean") {
            cells.append(v == u"TRUE" ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (type == u"dateTime") {
            // 20090423 or 20090423T12:30:45000
            QString s = v.left(4) + u'-' + v.mid(4, 2) + u'-' + v.mid(6, 2);
            // For "20090423T12:30:45000", mid(9,6) is "12:30:" and mid(15,2) is "45", giving
            // "2009-04-23 12:30:45". A fraction of "000" is dropped, while "07250" becomes
            // "07.250". An 8-character value stays a bare date.
            if (v.size() > 8) {
                s += u' ' + v.mid(9, 6) + v.mid(15, 2);
                if (v.mid(17) != u"000")
                    s += u'.' + v.mid(17);
            }
            cells.append(s);
        } else if (type == u"bin.hex/Graphics" || type == u"bin.hex/Binary") {
            // The ROW holds the picture in base64; the decoded bytes are kept so callers can name
            // its format and size.
            const QByteArray bytes = QByteArray::fromBase64(v.toLatin1());
            pictures->insert(f.name, bytes);
            cells.append(QStringLiteral("<picture>"));
        } else {
            cells.append(v); // numbers, texts and memos as they are
        }
    }
    return cells;
}

// The result of a Python program run on a file, as JSON; null when Python or the module is missing
// or the program failed.
QJsonDocument python(const QString& program, const QStringList& args) {
    // A failed run returns a null document, whose object() is empty, so later comparisons fail
    // instead of crashing.
    const Ospite::Esito p =
        Ospite::Esegui(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), program} + args);
    if (p.codice != 0) {
        qWarning("python3 is needed to read the export back: %s", p.errore.constData());
        return {};
    }
    return QJsonDocument::fromJson(p.uscita);
}

// A workbook as openpyxl reads it: each sheet's cells typed ["s", text], ["n", number],
// ["d", ISO date] or null, the frozen cell and filter of "Schede", and whether a chart is there.
QJsonObject leggiXlsx(const QString& path) {
    // Booleans are tested before numbers because bool is a subclass of int in Python, and would
    // otherwise come back as ["n", "True"].
    return python(
               QStringLiteral(
                   "import datetime, json, sys, zipfile\n"
                   "import openpyxl\n"
                   "wb = openpyxl.load_workbook(sys.argv[1])\n"
                   "def cell(v):\n"
                   "    if v is None: return None\n"
                   "    if isinstance(v, datetime.datetime): return ['d', v.isoformat()]\n"
                   "    if isinstance(v, bool): return ['b', str(v)]\n"
                   "    if isinstance(v, (int, float)): return ['n', repr(v)]\n"
                   "    return ['s', v]\n"
                   "out = {'sheets': wb.sheetnames}\n"
                   "for ws in wb.worksheets:\n"
                   "    out[ws.title] = [[cell(c) for c in row] for row in ws.iter_rows(values_only=True)]\n"
                   "out['freeze'] = wb['Schede'].freeze_panes\n"
                   "out['filter'] = wb['Schede'].auto_filter.ref\n"
                   "out['charts'] = [n for n in zipfile.ZipFile(sys.argv[1]).namelist() if "
                   "n.startswith('xl/charts/')]\n"
                   "json.dump(out, sys.stdout)\n"),
               {Ospite::Percorso(path)})
        .object();
}

using RiepilogoAtteso = QHash<QString, int>; // outcome or "Totale" -> forms

// Finds a field's column in schema order by linear search, or returns -1 if the name is absent.
qsizetype tipiIndice(const char* campo) {
    const QList<FieldDef>& schema = SchemaScheda();
    for (qsizetype i = 0; i < schema.size(); ++i)
        if (schema[i].name == QLatin1String(campo))
            return i;
    return -1;
}

// The value of a cell read back as text, empty for an empty cell.
QString valoreCella(const QJsonValue& cell) {
    // A cell read back from the workbook is a two-element [type, value] array; null or any other
    // shape gives an empty string.
    return cell.toArray().size() == 2 ? cell.toArray()[1].toString() : QString();
}

QJsonValue testo(const QString& t) {
    return QJsonArray{QStringLiteral("s"), t};
}

// Fifty forms that differ in every field: codes with leading zeros, house numbers that look like
// dates, texts that look like formulas or numbers, memos over several lines and one longer than a
// cell holds, numbers at their limits, nulls of every kind, pictures, three municipalities, squads
// and dates, every outcome, an empty one and one that is no outcome.
void riempiVario(Dataset& ds, int n) {
    // k = n*7 + j shifts the pattern by 7 fields for each form, so each field takes a different
    // value across the fifty forms. For strings, k % 13 == 12 clears the field, e.g. n = 1, j = 5
    // gives k = 12. Otherwise the text is testi[k % 12].
    static const QStringList testi = {QStringLiteral("0417"),       QStringLiteral("066"),
                                      QStringLiteral("007"),        QStringLiteral("3/4"),
                                      QStringLiteral("12/1"),       QStringLiteral("=SOMMA(A1)"),
                                      QStringLiteral("Perchè 5 €"), QString(),
                                      QStringLiteral("-12"),        QStringLiteral("x;y \"z\""),
                                      QStringLiteral("1e5"),        QStringLiteral("@casa")};
    const QList<FieldDef>& schema = SchemaScheda();
    for (int j = 0; j < schema.size(); ++j) {
        Field* f = ds.fieldByName(schema[j].name);
        const int k = n * 7 + j;
        switch (schema[j].kind) {
        case FieldKind::String:
            if (k % 13 == 12)
                f->clear();
            else
                f->setAsString(testi[k % testi.size()]);
            break;
        case FieldKind::SmallInt: {
            // Includes the limits of a 16-bit integer. Every seventh k clears the field, and
            // otherwise v[k % 6] is used.
            const int v[] = {0, 3, -7, 13, 32767, -32768};
            if (k % 7 == 6)
                f->clear();
            else
                f->setValue(v[k % 6]);
            break;
        }
        case FieldKind::Integer:
            // Written as -2147483647 - 1 because 2147483648 does not fit an int, so negating that
            // literal would not give the int minimum. Odd forms get 3, even forms the minimum.
            f->setValue(n % 2 ? 3 : -2147483647 - 1);
            break;
        case FieldKind::Boolean:
            // k % 3 gives true for 0, false for 1 and null for 2.
            if (k % 3 == 2)
                f->clear();
            else
                f->setValue(k % 3 == 0);
            break;
        case FieldKind::Memo:
            if (k % 4 == 0)
                f->clear();
            else
                f->setAsString(k % 4 == 1 ? QStringLiteral("=SOMMA(A1)")
                                          : QStringLiteral("Crepa\r\nlato nord\n€ fine"));
            break;
        case FieldKind::Graphic:
        case FieldKind::Blob:
            // The same k % 3 cycle gives JPEG, PNG or null for every picture field.
            if (k % 3 == 0)
                f->setValue(jpeg());
            else if (k % 3 == 1)
                f->setValue(png());
            else
                f->clear();
            break;
        default:
            break;
        }
    }
    const auto campo = [&ds](const char* name) { return ds.fieldByName(QLatin1String(name)); };
    // The three municipalities cycle with n % 3, and the squads B00 to B03 with n % 4. These give
    // the summary several keys in each block.
    const char* const comuni[][3] = {
        {"066", "049", "L'Aquila"}, {"066", "001", "Acciano"}, {"068", "028", "Pescara"}};
    campo("S1_IstatProv")->setAsString(QLatin1String(comuni[n % 3][0]));
    campo("S1_IstatComune")->setAsString(QLatin1String(comuni[n % 3][1]));
    campo("S1_Comune")->setAsString(QString::fromUtf8(comuni[n % 3][2]));
    campo("S1_Squadra")->setAsString(QStringLiteral("B0%1").arg(n % 4));
    // Days 20 to 24 cycle with n % 5. Odd forms are at midnight, which to-xml writes as a bare
    // date, while even forms have a time.
    campo("S1_Data")->setValue(
        QDateTime(QDate(2009, 4, 20 + n % 5), n % 2 ? QTime(0, 0) : QTime(9, 30, 15), Qt::UTC));
    const QStringList esiti = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                               QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F"),
                               QString(),           QStringLiteral("X")};
    // The outcome is esiti[n % 8], so n % 8 == 6 gives an empty text and n % 8 == 7 gives "X".
    // Form 9 would get "B", but it is then cleared to null.
    campo("S8_Esito")->setAsString(esiti[n % esiti.size()]);
    if (n == 9)
        campo("S8_Esito")->clear();
    if (n == 11)
        campo("S9_Annotazioni")->setAsString(QStringLiteral("Lesione a croce. ").repeated(3000));
}

qsizetype conta(const QString& text, const QString& what) {
    return text.count(what);
}

} // namespace

class TestVarnotoolExport : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& rel) const { return m_dir->filePath(rel); }

    // The rows of a table against to-xml of each file, in order; picture cells by format and size.
    void confronta(const Table& t, const QStringList& files) {
        // The header is File, Cartella and then every schema field, and there must be exactly one
        // row per file after it.
        QStringList header{QStringLiteral("File"), QStringLiteral("Cartella")};
        for (const FieldDef& f : SchemaScheda())
            header.append(f.name);
        QVERIFY(!t.isEmpty());
        QCOMPARE(t.first(), header);
        QCOMPARE(t.size(), files.size() + 1);
        for (qsizetype r = 0; r < files.size(); ++r) {
            QHash<QString, QByteArray> pictures;
            QStringList expected = celleDaXml(m_dir->path(), files[r], &pictures);
            QCOMPARE(expected.size(), SchemaScheda().size());
            // The folder name is prepended first and the file name before it, so the row begins
            // File, Cartella like the header.
            expected.prepend(QFileInfo(path(files[r])).absoluteDir().dirName());
            expected.prepend(QFileInfo(files[r]).fileName());
            for (qsizetype c = 0; c < header.size(); ++c) {
                // A picture cell is expected as "JPEG <size>" when its bytes start FF D8, as
                // jpeg() writes them, and otherwise as "PNG <size>".
                if (expected[c] == u"<picture>") {
                    const QByteArray bytes = pictures.value(header[c]);
                    expected[c] =
                        (bytes.startsWith("\xFF\xD8") ? QStringLiteral("JPEG ") : QStringLiteral("PNG ")) +
                        QString::number(bytes.size());
                }
                // The warning names the file and column, which QCOMPARE alone does not report.
                if (t[r + 1].value(c) != expected[c])
                    qWarning() << files[r] << header[c] << t[r + 1].value(c) << expected[c];
                QCOMPARE(t[r + 1].value(c), expected[c]);
            }
        }
    }

private slots:
    void init() {
        // A fresh directory for each test, so one test's forms never show up in another's folder
        // export.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("DaInviare")));
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Inviati")));
    }

    void everyKindOfValueAsToXmlSaysIt() {
        // b is made before a: the folder's rows come by name, not in the order the disk keeps.
        scriviScheda(path(QStringLiteral("DaInviare/b.VARNO")), riempiSemplice);
        scriviScheda(path(QStringLiteral("DaInviare/a.VARNO")), riempiTutto);
        scriviScheda(path(QStringLiteral("Inviati/c.VARNO")), [](Dataset& ds) {
            riempiSemplice(ds);
            ds.fieldByName(QStringLiteral("S1_Data"))
                ->setValue(QDateTime(QDate(2009, 4, 6), QTime(9, 5, 7, 250), Qt::UTC));
        });
        writeFile(path(QStringLiteral("DaInviare/note.txt")), "not a form");
        // A directory whose name ends in .VARNO holds a form; since only three rows are expected,
        // neither it nor note.txt may become a row.
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("DaInviare/sotto.VARNO")));
        scriviScheda(path(QStringLiteral("DaInviare/sotto.VARNO/d.VARNO")), riempiSemplice);

        const QStringList args{QStringLiteral("export"), QStringLiteral("Inviati/c.VARNO"),
                               QStringLiteral("DaInviare")};
        const Run r = varnotool(args + QStringList{QStringLiteral("--out"), QStringLiteral("tabella.csv")},
                                m_dir->path());
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.isEmpty());
        const QByteArray raw = readAll(path(QStringLiteral("tabella.csv")));
        QVERIFY(raw.startsWith("\xEF\xBB\xBF"));

        const Table t = leggiCsv(path(QStringLiteral("tabella.csv")), QStringLiteral(";"));
        // The named file comes first, then the folder's files sorted by name, a before b. t[1] is
        // therefore c, t[2] is a and t[3] is b.
        const QStringList files{QStringLiteral("Inviati/c.VARNO"), QStringLiteral("DaInviare/a.VARNO"),
                                QStringLiteral("DaInviare/b.VARNO")};
        confronta(t, files);
        // The cells that show what each kind becomes, spelt out.
        const QStringList& a = t[2];
        const auto cell = [&](const char* name) { return a.value(t[0].indexOf(QLatin1String(name))); };
        QCOMPARE(cell("S1_Comune"), QStringLiteral("Perchè 5 € d'affitto"));
        QCOMPARE(cell("S1_Data"), QStringLiteral("2009-04-23 12:30:45"));
        QCOMPARE(t[1].value(t[0].indexOf(QStringLiteral("S1_Data"))),
                 QStringLiteral("2009-04-06 09:05:07.250"));
        QCOMPARE(t[3].value(t[0].indexOf(QStringLiteral("S1_Data"))), QStringLiteral("2010-01-02"));
        QCOMPARE(cell("S2_Occupanti"), QStringLiteral("-123456"));
        QCOMPARE(cell("S3_TM_A1"), QStringLiteral("1"));
        QCOMPARE(cell("S3_TM_A2"), QStringLiteral("0"));
        // 11 bytes of header plus 3000 bytes: the cell shows the picture's format and size instead
        // of its data.
        QCOMPARE(cell("S9_Foto"), QStringLiteral("JPEG 3011"));
        QCOMPARE(cell("S1_Provincia"), QString());

        // Every record ends with CR LF; the only other line breaks are those inside the memo.
        qsizetype inside = 0;
        for (const QStringList& row : t)
            for (const QString& c : row)
                inside += conta(c, QStringLiteral("\r\n"));
        // Each record ends in CR LF, t.size() of them counting the header, plus the CR LF inside
        // the memo of a. The lone \n and lone \r in a's texts are not counted.
        QCOMPARE(QString::fromUtf8(raw).count(QStringLiteral("\r\n")), t.size() + inside);
        QVERIFY(raw.endsWith("\r\n"));

        // Standard output carries the same bytes; another separator reads back to the same cells.
        const Run s = varnotool(args, m_dir->path());
        QCOMPARE(s.status, 0);
        // Without --out the table goes to standard output, and it must be the same bytes as the
        // file, byte-order mark included.
        QCOMPARE(s.out, raw);
        const Run comma =
            varnotool(args + QStringList{QStringLiteral("--separator"), QStringLiteral(",")}, m_dir->path());
        QCOMPARE(comma.status, 0);
        // With a comma separator the squad "A,1" must be quoted; reading back with "," must then
        // give exactly the same cells.
        QVERIFY(comma.out.contains("\"A,1\""));
        writeFile(path(QStringLiteral("virgola.csv")), comma.out);
        QCOMPARE(leggiCsv(path(QStringLiteral("virgola.csv")), QStringLiteral(",")), t);
    }

    void damagedFileAmongGoodOnes() {
        scriviScheda(path(QStringLiteral("DaInviare/a.VARNO")), riempiTutto);
        scriviScheda(path(QStringLiteral("DaInviare/c.VARNO")), riempiSemplice);
        // b is a truncated copy of a, vuota is empty and senza holds the columns but no record.
        // Each must be left out of the table while a and c are exported.
        writeFile(path(QStringLiteral("DaInviare/b.VARNO")),
                  readAll(path(QStringLiteral("DaInviare/a.VARNO"))).left(4000));
        writeFile(path(QStringLiteral("DaInviare/vuota.VARNO")), QByteArray());
        {
            Dataset none; // a packet of the form's columns and no record
            none.createFields(SchemaScheda());
            none.createDataSet();
            none.saveToFile(path(QStringLiteral("DaInviare/senza.VARNO")));
        }
        // The earlier content must be replaced: confronta reads tabella.csv back and expects only
        // rows for a and c.
        writeFile(path(QStringLiteral("tabella.csv")), "earlier table");

        const Run r =
            varnotool({QStringLiteral("export"), QStringLiteral("--out"), QStringLiteral("tabella.csv"),
                       QStringLiteral("DaInviare"), QStringLiteral("manca.VARNO")},
                      m_dir->path());
        QCOMPARE(r.status, 1);
        // Each file left out is named with the reason the loader gives, as check reports it.
        const Run check = varnotool({QStringLiteral("check"), QStringLiteral("DaInviare/b.VARNO"),
                                     QStringLiteral("DaInviare/vuota.VARNO"), QStringLiteral("manca.VARNO")},
                                    m_dir->path());
        // check's output ends in a newline, so the split leaves a last empty element and the join
        // restores the final newline. The export's line for senza falls between b and vuota in
        // name order, hence index 1.
        QList<QByteArray> lines = check.out.split('\n');
        lines.insert(1, "DaInviare/senza.VARNO: il file non contiene alcuna scheda");
        QCOMPARE(r.err, lines.join('\n'));
        QVERIFY(r.err.contains("manca.VARNO: Cannot open file"));
        confronta(leggiCsv(path(QStringLiteral("tabella.csv")), QStringLiteral(";")),
                  {QStringLiteral("DaInviare/a.VARNO"), QStringLiteral("DaInviare/c.VARNO")});

        // A file that holds no record is an error even when it is the only input.
        QCOMPARE(varnotool({QStringLiteral("export"), QStringLiteral("DaInviare/senza.VARNO")}, m_dir->path())
                     .status,
                 1);

        // An output that cannot take the table is an error, not a success.
        if (*Sistema::DispositivoPieno)
            QSKIP(Sistema::DispositivoPieno);
        QProcess p;
        p.setWorkingDirectory(m_dir->path());
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(VARNOTOOL), {QStringLiteral("export"), QStringLiteral("DaInviare/a.VARNO")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        // Standard output is /dev/full, so the write must fail with status 1 and this message.
        QCOMPARE(p.readAllStandardError(), QByteArray("Impossibile scrivere sull'uscita standard\n"));
    }

    void picturesAsStored() {
        QByteArray legacy("\x01\x00\x00\x01", 4); // 8-byte header kept by old forms before a picture
        const QByteArray picture = png();
        const quint32 n = quint32(picture.size());
        // After the four header bytes, the picture's size follows in four bytes, low byte first,
        // as the old forms keep it.
        legacy.append(char(n & 0xFF))
            .append(char(n >> 8 & 0xFF))
            .append(char(n >> 16 & 0xFF))
            .append(char(n >> 24));
        scriviScheda(path(QStringLiteral("DaInviare/Sq12_n0007_(05-03-2009).VARNO")), riempiTutto);
        scriviScheda(path(QStringLiteral("Inviati/Sq12_n0007_(05-03-2009).VARNO")), [&](Dataset& ds) {
            ds.fieldByName(QStringLiteral("S9_Foto"))->setValue(legacy + picture);
            ds.fieldByName(QStringLiteral("S1_FotocopiaAggregato"))->setValue(png() + "altra");
        });
        // DaInviare is listed before Inviati, so the DaInviare copy of the form keeps the plain
        // names and the Inviati copy gets "_2" for the name already used.
        const Run r =
            varnotool({QStringLiteral("export"), QStringLiteral("--pictures"), QStringLiteral("foto"),
                       QStringLiteral("DaInviare"), QStringLiteral("Inviati")},
                      m_dir->path());
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.status, 0);
        // QDir::Name sorts the list, so the expected order below is alphabetical, not the order of
        // writing.
        const QStringList written = QDir(path(QStringLiteral("foto"))).entryList(QDir::Files, QDir::Name);
        // The same form in two folders: the second picture of a name gets "_2", the first stays.
        QCOMPARE(written, QStringList({QStringLiteral("Sq12_n0007_(05-03-2009)_S1_FotocopiaAggregato.png"),
                                       QStringLiteral("Sq12_n0007_(05-03-2009)_S1_FotocopiaAggregato_2.png"),
                                       QStringLiteral("Sq12_n0007_(05-03-2009)_S9_Foto.jpg"),
                                       QStringLiteral("Sq12_n0007_(05-03-2009)_S9_Foto.png")}));
        const auto foto = [&](const char* name) {
            return readAll(path(QStringLiteral("foto/Sq12_n0007_(05-03-2009)_%1").arg(QLatin1String(name))));
        };
        // riempiTutto puts a JPEG in S9_Foto and a PNG in S1_FotocopiaAggregato; the Inviati form
        // has a PNG with the old header in S9_Foto, so the extension follows the picture's own
        // bytes.
        QCOMPARE(foto("S9_Foto.jpg"), jpeg());
        QCOMPARE(foto("S1_FotocopiaAggregato.png"), png());
        QCOMPARE(foto("S1_FotocopiaAggregato_2.png"), png() + "altra");
        // The old header is not part of the picture: the file opens as the PNG it holds.
        QCOMPARE(foto("S9_Foto.png"), picture);
        // Without --out the table is on standard output. The cell counts only the picture, 56
        // bytes, not the old header before it.
        QVERIFY(r.out.contains(";PNG " + QByteArray::number(picture.size()) + ";"));
    }

    void csvTextsThatLookLikeFormulas() {
        // Text as the form holds it, and as the table writes it.
        const std::pair<const char*, const char*> casi[] = {
            {"=SOMMA(A1)", "'=SOMMA(A1)"},
            {"+39 0862 1", "'+39 0862 1"},
            {"-", "'-"},
            {"@casa", "'@casa"},
            {"'=x", "''=x"},
            {"-12", "-12"},
            {"-3,5", "-3,5"},
            {"+1e5", "+1e5"},
            {"-1e", "'-1e"},
            {"'ciao", "'ciao"},
            {"1+1", "1+1"},
            {"0417", "0417"},
        };
        // Files are named 00 to 11 so that name order matches the order of the cases, and row i +
        // 1 holds case i.
        for (int i = 0; i < int(std::size(casi)); ++i)
            scriviScheda(path(QStringLiteral("DaInviare/%1.VARNO").arg(i, 2, 10, QLatin1Char('0'))),
                         [&](Dataset& ds) {
                             ds.fieldByName(QStringLiteral("S9_Compilatore"))
                                 ->setAsString(QString::fromUtf8(casi[i].first));
                             ds.fieldByName(QStringLiteral("S9_Argomento"))
                                 ->setAsString(QString::fromUtf8(casi[i].first));
                         });
        const Run r = varnotool({QStringLiteral("export"), QStringLiteral("--out"), QStringLiteral("t.csv"),
                                 QStringLiteral("DaInviare")},
                                m_dir->path());
        QCOMPARE(r.status, 0);
        const Table t = leggiCsv(path(QStringLiteral("t.csv")), QStringLiteral(";"));
        QCOMPARE(t.size(), qsizetype(std::size(casi)) + 1);
        // Both the short text and the memo field must be written the same way: an apostrophe goes
        // before text that would start a formula, while text that reads as a plain number is left
        // as it is.
        for (int i = 0; i < int(std::size(casi)); ++i) {
            for (const char* campo : {"S9_Compilatore", "S9_Argomento"})
                QCOMPARE(t[i + 1].value(t[0].indexOf(QLatin1String(campo))),
                         QString::fromUtf8(casi[i].second));
        }
    }

    void workbookTypedCellsSummaryAndCodes() {
        if (*SENZA_OFFICE)
            QSKIP(SENZA_OFFICE);
        QStringList files;
        for (int n = 0; n < 50; ++n) {
            files << QStringLiteral("DaInviare/Sq%1.VARNO").arg(n, 2, 10, QLatin1Char('0'));
            scriviScheda(path(files.last()), [n](Dataset& ds) { riempiVario(ds, n); });
        }
        const Run r =
            varnotool({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("xlsx"),
                       QStringLiteral("--out"), QStringLiteral("schede.xlsx"), QStringLiteral("DaInviare")},
                      m_dir->path());
        QCOMPARE(r.status, 0);
        // The memo longer than a cell is named; the cell keeps what it can hold.
        QCOMPARE(r.err,
                 QByteArray("DaInviare/Sq11.VARNO: S9_Annotazioni tagliato a 32767 caratteri, quanti ne "
                            "tiene una cella (il CSV lo contiene intero)\n"));
        const QJsonObject x = leggiXlsx(path(QStringLiteral("schede.xlsx")));
        QCOMPARE(
            x.value(QLatin1String("sheets")).toArray(),
            QJsonArray({QStringLiteral("Schede"), QStringLiteral("Riepilogo"), QStringLiteral("Codici")}));
        const QJsonArray schede = x.value(QLatin1String("Schede")).toArray();
        // Two header rows come before the fifty forms.
        QCOMPARE(schede.size(), files.size() + 2);
        QCOMPARE(x.value(QLatin1String("freeze")).toString(), QStringLiteral("C3"));
        // Rows 2 to 52 are the second header row and the fifty forms. JD is column 264: the two
        // leading columns plus one for each field.
        QCOMPARE(x.value(QLatin1String("filter")).toString(), QStringLiteral("A2:JD52"));
        QCOMPARE(x.value(QLatin1String("charts")).toArray().size(), 1);

        const QList<FieldDef>& schema = SchemaScheda();
        QCOMPARE(schede[0].toArray().first(), testo(QStringLiteral("File")));
        QCOMPARE(schede[1].toArray()[2 + 236], testo(QStringLiteral("8 Esito di agibilità")));
        // Each cell with its type, against what to-xml says of the form.
        QHash<QString, RiepilogoAtteso> atteso;
        for (qsizetype row = 0; row < files.size(); ++row) {
            QHash<QString, QByteArray> pictures;
            QStringList tipi;
            const QStringList xml = celleDaXml(m_dir->path(), files[row], &pictures, &tipi);
            QCOMPARE(xml.size(), schema.size());
            // schede[row + 2] skips the two header rows; cells 0 and 1 are the file name and its
            // folder, and the fields follow from column 2.
            const QJsonArray cells = schede[row + 2].toArray();
            QCOMPARE(cells[0], testo(QFileInfo(files[row]).fileName()));
            QCOMPARE(cells[1], testo(QStringLiteral("DaInviare")));
            for (qsizetype c = 0; c < schema.size(); ++c) {
                QString v = xml[c];
                QJsonValue e;
                if (v == u"<picture>") {
                    const QByteArray bytes = pictures.value(schema[c].name);
                    e = testo(
                        (bytes.startsWith("\xFF\xD8") ? QStringLiteral("JPEG ") : QStringLiteral("PNG ")) +
                        QString::number(bytes.size()));
                } else if (v.isEmpty()) {
                    e = QJsonValue::Null;
                } else if (tipi[c] == u"boolean") {
                    e = testo(v == u"1" ? QStringLiteral("Sì") : QStringLiteral("No"));
                } else if (tipi[c] == u"dateTime") {
                    // A bare date such as "2009-04-20" is expected as "2009-04-20T00:00:00"; a
                    // time keeps its value with the space replaced by T.
                    e = QJsonArray{QStringLiteral("d"),
                                   v.size() == 10 ? v + QStringLiteral("T00:00:00") : v.replace(u' ', u'T')};
                } else if (tipi[c].startsWith(u'i')) {
                    e = QJsonArray{QStringLiteral("n"), v};
                } else {
                    // Texts are expected with CR LF turned into LF and cut to 32767 characters,
                    // the same limit named in the warning above.
                    e = testo(v.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).left(32767));
                }
                if (cells[c + 2] != e)
                    qWarning() << files[row] << schema[c].name << cells[c + 2] << e;
                QCOMPARE(cells[c + 2], e);
            }
            // The outcome counted the test's own way.
            const auto valore = [&](const char* campo) { return xml[tipiIndice(campo)]; };
            // contains() is also true for an empty outcome, hence the isEmpty() check. "X", empty
            // and null outcomes all count as "non indicato".
            const QString esito =
                QStringLiteral("ABCDEF").contains(valore("S8_Esito")) && !valore("S8_Esito").isEmpty()
                    ? valore("S8_Esito")
                    : QStringLiteral("non indicato");
            for (const QString& chiave :
                 {QStringLiteral("comune|") + valore("S1_IstatProv") + valore("S1_IstatComune") + u'|' +
                      valore("S1_Comune"),
                  QStringLiteral("squadra|") + valore("S1_Squadra"),
                  QStringLiteral("data|") + valore("S1_Data").left(10), QStringLiteral("totale")}) {
                // Every form counts once under its outcome and once under "Totale" in each of the
                // municipality, squad, date and overall keys.
                ++atteso[chiave][esito];
                ++atteso[chiave][QStringLiteral("Totale")];
            }
        }
        QCOMPARE(schede[2].toArray()[2 + tipiIndice("S1_IstatProv")], testo(QStringLiteral("066")));

        // The summary: every block's counts and totals equal the test's count.
        const QJsonArray riepilogo = x.value(QLatin1String("Riepilogo")).toArray();
        QHash<QString, RiepilogoAtteso> letto;
        QString blocco;
        QJsonArray titoli;
        for (const QJsonValue& rv : riepilogo) {
            const QJsonArray row = rv.toArray();
            const QString primo = valoreCella(row.first());
            // A row beginning "Esiti per " opens a block, and the next non-empty row holds its
            // column titles.
            if (primo.startsWith(u"Esiti per ")) {
                blocco = primo.contains(u"comune")    ? QStringLiteral("comune")
                         : primo.contains(u"squadra") ? QStringLiteral("squadra")
                                                      : QStringLiteral("data");
                titoli = QJsonArray();
                continue;
            }
            if (blocco.isEmpty() || row.first().isNull())
                continue;
            if (titoli.isEmpty()) {
                titoli = row;
                continue;
            }
            QString chiave = blocco + u'|' + primo.left(10);
            if (blocco == u"comune")
                chiave += u'|' + valoreCella(row[1]);
            // All blocks' Totale rows map to the same key, and each sets rather than adds its
            // counts. Each block must therefore carry the same overall totals.
            if (primo == u"Totale")
                chiave = QStringLiteral("totale");
            // Zero counts are skipped, because the expected hash only holds outcomes that
            // occurred.
            for (int c = 2; c < titoli.size() && !titoli[c].isNull(); ++c)
                if (valoreCella(row[c]) != u"0")
                    letto[chiave][valoreCella(titoli[c])] = valoreCella(row[c]).toInt();
        }
        QCOMPARE(letto, atteso);

        // The codebook covers every field a radio group or a choice box answers, every item of it.
        QHash<QString, QSet<QString>> codici;
        for (const QJsonValue& rv : x.value(QLatin1String("Codici")).toArray())
            codici[valoreCella(rv.toArray()[0])].insert(valoreCella(rv.toArray()[2]));
        // The first row of Codici is its header, with "Campo" in the first column; it is removed
        // so that only real fields remain.
        codici.remove(QStringLiteral("Campo"));
        QHash<QString, QSet<QString>> pagine;
        for (const QList<ControlDef>& tabella : {TabellaPagina1(), TabellaPagina2(), TabellaPagina3()})
            for (const ControlDef& d : tabella)
                if (d.kind == ControlKind::RadioGroup || d.kind == ControlKind::ChoiceBox)
                    for (const ControlItem& item : d.items)
                        pagine[d.field].insert(
                            item.value.typeId() == QMetaType::Bool
                                ? (item.value.toBool() ? QStringLiteral("Sì") : QStringLiteral("No"))
                                : item.value.toString());
        QCOMPARE(codici, pagine);

        // With the meanings: each coded cell shows its code and the meaning the codebook gives it.
        QHash<QString, QString> significati;
        for (const QJsonValue& rv : x.value(QLatin1String("Codici")).toArray())
            significati.insert(valoreCella(rv.toArray()[0]) + u'|' + valoreCella(rv.toArray()[2]),
                               valoreCella(rv.toArray()[3]));
        const Run l = varnotool({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("xlsx"),
                                 QStringLiteral("--labels"), QStringLiteral("--out"),
                                 QStringLiteral("significati.xlsx"), QStringLiteral("DaInviare")},
                                m_dir->path());
        QCOMPARE(l.status, 0);
        const QJsonArray conSignificati =
            leggiXlsx(path(QStringLiteral("significati.xlsx"))).value(QLatin1String("Schede")).toArray();
        QCOMPARE(conSignificati.size(), schede.size());
        int mostrati = 0;
        for (qsizetype row = 2; row < schede.size(); ++row) {
            for (qsizetype c = 0; c < schema.size(); ++c) {
                const QJsonValue semplice = schede[row].toArray()[c + 2];
                QJsonValue e = semplice;
                if (pagine.contains(schema[c].name) && !semplice.isNull()) {
                    const QString codice = valoreCella(semplice);
                    const QString significato = significati.value(schema[c].name + u'|' + codice);
                    // A code whose meaning is missing or equal to the code stays as it is;
                    // otherwise the cell shows "code – meaning".
                    const bool nuovo = !significato.isEmpty() && significato != codice;
                    e = testo(nuovo ? codice + QStringLiteral(" – ") + significato : codice);
                    mostrati += nuovo ? 1 : 0;
                }
                QCOMPARE(conSignificati[row].toArray()[c + 2], e);
            }
        }
        QVERIFY(mostrati > 100);
        // Row 6 is form 4, whose outcome is esiti[4] = "E".
        QCOMPARE(conSignificati[6].toArray()[2 + tipiIndice("S8_Esito")],
                 testo(QStringLiteral("E – Edificio INAGIBILE")));
    }

    void mapAgainstCs2cs() {
        if (*SENZA_OFFICE)
            QSKIP(SENZA_OFFICE);
        struct Caso {
            const char* fuso;
            const char* e;
            const char* n;
            const char* motivo; // nullptr: on the map
        };
        const Caso casi[] = {
            {"33", "367500", "4690000", nullptr},      // L'Aquila
            {"32", "508000,5", "4341000", nullptr},    // Cagliari, with a decimal comma
            {"32", " 396000 ", "4991000.25", nullptr}, // Turin
            {"34", "367500", "4690000", "fuso \"34\" non valido: le coordinate sono nel fuso 32 o 33"},
            {"33", "36750O", "4690000", "coordinata E \"36750O\" non è un numero"},
            {"33", "367500", "690000",
             "coordinate E 367500, N 690000 fuori dal fuso 33 in Italia (E da 100000 a 900000, N da 3850000 "
             "a 5300000)"},
            {"", "", "", "coordinate mancanti (E, N e fuso)"},
        };
        QByteArray rifiuti;
        for (int i = 0; i < int(std::size(casi)); ++i) {
            const QString nome = QStringLiteral("DaInviare/%1.VARNO").arg(QChar(u'a' + i));
            scriviScheda(path(nome), [&](Dataset& ds) {
                ds.fieldByName(QStringLiteral("S1_Fuso"))->setAsString(QString::fromUtf8(casi[i].fuso));
                ds.fieldByName(QStringLiteral("S1_CoordinataE"))->setAsString(QString::fromUtf8(casi[i].e));
                ds.fieldByName(QStringLiteral("S1_CoordinataN"))->setAsString(QString::fromUtf8(casi[i].n));
                ds.fieldByName(QStringLiteral("S8_Esito"))->setAsString(QStringLiteral("E"));
                ds.fieldByName(QStringLiteral("S1_Via"))->setAsString(QStringLiteral("Roma"));
                ds.fieldByName(QStringLiteral("S1_NumeroCivico"))->setAsString(QStringLiteral("3/4"));
            });
            // Each form with a reason must be named on standard error and left off the map. The
            // status is 1, yet the map file is still read below.
            if (casi[i].motivo)
                rifiuti += nome.toUtf8() + ": " + casi[i].motivo + ", la scheda non è sulla mappa\n";
        }
        const Run r =
            varnotool({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("geojson"),
                       QStringLiteral("--out"), QStringLiteral("mappa.geojson"), QStringLiteral("DaInviare")},
                      m_dir->path());
        QCOMPARE(r.err, rifiuti);
        QCOMPARE(r.status, 1);

        QVERIFY2(Ospite::Disponibile(QStringLiteral("ogrinfo")) &&
                     Ospite::Disponibile(QStringLiteral("cs2cs")),
                 "ogrinfo (gdal-bin) and cs2cs (proj-bin) are needed");
        const Ospite::Esito o = Ospite::Esegui(
            QStringLiteral("ogrinfo"), {QStringLiteral("-al"), QStringLiteral("-ro"), QStringLiteral("-q"),
                                        Ospite::Percorso(path(QStringLiteral("mappa.geojson")))});
        QCOMPARE(o.codice, 0);
        // Each feature: its file, then its point.
        const QString letto = QString::fromUtf8(o.uscita);
        QVERIFY2(letto.contains(QStringLiteral("esito_significato (String) = Edificio INAGIBILE")),
                 qPrintable(letto));
        QVERIFY2(letto.contains(QStringLiteral("indirizzo (String) = via Roma, 3/4")), qPrintable(letto));
        // The lazy .*? pairs each file name with the first POINT after it, capturing the letter
        // and both coordinates.
        const QRegularExpression punto(
            QStringLiteral("file \\(String\\) = (\\w)\\.VARNO.*?POINT \\(([-\\d.]+) ([-\\d.]+)\\)"),
            QRegularExpression::DotMatchesEverythingOption);
        int trovati = 0;
        for (auto it = punto.globalMatch(letto); it.hasNext(); ++trovati) {
            const QRegularExpressionMatch m = it.next();
            // Files are named a to g in the order of the cases, so the letter minus 'a' finds the
            // case; only the first three may appear on the map.
            const Caso& caso = casi[m.captured(1)[0].unicode() - u'a'];
            QVERIFY(!caso.motivo);
            // The zone gives the source system, e.g. 33 gives EPSG:23033. E is trimmed and its
            // decimal comma turned into a point, so " 396000 " becomes 396000 and "508000,5"
            // becomes 508000.5.
            const Ospite::Esito p = Ospite::Esegui(
                QStringLiteral("cs2cs"),
                {QStringLiteral("-d"), QStringLiteral("9"),
                 QStringLiteral("EPSG:230%1").arg(QLatin1String(caso.fuso)), QStringLiteral("EPSG:4326")},
                QString::fromUtf8(caso.e).trimmed().replace(u',', u'.').toUtf8() + ' ' + caso.n + '\n',
                30000);
            QCOMPARE(p.codice, 0);
            // cs2cs answers in the order of EPSG:4326: latitude, then longitude.
            const QStringList latLon = QString::fromUtf8(p.uscita).simplified().split(u' ');
            const double lat = latLon.value(0).toDouble(), lon = latLon.value(1).toDouble();
            const double x = m.captured(2).toDouble(), y = m.captured(3).toDouble();
            // Degrees become metres with about 111320 m per degree of longitude, scaled by the
            // cosine of the latitude, and 110540 m per degree of latitude. The map's point must
            // lie within 10 m of cs2cs's.
            const double metri =
                std::hypot((x - lon) * 111320 * std::cos(lat * M_PI / 180), (y - lat) * 110540);
            QVERIFY2(metri < 10,
                     qPrintable(QStringLiteral("%1: %2 m from cs2cs").arg(m.captured(1)).arg(metri)));
        }
        QCOMPARE(trovati, 3);

        // The forms left off the map are still in the workbook.
        QCOMPARE(varnotool({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("xlsx"),
                            QStringLiteral("--out"), QStringLiteral("t.xlsx"), QStringLiteral("DaInviare")},
                           m_dir->path())
                     .status,
                 0);
        // All seven forms, including the four left off the map, are still rows of the workbook
        // after its two header rows.
        QCOMPARE(leggiXlsx(path(QStringLiteral("t.xlsx"))).value(QLatin1String("Schede")).toArray().size(),
                 qsizetype(std::size(casi)) + 2);
    }

    void wrongUse() {
        scriviScheda(path(QStringLiteral("DaInviare/a.VARNO")), riempiSemplice);
        // The form's bytes are kept so the end can show that no refused export overwrote it.
        const QByteArray form = readAll(path(QStringLiteral("DaInviare/a.VARNO")));
        writeFile(path(QStringLiteral("scheda.xml")), "<DATAPACKET/>"); // any name may hold a form
        // Each command line must be refused as a usage error (status 2) with nothing on standard
        // output. These cover no input, bad separators, an output that is an input form, an
        // unknown option or format, xlsx without --out, --labels on a CSV and a separator on
        // GeoJSON.
        for (const QStringList& args :
             {QStringList{QStringLiteral("export")},
              QStringList{QStringLiteral("export"), QStringLiteral("--separator"), QStringLiteral("\""),
                          QStringLiteral("DaInviare")},
              QStringList{QStringLiteral("export"), QStringLiteral("--separator"), QStringLiteral(";;"),
                          QStringLiteral("DaInviare")},
              QStringList{QStringLiteral("export"), QStringLiteral("--out"),
                          QStringLiteral("DaInviare/a.VARNO"), QStringLiteral("DaInviare")},
              QStringList{QStringLiteral("export"), QStringLiteral("--out"), QStringLiteral("./scheda.xml"),
                          QStringLiteral("scheda.xml")},
              QStringList{QStringLiteral("export"), QStringLiteral("--colonne"), QStringLiteral("DaInviare")},
              QStringList{QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("pdf"),
                          QStringLiteral("DaInviare")},
              QStringList{QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("xlsx"),
                          QStringLiteral("DaInviare")},
              QStringList{QStringLiteral("export"), QStringLiteral("--labels"), QStringLiteral("DaInviare")},
              QStringList{QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("geojson"),
                          QStringLiteral("--separator"), QStringLiteral(","), QStringLiteral("DaInviare")}}) {
            const Run r = varnotool(args, m_dir->path());
            QCOMPARE(r.status, 2);
            QVERIFY(r.out.isEmpty());
        }
        // A table never takes the place of a form.
        QCOMPARE(readAll(path(QStringLiteral("DaInviare/a.VARNO"))), form);
        // "./scheda.xml" and "scheda.xml" name the same file, so the export must refuse it as
        // output and leave it unchanged.
        QCOMPARE(readAll(path(QStringLiteral("scheda.xml"))), QByteArray("<DATAPACKET/>"));
    }
};

QTEST_GUILESS_MAIN(TestVarnotoolExport)
#include "tst_varnotoolexport.moc"
