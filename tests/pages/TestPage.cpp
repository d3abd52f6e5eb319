/*
 * Defines the control table for a test page, then builds the page over a painted backdrop that
 * matches it. Table() is static, so tests can compare a page's widgets against the same list the
 * page was built from. The constructor paints a frame and caption for every entry, using the
 * rectangle from EffectiveRect, and then hands the table to buildControls. Because setPagePicture
 * runs before buildControls, the controls are laid over an existing background.
 */
#include "tests/pages/TestPage.h"

#include <QPainter>
#include <QPixmap>

namespace {
// Sets only kind, field, rectangle and tab position. Every other ControlDef member keeps its
// default, so callers set items, columns, name, bold or transparency afterwards on the returned
// copy.
ControlDef def(ControlKind kind, const QString& field, QRect rect, int tab) {
    ControlDef s;
    s.kind = kind;
    s.field = field;
    s.rect = rect;
    s.tabOrder = tab;
    return s;
}

// Makes items with empty captions whose values run from `from` to `to` inclusive. For example,
// numbered(1, 4) gives four items valued 1, 2, 3 and 4, and the list is empty when from exceeds
// to.
QList<ControlItem> numbered(int from, int to) {
    QList<ControlItem> items;
    for (int i = from; i <= to; ++i)
        items.append({QString(), i});
    return items;
}
} // namespace

// Tab positions run 0 to 15 in table order. The two labels take -1, and the hidden button sets
// none of its own.
QList<ControlDef> TestPage::Table() {
    QList<ControlDef> t;
    t << def(ControlKind::Edit, "S1_Squadra", {120, 40, 39, 19}, 0);
    t << def(ControlKind::Edit, "S2_NUnitaUsoA", {120, 70, 46, 19}, 1);
    t << def(ControlKind::Edit, "S2_Occupanti", {120, 100, 74, 19}, 2);
    t << def(ControlKind::CheckBox, "S3_TM_A1", {120, 130, 20, 17}, 3);

    // Four numeric items valued 1 to 4 sit at indexes 0 to 3, so a stored 2 selects index 1 and a
    // stored 0 selects nothing.
    ControlDef height = def(ControlKind::RadioGroup, "S2_AltezzaMediaPiano", {120, 160, 29, 123}, 4);
    height.items = numbered(1, 4);
    height.bold = true;
    t << height;

    ControlDef esito = def(ControlKind::RadioGroup, "S8_Esito", {200, 160, 29, 180}, 5);
    // The item values are strings "A" to "F". A field value matches only in the same case, so a
    // stored "a" shows no selection.
    for (const char* v : {"A", "B", "C", "D", "E", "F"})
        esito.items.append({QString(), QString::fromLatin1(v)});
    t << esito;

    ControlDef storeys = def(ControlKind::RadioGroup, "S2_NPianiTotali", {300, 160, 84, 223}, 6);
    // Thirteen items: the last is captioned ">12" but still stores 13. With two columns they lay
    // out as 7 rows, 1 to 7 down the left and 8 to >12 down the right.
    for (int i = 1; i <= 13; ++i)
        storeys.items.append({i == 13 ? QStringLiteral(">12") : QString::number(i), i});
    storeys.columns = 2;
    storeys.transparent = false;
    storeys.bold = true;
    t << storeys;

    ControlDef pilastri = def(ControlKind::RadioGroup, "S3_TM_F", {420, 160, 29, 208}, 7);
    // The true item comes first and the false one second, so a new form's false shows on the
    // second button.
    pilastri.items = {{QString(), true}, {QString(), false}};
    t << pilastri;

    ControlDef eta = def(ControlKind::ChoiceBox, "S2_EtaCostruzione", {480, 40, 120, 0}, 8);
    // The captions keep their trailing and doubled spaces, and tests compare them verbatim. The
    // values are i + 1, so 1 to 8, and a stored 0 matches none.
    const char* descriptions[] = {"fino al 1919 ",    "dal 1919  al 1945", "dal 1946 al 1961",
                                  "dal 1962 al 1971", "dal 1972 al 1981",  "dal 1982 al 1991",
                                  "dal 1992 al 2001", "dal 2002 in poi"};
    for (int i = 0; i < 8; ++i)
        eta.items.append({QString::fromLatin1(descriptions[i]), i + 1});
    t << eta;

    ControlDef unita = def(ControlKind::SpinEdit, "S8_UnitaImmobiliariInagibili", {480, 70, 60, 0}, 9);
    // Typed values above 99 are brought down to 99 when the box is left.
    unita.maxValue = 99;
    t << unita;

    t << def(ControlKind::DateEdit, "S1_Data", {480, 100, 139, 0}, 10);

    // Two controls on one field: a radio group and a choice box.
    ControlDef accuratezza = def(ControlKind::RadioGroup, "S8_AccuratezzaVisita", {480, 140, 400, 25}, 11);
    accuratezza.columns = 4;
    accuratezza.items = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}};
    accuratezza.transparent = false;
    t << accuratezza;
    // This second control on the same field is given its own name, and tests look it up by that
    // name.
    ControlDef accuratezza2 = def(ControlKind::ChoiceBox, "S8_AccuratezzaVisita", {480, 175, 180, 0}, 12);
    accuratezza2.name = "CbAccuratezza2";
    accuratezza2.items = {
        {"1 Solo dall'esterno", 1}, {"2 Parziale", 2}, {"3 Completa (> 2/3)", 3}, {"4 Non eseguito per:", 4}};
    t << accuratezza2;

    t << def(ControlKind::Memo, "S9_Annotazioni", {480, 220, 380, 120}, 13);

    // Labels repeating the squad and the date; they take no tab position.
    t << def(ControlKind::Label, "S1_Squadra", {20, 10, 44, 21}, -1);
    t << def(ControlKind::Label, "S1_Data", {80, 10, 130, 21}, -1);

    // The picture box is 858 x 397 and starts at y 420, well below the other controls.
    t << def(ControlKind::Picture, "S9_Foto", {20, 420, 858, 397}, 14);

    // Far down the page, to make it scroll.
    ControlDef firma = def(ControlKind::Edit, "S9_Firma", {20, 1250, 300, 19}, 15);
    t << firma;

    // Built field by field rather than through def(). It has no field and no tab position set, and
    // it is created invisible.
    ControlDef hidden;
    hidden.kind = ControlKind::PushButton;
    hidden.name = "Button1";
    hidden.caption = "Button1";
    hidden.rect = {700, 1000, 75, 25};
    hidden.visible = false;
    t << hidden;
    return t;
}

TestPage::TestPage(Dataset* dataset, QWidget* parent) : TWinSuperPagina(dataset, parent) {
    setObjectName(QStringLiteral("TestPage"));
    const QList<ControlDef> table = Table();
    // A picture of printed boxes under the controls, with a caption left of each.
    QPixmap picture(900, 1300);
    picture.fill(QColor(250, 248, 240));
    {
        QPainter p(&picture);
        p.setPen(QColor(60, 60, 60));
        // Writes a y coordinate every 100 pixels, 0 to 1200, near the left edge as a scale.
        for (int y = 0; y < 1300; y += 100)
            p.drawText(2, y + 12, QString::number(y));
        for (const ControlDef& s : table) {
            const QRect r = EffectiveRect(s);
            // The frame is drawn 2 pixels outside the control's left and top edges and 1 pixel
            // past its right and bottom edges.
            p.drawRect(r.adjusted(-2, -2, 1, 1));
            // Captions go only beside controls starting right of x 100, so the 104-pixel caption
            // box ending 6 pixels before the control stays on the picture. The text is the second
            // underscore section: for example, "S3_TM_A1" gives "TM".
            if (r.x() > 100)
                p.drawText(QRect(r.x() - 110, r.y(), 104, 19), Qt::AlignRight | Qt::AlignVCenter,
                           s.field.section(u'_', 1));
        }
    }
    // The background is set before the controls are built, so they are laid over it.
    setPagePicture(picture);
    buildControls(table);
}
