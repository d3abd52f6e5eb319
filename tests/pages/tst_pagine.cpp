/*
 * Qt Test suite that builds the three form pages over one Dataset record and checks them through
 * their widgets, as a user would reach them. It compares each page's layout with its control
 * table, walks the Tab order, reads the defaults of a new record, and checks how clicks and typed
 * text end up in fields. It also samples pixels of the printed page backgrounds. Each test slot
 * gets a fresh Dataset from init(), and newForm() then opens it with one posted record. Controls
 * are found by the field they are bound to through ctl(). The helpers show, focus, leave and
 * clickItem drive them, and fields are read only after leave() has moved focus on.
 */
#include "form/TabellaPagina1.h"
#include "form/TabellaPagina2.h"
#include "form/TabellaPagina3.h"
#include "pages/BoundCheckBox.h"
#include "pages/BoundChoiceBox.h"
#include "pages/BoundControl.h"
#include "pages/BoundEdit.h"
#include "pages/BoundLabel.h"
#include "pages/BoundMemo.h"
#include "pages/BoundRadioGroup.h"
#include "pages/BoundSpinEdit.h"
#include "pages/WPagina1.h"
#include "pages/WPagina2.h"
#include "pages/WPagina3.h"
#include "record/Dataset.h"
#include "record/FieldDef.h"
#include "record/FormRecord.h"
#include "tests/support/ScriptedPrompter.h"

#include <QApplication>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

// The three pages built from their tables, driven through their widgets.
class TestPagine : public QObject {
    Q_OBJECT

    std::unique_ptr<Dataset> m_ds;

    // Looks a field up by Latin-1 name in the dataset built by init(), so it is valid only inside
    // a test slot.
    Field* field(const char* name) { return m_ds->fieldByName(QString::fromLatin1(name)); }

    // Scans the page's controls in list order and returns the first one that is both a
    // BoundControl bound to fieldName and of type T. A control bound to the field but of another
    // type is skipped, not returned.
    template <typename T> static T* ctl(TWinSuperPagina& page, const char* fieldName) {
        for (QWidget* w : page.controlList())
            if (auto* b = dynamic_cast<BoundControl*>(w); b && b->dataField() == QLatin1String(fieldName))
                if (auto* t = dynamic_cast<T*>(w))
                    return t;
        // qFatal ends the whole test run, not just the current slot, so a wrong field name or type
        // stops every later test.
        qFatal("no control on %s", fieldName);
    }

    // Opens the dataset and posts one appended record, giving every test a single current record
    // for the pages to show and for field() to read.
    void newForm() {
        m_ds->createDataSet();
        m_ds->append();
        m_ds->post();
    }

    // 900x600 is shorter than every page background (1274 to 1292 pixels tall), so the scroll area
    // must scroll to reach lower controls. The window is made active because key clicks and focus
    // only work in the active window. A failed QVERIFY here returns from this helper only, and the
    // calling test carries on.
    static void show(TWinSuperPagina& page) {
        page.resize(900, 600);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
    }

    // TabFocusReason makes the focus change look like keyboard navigation to the widget. The check
    // fails the test when the widget cannot take focus, for example when it is hidden.
    static void focus(QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        QVERIFY(w->hasFocus());
    }

    // Moves focus to the next widget in the chain. Most tests check a field only after this, so a
    // value typed or clicked is read back after the control has lost focus.
    static void leave(QWidget* w) { QTest::keyClick(w, Qt::Key_Tab); }

    // Clicks 6 pixels from the left edge at half height, on the indicator side of the button
    // rather than its caption. item is zero-based, so item 12 is the thirteenth button.
    static void clickItem(BoundRadioGroup* g, int item) {
        QRadioButton* b = g->button(item);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }

    // Every control of the table is on the page at its rectangle, and Tab walks the positions.
    static void checkTable(TWinSuperPagina& page, const QList<ControlDef>& table) {
        // Keyed by tabOrder so that iteration runs in ascending tab position; entries with a
        // negative tabOrder take no part in the Tab walk.
        QMap<int, QWidget*> byTab;
        for (const ControlDef& s : table) {
            QWidget* w = page.control(DefaultControlName(s));
            QVERIFY2(w, qPrintable(DefaultControlName(s)));
            QCOMPARE(w->parentWidget(), page.surface());
            // A table rectangle with no height leaves the control's size to the control, so only
            // its top-left corner is compared.
            if (s.rect.height() > 0)
                QCOMPARE(w->geometry(), s.rect);
            else
                QCOMPARE(w->geometry().topLeft(), s.rect.topLeft());
            // Only rows naming a field must be bound controls; rows without a field, such as plain
            // pictures or captions, may be any widget.
            if (!s.field.isEmpty()) {
                auto* b = dynamic_cast<BoundControl*>(w);
                QVERIFY(b);
                QCOMPARE(b->dataField(), s.field);
            }
            if (s.tabOrder >= 0)
                byTab.insert(s.tabOrder, w);
        }
        // The page is shown only after the geometry checks, because focus and Tab only work on a
        // visible, active window.
        show(page);
        QWidget* first = byTab.first();
        focus(first);
        // Each Tab press must reach the next control in tab order, or a child of it. A radio
        // group, for example, hands focus to one of its buttons.
        for (auto it = std::next(byTab.begin()); it != byTab.end(); ++it) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            QVERIFY2(now == it.value() || it.value()->isAncestorOf(now),
                     qPrintable(QStringLiteral("tab %1").arg(it.key())));
        }
    }

private slots:
    // Runs before every test slot. Replacing the unique_ptr destroys the previous test's dataset;
    // pages are locals of their slots and are already gone by then. The newRecord connection lets
    // TblSchedaNewRecord act on each new record of this dataset.
    void init() {
        m_ds = std::make_unique<Dataset>(QStringLiteral("TblScheda"));
        m_ds->createFields(SchemaScheda());
        QObject::connect(m_ds.get(), &Dataset::newRecord, m_ds.get(),
                         [](Dataset* d) { TblSchedaNewRecord(d); });
    }

    // Each page lives in its own block, so it is destroyed before the next one is built over the
    // same dataset. The pixmap checks pin the printed page to 900 pixels wide with a height of its
    // own.
    void tablesOnThePages() {
        newForm();
        {
            TWinPagina1 p(m_ds.get());
            checkTable(p, TabellaPagina1());
            QCOMPARE(p.PageBackground()->pixmap().size(), QSize(900, 1286));
        }
        {
            TWinPagina2 p(m_ds.get());
            checkTable(p, TabellaPagina2());
            QCOMPARE(p.PageBackground()->pixmap().size(), QSize(900, 1274));
        }
        {
            TWinPagina3 p(m_ds.get());
            checkTable(p, TabellaPagina3());
            QCOMPARE(p.PageBackground()->pixmap().size(), QSize(900, 1292));
        }
    }

    // The page is built before newForm(), so its controls must pick up a record posted after their
    // creation. Radio groups show defaults as zero-based indexes, for example 1 for
    // S2_AltezzaMediaPiano.
    void pagina1NewForm() {
        TWinPagina1 p(m_ds.get());
        newForm();
        show(p);
        QCOMPARE(ctl<BoundEdit>(p, "S1_Squadra")->text(), QString());
        QCOMPARE(ctl<BoundEdit>(p, "S2_NUnitaUsoA")->text(), QStringLiteral("0"));
        QCOMPARE(ctl<BoundEdit>(p, "S2_Occupanti")->text(), QStringLiteral("0"));
        QCOMPARE(ctl<BoundRadioGroup>(p, "S1_TipoIndirizzo")->itemIndex(), 0);
        QCOMPARE(ctl<BoundRadioGroup>(p, "S1_TipoPosizione")->itemIndex(), 0);
        QCOMPARE(ctl<BoundRadioGroup>(p, "S2_NPianiTotali")->itemIndex(), 0);
        QCOMPARE(ctl<BoundRadioGroup>(p, "S2_AltezzaMediaPiano")->itemIndex(), 1);
        QCOMPARE(ctl<BoundRadioGroup>(p, "S2_PianiInterrati")->itemIndex(), 0);
        QCOMPARE(ctl<BoundRadioGroup>(p, "S2_SuperficieMediaPiano")->itemIndex(), 2);
        QCOMPARE(ctl<BoundRadioGroup>(p, "S2_Utilizzazione")->itemIndex(), 0);
        QCOMPARE(ctl<BoundRadioGroup>(p, "S2_Proprieta")->itemIndex(), 1);
        QCOMPARE(ctl<BoundChoiceBox>(p, "S2_EtaCostruzione")->currentText(), QStringLiteral("fino al 1919 "));
        QCOMPARE(ctl<BoundChoiceBox>(p, "S2_EtaRistrutturazione")->currentText(),
                 QStringLiteral("fino al 1919 "));
    }

    // The storey buttons store their index plus one: item 12 (">12") stores 13 and height item 2
    // stores 3. Setting one group leaves the other's field as it was. The last part reopens the
    // dataset and checks the reverse mapping, where a stored 13 selects index 12.
    void pagina1Storeys() {
        TWinPagina1 p(m_ds.get());
        newForm();
        show(p);
        auto* storeys = ctl<BoundRadioGroup>(p, "S2_NPianiTotali");
        auto* height = ctl<BoundRadioGroup>(p, "S2_AltezzaMediaPiano");
        // Scrolls the group into the 600-pixel viewport first, since a click on a part outside it
        // would miss.
        p.SbPg()->ensureWidgetVisible(storeys);
        clickItem(storeys, 12);
        // The click gives focus to the radio button, not to the group, so leave() starts from
        // whatever widget now has focus.
        leave(QApplication::focusWidget());
        QCOMPARE(field("S2_NPianiTotali")->asInteger(), 13);
        QCOMPARE(storeys->button(12)->text(), QStringLiteral(">12"));
        clickItem(height, 2);
        leave(QApplication::focusWidget());
        QCOMPARE(field("S2_AltezzaMediaPiano")->asInteger(), 3);
        QCOMPARE(field("S2_NPianiTotali")->asInteger(), 13);
        // A stored 13 selects ">12".
        m_ds->close();
        newForm();
        field("S2_NPianiTotali")->setValue(13);
        m_ds->post();
        QCOMPARE(storeys->itemIndex(), 12);
    }

    // The prompter records each message in shown, and the test counts and reads those messages.
    // The street edit keeps 17 of 18 typed letters. The unit count rejects non-digits, so "1a"
    // leaves "1".
    void pagina1Edits() {
        ScriptedPrompter prompter;
        TWinPagina1 p(m_ds.get());
        newForm();
        show(p);
        auto* via = ctl<BoundEdit>(p, "S1_Via");
        focus(via);
        QTest::keyClicks(via, QStringLiteral("ABCDEFGHIJKLMNOPQR"));
        QCOMPARE(via->text(), QStringLiteral("ABCDEFGHIJKLMNOPQ"));
        leave(via);
        QCOMPARE(field("S1_Via")->asString(), QStringLiteral("ABCDEFGHIJKLMNOPQ"));

        auto* units = ctl<BoundEdit>(p, "S2_NUnitaUsoB");
        p.SbPg()->ensureWidgetVisible(units);
        focus(units);
        units->selectAll();
        QTest::keyClicks(units, QStringLiteral("1a"));
        QCOMPARE(units->text(), QStringLiteral("1"));
        units->selectAll();
        // 70000 is outside the 16-bit range -32768 to 32767. Leaving shows exactly one message,
        // keeps focus in the edit and leaves the field at its default 0.
        QTest::keyClicks(units, QStringLiteral("70000"));
        leave(units);
        QCOMPARE(prompter.shown.size(), 1);
        QCOMPARE(prompter.shown[0].text,
                 QStringLiteral("70000 is not a valid value for field 'S2_NUnitaUsoB'. "
                                "The allowed range is -32768 to 32767"));
        QVERIFY(units->hasFocus());
        QCOMPARE(field("S2_NUnitaUsoB")->asInteger(), 0);
    }

    // Runs without show(), because reading items and the current text needs no visible window. The
    // box lists eight periods. A stored 0 matches none of them, so the box shows empty text while
    // the field keeps 0.
    void pagina1ChoiceBoxes() {
        TWinPagina1 p(m_ds.get());
        newForm();
        auto* built = ctl<BoundChoiceBox>(p, "S2_EtaCostruzione");
        QStringList texts;
        for (int i = 0; i < built->count(); ++i)
            texts << built->itemText(i);
        QCOMPARE(texts, (QStringList{"fino al 1919 ", "dal 1919  al 1945", "dal 1946 al 1961",
                                     "dal 1962 al 1971", "dal 1972 al 1981", "dal 1982 al 1991",
                                     "dal 1992 al 2001", "dal 2002 in poi"}));
        field("S2_EtaCostruzione")->setValue(0);
        m_ds->post();
        QCOMPARE(built->currentText(), QString());
        QCOMPARE(field("S2_EtaCostruzione")->asInteger(), 0);
    }

    // After scrolling to the bottom, the control's geometry still holds page coordinates
    // (794,1033). Its offset from the background's position holds the same value, so controls move
    // with the picture. scrollToOrigin() must reset both scroll bars to 0.
    void pagina1ScrollsAndResets() {
        TWinPagina1 p(m_ds.get());
        newForm();
        show(p);
        auto* occupants = ctl<BoundEdit>(p, "S2_Occupanti");
        p.SbPg()->verticalScrollBar()->setValue(p.SbPg()->verticalScrollBar()->maximum());
        QVERIFY(p.SbPg()->verticalScrollBar()->value() > 0);
        QCOMPARE(occupants->geometry().topLeft(), QPoint(794, 1033)); // page coordinates kept
        QCOMPARE(occupants->mapTo(p.surface(), QPoint(0, 0)) - p.PageBackground()->pos(), QPoint(794, 1033));
        p.scrollToOrigin();
        QCOMPARE(p.SbPg()->verticalScrollBar()->value(), 0);
        QCOMPARE(p.SbPg()->horizontalScrollBar()->value(), 0);
    }

    // Check boxes start unchecked, and S3_TM_F starts on its second item. Ticking seven scattered
    // cells sets each of their fields and leaves the untouched S3_TM_A3 false. Item 0 of S3_TM_F
    // stores a boolean true, not a number or string.
    void pagina2NewFormAndCells() {
        TWinPagina2 p(m_ds.get());
        newForm();
        show(p);
        for (QWidget* w : p.controlList())
            if (auto* c = dynamic_cast<BoundCheckBox*>(w))
                QCOMPARE(c->checkState(), Qt::Unchecked);
        auto* colF = ctl<BoundRadioGroup>(p, "S3_TM_F");
        QCOMPARE(colF->itemIndex(), 1); // NO
        QCOMPARE(ctl<BoundRadioGroup>(p, "S3_RegolaritaPianta")->itemIndex(), 1);
        QCOMPARE(ctl<BoundRadioGroup>(p, "S3_RegolaritaTamponature")->itemIndex(), 1);
        QCOMPARE(ctl<BoundRadioGroup>(p, "S3_Copertura")->itemIndex(), 0);
        QCOMPARE(ctl<BoundRadioGroup>(p, "S7_MorfologiaSito")->itemIndex(), 0);
        QCOMPARE(ctl<BoundRadioGroup>(p, "S7_Dissesto")->itemIndex(), 0);
        // Cells combine freely: ticking one leaves the others as they are.
        for (const char* name :
             {"S3_TM_A1", "S3_TM_A2", "S3_TM_E6", "S4_Danno_L6", "S4_PI_F5", "S5_G6", "S6_E2"}) {
            auto* c = ctl<BoundCheckBox>(p, name);
            p.SbPg()->ensureWidgetVisible(c);
            QTest::mouseClick(c, Qt::LeftButton);
            leave(c);
        }
        for (const char* name :
             {"S3_TM_A1", "S3_TM_A2", "S3_TM_E6", "S4_Danno_L6", "S4_PI_F5", "S5_G6", "S6_E2"})
            QVERIFY2(field(name)->asBoolean(), name);
        QVERIFY(!field("S3_TM_A3")->asBoolean());
        // Column F: yes stores true.
        p.SbPg()->ensureWidgetVisible(colF);
        clickItem(colF, 0);
        leave(QApplication::focusWidget());
        QCOMPARE(field("S3_TM_F")->value(), QVariant(true));
    }

    // Where a group's rectangle overlaps a button of the group before it, a click on that button
    // reaches it: the bottom of the "G" button of Utilizzazione lies under the Proprietà group.
    void clickOnAButtonUnderAnotherGroup() {
        // The point lies 6 pixels into the G button and one pixel below the top of the Proprietà
        // group, so both rectangles contain it, as the two checks confirm. The click must select G
        // (index 6), store "G" after leaving, and leave S2_Proprieta unchanged.
        newForm();
        TWinPagina1 p(m_ds.get());
        show(p);
        auto* use = ctl<BoundRadioGroup>(p, "S2_Utilizzazione");
        auto* owner = ctl<BoundRadioGroup>(p, "S2_Proprieta");
        const QVariant ownerBefore = field("S2_Proprieta")->value();
        QRadioButton* g = use->button(6);
        const QRect gOnSurface(g->mapTo(p.surface(), QPoint(0, 0)), g->size());
        const QPoint at(gOnSurface.left() + 6, owner->geometry().top() + 1);
        QVERIFY(gOnSurface.contains(at));
        QVERIFY(owner->geometry().contains(at));
        p.SbPg()->ensureVisible(at.x(), at.y());
        // Through the window, so that the widget under the point takes the click.
        QTest::mouseClick(p.windowHandle(), Qt::LeftButton, {}, p.surface()->mapTo(&p, at));
        QCOMPARE(use->itemIndex(), 6);
        leave(QApplication::focusWidget());
        QCOMPARE(field("S2_Utilizzazione")->asString(), QStringLiteral("G"));
        QCOMPARE(field("S2_Proprieta")->value(), ownerBefore);
        // The group's own buttons still take their clicks.
        clickItem(owner, 0);
        QCOMPARE(owner->itemIndex(), 0);
    }

    // The printed pictures under the controls: no printed stroke shows where a control leaves
    // the page visible around its value.
    void picturesLeaveTheControlsClear() {
        // A pixel counts as light when its gray level is above 200 out of 255. On page 3, the test
        // samples 30 pixels along each header label's top edge and 12 pixels down its left edge,
        // then two pixel columns right of the notes memo over its full height.
        newForm();
        const auto light = [](const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) > 200; };
        {
            // Page 3: the header values sit inside their boxes, clear of the box's edges.
            TWinPagina3 p(m_ds.get());
            const QImage img = p.PageBackground()->pixmap().toImage();
            for (const char* f : {"S1_IstatProv", "S1_IstatComune", "S1_Squadra", "S1_SchedaN", "S1_Data"}) {
                const QRect r = ctl<BoundLabel>(p, f)->geometry();
                for (int x = r.left(); x < r.left() + 30; ++x)
                    QVERIFY2(light(img, x, r.top()), f);
                for (int y = r.top(); y < r.top() + 12; ++y)
                    QVERIFY2(light(img, r.left(), y), f);
            }
            // No ruled lines in the gaps beside the memos and the photograph.
            const QRect notes = ctl<BoundMemo>(p, "S9_Annotazioni")->geometry();
            for (int y = notes.top(); y < notes.bottom(); ++y)
                for (int x : {notes.right() + 2, notes.right() + 4})
                    QVERIFY2(light(img, x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
        {
            // Page 2: each printed square lies inside its check box's own box; section 7 has no
            // rule along the tops of its radio buttons.
            TWinPagina2 p(m_ds.get());
            const QImage img = p.PageBackground()->pixmap().toImage();
            // Hidden check boxes are skipped. The first sample is 14 pixels in at mid height. The
            // second is 7 pixels in, at the bottom of a 14-pixel square centred vertically: for a
            // box 20 high, top + 3 + 14 = top + 17.
            int squares = 0;
            for (QWidget* w : p.controlList()) {
                auto* cb = qobject_cast<BoundCheckBox*>(w);
                if (!cb || cb->isHidden())
                    continue;
                ++squares;
                const QRect r = cb->geometry();
                QVERIFY2(light(img, r.left() + 14, r.top() + r.height() / 2), qPrintable(cb->objectName()));
                QVERIFY2(light(img, r.left() + 7, r.top() + (r.height() - 14) / 2 + 14),
                         qPrintable(cb->objectName()));
            }
            // More than 100 visible boxes must have been checked, so that the check cannot pass on
            // a page whose controls were never found.
            QVERIFY(squares > 100);
            // Columns within 9 pixels of a button centre (button x + 7) hold the printed circles
            // and are skipped. Every other column up to x 405 must be light on the three rows
            // around circleTop.
            auto* morfologia = ctl<BoundRadioGroup>(p, "S7_MorfologiaSito");
            QList<int> centres;
            for (int i = 0; morfologia->button(i); ++i)
                centres << morfologia->x() + morfologia->button(i)->x() + 7;
            const int circleTop = morfologia->y() + morfologia->height() / 2 - 7; // one row
            for (int x = morfologia->x(); x < 405; ++x) {                         // up to the column's edge
                if (std::any_of(centres.begin(), centres.end(), [x](int c) { return qAbs(x - c) <= 9; }))
                    continue;
                for (int y = circleTop - 1; y <= circleTop + 1; ++y)
                    QVERIFY2(light(img, x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
    }

    // A caption shown beside its button ends clear of the next button of its row.
    void captionsClearTheNextButton() {
        // Only groups whose first button shows a caption are checked. Where the next button sits
        // on the same row, the caption's end is the button x plus the text advance, the indicator
        // width and the label spacing, and at least 6 pixels must separate it from the next
        // button.
        newForm();
        TWinPagina2 p(m_ds.get());
        show(p);
        int groups = 0;
        for (QWidget* w : p.controlList()) {
            auto* g = qobject_cast<BoundRadioGroup*>(w);
            if (!g || g->button(0)->text().isEmpty())
                continue;
            ++groups;
            for (int i = 0; g->button(i + 1); ++i) {
                QRadioButton* b = g->button(i);
                QRadioButton* next = g->button(i + 1);
                if (next->y() != b->y())
                    continue; // the next item starts another column
                const int end = b->x() + b->fontMetrics().horizontalAdvance(b->text()) +
                                b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                                b->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
                QVERIFY2(
                    next->x() - end >= 6,
                    qPrintable(
                        QStringLiteral("%1 %2: %3").arg(g->objectName(), b->text()).arg(next->x() - end)));
            }
        }
        // Guards against the loop passing vacuously when no group with captions is found.
        QVERIFY(groups >= 2);
    }

    // The header labels start empty and follow setAsString at once, without a post, while
    // untouched S1_IstatComune stays empty. Copertura 7 and Dissesto "a" match no item, so both
    // groups show index -1. Clicking item 3 then stores 4.
    void pagina2HeaderAndUnmatched() {
        TWinPagina2 p(m_ds.get());
        newForm();
        show(p);
        auto labels = [&] {
            QStringList t;
            for (const char* f : {"S1_IstatProv", "S1_IstatComune", "S1_Squadra", "S1_SchedaN", "S1_Data"})
                t << ctl<BoundLabel>(p, f)->text();
            return t;
        };
        QCOMPARE(labels().mid(0, 4), (QStringList{"", "", "", ""}));
        field("S1_IstatProv")->setAsString(QStringLiteral("066"));
        field("S1_Squadra")->setAsString(QStringLiteral("12"));
        QCOMPARE(labels()[0], QStringLiteral("066"));
        QCOMPARE(labels()[2], QStringLiteral("12"));
        QCOMPARE(labels()[1], QString());
        // A value matching no item selects nothing; a choice stores its value.
        field("S3_Copertura")->setValue(7);
        field("S7_Dissesto")->setAsString(QStringLiteral("a"));
        m_ds->post();
        auto* roof = ctl<BoundRadioGroup>(p, "S3_Copertura");
        QCOMPARE(roof->itemIndex(), -1);
        QCOMPARE(ctl<BoundRadioGroup>(p, "S7_Dissesto")->itemIndex(), -1);
        p.SbPg()->ensureWidgetVisible(roof);
        clickItem(roof, 3);
        leave(QApplication::focusWidget());
        QCOMPARE(field("S3_Copertura")->asInteger(), 4);
    }

    // The four risk groups and the outcome start on item 0. Risk item 2 stores 3, and outcome item
    // 4 stores "E". Neither group changes the other's field, and changing the accuracy keeps the
    // reason chosen earlier.
    void pagina3() {
        ScriptedPrompter prompter;
        TWinPagina3 p(m_ds.get());
        newForm();
        show(p);
        for (const char* g : {"S8_RischioSez_3_4", "S8_RischioSez_5", "S8_RischioSez_6", "S8_RischioSez_7"})
            QCOMPARE(ctl<BoundRadioGroup>(p, g)->itemIndex(), 0);
        auto* esito = ctl<BoundRadioGroup>(p, "S8_Esito");
        QCOMPARE(esito->itemIndex(), 0);
        QCOMPARE(ctl<BoundSpinEdit>(p, "S8_UnitaImmobiliariInagibili")->text(), QStringLiteral("0"));
        // The outcome is independent of the risks.
        auto* risk = ctl<BoundRadioGroup>(p, "S8_RischioSez_3_4");
        clickItem(risk, 2);
        leave(QApplication::focusWidget());
        QCOMPARE(field("S8_RischioSez_3_4")->asInteger(), 3);
        QCOMPARE(field("S8_Esito")->asString(), QStringLiteral("A"));
        clickItem(esito, 4);
        leave(QApplication::focusWidget());
        QCOMPARE(field("S8_Esito")->asString(), QStringLiteral("E"));
        QCOMPARE(field("S8_RischioSez_3_4")->asInteger(), 3);

        // The reason is kept when the accuracy changes.
        auto* accuracy = ctl<BoundChoiceBox>(p, "S8_AccuratezzaVisita");
        auto* reason = ctl<BoundChoiceBox>(p, "S8_TipoVisitaNonEseguita");
        focus(reason);
        reason->setCurrentIndex(1);
        leave(reason);
        const QString chosen = field("S8_TipoVisitaNonEseguita")->asString();
        QVERIFY(!chosen.isEmpty());
        focus(accuracy);
        accuracy->setCurrentIndex(0);
        leave(accuracy);
        QCOMPARE(field("S8_TipoVisitaNonEseguita")->asString(), chosen);

        // A measure set back to empty stores 0.
        auto* measure = ctl<BoundChoiceBox>(p, "S8_PIRapidoSuggerito_1");
        p.SbPg()->ensureWidgetVisible(measure);
        focus(measure);
        measure->setCurrentIndex(2);
        leave(measure);
        QCOMPARE(field("S8_PIRapidoSuggerito_1")->asInteger(), 2);
        focus(measure);
        measure->setCurrentIndex(0);
        leave(measure);
        QCOMPARE(field("S8_PIRapidoSuggerito_1")->asInteger(), 0);

        // Counters: clamped to MaxValue, no lower bound, cleared gives 0.
        auto* units = ctl<BoundSpinEdit>(p, "S8_UnitaImmobiliariInagibili");
        p.SbPg()->ensureWidgetVisible(units);
        focus(units);
        units->selectAll();
        QTest::keyClicks(units, QStringLiteral("150"));
        leave(units);
        QCOMPARE(field("S8_UnitaImmobiliariInagibili")->asInteger(), 99);
        focus(units);
        units->selectAll();
        QTest::keyClicks(units, QStringLiteral("-3"));
        leave(units);
        QCOMPARE(field("S8_UnitaImmobiliariInagibili")->asInteger(), -3);
        focus(units);
        units->selectAll();
        QTest::keyClick(units, Qt::Key_Delete);
        leave(units);
        QCOMPARE(field("S8_UnitaImmobiliariInagibili")->asInteger(), 0);
        QCOMPARE(ctl<BoundSpinEdit>(p, "S8_NumeroPersoneEvaquate")->maxValue(), 999);

        // Edits stop at 255 characters, memos take any length.
        auto* compiler = ctl<BoundEdit>(p, "S9_Compilatore");
        p.SbPg()->ensureWidgetVisible(compiler);
        focus(compiler);
        QTest::keyClicks(compiler, QString(256, u'x'));
        QCOMPARE(compiler->text().size(), 255);
        auto* notes = ctl<BoundMemo>(p, "S9_Annotazioni");
        p.SbPg()->ensureWidgetVisible(notes);
        focus(notes);
        notes->insertPlainText(QString(3000, u'y'));
        leave(notes);
        QCOMPARE(field("S9_Annotazioni")->asString().size(), 3000);
        QVERIFY(prompter.shown.isEmpty());
    }
};

// QTEST_MAIN creates the QApplication and runs the private slots in order, calling init() before
// each one. The moc include supplies the meta-object code that Q_OBJECT needs for a class declared
// in this source file.
QTEST_MAIN(TestPagine)
#include "tst_pagine.moc"
