#include "form/PagePicture.h"
#include "form/TabellaPagina1.h"
#include "form/TabellaPagina2.h"
#include "form/TabellaPagina3.h"
#include "pages/BoundCheckBox.h"
#include "pages/BoundControl.h"
#include "pages/BoundEdit.h"
#include "pages/BoundRadioGroup.h"
#include "pages/WPagina1.h"
#include "pages/WPagina2.h"
#include "pages/WPagina3.h"
#include "record/Dataset.h"
#include "record/FieldDef.h"
#include "record/FormRecord.h"

#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

// The page surfaces at 50 % to 200 %: controls over their printed boxes, the page drawn at the
// zoom, values stored as at 100 %.
class TestZoom : public QObject {
    Q_OBJECT

    std::unique_ptr<Dataset> m_ds;

    struct Pagina {
        std::unique_ptr<TWinSuperPagina> page;
        QList<ControlDef> table;
        int number;
    };

    std::vector<Pagina> pagine() {
        std::vector<Pagina> p;
        p.push_back({std::make_unique<TWinPagina1>(m_ds.get()), TabellaPagina1(), 1});
        p.push_back({std::make_unique<TWinPagina2>(m_ds.get()), TabellaPagina2(), 2});
        p.push_back({std::make_unique<TWinPagina3>(m_ds.get()), TabellaPagina3(), 3});
        return p;
    }

    static void show(TWinSuperPagina& page) {
        page.resize(900, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
    }

private slots:
    void init() {
        m_ds = std::make_unique<Dataset>(QStringLiteral("TblScheda"));
        m_ds->createFields(SchemaScheda());
        QObject::connect(m_ds.get(), &Dataset::newRecord, m_ds.get(),
                         [](Dataset* d) { TblSchedaNewRecord(d); });
        m_ds->createDataSet();
        m_ds->append();
        m_ds->post();
    }

    void controlsAtTheZoom_data() {
        QTest::addColumn<double>("zoom");
        for (double z : {0.5, 1.0, 1.5, 2.0})
            QTest::newRow(qPrintable(QString::number(z))) << z;
    }

    // Every control of the three pages lies on its table rectangle times the zoom, its font and
    // the marks of the check boxes and radio buttons scaled with it.
    void controlsAtTheZoom() {
        QFETCH(double, zoom);
        const int tick = QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth);
        const int radio = QApplication::style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth);
        for (Pagina& p : pagine()) {
            show(*p.page);
            p.page->setZoom(zoom);
            QCOMPARE(p.page->zoom(), zoom);
            // Only the look changes: the record is as it was.
            QVERIFY(!m_ds->editing());
            for (QWidget* w : p.page->controlList())
                if (auto* b = dynamic_cast<BoundControl*>(w))
                    QVERIFY2(!b->modified(), qPrintable(w->objectName()));
            for (const ControlDef& def : p.table) {
                QWidget* w = p.page->control(DefaultControlName(def));
                const QRect r = EffectiveRect(def);
                const QRect g = w->geometry();
                const QString where = QStringLiteral("%1 %2,%3 %4x%5")
                                          .arg(w->objectName())
                                          .arg(g.x())
                                          .arg(g.y())
                                          .arg(g.width())
                                          .arg(g.height());
                QVERIFY2(std::abs(g.x() - r.x() * zoom) <= 0.5 && std::abs(g.y() - r.y() * zoom) <= 0.5,
                         qPrintable(where));
                QVERIFY2(std::abs(g.x() + g.width() - (r.x() + r.width()) * zoom) <= 0.5 &&
                             std::abs(g.y() + g.height() - (r.y() + r.height()) * zoom) <= 0.5,
                         qPrintable(where));
                if (def.kind == ControlKind::Edit)
                    QVERIFY2(w->font().pixelSize() == qRound(11 * zoom), qPrintable(where));
                if (auto* cb = qobject_cast<BoundCheckBox*>(w))
                    QCOMPARE(cb->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, cb),
                             qRound(tick * zoom));
                if (auto* g = qobject_cast<BoundRadioGroup*>(w); g && g->button(0))
                    QCOMPARE(g->button(0)->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr,
                                                                g->button(0)),
                             qRound(radio * zoom));
            }
        }
    }

    void pageDrawnAtTheZoom_data() {
        QTest::addColumn<double>("zoom");
        for (double z : {0.5, 1.5, 2.0})
            QTest::newRow(qPrintable(QString::number(z))) << z;
    }

    // The picture behind the controls is the printed page drawn at the zoom, in as many pixels as
    // the zoom gives it: brought to the size of the page at 100 % it is that page, in its place.
    void pageDrawnAtTheZoom() {
        QFETCH(double, zoom);
        for (Pagina& p : pagine()) {
            p.page->setZoom(zoom);
            show(*p.page);
            const QPixmap shown = p.page->PageBackground()->pixmap();
            const QImage reference = PaintPagePicture(p.number).convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown.width(), qCeil(900 * zoom * shown.devicePixelRatio()));
            QCOMPARE(shown.height(), qCeil(reference.height() * zoom * shown.devicePixelRatio()));
            // Compared at the smaller of the two sizes.
            const QSize common = zoom < 1 ? shown.size() : reference.size();
            const QImage a = shown.toImage()
                                 .convertToFormat(QImage::Format_RGB32)
                                 .scaled(common, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QImage b = reference.scaled(common, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // Mean difference of grey levels, the drawing moved by (dx, dy) pixels.
            auto meanDiff = [&](int dx, int dy) {
                qint64 total = 0;
                for (int y = 1; y < common.height() - 1; ++y)
                    for (int x = 1; x < common.width() - 1; ++x)
                        total += std::abs(qGray(a.pixel(x + dx, y + dy)) - qGray(b.pixel(x, y)));
                return double(total) / (common.width() * common.height());
            };
            // The same page, and in its place: a pixel off either way fits clearly worse.
            const double mean = meanDiff(0, 0);
            const double moved = std::min(meanDiff(1, 0), meanDiff(0, 1));
            QVERIFY2(
                mean < 8 && mean < 0.7 * moved,
                qPrintable(QStringLiteral("%1: %2 moved %3").arg(p.page->objectName()).arg(mean).arg(moved)));
        }
    }

    void valuesAsAt100_data() {
        QTest::addColumn<double>("zoom");
        for (double z : {1.0, 1.5})
            QTest::newRow(qPrintable(QString::number(z))) << z;
    }

    // What the inspector types, ticks and chooses at 150 % goes into the record as at 100 %; a
    // value still being typed survives a change of zoom.
    void valuesAsAt100() {
        QFETCH(double, zoom);
        TWinPagina1 page(m_ds.get());
        TWinPagina2 page2(m_ds.get());
        page.setZoom(zoom);
        page2.setZoom(zoom);
        show(page2);
        // A tick clicked where it shows.
        auto* check = qobject_cast<BoundCheckBox*>(page2.control(QStringLiteral("ChkS3_AS_ParetiCA")));
        const int tick = check->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, check);
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(tick / 2, check->height() / 2));
        QVERIFY(page2.UpdateRecord());
        show(page);
        auto typeInto = [&](const char* name, const QString& text) {
            QWidget* w = page.control(QString::fromLatin1(name));
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
            QVERIFY(w->hasFocus());
            QTest::keyClicks(w, text);
        };
        typeInto("EdS1_Comune", QStringLiteral("Pescara"));
        typeInto("EdS2_Occupanti", QStringLiteral("12"));
        // The second button of a group, clicked where it shows.
        auto* group = qobject_cast<BoundRadioGroup*>(page.control(QStringLiteral("RgS2_Proprieta")));
        QRadioButton* second = group->button(1);
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(second->height() / 2, second->height() / 2));
        typeInto("EdS1_Localita", QStringLiteral("Colle"));
        // Still being typed when the zoom changes, then written as Save writes it.
        page.setZoom(zoom == 1.0 ? 2.0 : 1.0);
        QVERIFY(page.UpdateRecord());
        const Dataset& ds = *m_ds;
        QCOMPARE(ds.fieldByName(QStringLiteral("S1_Comune"))->asString(), QStringLiteral("Pescara"));
        QCOMPARE(ds.fieldByName(QStringLiteral("S2_Occupanti"))->value(), QVariant(12));
        QCOMPARE(ds.fieldByName(QStringLiteral("S3_AS_ParetiCA"))->value(), QVariant(true));
        QCOMPARE(ds.fieldByName(QStringLiteral("S2_Proprieta"))->asString(), QStringLiteral("B"));
        QCOMPARE(ds.fieldByName(QStringLiteral("S1_Localita"))->asString(), QStringLiteral("Colle"));
    }
};

QTEST_MAIN(TestZoom)
#include "tst_zoom.moc"
