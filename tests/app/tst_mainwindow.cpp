/*
 * Drives the main window, TWinMain, directly to check its start state, layout, menu and keys,
 * status bar, when its pages get built, its message boxes, Qt's translations, exit and how command
 * errors are reported. initTestCase points ExeDir at a temporary folder, so saved forms land there
 * and each run starts empty. Every test builds its own window. Where a prompt may appear, a
 * ScriptedPrompter is created first: its answers list supplies the replies and its shown list
 * records each prompt.
 */
#include "app/WMain.h"
#include "form/TabellaPagina1.h"
#include "form/TabellaPagina2.h"
#include "form/TabellaPagina3.h"
#include "pages/WPagina1.h"
#include "pages/WPagina2.h"
#include "pages/WPagina3.h"
#include "record/Dataset.h"
#include "record/VarnoError.h"
#include "tests/support/ScriptedPrompter.h"
#include "ui/ExeDir.h"
#include "ui/Prompter.h"
#include "ui/Servizi.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>

class TestMainWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { SetExeDir(m_dir.path()); }

    void startState() {
        TWinMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.centralWidget()->size(), QSize(992, 646 - 19));
        QVERIFY(!w.PgCtrl()->isVisible());
        QVERIFY(!w.TblScheda()->active());
        QVERIFY(!w.mnSalva()->isEnabled());
        QVERIFY(!w.mnChiudi()->isEnabled());
        for (QAction* a : {w.mnNuovo(), w.mnApri(), w.mnInvia(), w.mnEsci()})
            QVERIFY(a->isEnabled());
        // The page control sits at a fixed place with its tabs at the bottom. Of its four sheets
        // the first, Configurazione, is hidden, so only the three pages show tabs.
        QCOMPARE(w.PgCtrl()->geometry(), QRect(22, 89, 950, 529));
        QCOMPARE(w.PgCtrl()->tabPosition(), QTabWidget::South);
        QCOMPARE(w.PgCtrl()->count(), 4);
        QVERIFY(!w.PgCtrl()->isTabVisible(0));
        QCOMPARE(w.PgCtrl()->tabText(0), QStringLiteral("Configurazione"));
        QStringList visible;
        for (int i = 0; i < w.PgCtrl()->count(); ++i)
            if (w.PgCtrl()->isTabVisible(i))
                visible << w.PgCtrl()->tabText(i);
        QCOMPARE(visible, (QStringList{"Pagina 1", "Pagina 2", "Pagina 3"}));
    }

    // The header logo's lettering ends well before the window's right edge: no column of the
    // last eight differs from the background at the edge.
    void logoKeepsAMarginOnTheRight() {
        // Converting to 32-bit RGB lets pixel() and qGray read every pixel the same way, whatever
        // the GIF's palette.
        const QImage logo = QImage(QStringLiteral(":/header/logo.gif")).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(logo.size(), QSize(174, 80));
        int rightmost = -1;
        for (int y = 0; y < logo.height(); ++y) {
            // Each row is compared with its own rightmost pixel, taken as the background; a pixel
            // more than 40 grey levels away counts as lettering.
            const int edge = qGray(logo.pixel(logo.width() - 1, y));
            for (int x = 0; x < logo.width(); ++x)
                if (qAbs(qGray(logo.pixel(x, y)) - edge) > 40)
                    rightmost = qMax(rightmost, x);
        }
        // The lettering must reach column 140 yet stop before column 166 (174 minus 8), which
        // leaves the last eight columns blank. The failure message prints the column found.
        QVERIFY2(rightmost >= 140 && rightmost < 174 - 8, qPrintable(QString::number(rightmost)));
    }

    // Every command has its underlined letter, the usual ones a shortcut shown in the menu.
    void menuCaptions() {
        TWinMain w;
        QMenu* file = w.menuBar()->findChild<QMenu*>(QStringLiteral("mnFile"));
        QVERIFY(file);
        QCOMPARE(file->title(), QStringLiteral("&File"));
        QStringList captions;
        for (QAction* a : file->actions())
            captions << (a->isSeparator() ? QStringLiteral("-")
                                          : (a->text() + u'|' + a->shortcut().toString()));
        QCOMPARE(captions, (QStringList{"&Nuovo|Ctrl+N", "&Apri ...|Ctrl+O", "&Salva|Ctrl+S",
                                        "&Chiudi|Ctrl+W", "S&tampa ...|Ctrl+P", "Es&porta PDF ...|", "-",
                                        "&Invia ...|Ctrl+I", "-", "&Esci|"}));
    }

    // The keys reach the commands: Ctrl+N makes a new form, Ctrl+W closes it, F10 opens the menu.
    void keysReachTheCommands() {
        TWinMain w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ScriptedPrompter prompter;
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(w.TblScheda()->active());
        prompter.answers = {MB::IdNo};
        // After New the focus sits in a control of a page, so Ctrl+W is sent there to prove the
        // shortcut works from inside the form. No answers the save prompt, the one prompt counted
        // below.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!w.TblScheda()->active());
        QCOMPARE(prompter.shown.size(), 1);
        QMenu* file = w.menuBar()->findChild<QMenu*>(QStringLiteral("mnFile"));
        QVERIFY(!file->isVisible());
        QTest::keyClick(&w, Qt::Key_F10);
        QTRY_VERIFY(file->isVisible());
        QTest::keyClick(file, Qt::Key_Escape);
    }

    // The status bar tells the form open, its unsaved changes and the time of the last save.
    void statusBarTellsTheFormState() {
        TWinMain w;
        w.show();
        ScriptedPrompter prompter;
        QLabel* stato = w.StatoScheda();
        QVERIFY(stato->isVisible());
        QCOMPARE(stato->text(), QString());
        w.NuovaScheda();
        QCOMPARE(stato->text(), QStringLiteral("Scheda nuova  -  Modifiche non salvate"));
        w.TblScheda()->fieldByName("S1_Squadra")->setAsString(QStringLiteral("12"));
        w.TblScheda()->fieldByName("S1_SchedaN")->setAsString(QStringLiteral("0007"));
        w.TblScheda()->fieldByName("S1_Data")->setValue(QDateTime(QDate(2009, 3, 5), QTime(0, 0), Qt::UTC));
        // The time is read before the save and again after it, so a minute that turns during the
        // save still passes: saved at 10:59:59.9 and read at 11:00, the label matches the second
        // test.
        const QTime before = QTime::currentTime();
        QVERIFY(w.SalvaScheda());
        const QString saved = stato->text();
        // The file name comes from the fields set above: team 12, number 0007 and the date 5 March
        // 2009 give Sq12_n0007_(05-03-2009).VARNO.
        QVERIFY2(saved == QStringLiteral("Sq12_n0007_(05-03-2009).VARNO  -  Salvata alle ") +
                              before.toString(QStringLiteral("HH:mm")) ||
                     saved.endsWith(QTime::currentTime().toString(QStringLiteral("HH:mm"))),
                 qPrintable(saved));
        // Typing into a box puts the form into editing: unsaved at once.
        auto* comune = qobject_cast<QLineEdit*>(w.Pagina1()->control(QStringLiteral("EdS1_Comune")));
        comune->setFocus();
        QTest::keyClicks(comune, "x");
        QCOMPARE(stato->text(), QStringLiteral("Sq12_n0007_(05-03-2009).VARNO  -  Modifiche non salvate"));
        prompter.answers = {MB::IdNo};
        QVERIFY(w.ChiudiScheda());
        QCOMPARE(stato->text(), QString());
    }

    void pageControlFollowsHeightOnly() {
        TWinMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.AggiornaComandi();
        w.resize(w.width() + 200, w.height() + 100);
        // The height follows the window's one for one: 529 plus 100 gives 629, and after shrinking
        // by 200 it is 429. The width stays 950 both times.
        QTRY_COMPARE(w.PgCtrl()->height(), 629);
        QCOMPARE(w.PgCtrl()->width(), 950);
        // The centre keeps its share of the width.
        const double share = (22 + 475) / 992.0;
        // QRect::center() rounds down and gives 496 for the starting rectangle, so half a pixel is
        // added and one pixel of slack is allowed.
        QVERIFY(qAbs(w.PgCtrl()->geometry().center().x() + 0.5 - share * w.centralWidget()->width()) <= 1.0);
        w.resize(w.width() - 400, w.height() - 200);
        QTRY_COMPARE(w.PgCtrl()->height(), 429);
        QCOMPARE(w.PgCtrl()->width(), 950);
    }

    void openFormShowsPages() {
        TWinMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Opens a form without NuovaScheda: an empty dataset with one appended and posted record,
        // then the pages are reset and the commands refreshed.
        w.TblScheda()->createDataSet();
        w.TblScheda()->append();
        w.TblScheda()->post();
        w.ResetPagine();
        w.AggiornaComandi();
        QVERIFY(w.PgCtrl()->isVisible());
        // Index 1 is the first visible sheet, Pagina 1, because sheet 0 is hidden.
        QCOMPARE(w.PgCtrl()->currentIndex(), 1);
        QVERIFY(w.mnSalva()->isEnabled());
        QVERIFY(w.mnChiudi()->isEnabled());
        // After these steps the record reads "a" in this field, though nothing here set it.
        QCOMPARE(w.TblScheda()->fieldByName("S8_TipoVisitaNonEseguita")->asString(), QStringLiteral("a"));
    }

    // The pages are built once the window is on screen, without being asked, each in its sheet
    // with every control of its table.
    void pagesBuiltAfterTheWindowShows() {
        TWinMain w;
        // The constructor builds no page. Showing the window starts the build with no further
        // call, and QTRY waits until it is done.
        QVERIFY(!w.PagineCostruite());
        QVERIFY(!w.findChild<TWinPagina1*>());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(w.PagineCostruite());
        const std::array<std::pair<TWinSuperPagina*, qsizetype>, 3> pages = {
            std::pair<TWinSuperPagina*, qsizetype>{w.Pagina1(), TabellaPagina1().size()},
            {w.Pagina2(), TabellaPagina2().size()},
            {w.Pagina3(), TabellaPagina3().size()}};
        for (int i = 0; i < 3; ++i) {
            // Sheet 0 holds the configuration, so page i sits in sheet i + 1. Each page has one
            // control per entry of its table.
            QCOMPARE(pages[i].first->parentWidget(), w.PgCtrl()->widget(i + 1));
            QCOMPARE(pages[i].first->controlList().size(), pages[i].second);
            QVERIFY(!pages[i].first->PageBackground()->pixmap().isNull());
        }
        QCOMPARE(w.findChildren<TWinPagina2*>().size(), 1); // built once
    }

    // A form opened before the pages exist (the window never shown) finds them complete, showing
    // its record, as soon as the page control shows; New builds them too.
    void formOpenedBeforeThePagesAreBuilt() {
        {
            TWinMain w;
            Dataset* ds = w.TblScheda();
            ds->createDataSet();
            ds->append();
            ds->fieldByName("S1_Squadra")->setAsString(QStringLiteral("B07"));
            ds->fieldByName("S3_TM_A1")->setValue(true);
            ds->post();
            // The window is never shown, so here only AggiornaComandi, with a form open, can build
            // the pages; the controls then show the values posted before.
            QVERIFY(!w.PagineCostruite());
            w.AggiornaComandi();
            QVERIFY(w.PagineCostruite());
            QCOMPARE(qobject_cast<QLineEdit*>(w.Pagina1()->control("EdS1_Squadra"))->text(),
                     QStringLiteral("B07"));
            QCOMPARE(qobject_cast<QCheckBox*>(w.Pagina2()->control("ChkS3_TM_A1"))->checkState(),
                     Qt::Checked);
        }
        {
            TWinMain w;
            ScriptedPrompter prompter;
            // New on a never-shown window also builds the pages, showing the fresh record with the
            // box unchecked.
            w.NuovaScheda();
            QVERIFY(w.PagineCostruite());
            QCOMPARE(qobject_cast<QCheckBox*>(w.Pagina2()->control("ChkS3_TM_A1"))->checkState(),
                     Qt::Unchecked);
        }
    }

    void messaggioGivesFocusBack() {
        TWinMain w;
        auto* edit = new QLineEdit(w.centralWidget());
        edit->setGeometry(10, 100, 100, 20);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        ScriptedPrompter prompter;
        prompter.answers = {MB::IdNo};
        // The box takes the focus while it is shown.
        prompter.whileShown = [&] { w.menuBar()->setFocus(); };
        const int r = Messaggio(QStringLiteral("Domanda?"), QStringLiteral("ATTENZIONE!!!"), 36);
        QCOMPARE(r, MB::IdNo);
        QCOMPARE(prompter.shown.size(), 1);
        QCOMPARE(prompter.shown[0].flags, 36 | 0x2000 | 0x40000);
        QTRY_VERIFY(edit->hasFocus());
    }

    // The real message box: its buttons answer their underlined letter, Enter and Esc (where a
    // Cancel exists), and it is wide enough for its caption.
    void messageBoxKeysAndWidth() {
        // Each case gives the buttons, the key pressed and the answer expected. S, N and A pick
        // the three buttons, Escape answers Cancel, Return gives the default Yes, and N still
        // works when there is no Cancel.
        const struct {
            int flags;
            Qt::Key key;
            int answer;
        } cases[] = {
            {MB::YesNoCancel, Qt::Key_S, MB::IdYes},      {MB::YesNoCancel, Qt::Key_N, MB::IdNo},
            {MB::YesNoCancel, Qt::Key_A, MB::IdCancel},   {MB::YesNoCancel, Qt::Key_Escape, MB::IdCancel},
            {MB::YesNoCancel, Qt::Key_Return, MB::IdYes}, {MB::YesNo, Qt::Key_N, MB::IdNo},
        };
        for (const auto& c : cases) {
            int width = 0;
            bool answered = true;
            QTimer::singleShot(0, [&] {
                // QPointer turns null once the box is deleted, so the later check can tell whether
                // the key closed it.
                QPointer<QWidget> box = QApplication::activeModalWidget();
                QVERIFY(box);
                width = box->width();
                QTest::keyClick(box, c.key);
                // If the box is still there a second later, the key did nothing: the test notes it
                // and closes the box, so message returns and the loop goes on.
                QTimer::singleShot(1000, [&answered, box] {
                    if (box) { // the key did nothing
                        answered = false;
                        box->close();
                    }
                });
            });
            QtPrompter real;
            QCOMPARE(real.message(nullptr, QStringLiteral("Sì?"), QStringLiteral("ATTENZIONE!!!"), c.flags),
                     c.answer);
            QVERIFY(answered);
            QFont bold = QApplication::font();
            bold.setBold(true);
            // The box must be more than 100 pixels wider than its caption set in the bold
            // application font.
            QVERIFY(width > QFontMetrics(bold).horizontalAdvance(QStringLiteral("ATTENZIONE!!!")) + 100);
        }
    }

    // Qt's own texts (here the context menu of a text box) speak Italian once loaded at start.
    void qtTextsInItalian() {
        // Must run first: without the Qt translations loaded, the check on the context menu below
        // fails.
        QVERIFY(CaricaTraduzioniQt());
        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Ann&ulla\tCtrl+Z"));
    }

    void esciClosesWindow() {
        TWinMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.mnEsci()->trigger();
        // The close runs on a later turn of the event loop, and QTRY_VERIFY spins the loop until
        // it has.
        QVERIFY(w.isVisible()); // the close is posted, not run inside the command
        QTRY_VERIFY(!w.isVisible());
    }

    void errorEscapingACommandIsShown() {
        TWinMain w;
        ScriptedPrompter prompter;
        bool after = false;
        // runCommand catches the error thrown inside. The step after the throw never runs, and the
        // error's own text is shown in a single message.
        w.runCommand([&] {
            throw VarnoError(QStringLiteral("Cannot open file \"x\". No such file"));
            after = true;
        });
        QVERIFY(!after);
        QCOMPARE(prompter.shown.size(), 1);
        QCOMPARE(prompter.shown[0].text, QStringLiteral("Cannot open file \"x\". No such file"));
        QCOMPARE(prompter.shown[0].flags & 0xF0, 0x10);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
