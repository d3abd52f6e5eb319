/*
 * Qt Test cases that drive the main window, its three form pages and the open dialog the way a
 * user would, then check the files, the INI values and the prompts that result. Before each test,
 * init points ExeDir at a new temporary directory, so the INI file and both form folders start out
 * absent. The helpers ctl, focusOn, typeInto, f and newForm find a bound control by its field
 * name, focus or type into it on its page, reach a table field and build a saveable form. Before a
 * call, a test puts the answers for the expected prompts in a ScriptedPrompter's answers;
 * afterwards it checks the prompts recorded in shown.
 */
#include "app/DialogOpenSave.h"
#include "app/WMain.h"
#include "form/ProgramFont.h"
#include "pages/BoundCheckBox.h"
#include "pages/BoundChoiceBox.h"
#include "pages/BoundControl.h"
#include "pages/BoundEdit.h"
#include "pages/BoundMemo.h"
#include "pages/BoundRadioGroup.h"
#include "pages/BoundSpinEdit.h"
#include "pages/WPagina1.h"
#include "pages/WPagina2.h"
#include "pages/WPagina3.h"
#include "record/Dataset.h"
#include "record/FieldDef.h"
#include "record/FormStore.h"
#include "record/IniFile.h"
#include "tests/support/ScriptedPrompter.h"
#include "ui/ExeDir.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cstdio>

namespace {

// The exact text expected when a changed form is about to be closed; it is compared whole, so any
// change in wording breaks every test that uses it.
const QString kSaveQuestion = QStringLiteral("Vuoi salvare la scheda prima di chiuderla?");
// The overwrite question as the tests expect it, with a carriage return as the only line
// separator.
const QString kOverwrite = QStringLiteral("Il Documento esiste già!\rVuoi sovrascriverlo?");

// Builds the expected refusal for an empty required field from the caption the message names,
// which is not always the field name: the field S1_SchedaN is reported as missing("Scheda N.").
QString missing(const char* caption) {
    return QStringLiteral("Impossibile salvare il documento!\r\rIl campo \"%1\" non è stato definito")
        .arg(QString::fromUtf8(caption));
}

// Runs `act` on the open dialog as soon as it shows.
void onDialog(const std::function<void(TDlgOpenSave*)>& act) {
    // A zero-delay single shot runs only once the event loop turns, which happens inside the modal
    // loop of the dialog that the following call opens. This is why onDialog must be called before
    // ApriScheda and not after it.
    QTimer::singleShot(0, [act] {
        // At that moment the open dialog is the active modal widget. A failed QVERIFY here only
        // returns from the lambda, but it still marks the test as failed.
        auto* dlg = qobject_cast<TDlgOpenSave*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        act(dlg);
    });
}

} // namespace

// Each slot builds its own TWinMain, so windows and prompters never carry over from one test to
// the next. The per-test directory from init keeps saved files separate as well.
class TestDocumenti : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // These paths are recomputed on each call because ExeDir changes with every test.
    QString daInviare() const { return CartellaDaInviare(ExeDir()); }
    QString inviati() const { return CartellaInviati(ExeDir()); }
    QString ini() const { return ExeDir() + QStringLiteral("Varno.Ini"); }

    // Walks the page's controls and returns the first one that is a BoundControl bound to
    // fieldName and that is also a T. If none matches, qFatal ends the whole run rather than just
    // this test, so a misspelled field name stops every later test too.
    template <typename T> static T* ctl(TWinSuperPagina* page, const char* fieldName) {
        for (QWidget* c : page->controlList())
            if (auto* b = dynamic_cast<BoundControl*>(c); b && b->dataField() == QLatin1String(fieldName))
                if (auto* t = dynamic_cast<T*>(c))
                    return t;
        qFatal("no control on %s", fieldName);
    }

    // Gives the control the focus on its page, as a click would.
    static void focusOn(TWinMain& w, TWinSuperPagina* page, QWidget* c) {
        // The page sits inside the tab widget's page, its parent widget, so that parent is made
        // current first. A control on a hidden page cannot take focus, and the hasFocus check
        // below would then fail.
        w.PgCtrl()->setCurrentWidget(page->parentWidget());
        page->SbPg()->ensureWidgetVisible(c);
        // A mouse focus reason makes the focus look like a click to any handler that checks why
        // focus arrived.
        c->setFocus(Qt::MouseFocusReason);
        // Inside a void helper a failed QVERIFY only returns from the helper; the calling test
        // records the failure and keeps running.
        QVERIFY(c->hasFocus());
    }

    // Focuses the control, then sends each character as its own key event with the text attached,
    // so letters without a key code, such as à, still arrive.
    static void typeInto(TWinMain& w, TWinSuperPagina* page, QWidget* c, const QString& text) {
        focusOn(w, page, c);
        // One key event a character, accented letters included.
        for (QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, c, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    // Looks the field up by name on the form table at each call, so it always finds the table's
    // current field object.
    static Field* f(TWinMain& w, const char* name) {
        return w.TblScheda()->fieldByName(QString::fromLatin1(name));
    }

    // A new form with squad 12 and number 0007 of 5 March 2009.
    static void newForm(TWinMain& w) {
        // The three values give the file name Sq12_n0007_(05-03-2009).VARNO that later tests look
        // for, and post commits them to the table.
        w.NuovaScheda();
        f(w, "S1_Squadra")->setAsString(QStringLiteral("12"));
        f(w, "S1_SchedaN")->setAsString(QStringLiteral("0007"));
        // Midnight UTC keeps the date at 5 March in the file name.
        f(w, "S1_Data")->setValue(QDateTime(QDate(2009, 3, 5), QTime(0, 0), Qt::UTC));
        w.TblScheda()->post();
    }

private slots:
    // Runs before every test. Replacing the pointer destroys the previous QTemporaryDir, which
    // removes its files, so each test starts with no INI file and no folders.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        SetExeDir(m_dir->path());
    }

    // Closing a new form asks the save question once. Answering No closes it without saving: the
    // table becomes inactive and the Save action is disabled.
    void newThenCloseAsks() {
        TWinMain w;
        ScriptedPrompter p;
        w.NuovaScheda();
        QVERIFY(w.TblScheda()->active());
        QVERIFY(w.NuovaSchedaFlag());
        p.answers = {MB::IdNo};
        QVERIFY(w.ChiudiScheda());
        QCOMPARE(p.shown.size(), 1);
        QCOMPARE(p.shown[0].text, kSaveQuestion);
        QCOMPARE(p.shown[0].caption, QStringLiteral("ATTENZIONE!!!"));
        // Only the low byte of the flags is compared, so any higher bits do not matter.
        QCOMPARE(p.shown[0].flags & 0xFF, 35);
        QVERIFY(!w.TblScheda()->active());
        QVERIFY(!w.mnSalva()->isEnabled());
    }

    // With no INI file and no folders, the first save creates the send folder and writes the file
    // there. It shows no message and leaves no pending changes.
    void newWithNoIniAndNoFoldersSavesAndOpens() {
        TWinMain w;
        ScriptedPrompter p;
        newForm(w);
        QVERIFY(w.SalvaScheda());
        const QString path = daInviare() + QStringLiteral("Sq12_n0007_(05-03-2009).VARNO");
        QVERIFY(QFile::exists(path));
        QVERIFY(p.shown.isEmpty());
        QCOMPARE(w.TblScheda()->changeCount(), 0);
        QVERIFY(!w.NuovaSchedaFlag());
        // The INI file remembers nine values and the next number.
        IniFile file(ini());
        // The stored next number keeps four digits: 0007 saved gives 0008.
        QCOMPARE(file.readString(QStringLiteral("CONFIG"), QStringLiteral("SchedaN")),
                 QStringLiteral("0008"));
        QCOMPARE(file.readString(QStringLiteral("CONFIG"), QStringLiteral("Squadra")), QStringLiteral("12"));
        // Open, then Close without a question.
        QVERIFY(w.ChiudiScheda());
        // The dialog must list exactly the one saved form, and Apri opens it. Reopening it leaves
        // no pending changes, so closing afterwards asks nothing.
        onDialog([](TDlgOpenSave* d) {
            QCOMPARE(d->LboxSchede()->count(), 1);
            d->LboxSchede()->setCurrentRow(0);
            d->BtnApri()->click();
        });
        w.ApriScheda();
        QVERIFY(w.TblScheda()->active());
        QCOMPARE(f(w, "S1_SchedaN")->asString(), QStringLiteral("0007"));
        QCOMPARE(w.TblScheda()->changeCount(), 0);
        QVERIFY(w.PgCtrl()->isVisibleTo(&w));
        QVERIFY(w.ChiudiScheda());
        QCOMPARE(p.shown.size(), 0);
    }

    // The values written here must appear in a new form. The braces end the IniFile before the
    // window is built, so the window reads a finished file.
    void newFormTakesTheRememberedValues() {
        {
            IniFile file(ini());
            file.writeString(QStringLiteral("CONFIG"), QStringLiteral("Squadra"), QStringLiteral("7"));
            file.writeString(QStringLiteral("CONFIG"), QStringLiteral("SchedaN"), QStringLiteral("10000"));
            file.writeString(QStringLiteral("CONFIG"), QStringLiteral("Comune"), QStringLiteral("Paganica"));
        }
        TWinMain w;
        ScriptedPrompter p;
        w.NuovaScheda();
        QCOMPARE(f(w, "S1_Squadra")->asString(), QStringLiteral("7"));
        // The INI holds 10000, but the field keeps only its first four characters, giving 1000.
        QCOMPARE(f(w, "S1_SchedaN")->asString(), QStringLiteral("1000")); // cut to the field's size
        QCOMPARE(f(w, "S1_Comune")->asString(), QStringLiteral("Paganica"));
        // Provincia was not written to the INI, yet a new form still gives it a value.
        QVERIFY(!f(w, "S1_Provincia")->isNull());
    }

    // Squadra, Scheda N. and Data are required. A value of blanks counts as empty, and the refusal
    // shows an error-style prompt and writes no file.
    void requiredFields() {
        TWinMain w;
        ScriptedPrompter p;
        w.NuovaScheda();
        f(w, "S1_Squadra")->setAsString(QStringLiteral("   "));
        QVERIFY(!w.SalvaScheda());
        QCOMPARE(p.shown.size(), 1);
        QCOMPARE(p.shown[0].text, missing("Squadra"));
        QCOMPARE(p.shown[0].flags & 0xFF, 16);
        QVERIFY(QDir(daInviare()).entryList(QDir::Files).isEmpty());
        // Both empty: only the first message.
        p.shown.clear();
        f(w, "S1_SchedaN")->setAsString(QString());
        QVERIFY(!w.SalvaScheda());
        QCOMPARE(p.shown.size(), 1);
        QCOMPARE(p.shown[0].text, missing("Squadra"));
        p.shown.clear();
        f(w, "S1_Squadra")->setAsString(QStringLiteral("3"));
        QVERIFY(!w.SalvaScheda());
        QCOMPARE(p.shown[0].text, missing("Scheda N."));
        p.shown.clear();
        f(w, "S1_SchedaN")->setAsString(QStringLiteral("1"));
        f(w, "S1_Data")->clear();
        QVERIFY(!w.SalvaScheda());
        QCOMPARE(p.shown[0].text, missing("Data"));
        // A refused save leaves the form's changes pending.
        QVERIFY(w.TblScheda()->changeCount() > 0);
    }

    // A number containing path characters, such as ../x, is refused before anything is written.
    // The test checks ExeDir as well, because ../ from the send folder points there.
    void refusedCharactersInTheName() {
        TWinMain w;
        ScriptedPrompter p;
        newForm(w);
        f(w, "S1_SchedaN")->setAsString(QStringLiteral("../x"));
        QVERIFY(!w.SalvaScheda());
        QCOMPARE(p.shown.size(), 1);
        QCOMPARE(p.shown[0].text,
                 QStringLiteral("Impossibile salvare il documento!\r\rIl campo \"Scheda N.\" "
                                "contiene caratteri non ammessi in un nome di file"));
        QCOMPARE(p.shown[0].caption, QStringLiteral("ATTENZIONE!!!"));
        QCOMPARE(p.shown[0].flags & 0xFF, 16);
        // Since nothing was ever saved, the send folder may not exist at all.
        QVERIFY(!QDir(daInviare()).exists() || QDir(daInviare()).entryList(QDir::Files).isEmpty());
        QVERIFY(QDir(ExeDir()).entryList(QDir::Files).filter(QStringLiteral("VARNO")).isEmpty());
    }

    // Saving a form again under the same name asks before overwriting. No leaves the file byte for
    // byte as it was and keeps the changes pending; Yes writes it.
    void secondSaveAsksToOverwrite() {
        TWinMain w;
        ScriptedPrompter p;
        newForm(w);
        QVERIFY(w.SalvaScheda());
        // The name comes from NomeFileScheda on the current record, which is the same name the
        // save used.
        const QString path = daInviare() + NomeFileScheda(*w.TblScheda());
        // The lambda is called at once, so the bytes are captured before the second save is tried.
        const QByteArray before = [&] {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        f(w, "S1_Comune")->setAsString(QStringLiteral("Onna"));
        p.answers = {MB::IdNo};
        QVERIFY(!w.SalvaScheda());
        QCOMPARE(p.shown.last().text, kOverwrite);
        // This question's low byte is 36, unlike the 35 of the close question.
        QCOMPARE(p.shown.last().flags & 0xFF, 36);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
        }
        QVERIFY(w.TblScheda()->changeCount() > 0);
        // Yes writes it; the number is advanced only once, for the new form.
        p.answers = {MB::IdYes};
        QVERIFY(w.SalvaScheda());
        QCOMPARE(IniFile(ini()).readString(QStringLiteral("CONFIG"), QStringLiteral("SchedaN")),
                 QStringLiteral("0008"));
    }

    // Only the first Save of a new form advances the number: saving it again, under another
    // number, or saving a form that was opened leaves SchedaN as it was. The numbers are chosen so
    // that an advance would show (0020 would give 0021, 0030 would give 0031).
    void onlyTheFirstSaveOfANewFormAdvancesTheNumber() {
        TWinMain w;
        ScriptedPrompter p;
        // Re-reads the INI file at each call, so every check sees what is on disk at that moment.
        const auto schedaN = [&] {
            return IniFile(ini()).readString(QStringLiteral("CONFIG"), QStringLiteral("SchedaN"));
        };
        newForm(w);
        QVERIFY(w.SalvaScheda());
        QCOMPARE(schedaN(), QStringLiteral("0008"));

        // The same form saved again under a new number.
        f(w, "S1_SchedaN")->setAsString(QStringLiteral("0020"));
        QVERIFY(w.SalvaScheda());
        QVERIFY(QFile::exists(daInviare() + QStringLiteral("Sq12_n0020_(05-03-2009).VARNO")));
        QCOMPARE(schedaN(), QStringLiteral("0008"));
        // And once more unchanged, over its own file.
        p.answers = {MB::IdYes};
        QVERIFY(w.SalvaScheda());
        QCOMPARE(schedaN(), QStringLiteral("0008"));
        QVERIFY(w.ChiudiScheda());

        // Opened, changed and saved over its file, then under a new number.
        onDialog([](TDlgOpenSave* d) {
            // Two files exist by now, 0007 and 0020. Matching on the prefix picks the 0020 one,
            // whatever order the list is in.
            const auto items = d->LboxSchede()->findItems(QStringLiteral("Sq12_n0020"), Qt::MatchStartsWith);
            QCOMPARE(items.size(), 1);
            d->LboxSchede()->setCurrentItem(items[0]);
            d->BtnApri()->click();
        });
        w.ApriScheda();
        QCOMPARE(f(w, "S1_SchedaN")->asString(), QStringLiteral("0020"));
        f(w, "S1_Comune")->setAsString(QStringLiteral("Onna"));
        p.answers = {MB::IdYes};
        QVERIFY(w.SalvaScheda());
        QCOMPARE(p.shown.last().text, kOverwrite);
        QCOMPARE(schedaN(), QStringLiteral("0008"));
        f(w, "S1_SchedaN")->setAsString(QStringLiteral("0030"));
        QVERIFY(w.SalvaScheda());
        QCOMPARE(schedaN(), QStringLiteral("0008"));

        // A new form again advances from its own number.
        QVERIFY(w.ChiudiScheda());
        // A new form takes 0008 from the INI. Saving it as 0041 then stores 0042, so the next
        // number follows the saved form's own number rather than the value in the INI.
        w.NuovaScheda();
        QCOMPARE(f(w, "S1_SchedaN")->asString(), QStringLiteral("0008"));
        f(w, "S1_SchedaN")->setAsString(QStringLiteral("0041"));
        QVERIFY(w.SalvaScheda());
        QCOMPARE(schedaN(), QStringLiteral("0042"));
    }

    // A value refused on leaving its box keeps its box focused and its page shown, whether the
    // user clicks another tab, turns the wheel over the tabs or presses Ctrl+Tab.
    void refusedValueKeepsItsPage() {
        // Focus behaviour needs a shown, active window; without one, hasFocus never becomes true.
        TWinMain w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ScriptedPrompter p;
        w.NuovaScheda();
        TWinSuperPagina* p1 = w.Pagina1();
        // 40000 lies outside the range the message names, -32768 to 32767, so leaving the box must
        // be refused.
        auto* units = ctl<BoundEdit>(p1, "S2_NUnitaUsoA");
        focusOn(w, p1, units);
        units->selectAll();
        QTest::keyClicks(units, QStringLiteral("40000"));
        // The field value before leaving the box; the refused text must never reach the field.
        const QVariant before = f(w, "S2_NUnitaUsoA")->value();
        const QString range = QStringLiteral(
            "40000 is not a valid value for field 'S2_NUnitaUsoA'. The allowed range is -32768 to 32767");
        QTabBar* bar = w.PgCtrl()->tabBar();

        // Checked after each attempt to leave: one more message, page index 1 still current, focus
        // back in the box with the text still selected, and the field unchanged. QTRY_VERIFY is
        // used because the focus may come back only after queued events.
        const auto stillThere = [&](int messages) {
            QCOMPARE(p.shown.size(), messages);
            QCOMPARE(p.shown.last().text, range);
            QCOMPARE(w.PgCtrl()->currentIndex(), 1);
            QVERIFY(p1->isVisible());
            QTRY_VERIFY(units->hasFocus());
            QCOMPARE(units->selectedText(), QStringLiteral("40000"));
            QCOMPARE(f(w, "S2_NUnitaUsoA")->value(), before);
        };
        // Tab indices 1 to 3 are the three pages, so index 2 is page 2.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
        stillThere(1);
        QTest::keyClick(units, Qt::Key_Tab, Qt::ControlModifier);
        stillThere(2);
        QTest::keyClick(units, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        stillThere(3);
        const QPoint at = bar->tabRect(1).center();
        // A delta of -120 is one wheel notch down over the tab bar, which would otherwise move to
        // the next page.
        QWheelEvent wheel(at, bar->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &wheel);
        stillThere(4);
        // A click on another control of the page.
        QTest::mouseClick(ctl<BoundEdit>(p1, "S2_NUnitaUsoB"), Qt::LeftButton);
        stillThere(5);

        // Once the value fits, the click on the tab shows page 2.
        QTest::keyClicks(units, QStringLiteral("4"));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
        // No new message this time: the message count stays at five and page 2 shows.
        QCOMPARE(p.shown.size(), 5);
        QCOMPARE(w.PgCtrl()->currentIndex(), 2);
        QCOMPARE(f(w, "S2_NUnitaUsoA")->value(), QVariant(4));
    }

    // A null number stays empty however often its page is shown; 0 shows as 0.
    void nullNumberStaysEmptyWhenItsPageShows() {
        TWinMain w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ScriptedPrompter p;
        w.NuovaScheda();
        f(w, "S8_UnitaImmobiliariInagibili")->clear();
        f(w, "S8_NumeroPersoneEvaquate")->setValue(0);
        w.TblScheda()->post();
        auto* units = ctl<BoundSpinEdit>(w.Pagina3(), "S8_UnitaImmobiliariInagibili");
        auto* people = ctl<BoundSpinEdit>(w.Pagina3(), "S8_NumeroPersoneEvaquate");
        QTabBar* bar = w.PgCtrl()->tabBar();
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
            QVERIFY(units->isVisible());
            QCOMPARE(units->text(), QString());
            QCOMPARE(people->text(), QStringLiteral("0"));
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        }
        // Passing through the empty box keeps null.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
        focusOn(w, w.Pagina3(), units);
        // Tabbing out of the empty box must leave the field null, not store 0.
        QTest::keyClick(units, Qt::Key_Tab);
        QCOMPARE(units->text(), QString());
        QVERIFY(f(w, "S8_UnitaImmobiliariInagibili")->isNull());
        // Typing into it stores the number.
        focusOn(w, w.Pagina3(), units);
        QTest::keyClicks(units, QStringLiteral("7"));
        QTest::keyClick(units, Qt::Key_Tab);
        QCOMPARE(f(w, "S8_UnitaImmobiliariInagibili")->value(), QVariant(7));
    }

    // Whichever way the focus comes to a control (Tab from the tab bar, Tab along the page, a
    // programmatic focus), the page scrolls it into view.
    void focusScrollsItsControlIntoView() {
        TWinMain w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ScriptedPrompter p;
        w.NuovaScheda();
        TWinSuperPagina* p1 = w.Pagina1();
        QScrollBar* vbar = p1->SbPg()->verticalScrollBar();
        // Climbs from the focused widget to its ancestor that is a direct child of the page
        // surface, so compound controls are measured whole. It then maps that ancestor's rectangle
        // into viewport coordinates and requires the viewport to contain all of it.
        const auto inView = [&](QWidget* focused) {
            QWidget* c = focused;
            while (c && c->parentWidget() != p1->surface())
                c = c->parentWidget();
            QVERIFY(c);
            const QRect r(c->mapTo(p1->SbPg()->viewport(), QPoint(0, 0)), c->size());
            QVERIFY2(p1->SbPg()->viewport()->rect().contains(r), qPrintable(c->objectName()));
        };
        // Scrolling to the bottom first puts the first controls out of view, so reaching them must
        // scroll back up.
        vbar->setValue(vbar->maximum());
        QTabBar* bar = w.PgCtrl()->tabBar();
        bar->setFocus(Qt::TabFocusReason);
        QVERIFY(bar->hasFocus());
        // Tab from the tab bar must land on a control of page 1's surface.
        QTest::keyClick(bar, Qt::Key_Tab);
        QWidget* first = QApplication::focusWidget();
        QVERIFY(first && p1->surface()->isAncestorOf(first));
        inView(first);
        QVERIFY(vbar->value() < vbar->maximum());

        // Back at the bottom, focus given to a control at the top.
        vbar->setValue(vbar->maximum());
        auto* squad = ctl<BoundEdit>(p1, "S1_Squadra");
        squad->setFocus(Qt::OtherFocusReason);
        inView(squad);
    }

    // A control reached by Tab shows whole with the room above and to the left where its printed
    // label or row lies, from any scroll position: a tall memo, the first box of the damage grid.
    void tabShowsTheControlWithItsLabel() {
        TWinMain w;
        w.resize(992, 640); // a 1366 x 768 screen
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ScriptedPrompter p;
        w.NuovaScheda();
        const struct {
            TWinSuperPagina* page;
            const char* field;
            bool fromBottom;
        } cases[] = {{w.Pagina3(), "S9_Argomento", false},
                     {w.Pagina3(), "S9_Argomento", true},
                     {w.Pagina2(), "S4_Danno_A1", true},
                     {w.Pagina2(), "S4_Danno_A1", false}};
        for (const auto& c : cases) {
            w.PgCtrl()->setCurrentWidget(c.page->parentWidget());
            QWidget* target = ctl<QWidget>(c.page, c.field);
            // Walks back along the focus chain to the nearest widget that accepts Tab focus, so a
            // Tab from it lands on the target.
            QWidget* before = target->previousInFocusChain();
            while (!(before->focusPolicy() & Qt::TabFocus))
                before = before->previousInFocusChain();
            QScrollBar* vbar = c.page->SbPg()->verticalScrollBar();
            before->setFocus(Qt::MouseFocusReason);
            vbar->setValue(c.fromBottom ? vbar->maximum() : 0);
            QTest::keyClick(before, Qt::Key_Tab);
            // A grid or group can pass focus on to a child, so focus inside the target also
            // counts.
            QVERIFY(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
            // The part of the surface in view, in surface coordinates: the surface's position is
            // minus the scroll offset. For example, scrolled down 300 pixels, the surface sits at
            // (0,-300) and the view starts at (0,300).
            const QRect seen(-c.page->surface()->pos(), c.page->SbPg()->viewport()->size());
            // The control grown by MargineEtichetta upward and leftward for its label, clipped to
            // the surface so that a control near an edge does not ask for room that does not
            // exist.
            const QRect wanted = target->geometry().adjusted(-TWinSuperPagina::MargineEtichetta,
                                                             -TWinSuperPagina::MargineEtichetta, 0, 0) &
                                 c.page->surface()->rect();
            // Checked before containment, this gives a clearer failure when the wanted area is
            // taller than the viewport and could never fit.
            QVERIFY2(wanted.height() <= seen.height(), c.field);
            QVERIFY2(seen.contains(wanted), c.field);
        }
    }

    // After New (the first after start-up too) and after Open, page 1 shows from its top left with
    // the first control of its tab order focused, also when the focus was on the picture box down
    // the page; the focus coming back with the window (a dialog closed) leaves the page alone.
    void newAndOpenStartAtTheFirstControl() {
        TWinMain w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ScriptedPrompter p;
        // Triggering the menu action covers the user's path, including the first New after
        // start-up.
        w.mnNuovo()->trigger();
        TWinSuperPagina* p1 = w.Pagina1();
        QScrollBar* vbar = p1->SbPg()->verticalScrollBar();
        QWidget* first = p1->control(QStringLiteral("EdCodiceRichiesta"));
        // Focus can reach the first control only after queued events, hence QTRY_COMPARE.
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QCOMPARE(vbar->value(), 0);
        f(w, "S1_Squadra")->setAsString(QStringLiteral("12"));
        f(w, "S1_SchedaN")->setAsString(QStringLiteral("0007"));
        f(w, "S1_Data")->setValue(QDateTime(QDate(2009, 3, 5), QTime(0, 0), Qt::UTC));
        QVERIFY(w.SalvaScheda());

        // The picture box lies down the page, so focusing it must scroll the page down.
        QWidget* picture = p1->control(QStringLiteral("ImgS1_FotocopiaAggregato"));
        focusOn(w, p1, picture);
        QVERIFY(vbar->value() > 0);
        // Sets up the top of the page with the first control focused. Focus given back to the
        // picture for the window's own reason, as when a dialog closes, must then leave the scroll
        // at 0.
        first->setFocus(Qt::MouseFocusReason);
        vbar->setValue(0);
        picture->setFocus(Qt::ActiveWindowFocusReason);
        QCOMPARE(vbar->value(), 0);
        focusOn(w, p1, picture);
        onDialog([](TDlgOpenSave* d) {
            d->LboxSchede()->setCurrentRow(0);
            d->BtnApri()->click();
        });
        w.ApriScheda();
        QVERIFY(w.TblScheda()->active());
        // Reactivating the window by hand plays the dialog closing. Focus must still go to the
        // first control, and page 1 must stay at the top.
        QApplication::setActiveWindow(&w); // the window comes back when the dialog closes
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QCOMPARE(vbar->value(), 0);
    }

    // The page keys and the wheel over the tabs go through the three pages only: the hidden
    // configuration page is never shown.
    void configurationPageIsNeverReached() {
        TWinMain w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ScriptedPrompter p;
        w.NuovaScheda();
        QTabWidget* pg = w.PgCtrl();
        QTabBar* bar = pg->tabBar();
        auto* squad = ctl<BoundEdit>(w.Pagina1(), "S1_Squadra");
        focusOn(w, w.Pagina1(), squad);
        // Sends Ctrl+Tab, or Ctrl+Shift+Backtab when Shift is held, because Qt reports Shift+Tab
        // as Backtab. The keys go to the focused widget, or to the tab widget when nothing has
        // focus.
        const auto key = [&](Qt::KeyboardModifiers mods) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : pg;
            QTest::keyClick(target, mods & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, mods);
        };
        // Turns the wheel over the current tab; a positive dy turns it up.
        const auto wheel = [&](int dy) {
            const QPoint at = bar->tabRect(pg->currentIndex()).center();
            QWheelEvent e(at, bar->mapToGlobal(at), {}, {0, dy}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(bar, &e);
        };
        QCOMPARE(pg->currentIndex(), 1);
        // The page keys wrap around between indices 1 and 3 and never stop on any other index.
        key(Qt::ControlModifier | Qt::ShiftModifier); // back from page 1: page 3
        QCOMPARE(pg->currentIndex(), 3);
        key(Qt::ControlModifier); // on from page 3: page 1
        QCOMPARE(pg->currentIndex(), 1);
        key(Qt::ControlModifier);
        QCOMPARE(pg->currentIndex(), 2);
        // The wheel does not wrap: it stops at index 1 going up and at index 3 going down.
        wheel(120); // up: page 1
        QCOMPARE(pg->currentIndex(), 1);
        wheel(120); // and no further
        QCOMPARE(pg->currentIndex(), 1);
        wheel(-120);
        wheel(-120);
        QCOMPARE(pg->currentIndex(), 3);
        wheel(-120);
        QCOMPARE(pg->currentIndex(), 3);
        QVERIFY(!w.findChild<QWidget*>(QStringLiteral("TsConfigurazione"))->isVisible());
        QVERIFY(p.shown.isEmpty());
    }

    // A folder made at the file's path makes the write fail. Two messages are expected, and the
    // second must name the path. The form stays new and changed, and no INI file is written, so
    // the number is not advanced.
    void failedSaveKeepsTheFormChanged() {
        TWinMain w;
        ScriptedPrompter p;
        newForm(w);
        // A folder where the file should go: the write must fail.
        const QString path = daInviare() + QStringLiteral("Sq12_n0007_(05-03-2009).VARNO");
        QVERIFY(QDir().mkpath(path));
        p.answers = {MB::IdYes};
        w.runCommand([&] { w.SalvaScheda(); });
        QCOMPARE(p.shown.size(), 2);
        QVERIFY2(p.shown[1].text.contains(path), qPrintable(p.shown[1].text));
        QVERIFY(w.TblScheda()->changeCount() > 0);
        QVERIFY(w.NuovaSchedaFlag());
        QVERIFY(!QFile::exists(ini()));
        // Closing still asks; a failed save keeps the form open.
        p.shown.clear();
        // Both answers are Yes. The save tried from the close question fails again, and the form
        // stays open.
        p.answers = {MB::IdYes, MB::IdYes};
        bool closed = true;
        w.runCommand([&] { closed = w.ChiudiScheda(); });
        QVERIFY(w.TblScheda()->active());
        QCOMPARE(p.shown[0].text, kSaveQuestion);
    }

    // A form moved to the sent folder and reopened from the sent list is saved into the send
    // folder, while the copy in the sent folder stays. Saving it under another number writes a
    // second file and keeps the first.
    void sentFormIsSavedIntoToSend() {
        TWinMain w;
        ScriptedPrompter p;
        newForm(w);
        QVERIFY(w.SalvaScheda());
        // The name is taken while the table is still open; after closing there is no record to
        // build it from.
        const QString name = NomeFileScheda(*w.TblScheda());
        QVERIFY(w.ChiudiScheda());
        QVERIFY(SpostaInInviati(ExeDir(), name));
        onDialog([&](TDlgOpenSave* d) {
            // The checkbox switches the dialog to the sent list, which changes the label and lists
            // the moved file.
            d->ChkShedeInviate()->click();
            QCOMPARE(d->LblSchede()->text(), QStringLiteral("Lista delle Schede Inviate"));
            QCOMPARE(d->LboxSchede()->count(), 1);
            d->LboxSchede()->setCurrentRow(0);
            d->BtnApri()->click();
        });
        w.ApriScheda();
        QVERIFY(w.TblScheda()->active());
        QVERIFY(!w.NuovaSchedaFlag());
        f(w, "S1_Comune")->setAsString(QStringLiteral("Onna"));
        QVERIFY(w.SalvaScheda());
        QVERIFY(QFile::exists(daInviare() + name));
        QVERIFY(QFile::exists(inviati() + name));
        // Only a new form advances the number.
        QCOMPARE(IniFile(ini()).readString(QStringLiteral("CONFIG"), QStringLiteral("SchedaN")),
                 QStringLiteral("0008"));
        // A changed name writes a new file and keeps the old one.
        f(w, "S1_SchedaN")->setAsString(QStringLiteral("0099"));
        QVERIFY(w.SalvaScheda());
        QVERIFY(QFile::exists(daInviare() + name));
        QVERIFY(QFile::exists(daInviare() + QStringLiteral("Sq12_n0099_(05-03-2009).VARNO")));
    }

    // The No answers the question the test expects when Open is chosen on a changed form.
    // Cancelling the dialog then leaves no form: the table is inactive, the pages are hidden and
    // Close is disabled.
    void cancelledOpenLeavesNoForm() {
        TWinMain w;
        w.show();
        ScriptedPrompter p;
        newForm(w);
        p.answers = {MB::IdNo};
        onDialog([](TDlgOpenSave* d) { d->BtnChiudi()->click(); });
        w.ApriScheda();
        QVERIFY(!w.TblScheda()->active());
        QVERIFY(!w.PgCtrl()->isVisible());
        QVERIFY(!w.mnChiudi()->isEnabled());
    }

    // Cancel on the question raised by New keeps the current form as it is, changes still pending.
    void cancelOnNewKeepsTheForm() {
        TWinMain w;
        ScriptedPrompter p;
        newForm(w);
        f(w, "S1_Comune")->setAsString(QStringLiteral("Onna"));
        w.TblScheda()->post();
        p.answers = {MB::IdCancel};
        w.NuovaScheda();
        QCOMPARE(f(w, "S1_Comune")->asString(), QStringLiteral("Onna"));
        QVERIFY(w.TblScheda()->changeCount() > 0);
    }

    // Esci goes through the window's close handling, so the prompt is awaited with QTRY_COMPARE. A
    // short wait lets any deferred close happen before the window is checked. Then No closes
    // without saving.
    void esciWithChangesAsksAndCancelKeepsRunning() {
        TWinMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ScriptedPrompter p;
        newForm(w);
        p.answers = {MB::IdCancel};
        w.mnEsci()->trigger();
        QTRY_COMPARE(p.shown.size(), 1);
        QCOMPARE(p.shown[0].text, kSaveQuestion);
        QTest::qWait(20);
        QVERIFY(w.isVisible());
        QVERIFY(w.TblScheda()->active());
        // No closes without saving.
        p.answers = {MB::IdNo};
        w.mnEsci()->trigger();
        QTRY_VERIFY(!w.isVisible());
    }

    // Only names ending in VARNO, in any letter case, are listed, sorted so that a.varno comes
    // first; c.txt is left out. Apri with nothing selected does nothing, and the sent list starts
    // empty.
    void openDialog() {
        QDir().mkpath(daInviare());
        QDir().mkpath(inviati());
        for (const QString& n :
             {QStringLiteral("b.VARNO"), QStringLiteral("a.varno"), QStringLiteral("c.txt")}) {
            QFile file(daInviare() + n);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        TDlgOpenSave d(nullptr, true);
        QCOMPARE(d.windowTitle(), QStringLiteral("Apri"));
        QCOMPARE(d.LblSchede()->text(), QStringLiteral("Lista delle Schede da Inviare"));
        QVERIFY(!d.ChkShedeInviate()->isChecked());
        QCOMPARE(d.ChkShedeInviate()->text(), QStringLiteral("Visualizza le Schede Inviate"));
        QCOMPARE(d.BtnApri()->text(), QStringLiteral("&Apri"));
        QCOMPARE(d.BtnChiudi()->text(), QStringLiteral("A&nnulla"));
        // Apri is neither the default nor auto-default, so Return in the list is handled by the
        // list, and with nothing selected the dialog stays open.
        QVERIFY(!d.BtnApri()->isDefault() && !d.BtnApri()->autoDefault());
        QCOMPARE(d.LboxSchede()->count(), 2);
        QCOMPARE(d.LboxSchede()->item(0)->text(), QStringLiteral("a.varno"));
        // Apri with nothing selected does nothing.
        d.BtnApri()->click();
        QVERIFY(d.result() != QDialog::Accepted);
        QVERIFY(d.PercorsoScelto().isEmpty());
        // Switching lists.
        d.ChkShedeInviate()->click();
        QCOMPARE(d.LblSchede()->text(), QStringLiteral("Lista delle Schede Inviate"));
        QCOMPARE(d.LboxSchede()->count(), 0);
        d.ChkShedeInviate()->click();
        QCOMPARE(d.LboxSchede()->count(), 2);
        // Enter with nothing selected does nothing.
        d.show();
        QTest::keyClick(d.LboxSchede(), Qt::Key_Return);
        QVERIFY(d.isVisible());
        // Double-click gives the full path.
        QListWidgetItem* item = d.LboxSchede()->item(1);
        const QRect r = d.LboxSchede()->visualItemRect(item);
        // A single click selects the item first; the double-click then accepts the dialog and
        // returns the full path of b.VARNO.
        QTest::mouseClick(d.LboxSchede()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(d.LboxSchede()->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.PercorsoScelto(), daInviare() + QStringLiteral("b.VARNO"));

        // From the keyboard: Down selects the first name and Enter opens it; Esc closes.
        TDlgOpenSave k(nullptr, true);
        k.show();
        k.LboxSchede()->setFocus();
        // With the list focused and nothing selected, the first Down selects a.varno and Return
        // opens it. Escape rejects the dialog.
        QTest::keyClick(k.LboxSchede(), Qt::Key_Down);
        QTest::keyClick(k.LboxSchede(), Qt::Key_Return);
        QCOMPARE(k.result(), int(QDialog::Accepted));
        QCOMPARE(k.PercorsoScelto(), daInviare() + QStringLiteral("a.varno"));
        TDlgOpenSave e(nullptr, true);
        e.show();
        QTest::keyClick(e.LboxSchede(), Qt::Key_Escape);
        QVERIFY(!e.isVisible());
        QCOMPARE(e.result(), int(QDialog::Rejected));
    }

    // Entering the list makes its first name current without selecting it; the first Down
    // selects that name, so "Apri" opens it and not the second.
    void openDialogFirstDownSelectsTheFirstName() {
        QDir().mkpath(daInviare());
        for (const char* n : {"a.VARNO", "b.VARNO", "c.VARNO"}) {
            QFile file(daInviare() + QString::fromLatin1(n));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        TDlgOpenSave d(nullptr, true);
        d.show();
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QListWidget* list = d.LboxSchede();
        list->setFocus(Qt::TabFocusReason);
        QVERIFY(list->hasFocus());
        QVERIFY(list->selectedItems().isEmpty());
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(list->selectedItems()[0]->text(), QStringLiteral("a.VARNO"));
        QCOMPARE(list->currentRow(), 0);
        // Further keys move as usual.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentRow(), 0);
        QTest::mouseClick(d.BtnApri(), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.PercorsoScelto(), daInviare() + QStringLiteral("a.VARNO"));
    }

    // Bold text is drawn bold: the open dialog's title carries clearly more ink than the same
    // text in the regular face.
    void boldTitleIsDrawnBold() {
        TDlgOpenSave d(nullptr, true);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QLabel regular(d.LblSchede()->text(), &d);
        regular.setFont(ProgramFont(11, false));
        regular.setAlignment(d.LblSchede()->alignment());
        regular.setGeometry(d.LblSchede()->geometry());
        regular.show();
        const auto ink = [](QWidget* w) {
            const QImage img = w->grab().toImage();
            const int background = qGray(img.pixel(0, 0));
            double sum = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    sum += qMax(0, background - qGray(img.pixel(x, y)));
            return sum;
        };
        const double bold = ink(d.LblSchede()), plain = ink(&regular);
        QVERIFY(plain > 0);
        QVERIFY2(bold > 1.3 * plain, qPrintable(QStringLiteral("bold %1, regular %2").arg(bold).arg(plain)));
    }

    // A form whose name is not UTF-8 is listed as it reads and opens by the bytes of its name.
    void openDialogNameNotUtf8() {
        QDir().mkpath(daInviare());
        // The name holds a byte that is not valid UTF-8. The list must show it as the expected
        // text, and Apri must hand back a path that still reaches the file.
        const QByteArray bytes = "SqCitt\xE0_n0001_(05-03-2009).VARNO";
        {
            // The block ends the dataset before the rename, so the file is complete when it moves.
            Dataset ds;
            ds.open({FieldDef{QStringLiteral("S1_Squadra"), FieldKind::String, 3, {}, false}},
                    {{QByteArray("A1")}}, 1);
            ds.saveToFile(daInviare() + QStringLiteral("x.VARNO"));
        }
        // std::rename takes raw bytes, so the folder is encoded with encodeName and the non-UTF-8
        // name bytes are appended unchanged.
        QVERIFY(std::rename(QFile::encodeName(daInviare() + QStringLiteral("x.VARNO")).constData(),
                            (QFile::encodeName(daInviare()) + bytes).constData()) == 0);
        TDlgOpenSave d(nullptr, true);
        QCOMPARE(d.LboxSchede()->count(), 1);
        QCOMPARE(d.LboxSchede()->item(0)->text(), QStringLiteral("SqCitt\u00E0_n0001_(05-03-2009).VARNO"));
        d.LboxSchede()->setCurrentRow(0);
        d.BtnApri()->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        Dataset loaded;
        // Reading back A1 proves the chosen path kept the original bytes.
        loaded.loadFromFile(d.PercorsoScelto());
        QCOMPARE(loaded.fieldByName(QStringLiteral("S1_Squadra"))->asString(), QStringLiteral("A1"));
    }

    // Every kind of bound control is set through real key and mouse events, then saved, closed and
    // reopened. The test checks each widget and the stored values, and that page 1 shows at the
    // top after opening.
    void endToEndThroughTheWidgets() {
        TWinMain w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ScriptedPrompter p;
        w.NuovaScheda();
        TWinSuperPagina* p1 = w.Pagina1();
        TWinSuperPagina* p2 = w.Pagina2();
        TWinSuperPagina* p3 = w.Pagina3();
        typeInto(w, p1, ctl<BoundEdit>(p1, "S1_Squadra"), QStringLiteral("12"));
        typeInto(w, p1, ctl<BoundEdit>(p1, "S1_SchedaN"), QStringLiteral("0007"));
        typeInto(w, p1, ctl<BoundEdit>(p1, "S1_Comune"), QStringLiteral("Città di L'Aquila"));
        auto* units = ctl<BoundEdit>(p1, "S2_NUnitaUsoC");
        focusOn(w, p1, units);
        units->selectAll();
        QTest::keyClicks(units, QStringLiteral("4"));
        auto* storeys = ctl<BoundRadioGroup>(p1, "S2_NPianiTotali");
        focusOn(w, p1, storeys);
        // The click lands 6 pixels from the left edge, at mid-height, rather than at the button's
        // centre.
        QTest::mouseClick(storeys->button(12), Qt::LeftButton, {},
                          QPoint(6, storeys->button(12)->height() / 2));
        auto* cell = ctl<BoundCheckBox>(p2, "S4_Danno_D2");
        focusOn(w, p2, cell);
        QTest::keyClick(cell, Qt::Key_Space);
        auto* roof = ctl<BoundRadioGroup>(p2, "S3_Copertura");
        focusOn(w, p2, roof);
        QTest::mouseClick(roof->button(3), Qt::LeftButton, {}, QPoint(6, roof->button(3)->height() / 2));
        auto* outcome = ctl<BoundRadioGroup>(p3, "S8_Esito");
        focusOn(w, p3, outcome);
        QTest::mouseClick(outcome->button(4), Qt::LeftButton, {},
                          QPoint(6, outcome->button(4)->height() / 2));
        auto* measure = ctl<BoundChoiceBox>(p3, "S8_PIRapidoSuggerito_3");
        focusOn(w, p3, measure);
        // Index 2 is the choice read back later as Estesi.
        measure->setCurrentIndex(2);
        auto* people = ctl<BoundSpinEdit>(p3, "S8_NumeroPersoneEvaquate");
        focusOn(w, p3, people);
        people->selectAll();
        QTest::keyClicks(people, QStringLiteral("12"));
        auto* notes = ctl<BoundMemo>(p3, "S9_Annotazioni");
        focusOn(w, p3, notes);
        QTest::keyClicks(notes, QStringLiteral("riga uno"));
        QTest::keyClick(notes, Qt::Key_Return);
        QTest::keyClicks(notes, QStringLiteral("riga due"));
        // Save with the memo still focused: its text is written first.
        QVERIFY(w.SalvaScheda());
        QVERIFY(w.ChiudiScheda());
        QVERIFY(p.shown.isEmpty());

        onDialog([](TDlgOpenSave* d) {
            d->LboxSchede()->setCurrentRow(0);
            d->BtnApri()->click();
        });
        w.ApriScheda();
        QVERIFY(w.TblScheda()->active());
        QCOMPARE(ctl<BoundEdit>(p1, "S1_Squadra")->text(), QStringLiteral("12"));
        QCOMPARE(ctl<BoundEdit>(p1, "S1_Comune")->text(), QStringLiteral("Città di L'Aquila"));
        QCOMPARE(ctl<BoundEdit>(p1, "S2_NUnitaUsoC")->text(), QStringLiteral("4"));
        QCOMPARE(storeys->itemIndex(), 12);
        QCOMPARE(cell->checkState(), Qt::Checked);
        QCOMPARE(roof->itemIndex(), 3);
        QCOMPARE(outcome->itemIndex(), 4);
        QCOMPARE(measure->currentText(), QStringLiteral("Estesi"));
        QCOMPARE(people->value(), 12);
        QCOMPARE(notes->toPlainText(), QStringLiteral("riga uno\nriga due"));
        // The memo shows a line feed, but the field stores the lines joined by a carriage return
        // and line feed.
        QCOMPARE(f(w, "S9_Annotazioni")->asBytes(), QByteArray("riga uno\r\nriga due"));
        QCOMPARE(w.PgCtrl()->currentIndex(), 1);
        QCOMPARE(p1->SbPg()->verticalScrollBar()->value(), 0);
    }

    // With neither folder present, the dialog opens with an empty list and shows no message.
    void missingFoldersGiveEmptyLists() {
        ScriptedPrompter p;
        TDlgOpenSave d(nullptr, true);
        QCOMPARE(d.LboxSchede()->count(), 0);
        QVERIFY(p.shown.isEmpty());
    }
};

// QTEST_MAIN creates the QApplication that the widgets need. The moc include is required because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDocumenti)
#include "tst_documenti.moc"
