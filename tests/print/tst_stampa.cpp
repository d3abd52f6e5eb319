#include "form/ControlGeometry.h"
#include "form/PageTables.h"
#include "pictures/PictureGraphic.h"
#include "tests/print/PdfTools.h"
#include "tests/tools/RunVarnotool.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

Field* fld(Dataset& ds, const char* name) {
    return ds.fieldByName(QString::fromLatin1(name));
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray jpeg(const QImage& image, int quality = 85) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    QImageWriter w(&b, "jpeg");
    w.setQuality(quality);
    w.write(image);
    return bytes;
}

const QList<ControlDef>& table(int page) {
    return PageTable(page);
}

QList<ControlDef>& table2() {
    static QList<ControlDef> t = PageTable(2);
    return t;
}

QList<ControlDef>& table3() {
    static QList<ControlDef> t = PageTable(3);
    return t;
}

// Every field shown by a control that holds a value: its first control (labels repeat fields of
// page 1).
struct Shown {
    int page;
    ControlDef def;
};
QList<Shown> valueControls() {
    QList<Shown> list;
    QSet<QString> seen;
    for (int page = 1; page <= 3; ++page)
        for (const ControlDef& d : table(page)) {
            if (d.field.isEmpty() || d.kind == ControlKind::PushButton || d.kind == ControlKind::WebImage ||
                d.kind == ControlKind::Label || seen.contains(d.field))
                continue;
            seen.insert(d.field);
            list << Shown{page, d};
        }
    return list;
}

// A value for the control that shows as something: a short text, the last item, a tick.
void fill(Dataset& ds, const ControlDef& d) {
    Field* f = ds.fieldByName(d.field);
    switch (d.kind) {
    case ControlKind::Edit:
        if (isIntegerKind(f->kind()))
            f->setValue(7);
        else
            f->setAsString(QString(std::min(f->size(), 3), u'W'));
        break;
    case ControlKind::SpinEdit:
        f->setValue(5);
        break;
    case ControlKind::DateEdit:
        f->setValue(QDateTime(QDate(2009, 4, 6), QTime(0, 0), Qt::UTC));
        break;
    case ControlKind::Memo:
        f->setAsString(QStringLiteral("Testo\r\nsu due righe"));
        break;
    case ControlKind::CheckBox:
        f->setValue(true);
        break;
    case ControlKind::RadioGroup:
    case ControlKind::ChoiceBox: {
        const QVariant v = d.items.last().value;
        if (v.typeId() == QMetaType::QString)
            f->setAsString(v.toString());
        else if (v.typeId() == QMetaType::Bool && f->kind() != FieldKind::Boolean)
            f->setAsString(MatchText(v));
        else
            f->setValue(v);
        break;
    }
    case ControlKind::Picture: {
        QImage img(120, 90, QImage::Format_RGB32);
        img.fill(QColor(30, 60, 90));
        f->setValue(PictureGraphic::fromImage(img, PictureFormat::Png).bytes());
        break;
    }
    default:
        break;
    }
}

} // namespace

class TestStampa : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Saves the record as a form file and prints it through varnotool; the PDF's path.
    QString printed(Dataset& ds, const QString& name) {
        ds.checkBrowseMode();
        ds.saveToFile(path(name + QStringLiteral(".VARNO")));
        const Run r = varnotool({QStringLiteral("pdf"), name + QStringLiteral(".VARNO"),
                                 QStringLiteral("--out"), name + QStringLiteral(".pdf")},
                                m_dir.path());
        if (r.status != 0)
            qWarning("varnotool pdf: %s", r.err.constData());
        return r.status == 0 ? path(name + QStringLiteral(".pdf")) : QString();
    }

private slots:
    void initTestCase() {
        if (pdf::run(QStringLiteral("pdfinfo"), {QStringLiteral("-v")}).codice < 0)
            QFAIL("pdfinfo, pdftotext, pdftoppm and pdfimages (poppler-utils) are needed");
    }

    void threeA4PagesEveryTextOnItsPage() {
        auto ds = pdf::newRecord();
        fld(*ds, "S1_Squadra")->setAsString(QStringLiteral("Q7"));
        fld(*ds, "S1_SchedaN")->setAsString(QStringLiteral("0042"));
        fld(*ds, "S1_Data")->setValue(QDateTime(QDate(2009, 4, 6), QTime(14, 30), Qt::UTC));
        fld(*ds, "S1_IstatProv")->setAsString(QStringLiteral("066"));
        fld(*ds, "S1_IstatComune")->setAsString(QStringLiteral("049"));
        fld(*ds, "S1_Comune")->setAsString(QStringLiteral("Città di Sant'Eusanio"));
        fld(*ds, "S1_Via")->setAsString(QStringLiteral("Piazza Duomo"));
        fld(*ds, "S1_DenominazioneEdificio")->setAsString(QStringLiteral("Palazzo Ventò"));
        fld(*ds, "S2_EtaCostruzione")->setValue(3);
        fld(*ds, "S2_Occupanti")->setValue(12345);
        fld(*ds, "S8_AccuratezzaVisita")->setValue(2);
        fld(*ds, "S8_NumeroPersoneEvaquate")->setValue(321);
        fld(*ds, "S9_Annotazioni")
            ->setAsString(QStringLiteral("Lesioni diffuse perché il solaio è crollato\r\nseconda riga"));
        fld(*ds, "S9_Compilatore")->setAsString(QStringLiteral("Niccolò Bärtschi"));
        fld(*ds, "S8_PIRapidoSuggeritoDes_11")->setAsString(QStringLiteral("verificare gli infissi"));
        const QString file = printed(*ds, QStringLiteral("testi"));
        QVERIFY(!file.isEmpty());

        QCOMPARE(pdf::pages(file), 3);
        for (const QString& size : pdf::pageSizes(file)) {
            // A4 in points.
            const QStringList wh = size.split(QStringLiteral(" x "));
            QCOMPARE(qRound(wh[0].toDouble()), 595);
            QCOMPARE(qRound(wh[1].toDouble()), 842);
        }
        const QStringList pages = pdf::texts(file);
        QCOMPARE(pages.size(), 3);
        const auto only = [&](int page, const QString& text) {
            for (int i = 0; i < 3; ++i)
                if (pages[i].contains(text) != (i == page - 1))
                    return false;
            return true;
        };
        QVERIFY(only(1, QStringLiteral("Città di Sant'Eusanio")));
        QVERIFY(only(1, QStringLiteral("Piazza Duomo")));
        QVERIFY(only(1, QStringLiteral("Palazzo Ventò")));
        QVERIFY(only(1, QStringLiteral("dal 1946 al 1961"))); // the chosen item's text
        QVERIFY(only(1, QStringLiteral("12345")));
        QVERIFY(only(3, QStringLiteral("2 Parziale")));
        QVERIFY(only(3, QStringLiteral("321")));
        QVERIFY(only(3, QStringLiteral("perché il solaio è crollato")));
        QVERIFY(only(3, QStringLiteral("seconda riga")));
        QVERIFY(only(3, QStringLiteral("Niccolò Bärtschi")));
        QVERIFY(only(3, QStringLiteral("verificare gli infissi"))); // no ligature characters
        // The header band of pages 2 and 3 repeats the identification; the date alone, without
        // its time of day.
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(pages[i].contains(QStringLiteral("06/04/2009")), qPrintable(QString::number(i)));
            QVERIFY(!pages[i].contains(QStringLiteral("14:30")));
            QVERIFY(pages[i].contains(QStringLiteral("Q7")));
            QVERIFY(pages[i].contains(QStringLiteral("0042")));
            // The footer: file name, page number, date of printing.
            QVERIFY(pages[i].contains(QStringLiteral("testi.VARNO")));
            QVERIFY(pages[i].contains(QStringLiteral("Pagina %1 di 3").arg(i + 1)));
            QVERIFY(pages[i].contains(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
        }
        QVERIFY(pages[1].contains(QStringLiteral("066")) && pages[1].contains(QStringLiteral("049")));
        // The page itself is text too, not a picture of it.
        QVERIFY(pages[1].contains(QStringLiteral("SEZIONE 3")));
        QVERIFY(pdf::images(file).isEmpty());
    }

    // A text longer than its box shows its beginning there, ending in "…(segue)", and is printed
    // whole on a continuation sheet after page 3 under its section and caption; the footers count
    // the sheets; a long word breaks at the box's edge; nothing hidden in the PDF's text.
    void longTextsGoWholeOntoAContinuationSheet() {
        auto ds = pdf::newRecord();
        QString memo;
        for (int i = 0; memo.size() < 10000; ++i)
            memo += QStringLiteral("parola%1 ").arg(i, 4, 10, QLatin1Char('0'));
        memo = memo.left(10000).trimmed();
        fld(*ds, "S9_Annotazioni")->setAsString(memo);
        const QString name = QStringLiteral("Compilatore") + QString(244, u'x');
        fld(*ds, "S9_Compilatore")->setAsString(name);
        const QString file = printed(*ds, QStringLiteral("lunghi"));
        const QStringList pages = pdf::texts(file);
        QVERIFY2(pages.size() >= 4, qPrintable(QString::number(pages.size())));
        const QString total = QString::number(pages.size());
        for (int i = 0; i < pages.size(); ++i)
            QVERIFY(pages[i].contains(QStringLiteral("Pagina %1 di %2").arg(i + 1).arg(total)));
        // The boxes: the beginning, then the mark; the end of the memo is not on page 3.
        const QString page3 = pages[2].simplified().remove(u' ');
        QVERIFY(page3.contains(QStringLiteral("parola0000parola0001")));
        QCOMPARE(page3.count(QStringLiteral("…(segue)")), 2);
        QVERIFY(!page3.contains(QStringLiteral("parola0900")));
        QVERIFY(page3.contains(QStringLiteral("Compilatorexxx")));
        // The continuation: each text whole, under its section and caption.
        QString rest;
        for (int i = 3; i < pages.size(); ++i) // without the footers between the sheets
            rest += QString(pages[i])
                        .remove(QStringLiteral("lunghi.VARNO"))
                        .remove(QStringLiteral("Pagina %1 di %2").arg(i + 1).arg(total))
                        .remove(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        rest = rest.simplified().remove(u' ');
        QVERIFY(rest.contains(QStringLiteral("Sezione9-Annotazioni")));
        QVERIFY(rest.contains(QStringLiteral("Sezione9-Nomedelcompilatore")));
        QVERIFY(rest.contains(QString(memo).remove(u' ')));
        QVERIFY(rest.contains(name));
        // No text under 6 points: 5000 characters, which the box would hold at 4, are cut too.
        fld(*ds, "S9_Annotazioni")->setAsString(memo.left(5000));
        fld(*ds, "S9_Compilatore")->setAsString(QStringLiteral("Niccolò"));
        const QStringList shorter = pdf::texts(printed(*ds, QStringLiteral("menolunghi")));
        QCOMPARE(shorter.size(), 4);
        QVERIFY(shorter[2].contains(QStringLiteral("…(segue)")));
    }

    // The header of pages 2 and 3 repeats page 1 in labels: on paper each value stands at the top
    // of its label, where the label shows it and where the page prints its box.
    void headerValuesStandAtTheTopOfTheirLabels() {
        auto ds = pdf::newRecord();
        const char* const fields[] = {"S1_IstatProv", "S1_IstatComune", "S1_Squadra", "S1_SchedaN",
                                      "S1_Data"};
        auto blank = pdf::newRecord();
        for (const char* f : fields)
            blank->fieldByName(QString::fromLatin1(f))->clear();
        for (const char* f : {"S1_IstatProv", "S1_IstatComune", "S1_Squadra", "S1_SchedaN"})
            fld(*ds, f)->setAsString(QStringLiteral("888"));
        const QList<QImage> sheets = pdf::raster(printed(*ds, QStringLiteral("intestazione")), 150);
        const QList<QImage> empty = pdf::raster(printed(*blank, QStringLiteral("senzaintestazione")), 150);
        QCOMPARE(sheets.size(), 3);
        for (int page : {2, 3})
            for (const char* f : fields) {
                const QRect label =
                    EffectiveRect(*FindDef(page == 2 ? table2() : table3(), QString::fromLatin1(f)));
                const QImage& s = sheets[page - 1];
                const auto ink = [&](const QRect& r) {
                    return pdf::differing(s, empty[page - 1], pdf::onSheet(page, r, s));
                };
                const QString what = QStringLiteral("page %1 %2").arg(page).arg(QLatin1String(f));
                QVERIFY2(ink(label.adjusted(0, 0, 0, -(label.height() - 13))) > 0, qPrintable(what));
                QVERIFY2(ink(label.adjusted(0, 13, 0, 0)) == 0, qPrintable(what));
            }
    }

    // Half of the controls hold a value and half are empty: each filled one leaves ink in its
    // box on the sheet, where the empty form has none, and each empty one leaves its box as on
    // the empty form.
    void inkInTheBoxesOfFilledControlsOnly() {
        const QList<Shown> controls = valueControls();
        QVERIFY(controls.size() > 250);
        // Empty: nothing in any field, and unticked check boxes (a null one shows grey).
        const auto emptyRecord = [&controls] {
            auto ds = pdf::newRecord();
            for (const auto& f : ds->fields())
                if (!f->readOnly())
                    f->clear();
            for (const Shown& s : controls)
                if (s.def.kind == ControlKind::CheckBox)
                    ds->fieldByName(s.def.field)->setValue(false);
            return ds;
        };
        auto empty = emptyRecord();
        auto filled = emptyRecord();
        for (int round = 0; round < 2; ++round) {
            QSet<QString> filledFields;
            for (int i = 0; i < controls.size(); ++i)
                if (i % 2 == round) {
                    fill(*filled, controls[i].def);
                    filledFields.insert(controls[i].def.field);
                }
            const QList<QImage> blank = pdf::raster(printed(*empty, QStringLiteral("vuota")), 100);
            const QList<QImage> sheets =
                pdf::raster(printed(*filled, QStringLiteral("piena%1").arg(round)), 100);
            QCOMPARE(blank.size(), 3);
            QCOMPARE(sheets.size(), 3);
            int inked = 0;
            for (int page = 1; page <= 3; ++page) {
                QList<QRect> filledBoxes;
                const QImage& sheet = sheets[page - 1];
                for (const ControlDef& d : table(page))
                    if (filledFields.contains(d.field))
                        filledBoxes << pdf::onSheet(page, EffectiveRect(d), sheet);
                for (const ControlDef& d : table(page)) {
                    if (d.field.isEmpty() || !d.visible || d.kind == ControlKind::WebImage)
                        continue;
                    // One raster pixel in from the edges: the box's own border is the page's.
                    const QRect box = pdf::onSheet(page, EffectiveRect(d), sheet).adjusted(1, 1, -1, -1);
                    const QString what = QStringLiteral("page %1 %2").arg(page).arg(d.field);
                    if (filledFields.contains(d.field)) {
                        QVERIFY2(pdf::differing(sheet, blank[page - 1], box) > 0,
                                 qPrintable(what + QStringLiteral(" has no ink")));
                        ++inked;
                    } else {
                        // Where a filled neighbour's box overlaps this one, its ink may show.
                        QVERIFY2(pdf::differing(sheet, blank[page - 1], box, filledBoxes) == 0,
                                 qPrintable(what + QStringLiteral(" is not empty")));
                    }
                }
            }
            QVERIFY(inked > 120);
            // The next round fills the other half on an empty record.
            filled = emptyRecord();
        }
    }

    // Paper shows what the inspector chose as a pen would: an unanswered (null) check box prints
    // as empty as an unticked one; a suggested measure ticks the square of its column and nothing
    // else; every chosen radio answer covers at least half of its printed circle or square.
    void marksAsAPenWould() {
        auto blankRecord = pdf::newRecord();
        auto marked = pdf::newRecord();
        QList<std::pair<int, ControlDef>> groups, boxes;
        for (int page = 1; page <= 3; ++page)
            for (const ControlDef& d : table(page)) {
                if (d.kind == ControlKind::CheckBox) {
                    blankRecord->fieldByName(d.field)->setValue(false);
                    marked->fieldByName(d.field)->clear();
                    boxes << std::pair{page, d};
                } else if (d.kind == ControlKind::RadioGroup && d.visible) {
                    blankRecord->fieldByName(d.field)->clear();
                    fill(*marked, d);
                    groups << std::pair{page, d};
                }
            }
        fld(*marked, "S8_PIRapidoSuggerito_1")->setValue(1);
        fld(*marked, "S8_PIRapidoSuggerito_8")->setValue(2);
        const QList<QImage> blank = pdf::raster(printed(*blankRecord, QStringLiteral("bianca")), 150);
        const QList<QImage> sheets = pdf::raster(printed(*marked, QStringLiteral("segnata")), 150);
        QCOMPARE(sheets.size(), 3);
        QCOMPARE(blank.size(), 3);
        const auto ink = [&](int page, const QRect& r) {
            return pdf::differing(sheets[page - 1], blank[page - 1], pdf::onSheet(page, r, sheets[page - 1]));
        };

        QVERIFY(boxes.size() > 150);
        for (const auto& [page, d] : boxes)
            QVERIFY2(ink(page, TickSquare(EffectiveRect(d)).adjusted(-1, -1, 1, 1)) == 0,
                     qPrintable(d.field));

        const QRect one = EffectiveRect(*FindDef(table3(), QStringLiteral("S8_PIRapidoSuggerito_1")));
        const QRect eight = EffectiveRect(*FindDef(table3(), QStringLiteral("S8_PIRapidoSuggerito_8")));
        QVERIFY(ink(3, StarSquare(one, 1)) > 10);
        QCOMPARE(ink(3, StarSquare(one, 2)), 0);
        QCOMPARE(ink(3, StarSquare(eight, 1)), 0);
        QVERIFY(ink(3, StarSquare(eight, 2)) > 10);
        // No word is printed across the columns.
        QCOMPARE(ink(3, one), ink(3, StarSquare(one, 1)));
        QCOMPARE(ink(3, eight), ink(3, StarSquare(eight, 2)));

        QVERIFY2(groups.size() > 15, qPrintable(QString::number(groups.size())));
        for (const auto& [page, d] : groups) {
            const RadioLayout layout = RadioGroupLayout(int(d.items.size()), d.columns);
            const QRect cell = RadioCell(layout, EffectiveRect(d).size(), int(d.items.size()) - 1)
                                   .translated(EffectiveRect(d).topLeft());
            const QRect printedBox =
                d.paperMark == PaperMark::ItemSquares
                    ? ItemSquare(cell)
                    : QRectF(RadioButtonCentre(cell) - QPointF(6, 6), QSizeF(12, 12)).toRect();
            // The extent of the dark pixels inside the box, against the box.
            const QImage& sheet = sheets[page - 1];
            const QRect box = pdf::onSheet(page, printedBox, sheet);
            QRect extent;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (qGray(sheet.pixel(x, y)) < 100 &&
                        pdf::differing(sheet, blank[page - 1], QRect(x, y, 1, 1)))
                        extent |= QRect(x, y, 1, 1);
            QVERIFY2(extent.width() * extent.height() * 2 >= box.width() * box.height(),
                     qPrintable(QStringLiteral("%1: %2x%3 of %4x%5")
                                    .arg(d.field)
                                    .arg(extent.width())
                                    .arg(extent.height())
                                    .arg(box.width())
                                    .arg(box.height())));
        }
    }

    // A 12-megapixel photograph goes into the document at the resolution the paper shows, its
    // proportions kept, inside its box.
    void photographPrintsScaled() {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        photo.fill(QColor(40, 40, 40));
        {
            QPainter p(&photo);
            p.fillRect(QRect(1000, 800, 2000, 1400), QColor(200, 60, 40));
        }
        auto ds = pdf::newRecord();
        fld(*ds, "S9_Foto")->setValue(jpeg(photo));
        QVERIFY(fld(*ds, "S9_Foto")->asBytes().size() > 100000);
        const QString file = printed(*ds, QStringLiteral("foto"));
        QVERIFY(!file.isEmpty());
        const QList<QSize> images = pdf::images(file);
        QCOMPARE(images.size(), 1);
        QVERIFY2(images[0].width() < 1500, qPrintable(QString::number(images[0].width())));
        QCOMPARE(qRound(images[0].width() * 3.0 / images[0].height()), 4);
        QVERIFY(QFileInfo(file).size() < 1500000);

        // On the sheet: as wide as its box (less the border), 3/4 as high, centred.
        const ControlDef* box = nullptr;
        for (const ControlDef& d : table(3))
            if (d.field == QLatin1String("S9_Foto"))
                box = &d;
        QVERIFY(box);
        const QList<QImage> sheets = pdf::raster(file, 100);
        const QList<QImage> blank = pdf::raster(printed(*pdf::newRecord(), QStringLiteral("senzafoto")), 100);
        const QImage& s = sheets.at(2);
        const QRect r = pdf::onSheet(3, EffectiveRect(*box), s);
        // Around the box (the footers differ by their file names).
        const QRect around = r.adjusted(-30, -30, 30, 30);
        QRect ink;
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                if (pdf::differing(s, blank.at(2), QRect(x, y, 1, 1)))
                    ink |= QRect(x, y, 1, 1);
        QVERIFY2(r.adjusted(-1, -1, 1, 1).contains(ink),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                                .arg(ink.x())
                                .arg(ink.y())
                                .arg(ink.width())
                                .arg(ink.height())
                                .arg(r.x())
                                .arg(r.y())
                                .arg(r.width())
                                .arg(r.height())));
        QVERIFY2(std::abs(ink.width() - r.width()) <= 4,
                 qPrintable(QStringLiteral("%1 %2").arg(ink.width()).arg(r.width())));
        QVERIFY(std::abs(ink.height() - ink.width() * 3 / 4) <= 3);
        QVERIFY(std::abs(ink.center().y() - r.center().y()) <= 2);
    }

    // A photograph taken upright by a phone is stored lying on its side with an EXIF orientation
    // tag; it prints upright, and its bytes stay as they were.
    void uprightPhotographPrintsUpright() {
        QImage stored(320, 180, QImage::Format_RGB32);
        stored.fill(QColor(20, 40, 220));
        QPainter(&stored).fillRect(QRect(0, 0, 160, 180), QColor(220, 30, 30));
        // Orientation 6: the stored picture turns a quarter clockwise to stand upright, its left
        // (red) half on top.
        QByteArray bytes = jpeg(stored, 95);
        const QByteArray exif = QByteArray::fromHex("ffe10022"
                                                    "457869660000"
                                                    "4d4d002a00000008"
                                                    "0001"
                                                    "011200030000000100060000"
                                                    "00000000");
        bytes.insert(2, exif);
        auto ds = pdf::newRecord();
        fld(*ds, "S9_Foto")->setValue(bytes);
        const QImage sheet = pdf::raster(printed(*ds, QStringLiteral("verticale")), 100).value(2);
        QCOMPARE(fld(*ds, "S9_Foto")->asBytes(), bytes);
        QRect red, blue;
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x) {
                const QColor c = sheet.pixelColor(x, y);
                if (c.red() > 150 && c.blue() < 100)
                    red |= QRect(x, y, 1, 1);
                else if (c.blue() > 150 && c.red() < 100)
                    blue |= QRect(x, y, 1, 1);
            }
        const QRect photo = red | blue;
        QVERIFY2(photo.height() > photo.width() * 3 / 2,
                 qPrintable(QStringLiteral("%1x%2").arg(photo.width()).arg(photo.height())));
        QVERIFY(red.bottom() < blue.top() + 2);
    }

    void manyFormsIntoOnePdfInTheirOrder() {
        QStringList args{QStringLiteral("pdf")};
        for (int i = 1; i <= 50; ++i) {
            auto ds = pdf::newRecord();
            fld(*ds, "S1_SchedaN")->setAsString(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
            fld(*ds, "S1_Comune")->setAsString(QStringLiteral("Comune numero %1 di 50").arg(i));
            ds->post();
            const QString name = QStringLiteral("m%1.VARNO").arg(i);
            ds->saveToFile(path(name));
            args << name;
        }
        args << QStringLiteral("--out") << QStringLiteral("tutte.pdf");
        const Run r = varnotool(args, m_dir.path());
        QCOMPARE(r.status, 0);
        QCOMPARE(pdf::pages(path(QStringLiteral("tutte.pdf"))), 150);
        const QStringList pages = pdf::texts(path(QStringLiteral("tutte.pdf")));
        QCOMPARE(pages.size(), 150);
        for (int i = 1; i <= 50; ++i) {
            QVERIFY(pages[3 * (i - 1)].contains(QStringLiteral("Comune numero %1 di 50").arg(i)));
            QVERIFY(pages[3 * (i - 1)].contains(QStringLiteral("m%1.VARNO").arg(i)));
            QVERIFY(pages[3 * (i - 1) + 2].contains(QStringLiteral("Pagina 3 di 3")));
        }
    }

    // One PDF per form in a folder, given with or without its "/": two forms of the same name
    // both get theirs, a form that cannot be read is named and left out, the others are written.
    void folderGetsOnePdfPerForm() {
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("altra")));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("cartella")));
        for (const char* n : {"uno", "due", "altra/uno"}) {
            auto ds = pdf::newRecord();
            fld(*ds, "S1_Comune")->setAsString(QString::fromLatin1(n).toUpper());
            ds->post();
            ds->saveToFile(path(QString::fromLatin1(n) + QStringLiteral(".VARNO")));
        }
        QFile bad(path(QStringLiteral("guasta.VARNO")));
        QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("non una scheda") > 0);
        bad.close();
        qunsetenv("XDG_RUNTIME_DIR");
        const Run r =
            varnotool({QStringLiteral("pdf"), QStringLiteral("uno.VARNO"), QStringLiteral("guasta.VARNO"),
                       QStringLiteral("altra/uno.VARNO"), QStringLiteral("due.VARNO"),
                       QStringLiteral("--out"), QStringLiteral("cartella")},
                      m_dir.path());
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("guasta.VARNO: Mismatch in datapacket."), r.err.constData());
        QVERIFY2(!r.err.contains("XDG_RUNTIME_DIR"), r.err.constData());
        const auto first = [this](const char* name) {
            return pdf::texts(path(QStringLiteral("cartella/") + QLatin1String(name))).value(0);
        };
        QVERIFY(first("uno.pdf").contains(QStringLiteral("UNO")));
        QVERIFY(first("uno_2.pdf").contains(QStringLiteral("ALTRA/UNO")));
        QVERIFY(first("due.pdf").contains(QStringLiteral("DUE")) &&
                !first("due.pdf").contains(QStringLiteral("UNO")));
        QCOMPARE(QDir(path(QStringLiteral("cartella"))).entryList(QDir::Files).size(), 3);
    }

    void badInputKeepsTheEarlierPdf() {
        auto ds = pdf::newRecord();
        ds->post();
        ds->saveToFile(path(QStringLiteral("buona.VARNO")));
        QFile bad(path(QStringLiteral("rotta.VARNO")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(readAll(path(QStringLiteral("buona.VARNO"))).left(100));
        bad.close();
        QFile earlier(path(QStringLiteral("out.pdf")));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();

        // The PDF never takes the place of a form: not the form given, nor a form file named by
        // --out in front of a shell pattern of forms.
        const QByteArray form = readAll(path(QStringLiteral("buona.VARNO")));
        for (const QStringList& args : {QStringList{QStringLiteral("buona.VARNO"), QStringLiteral("--out"),
                                                    QStringLiteral("buona.VARNO")},
                                        QStringList{QStringLiteral("--out"), QStringLiteral("buona.VARNO"),
                                                    QStringLiteral("rotta.VARNO")}}) {
            QVERIFY(varnotool(QStringList{QStringLiteral("pdf")} + args, m_dir.path()).status != 0);
            QCOMPARE(readAll(path(QStringLiteral("buona.VARNO"))), form);
        }
        // With no form read, nothing is replaced.
        Run r = varnotool({QStringLiteral("pdf"), QStringLiteral("manca.VARNO"), QStringLiteral("--out"),
                           QStringLiteral("out.pdf")},
                          m_dir.path());
        QCOMPARE(r.status, 1);
        QVERIFY(r.err.contains("manca.VARNO"));
        QCOMPARE(readAll(path(QStringLiteral("out.pdf"))), QByteArray("earlier"));
        // A damaged form among good ones: named with its reason, the others printed.
        r = varnotool({QStringLiteral("pdf"), QStringLiteral("buona.VARNO"), QStringLiteral("rotta.VARNO"),
                       QStringLiteral("--out"), QStringLiteral("out.pdf")},
                      m_dir.path());
        QCOMPARE(r.status, 1);
        QVERIFY(r.err.contains("rotta.VARNO: "));
        QCOMPARE(pdf::pages(path(QStringLiteral("out.pdf"))), 3);
        // A PDF that cannot be written where asked.
        r = varnotool({QStringLiteral("pdf"), QStringLiteral("buona.VARNO"), QStringLiteral("--out"),
                       QStringLiteral("nessuna/cartella/out.pdf")},
                      m_dir.path());
        QCOMPARE(r.status, 1);
        QVERIFY(r.err.contains("nessuna/cartella/out.pdf"));
        // Usage.
        QCOMPARE(varnotool({QStringLiteral("pdf"), QStringLiteral("buona.VARNO")}, m_dir.path()).status, 2);
        QCOMPARE(
            varnotool({QStringLiteral("pdf"), QStringLiteral("--out"), QStringLiteral("x.pdf")}, m_dir.path())
                .status,
            2);
    }
};

QTEST_GUILESS_MAIN(TestStampa)
#include "tst_stampa.moc"
