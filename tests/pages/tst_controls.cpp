/*
 * A Qt Test suite that drives the TestPage's bound controls with real key presses, mouse clicks
 * and wheel events against a Dataset built from SchemaScheda. init() gives every test a fresh
 * dataset and shown, activated page holding a newly appended and posted record, and cleanup()
 * destroys the page before the dataset. The tests check field values, dataset state,
 * ScriptedPrompter messages, beep counts and on-screen text. Mostly they check that a typed or
 * chosen value reaches the field only when the control is left with Tab, or through UpdateRecord.
 * Several tests call the table helpers (RadioGroupLayout, RadioCell, GridCells, FindDef,
 * MatchItem) directly, without a page.
 */
#include "pages/BoundCheckBox.h"
#include "pages/BoundChoiceBox.h"
#include "pages/BoundDateEdit.h"
#include "pages/BoundEdit.h"
#include "pages/BoundLabel.h"
#include "pages/BoundMemo.h"
#include "pages/BoundPicture.h"
#include "pages/BoundRadioGroup.h"
#include "pages/BoundSpinEdit.h"
#include "pages/DataSource.h"
#include "pages/WCnf.h"
#include "record/Dataset.h"
#include "record/FieldDef.h"
#include "record/FormRecord.h"
#include "tests/pages/TestPage.h"
#include "tests/support/ScriptedPrompter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

// Holds one dataset and one page per test. The helpers below look fields and controls up by their
// Latin-1 names.
class TestControls : public QObject {
    Q_OBJECT

    std::unique_ptr<Dataset> m_ds;
    // The page is constructed with the raw pointer of m_ds, so cleanup resets it first and it
    // never outlives that dataset.
    std::unique_ptr<TestPage> m_page;

    Dataset& ds() { return *m_ds; }
    TestPage& page() { return *m_page; }
    Field* field(const char* name) { return m_ds->fieldByName(QString::fromLatin1(name)); }
    // The lookup goes through qobject_cast, so a name of the wrong control type also yields null.
    // qFatal then stops the whole run rather than failing one test.
    template <typename T> T* ctl(const char* name) {
        T* w = m_page->get<T>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }

    // A new form as the main window makes it: created, appended with defaults, posted.
    void newForm() {
        // After post the dataset is back in Browse, the state the tests expect after a successful
        // save.
        ds().createDataSet();
        ds().append();
        ds().post();
    }

    // Sets a field as a loaded file would, leaving the record unchanged since opening.
    void setStored(const char* name, const QVariant& value) {
        // The post after setValue returns the dataset to Browse. Tests that later check for Edit
        // therefore see only what the control itself caused.
        field(name)->setValue(value);
        ds().post();
    }

    // Types text that may hold characters beyond Latin-1, one key event each.
    static void typeText(QWidget* w, const QString& text) {
        // Iterating by QChar sends UTF-16 code units, so a character outside the Basic
        // Multilingual Plane arrives as two surrogate events. QTest::keyClicks is not used because
        // its text goes through Latin-1.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // Tab moves the focus out, which is the point where each control writes its pending value to
    // the field.
    static void leave(QWidget* w) { QTest::keyClick(w, Qt::Key_Tab); }

    static void focus(QWidget* w) {
        // A failed QVERIFY here returns only from this helper. The failure is recorded, but the
        // calling test keeps running.
        w->setFocus(Qt::TabFocusReason);
        QVERIFY(w->hasFocus());
    }

private slots:
    void init() {
        m_ds = std::make_unique<Dataset>(QStringLiteral("TblScheda"));
        m_ds->createFields(SchemaScheda());
        // The dataset is also the connection's context, so the handler is disconnected when m_ds
        // is reset.
        QObject::connect(m_ds.get(), &Dataset::newRecord, m_ds.get(),
                         [](Dataset* d) { TblSchedaNewRecord(d); });
        m_page = std::make_unique<TestPage>(m_ds.get());
        // The page must be shown and active before key events and setFocus reach its widgets.
        // QApplicationPrivateActivate waits for that.
        m_page->show();
        QApplicationPrivateActivate();
        newForm();
    }

    void cleanup() {
        // The page goes before the dataset, the reverse of construction.
        m_page.reset();
        m_ds.reset();
    }

    // --- radio groups ------------------------------------------------------------------------

    void radioGroupValueMatchingNothing() {
        auto* g = ctl<BoundRadioGroup>("RgS2_AltezzaMediaPiano");
        // A new form holds 2, which is the item at index 1.
        QCOMPARE(g->itemIndex(), 1); // default 2
        QVERIFY(g->button(1)->isChecked());

        // 0 is no item's value, so the index is -1 and all four buttons are cleared.
        setStored("S2_AltezzaMediaPiano", 0);
        QCOMPARE(g->itemIndex(), -1);
        for (int i = 0; i < 4; ++i)
            QVERIFY(!g->button(i)->isChecked());

        // Passing through the group and saving keeps the 0.
        focus(g);
        // Entering and leaving with no choice must write nothing. The save succeeds and the
        // dataset stays in Browse with 0.
        leave(g);
        QVERIFY(page().UpdateRecord());
        QCOMPARE(ds().state(), Dataset::State::Browse);
        QCOMPARE(field("S2_AltezzaMediaPiano")->value(), QVariant(0));

        // Choosing stores the item's value; clicking the selected button again changes nothing,
        // and there is no key or click back to no selection.
        QTest::mouseClick(g->button(2), Qt::LeftButton);
        QVERIFY(g->hasFocus());
        QCOMPARE(ds().state(), Dataset::State::Edit);
        QCOMPARE(field("S2_AltezzaMediaPiano")->value(), QVariant(0)); // written on leaving
        leave(g);
        // Button 2 carries the value 3.
        QCOMPARE(field("S2_AltezzaMediaPiano")->value(), QVariant(3));
        // A click on the already selected button leaves index 2. Down then moves to the last item,
        // and a second Down stays there without wrapping.
        QTest::mouseClick(g->button(2), Qt::LeftButton);
        QCOMPARE(g->itemIndex(), 2);
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(g->itemIndex(), 3);
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(g->itemIndex(), 3);
        // Escape returns to the stored 3, which is index 2.
        QTest::keyClick(g, Qt::Key_Escape);
        QCOMPARE(g->itemIndex(), 2);
    }

    void radioGroupTextsAreCaseSensitive() {
        auto* g = ctl<BoundRadioGroup>("RgS8_Esito");
        // The item values are compared exactly, so lower-case "a" matches nothing, while "F" is
        // the sixth item.
        QCOMPARE(g->itemIndex(), 0); // default "A"
        setStored("S8_Esito", QByteArray("a"));
        QCOMPARE(g->itemIndex(), -1);
        setStored("S8_Esito", QByteArray("F"));
        QCOMPARE(g->itemIndex(), 5);
        QTest::mouseClick(g->button(2), Qt::LeftButton);
        leave(g);
        // The stored value keeps the field's type: button 2 writes the byte string "C".
        QCOMPARE(field("S8_Esito")->value(), QVariant(QByteArray("C")));
    }

    void radioGroupBooleanValues() {
        auto* g = ctl<BoundRadioGroup>("RgS3_TM_F");
        // Null matches neither boolean item, so nothing is selected. Button 0 then stores true.
        QCOMPARE(g->itemIndex(), 1); // new form: false, the NO button
        setStored("S3_TM_F", QVariant());
        QCOMPARE(g->itemIndex(), -1);
        QTest::mouseClick(g->button(0), Qt::LeftButton);
        leave(g);
        QCOMPARE(field("S3_TM_F")->value(), QVariant(true));
    }

    void radioGroupLayout() {
        // The rows are the item count divided by the columns, rounded up: 13 items in 2 columns
        // need 7 rows and 16 in 2 need 8. When there are more columns than items, the columns
        // shrink to the item count, so 4 items in 5 columns give 4 columns in 1 row.
        QCOMPARE(RadioGroupLayout(13, 2).rows, 7);
        QCOMPARE(RadioGroupLayout(13, 2).columns, 2);
        QCOMPARE(RadioGroupLayout(4, 5).columns, 4);
        QCOMPARE(RadioGroupLayout(4, 5).rows, 1);
        QCOMPARE(RadioGroupLayout(16, 2).rows, 8);
        QCOMPARE(RadioGroupLayout(5, 1).rows, 5);
        QCOMPARE(RadioGroupLayout(4, 2).rows, 2);

        // The storeys group as built: 1-7 down the left column, 8 to >12 down the right one,
        // each button at the left of its cell and vertically centred in its row.
        auto* g = ctl<BoundRadioGroup>("RgS2_NPianiTotali");
        // The buttons fill the columns top to bottom: indexes 0 to 6 sit at x 0 and 7 to 12 at
        // half the width. Their centres are allowed 1 pixel of rounding against RadioCell.
        const int half = g->width() / 2;
        for (int i = 0; i < 13; ++i) {
            const QRect b = g->button(i)->geometry();
            QCOMPARE(b.x(), i < 7 ? 0 : half);
            const QRect cell = RadioCell(g->layoutRule(), g->size(), i);
            QVERIFY(qAbs(b.center().y() - cell.center().y()) <= 1);
        }
        // Button 7 opens the second column, so it shares row 0 with button 0.
        QCOMPARE(g->button(7)->y(), g->button(0)->y());
        QCOMPARE(g->button(12)->text(), QStringLiteral(">12"));
        QVERIFY(g->button(12)->font().bold());
        // The storeys group sets transparent to false and so fills its background. The outcome
        // group, left at the table's default, does not.
        QVERIFY(g->autoFillBackground());
        QVERIFY(!ctl<BoundRadioGroup>("RgS8_Esito")->autoFillBackground());

        // The last button is captioned ">12" but writes 13.
        QTest::mouseClick(g->button(12), Qt::LeftButton);
        leave(g);
        QCOMPARE(field("S2_NPianiTotali")->value(), QVariant(13));
    }

    // --- two controls on one field ----------------------------------------------------------

    void twoControlsShowOneField() {
        auto* g = ctl<BoundRadioGroup>("RgS8_AccuratezzaVisita");
        auto* cb = ctl<BoundChoiceBox>("CbAccuratezza2");
        // Both controls show the field's value 3, which is index 2 in the group's items and in the
        // box's items alike.
        QCOMPARE(g->itemIndex(), 2);
        QCOMPARE(cb->currentText(), QStringLiteral("3 Completa (> 2/3)"));
        // The box changes only once the group is left and the value is written.
        QTest::mouseClick(g->button(1), Qt::LeftButton);
        QCOMPARE(cb->currentIndex(), 2); // not yet written
        leave(g);
        QCOMPARE(cb->currentText(), QStringLiteral("2 Parziale"));

        auto* ed = ctl<BoundEdit>("EdS1_Squadra");
        auto* lbl = ctl<BoundLabel>("LblS1_Squadra");
        focus(ed);
        QTest::keyClicks(ed, "7B");
        // The label follows the field, not the edit's text, so it stays empty until the edit is
        // left.
        QCOMPARE(lbl->text(), QString());
        leave(ed);
        QCOMPARE(lbl->text(), QStringLiteral("7B"));
        // A value set in the record shows at once.
        field("S1_Squadra")->setValue(QByteArray("X1"));
        QCOMPARE(ed->text(), QStringLiteral("X1"));
        QCOMPARE(lbl->text(), QStringLiteral("X1"));
    }

    // --- check box ----------------------------------------------------------------------------

    void checkBoxCycle() {
        auto* c = ctl<BoundCheckBox>("ChkS3_TM_A1");
        // A new form's false shows unchecked, and a null field shows partially checked.
        QCOMPARE(c->checkState(), Qt::Unchecked);
        setStored("S3_TM_A1", QVariant());
        QCOMPARE(c->checkState(), Qt::PartiallyChecked);
        // From the null state a click goes to checked and takes the focus.
        QTest::mouseClick(c, Qt::LeftButton);
        QCOMPARE(c->checkState(), Qt::Checked);
        QVERIFY(c->hasFocus());
        leave(c);
        QCOMPARE(field("S3_TM_A1")->value(), QVariant(true));

        focus(c);
        // With the focus held, Space toggles between unchecked and checked only, never back to
        // partial.
        QTest::keyClick(c, Qt::Key_Space);
        QCOMPARE(c->checkState(), Qt::Unchecked);
        QTest::keyClick(c, Qt::Key_Space);
        QCOMPARE(c->checkState(), Qt::Checked);
        QTest::mouseClick(c, Qt::LeftButton);
        QCOMPARE(c->checkState(), Qt::Unchecked);
        // Escape goes back to the stored true, even after several toggles.
        QTest::keyClick(c, Qt::Key_Escape);
        QCOMPARE(c->checkState(), Qt::Checked);
        leave(c);
        QCOMPARE(field("S3_TM_A1")->value(), QVariant(true));
        focus(c);
        QTest::keyClick(c, Qt::Key_Space);
        // UpdateRecord writes the pending unchecked state while the focus stays in the box.
        QVERIFY(page().UpdateRecord());
        QCOMPARE(field("S3_TM_A1")->value(), QVariant(false));
    }

    // --- edit ---------------------------------------------------------------------------------

    void editOnSmallInteger() {
        // The prompter records each message in shown instead of displaying it, so the test counts
        // and reads them.
        ScriptedPrompter prompter;
        auto* ed = ctl<BoundEdit>("EdS2_NUnitaUsoA");
        QCOMPARE(ed->text(), QStringLiteral("0"));
        focus(ed);
        ed->selectAll();
        // beepCount is a counter shared by all controls. Digits add nothing, and each refused
        // character adds one.
        const int beeps = BoundControl::beepCount();
        QTest::keyClicks(ed, "12");
        QCOMPARE(BoundControl::beepCount(), beeps);
        QTest::keyClicks(ed, "a");
        QCOMPARE(BoundControl::beepCount(), beeps + 1);
        QCOMPARE(ed->text(), QStringLiteral("12"));
        // Space, x, dot and comma are four more refused characters, so the total rises to five
        // beeps, and the text stays "12".
        QTest::keyClicks(ed, " x.,");
        QCOMPARE(ed->text(), QStringLiteral("12"));
        QCOMPARE(BoundControl::beepCount(), beeps + 5);
        leave(ed);
        QCOMPARE(field("S2_NUnitaUsoA")->value(), QVariant(12));
        QVERIFY(prompter.shown.isEmpty());

        focus(ed);
        ed->selectAll();
        // 40000 exceeds the small-integer range. The message names the value, the field and the
        // range; the focus stays, the text is selected and the field keeps 12.
        QTest::keyClicks(ed, "40000");
        leave(ed);
        QCOMPARE(prompter.shown.size(), 1);
        QCOMPARE(prompter.shown[0].text,
                 QStringLiteral("40000 is not a valid value for field 'S2_NUnitaUsoA'. The allowed range is "
                                "-32768 to 32767"));
        QVERIFY(ed->hasFocus());
        QCOMPARE(ed->selectedText(), QStringLiteral("40000"));
        QCOMPARE(field("S2_NUnitaUsoA")->value(), QVariant(12));

        // The typed text replaces the selection, giving "1-2", which is no integer at all and gets
        // a different message.
        QTest::keyClicks(ed, "1-2");
        leave(ed);
        QCOMPARE(prompter.shown.size(), 2);
        QCOMPARE(prompter.shown[1].text,
                 QStringLiteral("'1-2' is not a valid integer value for field 'S2_NUnitaUsoA'"));
        QVERIFY(ed->hasFocus());
        QCOMPARE(ed->selectedText(), QStringLiteral("1-2"));

        // Save asks for the pending value too, and stops on a refusal.
        QVERIFY(!page().UpdateRecord());
        QCOMPARE(prompter.shown.size(), 3);

        // A number of 20 digits is a number out of range, signed or not.
        for (const char* digits :
             {"12345678901234567890", "-12345678901234567890", "+99999999999999999999"}) {
            // The refused text stays selected, so the next number replaces it.
            ed->selectAll();
            QTest::keyClicks(ed, digits);
            leave(ed);
            QVERIFY(ed->hasFocus());
            QCOMPARE(field("S2_NUnitaUsoA")->value(), QVariant(12));
        }
        QCOMPARE(prompter.shown.size(), 6);
        QCOMPARE(prompter.shown[3].text,
                 QStringLiteral("1.23456789012346e+19 is not a valid value for field 'S2_NUnitaUsoA'. The "
                                "allowed range is -32768 to 32767"));
        QCOMPARE(prompter.shown[4].text.left(22), QStringLiteral("-1.23456789012346e+19 "));
        QCOMPARE(prompter.shown[5].text.left(7), QStringLiteral("1e+20 i"));
        // The three 20-digit messages are dropped, so the later count check still expects 3.
        prompter.shown.resize(3);

        // Escape restores the stored 12 and selects it, so "-7" replaces it.
        QTest::keyClick(ed, Qt::Key_Escape);
        QCOMPARE(ed->text(), QStringLiteral("12"));
        QCOMPARE(ed->selectedText(), QStringLiteral("12"));
        QTest::keyClicks(ed, "-7");
        leave(ed);
        QCOMPARE(field("S2_NUnitaUsoA")->value(), QVariant(-7));

        // Empty text stores null in a number field.
        focus(ed);
        // An emptied number box writes null without any message.
        ed->selectAll();
        QTest::keyClick(ed, Qt::Key_Delete);
        leave(ed);
        QVERIFY(field("S2_NUnitaUsoA")->isNull());
        QCOMPARE(prompter.shown.size(), 3);
    }

    void editOnInteger() {
        ScriptedPrompter prompter;
        auto* ed = ctl<BoundEdit>("EdS2_Occupanti");
        focus(ed);
        ed->selectAll();
        // 3000000000 exceeds the 32-bit signed range, so the message gives the wider bounds.
        QTest::keyClicks(ed, "3000000000");
        leave(ed);
        QCOMPARE(prompter.shown.size(), 1);
        QCOMPARE(prompter.shown[0].text,
                 QStringLiteral("3000000000 is not a valid value for field 'S2_Occupanti'. "
                                "The allowed range is -2147483648 to 2147483647"));
        ed->selectAll();
        // A leading plus sign is accepted, and the box shows the number without it.
        QTest::keyClicks(ed, "+70000");
        leave(ed);
        QCOMPARE(field("S2_Occupanti")->value(), QVariant(70000));
        QCOMPARE(ed->text(), QStringLiteral("70000"));
    }

    void editOnString() {
        auto* ed = ctl<BoundEdit>("EdS1_Squadra");
        focus(ed);
        // Only three characters fit the field, so Z is refused. The first accepted key already
        // puts the dataset in Edit.
        QTest::keyClicks(ed, "AB9Z");
        QCOMPARE(ed->text(), QStringLiteral("AB9"));
        QCOMPARE(ds().state(), Dataset::State::Edit);
        leave(ed);
        QCOMPARE(field("S1_Squadra")->value(), QVariant(QByteArray("AB9")));

        // Windows-1252 holds the euro sign and accented letters but not Greek.
        focus(ed);
        ed->selectAll();
        const int beeps = BoundControl::beepCount();
        // The euro sign and è exist in Windows-1252 and Omega does not, so one beep is counted. A
        // pasted insert of Omegas changes nothing.
        typeText(ed, QStringLiteral("\u20ac\u03a9\u00e8"));
        QCOMPARE(ed->text(), QStringLiteral("\u20ac\u00e8"));
        QCOMPARE(BoundControl::beepCount(), beeps + 1);
        ed->insert(QStringLiteral("\u03a9\u03a9")); // a paste of what the code page cannot hold
        QCOMPARE(ed->text(), QStringLiteral("\u20ac\u00e8"));
        leave(ed);
        // Stored as Windows-1252 bytes: 0x80 for the euro sign and 0xE8 for è.
        QCOMPARE(field("S1_Squadra")->value(), QVariant(QByteArray("\x80\xe8")));

        // Esc goes back to the field's value; empty text stores the empty string.
        focus(ed);
        QTest::keyClicks(ed, "Q");
        QTest::keyClick(ed, Qt::Key_Escape);
        QCOMPARE(ed->text(), QStringLiteral("\u20ac\u00e8"));
        // A text field emptied with Backspace stores an empty string, not null, unlike the number
        // field.
        ed->selectAll();
        QTest::keyClick(ed, Qt::Key_Backspace);
        leave(ed);
        QVERIFY(!field("S1_Squadra")->isNull());
        QCOMPARE(field("S1_Squadra")->asString(), QString());

        // Leaving an untouched box writes nothing and leaves the record unchanged.
        ds().post();
        focus(ed);
        leave(ed);
        QCOMPARE(ds().state(), Dataset::State::Browse);
    }

    // No character vanishes unseen: one Windows-1252 cannot hold is typed or pasted as its
    // well-known spelling, or left out, and a note says which; a text longer than its field says
    // so when it is cut.
    void charactersTheFieldCannotHoldAreSaid() {
        // Each case names the control, whether the input is pasted through the clipboard or typed,
        // the text expected on screen, and part of the last notice expected from
        // BoundControl::ultimoAvviso.
        const struct {
            const char* control;
            bool paste;
            QString input;
            QString shown;
            QString note; // part of the note shown
        } cases[] = {
            {"EdS9_Firma", false, QStringLiteral("1\u22652"), QStringLiteral("1>=2"),
             QStringLiteral("scritto come >=")},
            {"EdS9_Firma", true, QStringLiteral("Pilastro \u2265 30 cm \u2192 ok"),
             QStringLiteral("Pilastro >= 30 cm -> ok"), QStringLiteral("\u2192 scritto come ->")},
            {"EdS9_Firma", false, QStringLiteral("\u03b1"), QString(), QStringLiteral("tolto \u03b1")},
            {"EdS1_Squadra", true, QStringLiteral("ABCDE"), QStringLiteral("ABC"),
             QStringLiteral("al massimo 3")},
            {"EdS1_Squadra", false, QStringLiteral("WXYZ"), QStringLiteral("WXY"),
             QStringLiteral("Il campo contiene al massimo 3")},
            {"MmS9_Annotazioni", false, QStringLiteral("1\u22652"), QStringLiteral("1>=2"),
             QStringLiteral("scritto come >=")},
            {"MmS9_Annotazioni", true, QStringLiteral("a \u2192 b \U0001F600"), QStringLiteral("a -> b "),
             QStringLiteral("tolto \U0001F600")},
        };
        for (const auto& c : cases) {
            QWidget* w = ctl<QWidget>(c.control);
            focus(w);
            // Ctrl+A and Delete clear the box before every case, so the cases do not add up.
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(w, Qt::Key_Delete);
            if (c.paste) {
                QApplication::clipboard()->setText(c.input);
                QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
            } else {
                typeText(w, c.input);
            }
            // The memo is a QPlainTextEdit and the others are line edits, so the shown text is
            // read accordingly.
            const QString shown = qobject_cast<QPlainTextEdit*>(w)
                                      ? qobject_cast<QPlainTextEdit*>(w)->toPlainText()
                                      : qobject_cast<QLineEdit*>(w)->text();
            QCOMPARE(shown, c.shown);
            QVERIFY2(BoundControl::ultimoAvviso().contains(c.note), qPrintable(BoundControl::ultimoAvviso()));
            leave(w);
        }
        // The last case leaves the memo with the arrow spelled out and the emoji left out. That
        // text is written on leaving.
        QCOMPARE(field("S9_Annotazioni")->asString(), QStringLiteral("a -> b "));
    }

    // A choice cut by its box shows whole as the tooltip; one that fits has none.
    void cutChoiceShowsAsTooltip() {
        auto* cb = ctl<BoundChoiceBox>("CbS2_EtaCostruzione");
        // At 60 pixels the selected caption is cut, so the whole caption becomes the tooltip. At
        // 400 pixels it fits, and the tooltip clears.
        cb->resize(60, cb->height());
        cb->setCurrentIndex(1);
        QCOMPARE(cb->toolTip(), QStringLiteral("dal 1919  al 1945"));
        cb->resize(400, cb->height());
        QCOMPARE(cb->toolTip(), QString());
    }

    // --- choice box ---------------------------------------------------------------------------

    void choiceBox() {
        auto* cb = ctl<BoundChoiceBox>("CbS2_EtaCostruzione");
        // A new form's value 1 selects the first caption. A stored 0 matches no item, so the box
        // shows nothing.
        QCOMPARE(cb->currentText(), QStringLiteral("fino al 1919 "));
        QCOMPARE(cb->itemText(1), QStringLiteral("dal 1919  al 1945"));
        QVERIFY(!cb->isEditable());
        setStored("S2_EtaCostruzione", 0);
        QCOMPARE(cb->currentIndex(), -1);
        QCOMPARE(cb->currentText(), QString());

        focus(cb);
        cb->showPopup();
        QAbstractItemView* view = cb->view();
        // The popup opens and closes asynchronously, hence the QTRY waits.
        QTRY_VERIFY(view->isVisible());
        const QModelIndex idx = view->model()->index(4, 0);
        view->scrollTo(idx);
        // Row 4 holds the value 5. The choice shows at once but is written only after Tab.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(idx).center());
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(cb->currentText(), QStringLiteral("dal 1972 al 1981"));
        QCOMPARE(field("S2_EtaCostruzione")->value(), QVariant(0));
        QTRY_VERIFY(cb->hasFocus());
        leave(cb);
        QCOMPARE(field("S2_EtaCostruzione")->value(), QVariant(5));
    }

    // The wheel over a box without the focus is left to the page, which scrolls; it changes no
    // value.
    void wheelOverUnfocusedBox() {
        // The focus is put on the edit first, so none of the three boxes has it.
        auto* cb = ctl<BoundChoiceBox>("CbS2_EtaCostruzione");
        auto* se = ctl<BoundSpinEdit>("SeS8_UnitaImmobiliariInagibili");
        auto* de = ctl<BoundDateEdit>("DtS1_Data");
        focus(ctl<BoundEdit>("EdS1_Squadra"));
        for (QWidget* w : {static_cast<QWidget*>(cb), static_cast<QWidget*>(se), static_cast<QWidget*>(de)}) {
            const QPoint c = w->rect().center();
            // One wheel notch down, with an angle delta of -120.
            QWheelEvent wheel(c, w->mapToGlobal(c), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &wheel);
            // A rejected event propagates to the scroll area, which scrolls the page.
            QVERIFY2(!wheel.isAccepted(), qPrintable(w->objectName()));
        }
        // No value changed and no edit began, so the dataset stays in Browse.
        QCOMPARE(cb->currentIndex(), 0);
        QCOMPARE(se->text(), QStringLiteral("0"));
        QCOMPARE(de->shownDate(), QDate::currentDate());
        QCOMPARE(ds().state(), Dataset::State::Browse);
    }

    // --- spin edit ----------------------------------------------------------------------------

    void spinEdit() {
        auto* se = ctl<BoundSpinEdit>("SeS8_UnitaImmobiliariInagibili");
        QCOMPARE(se->text(), QStringLiteral("0"));
        focus(se);
        se->selectAll();
        QTest::keyClicks(se, "150");
        // 150 is brought down to the limit of 99 when the box is left.
        leave(se);
        QCOMPARE(field("S8_UnitaImmobiliariInagibili")->value(), QVariant(99));
        QCOMPARE(se->text(), QStringLiteral("99"));

        focus(se);
        se->selectAll();
        QTest::keyClicks(se, "-1");
        leave(se);
        // -1 is stored as typed, so only the upper limit acts here.
        QCOMPARE(field("S8_UnitaImmobiliariInagibili")->value(), QVariant(-1));

        focus(se);
        // Page keys step by 10 and arrows by 1: -1 becomes 9, then 10, then -10 after two
        // PageDowns, then -11.
        QTest::keyClick(se, Qt::Key_PageUp);
        QCOMPARE(se->value(), 9);
        QTest::keyClick(se, Qt::Key_Up);
        QCOMPARE(se->value(), 10);
        QTest::keyClick(se, Qt::Key_PageDown);
        QTest::keyClick(se, Qt::Key_PageDown);
        QTest::keyClick(se, Qt::Key_Down);
        QCOMPARE(se->value(), -11);
        // From 95, PageUp stops at 99 rather than 105, and Up stays at 99.
        se->setValue(95);
        QTest::keyClick(se, Qt::Key_PageUp);
        QCOMPARE(se->value(), 99);
        QTest::keyClick(se, Qt::Key_Up);
        QCOMPARE(se->value(), 99);
        leave(se);
        QCOMPARE(field("S8_UnitaImmobiliariInagibili")->value(), QVariant(99));

        // A cleared box stores 0; null shows empty.
        focus(se);
        // A cleared spin box stores 0, unlike the cleared edit on a number field, which stores
        // null.
        se->selectAll();
        QTest::keyClick(se, Qt::Key_Delete);
        leave(se);
        QCOMPARE(field("S8_UnitaImmobiliariInagibili")->value(), QVariant(0));
        setStored("S8_UnitaImmobiliariInagibili", QVariant());
        QCOMPARE(se->text(), QString());
        // A null value shows empty, and passing through the box keeps it null.
        focus(se);
        leave(se);
        QCOMPARE(se->text(), QString());
        QVERIFY(field("S8_UnitaImmobiliariInagibili")->isNull());

        // The wheel steps by one, also up to MaxValue only.
        setStored("S8_UnitaImmobiliariInagibili", 98);
        focus(se);
        const QPoint c = se->rect().center();
        // With the focus held, two notches up from 98 give 99 once and then stay at the limit.
        for (int i = 0; i < 2; ++i) {
            QWheelEvent wheel(c, se->mapToGlobal(c), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(se, &wheel);
        }
        QCOMPARE(se->value(), 99);
        leave(se);
        QCOMPARE(field("S8_UnitaImmobiliariInagibili")->value(), QVariant(99));
    }

    // --- date edit ----------------------------------------------------------------------------

    // The digits of a date in the box's format, as a user types them.
    static QString digits(const QDate& d) {
        // Formats the date with the box's own format and strips every non-digit, because the mask
        // supplies the separators.
        return d.toString(BoundDateEdit::ShortDateFormat()).remove(QRegularExpression("\\D"));
    }

    // However the box is entered (a click at its start or inside the text, Ctrl+A, Tab or
    // Shift+Tab), the typed digits fill the mask from the caret and the date is stored.
    void dateTypedWhereverTheCaretIs() {
        auto* de = ctl<BoundDateEdit>("DtS1_Data");
        auto* before = ctl<BoundSpinEdit>("SeS8_UnitaImmobiliariInagibili");
        auto* after = ctl<BoundRadioGroup>("RgS8_AccuratezzaVisita");
        const QString fmt = BoundDateEdit::ShortDateFormat();
        const QTime time(3, 32);
        // The stored time 03:32 must survive every date typed below.
        setStored("S1_Data", QDateTime(QDate(2009, 4, 6), time, Qt::UTC));
        auto stored = [&] { return field("S1_Data")->asDateTime(); };

        // A click at the left of the text, then the digits.
        QTest::mouseClick(de, Qt::LeftButton, {}, QPoint(3, de->height() / 2));
        QVERIFY(de->hasFocus());
        QTest::keyClicks(de, digits(QDate(2009, 4, 7)));
        QCOMPARE(de->text(), QDate(2009, 4, 7).toString(fmt));
        // Clicking a button in the next control moves the focus, which writes the date just as Tab
        // does.
        QTest::mouseClick(after->button(0), Qt::LeftButton);
        QCOMPARE(stored(), QDateTime(QDate(2009, 4, 7), time, Qt::UTC));

        // A click, Ctrl+A, then the digits.
        QTest::mouseClick(de, Qt::LeftButton, {}, QPoint(de->width() / 3, de->height() / 2));
        QTest::keyClick(de, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(de, digits(QDate(2010, 5, 8)));
        leave(de);
        QCOMPARE(stored(), QDateTime(QDate(2010, 5, 8), time, Qt::UTC));

        // Tab from the control before it.
        before->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(de->hasFocus());
        QTest::keyClicks(de, digits(QDate(2011, 6, 9)));
        leave(de);
        QCOMPARE(stored(), QDateTime(QDate(2011, 6, 9), time, Qt::UTC));

        // Shift+Tab from the control after it.
        after->setFocus(Qt::MouseFocusReason);
        // The key goes to whichever widget actually holds the focus, which may be a child of the
        // radio group.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(de->hasFocus());
        QTest::keyClicks(de, digits(QDate(2012, 7, 10)));
        QCOMPARE(de->text(), QDate(2012, 7, 10).toString(fmt));
        leave(de);
        QCOMPARE(stored(), QDateTime(QDate(2012, 7, 10), time, Qt::UTC));

        // A caret inside the text overwrites from there: two digits typed at the start of the
        // year's place change the century only.
        focus(de);
        // The caret sits at the first digit of the year's place, so "19" overwrites the first two
        // digits of 2012, giving 1912.
        de->setCursorPosition(fmt.indexOf(QLatin1String("yyyy")));
        QTest::keyClicks(de, "19");
        leave(de);
        QCOMPARE(stored(), QDateTime(QDate(1912, 7, 10), time, Qt::UTC));

        // Letters take no place.
        focus(de);
        QTest::keyClicks(de, "ab");
        QCOMPARE(de->text(), QDate(1912, 7, 10).toString(fmt));
        leave(de);

        // An empty box takes a typed date; no time of day is invented.
        setStored("S1_Data", QVariant());
        QCOMPARE(de->displayText().trimmed(), QString());
        QTest::mouseClick(de, Qt::LeftButton, {}, QPoint(3, de->height() / 2));
        QTest::keyClicks(de, digits(QDate(2009, 3, 5)));
        leave(de);
        QCOMPARE(stored(), QDateTime(QDate(2009, 3, 5), QTime(0, 0), Qt::UTC));
    }

    // Text that is no date never becomes another date: the stored one stays and shows again.
    void impossibleDateLeavesStoredDate() {
        auto* de = ctl<BoundDateEdit>("DtS1_Data");
        const QString fmt = BoundDateEdit::ShortDateFormat();
        const QDateTime kept(QDate(2009, 4, 6), QTime(3, 32), Qt::UTC);
        setStored("S1_Data", kept);
        // Clicks at the start, types the given digits and leaves, the same way for each case
        // below.
        const auto type = [&](const QString& text) {
            QTest::mouseClick(de, Qt::LeftButton, {}, QPoint(3, de->height() / 2));
            QTest::keyClicks(de, text);
            leave(de);
        };
        // 31 February, month 13, day 0, year 0.
        for (const QString& text : {QDate(2009, 1, 31).toString(fmt).replace("01", "02"),
                                    QDate(2009, 1, 10).toString(fmt).replace("01", "13"),
                                    QDate(2009, 4, 10).toString(fmt).replace("10", "00"),
                                    QDate(2009, 4, 10).toString(fmt).replace("2009", "0000")}) {
            type(QString(text).remove(QRegularExpression("\\D")));
            QCOMPARE(field("S1_Data")->asDateTime(), kept);
            // The stored date is shown again in the box after each refusal.
            QCOMPARE(de->text(), kept.date().toString(fmt));
        }
        // The whole text selected and replaced by a date left half typed.
        focus(de);
        de->selectAll();
        // Five digits fill the mask only partly. The incomplete date is refused and the stored one
        // kept.
        QTest::keyClicks(de, digits(QDate(2010, 5, 8)).left(5));
        leave(de);
        QCOMPARE(field("S1_Data")->asDateTime(), kept);
    }

    void dateEdit() {
        auto* de = ctl<BoundDateEdit>("DtS1_Data");
        auto* lbl = ctl<BoundLabel>("LblS1_Data");
        const QString fmt = BoundDateEdit::ShortDateFormat();
        // A new form's date is today, and the label mirrors it in the same short format.
        QCOMPARE(de->shownDate(), QDate::currentDate());
        QCOMPARE(de->text(), QDate::currentDate().toString(fmt));
        QCOMPARE(lbl->text(), QDate::currentDate().toString(fmt));

        setStored("S1_Data", QDateTime(QDate(2009, 4, 6), QTime(3, 32), Qt::UTC));
        QCOMPARE(de->shownDate(), QDate(2009, 4, 6));
        // The label shows the short date only, whatever the time of day.
        QCOMPARE(lbl->text(), QDate(2009, 4, 6).toString(fmt));

        // Typing a new date keeps the time of day.
        // The mask takes the digits; the separators stand.
        focus(de);
        QTest::keyClicks(de, QDate(2009, 4, 7).toString(fmt).remove(QRegularExpression("\\D")));
        QCOMPARE(de->text(), QDate(2009, 4, 7).toString(fmt));
        leave(de);
        QCOMPARE(field("S1_Data")->value(), QVariant(QDateTime(QDate(2009, 4, 7), QTime(3, 32), Qt::UTC)));

        // Text that is no date leaves the stored date.
        focus(de);
        // Clearing and typing one digit leaves no complete date, so the stored 7 April stays.
        de->selectAll();
        QTest::keyClick(de, Qt::Key_Delete);
        QTest::keyClicks(de, "3");
        leave(de);
        QCOMPARE(field("S1_Data")->asDateTime().date(), QDate(2009, 4, 7));

        // The calendar's buttons.
        focus(de);
        QCOMPARE(de->clearButton()->text(), QStringLiteral("Clear"));
        QCOMPARE(de->todayButton()->text(), QStringLiteral("Today"));
        // Clear empties every digit of the mask. Leaving then stores null, and the label empties.
        de->clearButton()->click();
        QVERIFY2(!de->text().contains(QRegularExpression(QStringLiteral("\\d"))), qPrintable(de->text()));
        leave(de);
        QVERIFY(field("S1_Data")->isNull());
        QCOMPARE(lbl->text(), QString());
        focus(de);
        // Today stores today's date at midnight UTC, not the current time.
        de->todayButton()->click();
        leave(de);
        QCOMPARE(field("S1_Data")->value(), QVariant(QDateTime(QDate::currentDate(), QTime(0, 0), Qt::UTC)));

        // A date typed into an empty box.
        setStored("S1_Data", QVariant());
        focus(de);
        QTest::keyClicks(de, QDate(2010, 5, 17).toString(fmt).remove(QRegularExpression("\\D")));
        leave(de);
        QCOMPARE(field("S1_Data")->value(), QVariant(QDateTime(QDate(2010, 5, 17), QTime(0, 0), Qt::UTC)));
    }

    // --- memo ---------------------------------------------------------------------------------

    void memo() {
        auto* m = ctl<BoundMemo>("MmS9_Annotazioni");
        focus(m);
        QTest::keyClicks(m, "prima");
        // Return starts a new line. The field stores it as CR LF, while the box shows a plain line
        // feed.
        QTest::keyClick(m, Qt::Key_Return);
        QTest::keyClicks(m, "seconda");
        leave(m);
        // Tab leaves the memo rather than being typed into it.
        QVERIFY(!m->hasFocus());
        QCOMPARE(field("S9_Annotazioni")->value(), QVariant(QByteArray("prima\r\nseconda")));
        QCOMPARE(m->toPlainText(), QStringLiteral("prima\nseconda"));
        QCOMPARE(m->lineWrapMode(), QPlainTextEdit::WidgetWidth);

        focus(m);
        QTest::keyClicks(m, " altro");
        // Escape drops the typed " altro", and an Omega, which Windows-1252 lacks, is refused.
        QTest::keyClick(m, Qt::Key_Escape);
        QCOMPARE(m->toPlainText(), QStringLiteral("prima\nseconda"));
        typeText(m, QStringLiteral("\u03a9"));
        QCOMPARE(m->toPlainText(), QStringLiteral("prima\nseconda"));
    }

    // --- picture ------------------------------------------------------------------------------

    void pictureBox() {
        auto* p = ctl<BoundPicture>("ImgS9_Foto");
        QVERIFY(p->picture().isNull());
        QStringList captions;
        // Separators are skipped. The captions keep their ampersand mnemonics.
        for (QAction* a : p->menu()->actions())
            if (!a->isSeparator())
                captions << a->text();
        QCOMPARE(captions, (QStringList{"Cu&t", "&Copy", "&Paste", "&Delete", "&Load...", "Save &As..."}));
        QCOMPARE(BoundPicture::EmptyCaption, QStringLiteral("(Immagine)"));

        // A 10 x 6 red image is saved as PNG bytes and stored like a loaded file would be.
        QImage img(10, 6, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        setStored("S9_Foto", png);
        // Decoded off the user-interface thread.
        QTRY_VERIFY(!p->decoding());
        QCOMPARE(p->picture().size(), QSize(10, 6));
        const QImage shot = p->grab().toImage();
        // The image is drawn at its own size, so 8 pixels right of centre lies outside it and
        // shows white.
        QCOMPARE(QColor(shot.pixel(p->width() / 2, p->height() / 2)), QColor(Qt::red));
        QCOMPARE(QColor(shot.pixel(p->width() / 2 + 8, p->height() / 2)), QColor(Qt::white));
    }

    // --- record states ------------------------------------------------------------------------

    void closedRecordShowsNothing() {
        ctl<BoundEdit>("EdS1_Squadra")->setFocus();
        QTest::keyClicks(ctl<BoundEdit>("EdS1_Squadra"), "1");
        // The typed "1" is still pending when the dataset closes. Every control then shows empty,
        // and the save still succeeds.
        ds().close();
        QCOMPARE(ctl<BoundEdit>("EdS1_Squadra")->text(), QString());
        QCOMPARE(ctl<BoundEdit>("EdS2_NUnitaUsoA")->text(), QString());
        QCOMPARE(ctl<BoundCheckBox>("ChkS3_TM_A1")->checkState(), Qt::Unchecked);
        QCOMPARE(ctl<BoundRadioGroup>("RgS2_AltezzaMediaPiano")->itemIndex(), -1);
        QCOMPARE(ctl<BoundChoiceBox>("CbS2_EtaCostruzione")->currentText(), QString());
        QCOMPARE(ctl<BoundSpinEdit>("SeS8_UnitaImmobiliariInagibili")->text(), QString());
        QCOMPARE(ctl<BoundDateEdit>("DtS1_Data")->text().trimmed(), QString());
        QCOMPARE(ctl<BoundMemo>("MmS9_Annotazioni")->toPlainText(), QString());
        QCOMPARE(ctl<BoundLabel>("LblS1_Data")->text(), QString());
        QVERIFY(page().UpdateRecord());

        // Nothing can be typed or ticked while no form is open.
        auto* ed = ctl<BoundEdit>("EdS1_Squadra");
        focus(ed);
        QTest::keyClicks(ed, "AB");
        QCOMPARE(ed->text(), QString());
        // Clicks on the check box and radio group change nothing while the dataset is closed.
        QTest::mouseClick(ctl<BoundCheckBox>("ChkS3_TM_A1"), Qt::LeftButton);
        QCOMPARE(ctl<BoundCheckBox>("ChkS3_TM_A1")->checkState(), Qt::Unchecked);
        QTest::mouseClick(ctl<BoundRadioGroup>("RgS8_Esito")->button(1), Qt::LeftButton);
        QCOMPARE(ctl<BoundRadioGroup>("RgS8_Esito")->itemIndex(), -1);

        // A new record shows at once.
        newForm();
        QCOMPARE(ctl<BoundRadioGroup>("RgS2_AltezzaMediaPiano")->itemIndex(), 1);
        QCOMPARE(ctl<BoundChoiceBox>("CbS2_EtaCostruzione")->currentText(), QStringLiteral("fino al 1919 "));
        QCOMPARE(ctl<BoundEdit>("EdS2_NUnitaUsoA")->text(), QStringLiteral("0"));
    }

    void pendingValueWrittenBySave() {
        auto* ed = ctl<BoundEdit>("EdS9_Firma");
        focus(ed);
        QTest::keyClicks(ed, "Rossi");
        // The typed name is not yet in the field. UpdateRecord writes it while the edit keeps the
        // focus.
        QVERIFY(field("S9_Firma")->asString().isEmpty());
        QVERIFY(page().UpdateRecord());
        QCOMPARE(field("S9_Firma")->asString(), QStringLiteral("Rossi"));
        QVERIFY(ed->hasFocus());
    }

    // A focused text, number, date or memo box, check box or radio group shows a frame in the focus
    // colour, which nothing shows unfocused.
    void focusIsVisible() {
        for (const char* name : {"EdS1_Squadra", "EdS2_NUnitaUsoA", "DtS1_Data", "MmS9_Annotazioni",
                                 "ChkS3_TM_A1", "RgS2_AltezzaMediaPiano"}) {
            QWidget* w = ctl<QWidget>(name);
            // Counts the pixels of a grabbed image that equal FocusColour exactly.
            const auto marked = [w] {
                const QImage shot = w->grab().toImage();
                int n = 0;
                for (int y = 0; y < shot.height(); ++y)
                    for (int x = 0; x < shot.width(); ++x)
                        n += shot.pixel(x, y) == BoundControl::FocusColour;
                return n;
            };
            // The focus is removed from whatever holds it, so the first grab shows the control
            // unfocused.
            if (QWidget* f = QApplication::focusWidget())
                f->clearFocus();
            QCOMPARE(marked(), 0);
            focus(w);
            // 24 pixels is the least that two sides of a 12-pixel frame would give.
            QVERIFY2(marked() >= 2 * 12, name); // at least two sides of a 12-pixel frame
        }
    }

    // Esc shows the stored value again; Ctrl+Z straight after brings back the text Esc discarded,
    // and leaving the box writes it.
    void ctrlZBringsBackWhatEscDiscarded() {
        // The expected text of the date case comes from the same short format the box uses.
        const QString date = QDate(2010, 6, 12).toString(BoundDateEdit::ShortDateFormat());
        const struct {
            const char* control;
            const char* field;
            QVariant stored;
            QString typed;
            QString written;
        } cases[] = {
            {"EdS1_Squadra", "S1_Squadra", QByteArray("A1"), QStringLiteral("B22"), QStringLiteral("B22")},
            {"SeS8_UnitaImmobiliariInagibili", "S8_UnitaImmobiliariInagibili", 3, QStringLiteral("17"),
             QStringLiteral("17")},
            {"DtS1_Data", "S1_Data", QDateTime(QDate(2009, 3, 5), QTime(0, 0), Qt::UTC), date,
             QStringLiteral("12/06/2010")},
            {"MmS9_Annotazioni", "S9_Annotazioni", QByteArray("uno"), QStringLiteral("paragrafo intero"),
             QStringLiteral("paragrafo intero")},
        };
        // Each case first stores its value, so the Escape step has a known text to return to.
        for (const auto& c : cases) {
            setStored(c.field, c.stored);
            QWidget* w = ctl<QWidget>(c.control);
            // The memo is read as plain text and every other control through its "text" property.
            const auto shown = [w] {
                if (auto* m = qobject_cast<QPlainTextEdit*>(w))
                    return m->toPlainText();
                return w->property("text").toString();
            };
            const QString stored = shown();
            focus(w);
            // Ctrl+A selects everything, so the typed text replaces the stored one.
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            typeText(w, c.typed);
            QCOMPARE(shown(), c.typed);
            QTest::keyClick(w, Qt::Key_Escape);
            QCOMPARE(shown(), stored);
            // Ctrl+Z straight after Escape brings back the discarded text. Leaving then writes it,
            // and the field's string must equal the written column.
            QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(shown(), c.typed);
            leave(w);
            QCOMPARE(field(c.field)->asString(), c.written);
        }
    }

    // The values typed and not yet written, asked while typing, leave the record, the text, its
    // selection and the focus alone, and a text that would be refused gives none and says nothing.
    void pendingEditsLeaveEverythingAlone() {
        ScriptedPrompter prompter;
        using Edits = QList<DataSource::PendingEdit>;
        auto* ed = ctl<BoundEdit>("EdS2_NUnitaUsoA");
        // With nothing typed, the page reports no pending edits.
        QCOMPARE(page().pendingEdits(), Edits()); // nothing typed
        focus(ed);
        ed->selectAll();
        QTest::keyClicks(ed, "40");
        // Reading the pending edits must keep the caret where Left put it, after the first digit,
        // with no selection and the focus in place.
        QTest::keyClick(ed, Qt::Key_Left);
        QCOMPARE(page().pendingEdits(), (Edits{{QStringLiteral("S2_NUnitaUsoA"), QVariant(40)}}));
        QCOMPARE(field("S2_NUnitaUsoA")->value(), QVariant(0));
        QCOMPARE(ed->text(), QStringLiteral("40"));
        QCOMPARE(ed->cursorPosition(), 1);
        QVERIFY(!ed->hasSelectedText());
        QVERIFY(ed->hasFocus());
        // "400000" is out of range, so the list is empty and no prompt is raised. The text, caret
        // and field stay as they were.
        QTest::keyClicks(ed, "0000");
        QCOMPARE(page().pendingEdits(), Edits()); // out of range
        QVERIFY(prompter.shown.isEmpty());
        QCOMPARE(ed->text(), QStringLiteral("400000"));
        QVERIFY(!ed->hasSelectedText());
        QVERIFY(ed->hasFocus());
        QCOMPARE(field("S2_NUnitaUsoA")->value(), QVariant(0));
        // Escape discards the typed text before the memo is tried.
        QTest::keyClick(ed, Qt::Key_Escape);

        auto* memo = ctl<BoundMemo>("MmS9_Annotazioni");
        focus(memo);
        QTest::keyClicks(memo, "uno");
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, "due");
        // The memo's pending value uses the stored CR LF form, while the field stays null.
        QCOMPARE(page().pendingEdits(),
                 (Edits{{QStringLiteral("S9_Annotazioni"), QVariant(QByteArray("uno\r\ndue"))}}));
        QVERIFY(field("S9_Annotazioni")->isNull());
    }

    // --- page ---------------------------------------------------------------------------------

    void pageForm() {
        // The page is 900 x 600, frameless, with an 11-pixel font. Its only direct child is the
        // SbPg scroll area, which fills it.
        QCOMPARE(page().size(), QSize(900, 600));
        QVERIFY(page().windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(page().font().pixelSize(), 11);
        const QList<QWidget*> children = page().findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(children.size(), 1);
        QCOMPARE(children[0], page().SbPg());
        QCOMPARE(page().SbPg()->objectName(), QStringLiteral("SbPg"));
        QCOMPARE(page().SbPg()->frameShape(), QFrame::NoFrame);
        QCOMPARE(page().SbPg()->geometry(), page().rect());
        QCOMPARE(page().PageBackground()->pos(), QPoint(0, 0));
        QCOMPARE(page().PageBackground()->pixmap().size(), QSize(900, 1300));

        // The extent: the picture and every control (the picture edit at y 1250 lies inside it).
        QCOMPARE(page().surface()->size(), QSize(900, 1300));
        page().resize(950, 600); // as wide as the page with its vertical scroll bar
        QCoreApplication::processEvents();
        // At 950 pixels wide only the vertical scroll bar is needed. At 700 x 400 the horizontal
        // one appears too, once the layout settles, hence the QTRY.
        QVERIFY(page().SbPg()->verticalScrollBar()->isVisible());
        QVERIFY(!page().SbPg()->horizontalScrollBar()->isVisible());
        page().resize(700, 400);
        QTRY_VERIFY(page().SbPg()->horizontalScrollBar()->isVisible());

        // A TWinCnf built on the same dataset has just one widget on its surface.
        TWinCnf cnf(&ds());
        QCOMPARE(cnf.surface()->findChildren<QWidget*>().size(), 1); // only the empty picture
    }

    void controlsKeepPagePositionWhenScrolled() {
        const QList<ControlDef> table = TestPage::Table();
        QScrollBar* v = page().SbPg()->verticalScrollBar();
        // Tries the top, a middle position and the bottom of the scroll range.
        for (int scroll : {0, 250, v->maximum()}) {
            v->setValue(scroll);
            QCoreApplication::processEvents();
            // The background moves up by exactly the scroll amount, and each control keeps its
            // table rectangle relative to it.
            const QPoint origin = page().PageBackground()->mapTo(page().SbPg()->viewport(), QPoint(0, 0));
            QCOMPARE(origin, QPoint(0, -scroll));
            for (const ControlDef& s : table) {
                QWidget* w = page().control(DefaultControlName(s));
                QVERIFY(w);
                QCOMPARE(w->geometry(), EffectiveRect(s));
                QCOMPARE(w->mapTo(page().SbPg()->viewport(), QPoint(0, 0)),
                         EffectiveRect(s).topLeft() - QPoint(0, scroll));
            }
        }
        // scrollToOrigin brings the vertical bar back to 0.
        page().scrollToOrigin();
        QCOMPARE(v->value(), 0);
    }

    void tabOrder() {
        QStringList expected;
        QList<ControlDef> stops;
        for (const ControlDef& s : TestPage::Table())
            if (s.tabOrder >= 0)
                stops << s;
        // The stable sort keeps table order among equal tab positions, so expected is the order
        // Tab should visit.
        std::stable_sort(stops.begin(), stops.end(),
                         [](const ControlDef& a, const ControlDef& b) { return a.tabOrder < b.tabOrder; });
        for (const ControlDef& s : stops)
            expected << DefaultControlName(s);

        QWidget* first = page().control(expected.first());
        focus(first);
        QStringList visited{first->objectName()};
        for (int i = 1; i < expected.size(); ++i) {
            // The focus may land on a child, such as a spin or date box's inner editor. The loop
            // climbs parents until a widget the page knows by name.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* f = QApplication::focusWidget();
            while (f && !page().control(f->objectName()))
                f = f->parentWidget();
            QVERIFY(f);
            visited << f->objectName();
        }
        QCOMPARE(visited, expected);

        // The scroll area, surface, background and labels are never Tab stops.
        for (QWidget* w : {static_cast<QWidget*>(page().SbPg()), page().surface(),
                           static_cast<QWidget*>(page().PageBackground()), page().control("LblS1_Squadra")})
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);
        // The radio group is one stop; its buttons take no focus of their own.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(ctl<BoundRadioGroup>("RgS8_Esito")->button(i)->focusPolicy(), Qt::NoFocus);
        // The button was created with visible set to false and stays hidden.
        QVERIFY(!page().control("Button1")->isVisible());
    }

    // --- tables -------------------------------------------------------------------------------

    void gridCells() {
        // Six columns times five rows give 30 cells, less the excluded C5, so 29. The tab
        // positions run from 103 to 131.
        QList<ControlDef> grid =
            GridCells("S4_PI_", {{"A", 545}, {"B", 599}, {"C", 651}, {"D", 703}, {"E", 755}, {"F", 809}},
                      {{"1", 601}, {"2", 622}, {"3", 646}, {"4", 667}, {"5", 690}}, {20, 17}, 103, {"C5"});
        QCOMPARE(grid.size(), 29);
        QCOMPARE(grid.first().field, QStringLiteral("S4_PI_A1"));
        QCOMPARE(grid.first().tabOrder, 103);
        QCOMPARE(grid.last().field, QStringLiteral("S4_PI_F5"));
        QCOMPARE(grid.last().tabOrder, 131);
        QVERIFY(!FindDef(grid, "S4_PI_C5"));
        // The cells are numbered column by column: A has 5 cells, B 5 and C only 4 without C5. D1
        // is therefore the 15th cell, at 103 + 14.
        QCOMPARE(FindDef(grid, "S4_PI_D1")->tabOrder, 103 + 14);
        // The x comes from the column (E at 755), the y from the row (3 at 646), and the size from
        // the shared 20 x 17.
        QCOMPARE(FindDef(grid, "S4_PI_E3")->rect, QRect(755, 646, 20, 17));
        // FindDef points into the list itself, so changing what it returns changes the grid.
        FindDef(grid, "S4_PI_A1")->rect.setWidth(19);
        QCOMPARE(grid.first().rect.width(), 19);
        // Every generated field name must exist in the schema.
        for (const ControlDef& s : grid)
            QVERIFY2(std::any_of(SchemaScheda().begin(), SchemaScheda().end(),
                                 [&](const FieldDef& d) { return d.name == s.field; }),
                     qPrintable(s.field));
    }

    // Overlapping controls: the later in the table lies on top and takes the clicks there; unbound
    // kinds are made too.
    void builderStacking() {
        // A bare page, with no backdrop, built from three definitions placed in the test.
        TWinSuperPagina p(&ds());
        ControlDef morfologia;
        morfologia.kind = ControlKind::RadioGroup;
        morfologia.field = "S7_MorfologiaSito";
        morfologia.rect = {15, 1213, 430, 45};
        morfologia.columns = 4;
        morfologia.items = {
            {"1 Cresta", 1}, {"2 Pendio Forte", 2}, {"3 Pendio Leggero", 3}, {"4 Pianura", 4}};
        morfologia.tabOrder = 0;
        // A copy that keeps the columns and kind but takes a new field, rectangle, letter values
        // and tab position. It overlaps the first group between x 413 and 444.
        ControlDef dissesto = morfologia;
        dissesto.field = "S7_Dissesto";
        dissesto.rect = {413, 1221, 487, 29};
        dissesto.items = {{"A Assenti", "A"},
                          {"B Generati dal sisma", "B"},
                          {"C Acuiti dal sisma", "C"},
                          {"D Preesistenti", "D"}};
        dissesto.tabOrder = 1;
        ControlDef decoder;
        decoder.kind = ControlKind::WebImage;
        decoder.name = "WebImage1";
        decoder.rect = {360, 1250, 100, 100};
        decoder.visible = false;
        p.buildControls({morfologia, dissesto, decoder});
        // Returns the direct child of the surface under a point by climbing from the deepest
        // widget there.
        auto topAt = [&](int x, int y) {
            QWidget* w = p.surface()->childAt(x, y);
            while (w && w->parentWidget() != p.surface())
                w = w->parentWidget();
            return w;
        };
        // Where the two overlap, the later one lies above; a transparent group takes clicks only
        // on its buttons, so beside them the one underneath is reached.
        QCOMPARE(topAt(420, 1230), p.control("RgS7_Dissesto"));
        auto* morfologia3 = qobject_cast<BoundRadioGroup*>(p.control("RgS7_MorfologiaSito"))->button(3);
        const QPoint onPianura = morfologia3->mapTo(p.surface(), morfologia3->rect().center());
        QCOMPARE(topAt(onPianura.x(), onPianura.y()), p.control("RgS7_MorfologiaSito"));
        // (440, 1252) is below the second group but inside the first one's rectangle, away from
        // its buttons, so nothing answers.
        QCOMPARE(topAt(440, 1252), nullptr);
        // The width is 413 + 487 = 900 and the height 1213 + 45 = 1258. The hidden image reaching
        // y 1350 does not count toward the extent.
        QCOMPARE(p.surface()->size(), QSize(900, 1258));
        QVERIFY(p.control("WebImage1"));
        QCOMPARE(p.control("WebImage1")->focusPolicy(), Qt::NoFocus);
        // The builder creates one data source, DataSource1.
        QCOMPARE(p.dataSources().size(), 1);
        QCOMPARE(p.dataSources()[0]->objectName(), QStringLiteral("DataSource1"));
        // The new form's value selects the second group's first item.
        QCOMPARE(qobject_cast<BoundRadioGroup*>(p.control("RgS7_Dissesto"))->itemIndex(), 0);
    }

    void valueMatching() {
        const QList<ControlItem> numbers{{"", 1}, {"", 2}};
        // Numbers match by value, and 0 or null matches no item.
        QCOMPARE(MatchItem(numbers, 2), 1);
        QCOMPARE(MatchItem(numbers, 0), -1);
        QCOMPARE(MatchItem(numbers, QVariant()), -1);
        const QList<ControlItem> letters{{"", "A"}, {"", "B"}};
        // Byte strings match exactly, so a different case or a trailing space gives -1.
        QCOMPARE(MatchItem(letters, QByteArray("B")), 1);
        QCOMPARE(MatchItem(letters, QByteArray("b")), -1);
        QCOMPARE(MatchItem(letters, QByteArray("B ")), -1);
        const QList<ControlItem> bools{{"", true}, {"", false}};
        QCOMPARE(MatchItem(bools, false), 1);
        // The byte string "True" matches the true item. A boolean does not match letter values.
        QCOMPARE(MatchItem(bools, QByteArray("True")), 0);
        QCOMPARE(MatchItem(letters, true), -1);
        const QList<ControlItem> captions{{"x", QVariant()}, {"y", QVariant()}};
        // Items without values are matched by their captions.
        QCOMPARE(MatchItem(captions, QByteArray("y")), 1);
    }

    // A picture of the test page for a look.
    void grabPage() {
        // The values are set without a post, so only the look is being checked.
        field("S1_Squadra")->setValue(QByteArray("12A"));
        field("S9_Annotazioni")
            ->setValue(QByteArray("Prima riga\r\nSeconda riga, che continua fino a andare a capo "
                                  "alla larghezza del riquadro."));
        field("S3_TM_A1")->setValue(true);
        page().resize(900, 860);
        QCoreApplication::processEvents();
        // The image goes to the directory in VARNO_GRAB_DIR, or to the temporary directory when
        // that is unset.
        const QString out = qEnvironmentVariable("VARNO_GRAB_DIR", QDir::tempPath()) + "/testpage.png";
        QVERIFY(page().grab().save(out));
        qInfo("page grabbed to %s", qPrintable(out));

        // The date box's calendar with its two buttons.
        auto* de = ctl<BoundDateEdit>("DtS1_Data");
        focus(de);
        // The drop-down button opens the calendar, whose Today and Clear buttons must both be
        // visible.
        QTest::mouseClick(de->dropDownButton(), Qt::LeftButton);
        QTRY_VERIFY(de->calendarWidget()->isVisible());
        QVERIFY(de->todayButton()->isVisible());
        QVERIFY(de->clearButton()->isVisible());
        QVERIFY(de->calendarWidget()->window()->grab().save(
            qEnvironmentVariable("VARNO_GRAB_DIR", QDir::tempPath()) + "/calendar.png"));
        // Clear closes the popup and leaves the box with no valid date.
        QTest::mouseClick(de->clearButton(), Qt::LeftButton);
        QTRY_VERIFY(!de->calendarWidget()->isVisible());
        QVERIFY(!de->shownDate().isValid());
    }

private:
    // Makes the page the active window and waits for it. Key events and focus checks depend on
    // this.
    void QApplicationPrivateActivate() {
        QApplication::setActiveWindow(m_page.get());
        QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    }
};

// QTEST_MAIN creates the application and runs every private slot between init and cleanup. The
// .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
