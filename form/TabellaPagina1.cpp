/*
 * Builds the control table of page 1: each entry is a ControlDef giving kind, bound field,
 * rectangle and tab order over the printed page. Small helpers fill the common kinds (one-line
 * edit, radio group, drop-down), while the date edit, the photocopy picture and the hidden picture
 * decoder are filled in by hand. Controls are appended in rising tab order. A last pass over the
 * finished list picks each control's data source from its tab order, so it must run after every
 * append.
 */
#include "form/TabellaPagina1.h"

#include "form/Codici.h"

namespace {

// One-line edit: every edit made here is 19 pixels high, whatever its width.
ControlDef edit(int tab, const char* field, int x, int y, int w) {
    ControlDef s;
    s.kind = ControlKind::Edit;
    s.field = QString::fromLatin1(field);
    s.rect = QRect(x, y, w, 19);
    s.tabOrder = tab;
    return s;
}

// The items of a radio group are those of its coded field.
ControlDef radio(int tab, const char* field, QRect r, int columns, bool transparent, bool bold) {
    ControlDef s;
    s.kind = ControlKind::RadioGroup;
    s.field = QString::fromLatin1(field);
    s.rect = r;
    s.tabOrder = tab;
    // Needs s.field already set, since the items are looked up by that field name.
    s.items = VociDi(s.field);
    s.columns = columns;
    s.transparent = transparent;
    s.bold = bold;
    return s;
}

ControlDef choice(int tab, const char* field, int x, int y, int w) {
    ControlDef s;
    s.kind = ControlKind::ChoiceBox;
    s.field = QString::fromLatin1(field);
    // Height is left at 0, as for the date edit; only the width is given.
    s.rect = QRect(x, y, w, 0);
    s.tabOrder = tab;
    s.items = VociDi(s.field);
    return s;
}

} // namespace

QList<ControlDef> TabellaPagina1() {
    // List order and tab order agree: tab orders run from 0 to 46 in the order the controls are
    // appended.
    QList<ControlDef> t;
    // Page header and the right block of section 1.
    t << edit(0, "CodiceRichiesta", 680, 148, 193) << edit(1, "S1_Squadra", 472, 208, 39)
      << edit(2, "S1_SchedaN", 608, 208, 52);
    ControlDef data;
    data.kind = ControlKind::DateEdit;
    data.field = QStringLiteral("S1_Data");
    data.rect = QRect(734, 207, 139, 0);
    data.tabOrder = 3;
    t << data;
    t << edit(4, "S1_IstatReg", 424, 272, 57) << edit(5, "S1_IstatProv", 504, 272, 57)
      << edit(6, "S1_IstatComune", 600, 272, 60) << edit(7, "S1_NAggregato", 680, 272, 105)
      << edit(8, "S1_NEdificio", 808, 272, 65) << edit(9, "S1_CodLocIstat", 560, 317, 89)
      << edit(10, "S1_TipoCarta", 760, 317, 113) << edit(11, "S1_SezCensIstat", 560, 342, 65)
      << edit(12, "S1_NCarta", 760, 342, 89) << edit(13, "S1_Foglio", 560, 373, 65)
      << edit(14, "S1_Allegato", 688, 373, 41) << edit(15, "S1_Particelle", 488, 398, 385);

    // Left block of section 1 and the rows below both blocks.
    t << edit(16, "S1_Provincia", 128, 208, 257) << edit(17, "S1_Comune", 128, 240, 257)
      << edit(18, "S1_Localita", 128, 272, 257) << edit(19, "S1_Via", 112, 317, 273)
      << edit(20, "S1_NumeroCivico", 296, 342, 89)
      << radio(21, "S1_TipoIndirizzo", QRect(15, 295, 26, 133), 1, true, false)
      << edit(22, "S1_TipoAltro", 112, 380, 273) << edit(23, "S1_CoordinataE", 128, 423, 201)
      << edit(24, "S1_CoordinataN", 128, 446, 201) << edit(25, "S1_Fuso", 352, 446, 33)
      << radio(26, "S1_TipoPosizione", QRect(491, 428, 403, 33), 5, true, false)
      << edit(27, "S1_DenominazioneEdificio", 155, 483, 630) << edit(28, "S1_CodiceUso", 823, 483, 37);

    // Section 2.
    t << radio(29, "S2_NPianiTotali", QRect(7, 1049, 84, 223), 2, false, true)
      << radio(30, "S2_AltezzaMediaPiano", QRect(106, 1049, 29, 123), 1, true, true)
      << radio(31, "S2_PianiInterrati", QRect(102, 1208, 101, 69), 2, true, true)
      << radio(32, "S2_SuperficieMediaPiano", QRect(206, 1049, 208, 230), 2, true, true)
      << choice(33, "S2_EtaCostruzione", 408, 1066, 81)
      << choice(34, "S2_EtaRistrutturazione", 408, 1130, 81);
    // Tops of the eight unit rows, which are not evenly spaced. Row i gets the field S2_NUnitaUso
    // plus the letter 'A' + i and tab order 35 + i. For example, i = 2 gives S2_NUnitaUsoC at y
    // 1093 with tab 37, and i = 7 gives S2_NUnitaUsoH with tab 42.
    const int unitRows[] = {1043, 1067, 1093, 1118, 1144, 1170, 1197, 1223};
    for (int i = 0; i < 8; ++i) {
        const QByteArray field = "S2_NUnitaUso" + QByteArray(1, char('A' + i));
        t << edit(35 + i, field.constData(), 607, unitRows[i], 46);
    }
    // Tab order resumes at 43, right after the unit rows.
    t << radio(43, "S2_Utilizzazione", QRect(685, 1050, 29, 200), 1, true, true)
      << radio(44, "S2_Proprieta", QRect(683, 1240, 232, 30), 5, true, false)
      << edit(45, "S2_Occupanti", 794, 1033, 74);

    // The photocopy of the structural aggregate.
    ControlDef foto;
    foto.kind = ControlKind::Picture;
    foto.field = QStringLiteral("S1_FotocopiaAggregato");
    foto.rect = QRect(15, 544, 858, 397);
    foto.tabOrder = 46;
    t << foto;

    // The invisible picture decoder of the photocopy's picture hook.
    ControlDef decoder;
    decoder.kind = ControlKind::WebImage;
    // Named rather than bound to a field, and given no tab order here.
    decoder.name = QStringLiteral("WebImage1");
    decoder.rect = QRect(360, 898, 100, 100);
    decoder.visible = false;
    t << decoder;

    // The identification block at the top right (request code to census section) is bound through
    // DataSource1, everything else through DataSource2.
    for (ControlDef& s : t)
        s.dataSource = s.tabOrder >= 0 && s.tabOrder <= 11 ? 1 : 2;
    // The data-source pass keys on tab order, not on position. S1_SezCensIstat (tab 11) goes to
    // DataSource1, while S1_NCarta (tab 12), in the same block, goes to DataSource2. Changing a
    // tab order can therefore move a control to the other source.
    return t;
}
