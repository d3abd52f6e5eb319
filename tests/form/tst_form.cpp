#include "form/ControlGeometry.h"
#include "form/PagePicture.h"
#include "form/PageTables.h"
#include "form/ProgramFont.h"
#include "pages/WPagina2.h"
#include "print/StampaScheda.h"
#include "tests/print/PdfTools.h"
#include "tests/support/Sistema.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Mean absolute difference per channel over the rectangle, and the largest mean of an 8×8 block.
struct Difference {
    double mean = 0;
    double worstBlock = 0;
};
Difference compare(const QImage& a, const QImage& b) {
    Difference d;
    const auto at = [](const QImage& i, int x, int y) { return QColor(i.pixel(x, y)); };
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = at(a, x, y), q = at(b, x, y);
            sum +=
                std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    d.mean = sum / (3.0 * a.width() * a.height());
    for (int by = 0; by + 8 <= a.height(); by += 8)
        for (int bx = 0; bx + 8 <= a.width(); bx += 8) {
            double block = 0;
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x)
                    block += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
            d.worstBlock = std::max(d.worstBlock, block / 64);
        }
    return d;
}

bool dark(const QImage& img, int x, int y) {
    return qGray(img.pixel(x, y)) < 120;
}

// A place of the page where a square of the given side finds nothing printed, near `from`.
QRect blankSpot(const QImage& page, const QPoint& from, int side) {
    for (int radius = 0; radius < 400; radius += 4)
        for (int dy = -radius; dy <= radius; dy += 4)
            for (int dx : {-radius, radius}) {
                const QRect r(from + QPoint(dx, dy), QSize(side, side));
                if (!page.rect().contains(r))
                    continue;
                bool white = true;
                for (int y = r.top(); white && y <= r.bottom(); ++y)
                    for (int x = r.left(); white && x <= r.right(); ++x)
                        white = qGray(page.pixel(x, y)) > 245;
                if (white)
                    return r;
            }
    return {};
}

} // namespace

class TestForm : public QObject {
    Q_OBJECT

private slots:
    // The faces the program letters with are its own: Tahoma and DejaVu Sans are there even on a
    // system that has neither installed.
    void fontsCarriedByTheProgram() {
        QCOMPARE(QFontInfo(ProgramFont(11)).family(), QStringLiteral("Tahoma"));
        QCOMPARE(QFontInfo(ProgramFont(11, true)).family(), QStringLiteral("Tahoma"));
        QFont form(FormFontFamily());
        form.setPixelSize(10);
        QCOMPARE(QFontInfo(form).family(), QStringLiteral("DejaVu Sans"));
        form.setItalic(true);
        QVERIFY(QFontInfo(form).italic());
    }

    // At its natural size the painted page is the page picture the program showed when it carried
    // committed JPEG files: parts of those pictures are the references. At another scale and
    // ratio the picture has the pixels of both, and is painted once.
    void pagePictureAtAnyScale() {
        const QPixmap large = PagePicture(1, 1.5, 2.0);
        QCOMPARE(large.size(), QSize(2700, 3858));
        QCOMPARE(large.devicePixelRatio(), 2.0);
        QCOMPARE(large.deviceIndependentSize().toSize(), QSize(1350, 1929));
        QCOMPARE(PagePicture(1, 1.5, 2.0).cacheKey(), large.cacheKey());
        // A stroke of the page is a stroke at every scale: the frame of section 1 (x 4 at scale 1)
        // is dark three device pixels in at scale 1.5 and ratio 2.
        const QImage img = large.toImage();
        QVERIFY(dark(img, 4 * 3 + 1, 300 * 3) || dark(img, 4 * 3 + 2, 300 * 3));

        if (*Sistema::LetteringDiverso)
            QSKIP(Sistema::LetteringDiverso);
        const QDir references(QStringLiteral(REFERENCE_DIR));
        const QStringList names = references.entryList({QStringLiteral("pagina*.png")});
        QCOMPARE(names.size(), 3);
        for (const QString& name : names) {
            // paginaN-X-Y.png: page N, its top left corner at X, Y.
            const QStringList parts = QFileInfo(name).baseName().mid(6).split(u'-');
            const QImage reference = QImage(references.filePath(name)).convertToFormat(QImage::Format_RGB32);
            const QImage painted =
                PaintPagePicture(parts[0].toInt())
                    .copy(QRect(QPoint(parts[1].toInt(), parts[2].toInt()), reference.size()))
                    .convertToFormat(QImage::Format_RGB32);
            const Difference d = compare(painted, reference);
            QVERIFY2(
                d.mean < 3 && d.worstBlock <= 40,
                qPrintable(QStringLiteral("%1: mean %2, block %3").arg(name).arg(d.mean).arg(d.worstBlock)));
        }
    }

    // One change of a page table, three outcomes: a check box of page 2 moved to a blank place
    // of the page has its printed square painted there, its widget there, and its tick printed
    // there.
    void oneTableEditMovesPictureWidgetAndPrint() {
        const QList<ControlDef> original = PageTable(2);
        const QImage before = PaintPagePicture(2);
        QList<ControlDef> table = original;
        auto box = std::find_if(table.begin(), table.end(), [](const ControlDef& d) {
            return d.kind == ControlKind::CheckBox && d.visible;
        });
        QVERIFY(box != table.end());
        const QRect from = EffectiveRect(*box);
        const QRect spot = blankSpot(before, from.topLeft() + QPoint(0, 60), 28);
        QVERIFY(!spot.isEmpty());
        box->rect.moveTopLeft(spot.topLeft() + QPoint(4, 4));
        const QRect to = EffectiveRect(*box);
        const QString field = box->field;
        ReplacePageTable(2, table);

        // The page picture: the square is where the control now is, and no longer where it was.
        const QImage after = PaintPagePicture(2);
        const QRect square = TickSquare(to), old = TickSquare(from);
        QVERIFY(dark(after, square.left(), square.center().y()));
        QVERIFY(dark(after, square.center().x(), square.bottom()));
        QVERIFY(dark(before, old.left(), old.center().y()));
        QVERIFY(!dark(after, old.left(), old.center().y()));

        // The widget.
        auto ds = pdf::newRecord();
        {
            TWinPagina2 page(ds.get());
            QCOMPARE(page.control(DefaultControlName(*box))->geometry(), to);
        }

        // The printed sheet: the tick of the ticked box inside its new square, nothing in the old.
        QTemporaryDir dir;
        const auto print = [&](const QString& name) {
            const QString path = dir.filePath(name);
            DocumentoPdf pdf(path);
            pdf.aggiungi(*ds, name);
            pdf.chiudi();
            return pdf::raster(path, 150).value(1);
        };
        ds->fieldByName(field)->setValue(false);
        const QImage blank = print(QStringLiteral("vuota.pdf"));
        ds->fieldByName(field)->setValue(true);
        const QImage ticked = print(QStringLiteral("spuntata.pdf"));
        ReplacePageTable(2, original);
        QVERIFY(!blank.isNull() && !ticked.isNull());
        QVERIFY(pdf::differing(ticked, blank, pdf::onSheet(2, square, ticked)) > 10);
        QCOMPARE(pdf::differing(ticked, blank, pdf::onSheet(2, old, ticked)), 0);
    }
};

QTEST_MAIN(TestForm)
#include "tst_form.moc"
