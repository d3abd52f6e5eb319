#include "app/WMain.h"
#include "pages/WPagina1.h"
#include "pages/WPagina2.h"
#include "pages/WPagina3.h"
#include "ui/ExeDir.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// The "Vista" menu: the zoom of the three pages by keys, wheel and fit to width, the page control
// that grows with it, and the view remembered for the user.
class TestVista : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    static void open(TWinMain& w) {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.NuovaScheda();
        QVERIFY(w.PgCtrl()->isVisible());
    }

    static std::array<TWinSuperPagina*, 3> pages(TWinMain& w) {
        return {w.Pagina1(), w.Pagina2(), w.Pagina3()};
    }

private slots:
    void initTestCase() { SetExeDir(m_dir.path()); }

    // Menu order and keys; Ctrl++ and Ctrl+- walk the steps and stop at the bounds, Ctrl+0 goes
    // back to 100 %; every page, the status bar and the page control follow.
    void keysWalkTheSteps() {
        TWinMain w;
        w.resize(1800, 900);
        open(w);
        QStringList menus;
        for (QAction* a : w.menuBar()->actions())
            menus << a->text();
        QCOMPARE(menus.mid(0, 2), (QStringList{"File", "Vista"}));
        QCOMPARE(w.mnAdattaLarghezza()->text(), QStringLiteral("Adatta alla larghezza"));
        // Key, zoom in percent, page control width: 950 times the zoom within the window.
        const struct {
            int key;
            int percent;
            int width;
        } walk[] = {{Qt::Key_Plus, 110, 1045}, {Qt::Key_Plus, 125, 1188}, {Qt::Key_Plus, 150, 1425},
                    {Qt::Key_Plus, 175, 1663}, {Qt::Key_Plus, 200, 1758}, {Qt::Key_Plus, 200, 1758},
                    {Qt::Key_0, 100, 950},     {Qt::Key_Minus, 90, 855},  {Qt::Key_Minus, 80, 760},
                    {Qt::Key_Minus, 75, 713},  {Qt::Key_Minus, 67, 637},  {Qt::Key_Minus, 50, 475},
                    {Qt::Key_Minus, 50, 475}};
        QWidget* edit = w.Pagina1()->control(QStringLiteral("EdS1_Comune"));
        edit->setFocus();
        for (const auto& step : walk) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(step.key), Qt::ControlModifier);
            QCOMPARE(qRound(w.Zoom() * 100), step.percent);
            for (TWinSuperPagina* p : pages(w))
                QCOMPARE(p->zoom(), w.Zoom());
            QCOMPARE(w.LblZoom()->text(), QStringLiteral("Zoom %1%").arg(step.percent));
            QCOMPARE(w.PgCtrl()->width(), step.width);
        }
    }

    // At 100 % the page control keeps 950 whatever the window; above, it grows up to the window's
    // width and the page scrolls sideways in a narrower window.
    void pageControlWidth() {
        TWinMain w;
        open(w);
        const struct {
            int windowWidth;
            double zoom;
            int width;
        } rows[] = {{992, 1.0, 950},   {700, 1.0, 950},   {1800, 1.0, 950}, {992, 1.5, 950},
                    {1300, 1.5, 1258}, {1800, 1.5, 1425}, {1800, 0.5, 475}};
        for (const auto& r : rows) {
            w.resize(r.windowWidth, 700);
            w.ImpostaZoom(r.zoom);
            QCoreApplication::processEvents();
            QCOMPARE(w.PgCtrl()->width(), r.width);
            QScrollArea* sb = w.Pagina1()->SbPg();
            QCOMPARE(sb->horizontalScrollBar()->maximum() > 0,
                     w.Pagina1()->surface()->width() > sb->viewport()->width());
        }
        w.resize(992, 646);
        w.ImpostaZoom(1.0);
        QCoreApplication::processEvents();
        QCOMPARE(w.PgCtrl()->geometry().width(), 950);
        QCOMPARE(w.PgCtrl()->x(), 22);
    }

    // "Adatta alla larghezza": the page fills the width it has, with no sideways scrolling.
    void fitToWidth() {
        for (int width : {1366, 1600, 992}) {
            TWinMain w;
            w.resize(width, 700);
            open(w);
            w.mnAdattaLarghezza()->trigger();
            // No page scrolls sideways, and the widest fills the width.
            int slack = INT_MAX;
            for (int tab = 1; tab <= 3; ++tab) {
                w.PgCtrl()->setCurrentIndex(tab);
                QCoreApplication::processEvents();
                TWinSuperPagina* page = pages(w)[tab - 1];
                QCOMPARE(page->SbPg()->horizontalScrollBar()->maximum(), 0);
                slack = std::min(slack, page->SbPg()->viewport()->width() - page->surface()->width());
            }
            QVERIFY2(w.Zoom() > 0.99 && w.Zoom() <= 2.0, qPrintable(QString::number(w.Zoom())));
            QVERIFY2(slack <= 2, qPrintable(QStringLiteral("%1: %2").arg(width).arg(slack)));
        }
    }

    // Ctrl with the wheel over a control of a page zooms all pages by one step, as the keys do.
    void ctrlWheel() {
        TWinMain w;
        w.resize(1800, 900);
        open(w);
        QWidget* edit = w.Pagina1()->control(QStringLiteral("EdS1_Comune"));
        const QPoint at = edit->rect().center();
        for (int delta : {120, 120, -120}) {
            QWheelEvent wheel(at, edit->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(edit, &wheel);
        }
        QCOMPARE(w.Zoom(), 1.1);
        QCOMPARE(w.Pagina3()->zoom(), 1.1);
        QCOMPARE(w.LblZoom()->text(), QStringLiteral("Zoom 110%"));
    }

    // The zoom and a maximised window come back for the same user, from the user's settings and
    // never from Varno.Ini.
    void viewRemembered() {
        const QString file = m_dir.filePath(QStringLiteral("utente.conf"));
        {
            TWinMain w;
            w.RicordaVista(std::make_unique<QSettings>(file, QSettings::IniFormat));
            QCOMPARE(w.Zoom(), 1.0);
            w.showMaximized();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.ImpostaZoom(1.75);
            QVERIFY(w.close());
        }
        {
            TWinMain w;
            QVERIFY(!w.VistaMassimizzata());
            QCOMPARE(w.Zoom(), 1.0);
            w.RicordaVista(std::make_unique<QSettings>(file, QSettings::IniFormat));
            QCOMPARE(w.Zoom(), 1.75);
            QVERIFY(w.VistaMassimizzata());
            QCOMPARE(w.LblZoom()->text(), QStringLiteral("Zoom 175%"));
        }
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("Varno.Ini"))));
        // A damaged value gives 100 %, a wild one its bound.
        for (const auto& [stored, zoom] :
             {std::pair{QVariant("molto"), 1.0}, std::pair{QVariant(40.0), 2.0}}) {
            QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("Vista/Zoom"), stored);
            TWinMain w;
            w.RicordaVista(std::make_unique<QSettings>(file, QSettings::IniFormat));
            QCOMPARE(w.Zoom(), zoom);
        }
    }
};

QTEST_MAIN(TestVista)
#include "tst_vista.moc"
