/*
 * Draws printed page 1 of the survey form onto a PageCanvas: the header with emblem and titles,
 * section 1 (building identification), the frame for the photocopy of the aggregate, and section 2
 * (building description). Captions and rulings have fixed page coordinates, while radio circles,
 * codes and the captions over code boxes are placed from the controls of page table 1, so moving a
 * control in that table moves its printing. DrawPagina1 draws the sections in order and then the
 * write boxes under the edit-like and picture controls. A field missing from the table, or a radio
 * group without codes, ends the process through qFatal.
 */
#include "form/Codici.h"
#include "form/ControlGeometry.h"
#include "form/PageArt.h"
#include "form/PageCanvas.h"
#include "form/PageTables.h"

namespace {

using S = PageCanvas::Style;
constexpr auto kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr auto kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr auto kCentre = Qt::AlignCenter;

// Searches the table in order and returns the first control with that field name; a name absent
// from the table ends the process through qFatal.
const ControlDef& controlOf(const QList<ControlDef>& table, const char* field) {
    for (const ControlDef& s : table)
        if (s.field == QLatin1String(field))
            return s;
    qFatal("no control for %s", field);
}

// The printed code and meaning right of each radio button of a group.
void radioCodes(PageCanvas& c, const ControlDef& group, int codeWidth, int pixelSize = 10) {
    // The codes come from the group's field, not from its items, and are paired with the buttons
    // by index: button i is printed with code i.
    const CampoCodificato* codici = CodiciDi(group.field);
    if (!codici)
        qFatal("no codes for %s", qPrintable(group.field));
    // Each cell is worked out in the group's own coordinates from its size, item count and
    // columns, then moved by the group's top-left onto the page, so the circle lies where the
    // widget's button stands.
    const RadioLayout layout = RadioGroupLayout(int(group.items.size()), group.columns);
    for (int i = 0; i < group.items.size(); ++i) {
        const QRect cell = RadioCell(layout, group.rect.size(), i).translated(group.rect.topLeft());
        c.choiceCircle(RadioButtonCentre(cell), 6);
        // The code starts 16 pixels right of the cell's left edge, clear of the circle, and the
        // meaning starts 2 pixels past the code's right edge: for a cell at x 20 and codeWidth 8
        // the code spans 36 to 43 and the meaning starts at 45, 120 pixels wide.
        const QRect code(cell.left() + 16, cell.top(), codeWidth, cell.height());
        const Codice& k = codici->codici.value(i);
        c.text(code, k.valore.toString(), S::Bold, kLeft, pixelSize);
        // The meaning is drawn a pixel smaller than its code, 9 at the default size 10.
        c.text(QRect(code.right() + 2, cell.top(), 120, cell.height()), k.testo, S::Plain, kLeft,
               pixelSize - 1);
    }
}

// The emblem stands at the left. The titles are centred in the column from x 110 to 789, and the
// two lines of the form's name sit inside the heavier frame that runs from y 54 to 115.
void header(PageCanvas& c) {
    c.emblem(QPoint(56, 62), 40);
    c.text(QRect(110, 10, 680, 18), QStringLiteral("Presidenza del Consiglio dei Ministri"), S::Bold, kCentre,
           13);
    c.text(QRect(110, 28, 680, 18), QStringLiteral("Dipartimento della Protezione Civile"), S::Bold, kCentre,
           13);
    c.frame(QRect(110, 54, 680, 62), 1.6);
    c.text(QRect(110, 58, 680, 20),
           QStringLiteral("SCHEDA DI 1° LIVELLO DI RILEVAMENTO DANNO, PRONTO INTERVENTO"), S::Title, kCentre,
           14);
    c.text(QRect(110, 76, 680, 20),
           QStringLiteral("E AGIBILITÀ PER EDIFICI ORDINARI NELL'EMERGENZA POST-SISMICA"), S::Title, kCentre,
           14);
    c.text(QRect(110, 96, 680, 16), QStringLiteral("edizione 06/2008"), S::Italic, kCentre, 11);
    c.text(
        QRect(110, 122, 680, 16),
        QStringLiteral("da compilare a cura delle squadre di rilevamento, una scheda per ciascun edificio"),
        S::Italic, kCentre, 10);
    c.text(QRect(556, 148, 118, 19), QStringLiteral("Codice Richiesta"), S::Bold, kRight, 11);
}

void sectionOne(PageCanvas& c, const QList<ControlDef>& t) {
    // The frame of section 1 runs from y 172 to 508; its band sits one pixel inside it on each
    // side.
    c.frame(QRect(4, 172, 884, 337), 1.4);
    c.sectionBand(QRect(5, 173, 882, 18), QStringLiteral("1"), QStringLiteral("Identificazione edificio"));
    // The divider at x 402 separates the address block on the left from the identification block
    // on the right. It stops at y 468, where the rule across both blocks closes them, and the
    // right-hand rules start from it.
    c.vline(402, 191, 468, 1.2);

    // Left block.
    c.text(QRect(12, 208, 112, 19), QStringLiteral("Provincia:"), S::Bold, kLeft);
    c.text(QRect(12, 240, 112, 19), QStringLiteral("Comune:"), S::Bold, kLeft);
    c.text(QRect(12, 266, 112, 14), QStringLiteral("Frazione/Località:"), S::Bold, kLeft);
    c.text(QRect(12, 280, 112, 12), QStringLiteral("(denominazione Istat)"), S::Italic, kLeft, 8);
    // The rule closes the place names; the address type, the address caption and the street lines
    // lie below it.
    c.hline(4, 402, 294);
    radioCodes(c, controlOf(t, "S1_TipoIndirizzo"), 8);
    c.text(QRect(112, 297, 273, 18), QStringLiteral("Indirizzo (denominazione della via, piazza, ...)"),
           S::Italic, kLeft, 9);
    c.text(QRect(196, 342, 96, 19), QStringLiteral("Num. Civico"), S::Bold, kRight);
    c.text(QRect(112, 400, 273, 12), QStringLiteral("(indicare: contrada, località, traversa, salita, ecc.)"),
           S::Italic, kLeft, 8);
    c.paragraph(QRect(12, 428, 96, 40), QStringLiteral("Coordinate geografiche (ED50 – UTM fuso 32-33)"),
                S::Italic, 9);
    c.text(QRect(112, 423, 14, 19), QStringLiteral("E"), S::Bold, kLeft);
    c.text(QRect(112, 446, 14, 19), QStringLiteral("N"), S::Bold, kLeft);
    c.text(QRect(340, 429, 57, 15), QStringLiteral("Fuso"), S::Bold, kCentre, 9);

    // Right block: who surveyed and when.
    c.text(QRect(410, 193, 250, 13), QStringLiteral("IDENTIFICATIVO SOPRALLUOGO"), S::Bold, kLeft, 10);
    c.text(QRect(734, 194, 139, 12), QStringLiteral("giorno    mese    anno"), S::Italic, kCentre, 8);
    c.text(QRect(410, 208, 58, 19), QStringLiteral("Squadra"), S::Plain, kRight);
    c.text(QRect(520, 208, 84, 19), QStringLiteral("Scheda n."), S::Plain, kRight);
    c.text(QRect(676, 208, 54, 19), QStringLiteral("Data"), S::Plain, kRight);
    c.hline(402, 888, 234);
    // The building.
    c.text(QRect(410, 238, 250, 14), QStringLiteral("IDENTIFICATIVO EDIFICIO"), S::Bold, kLeft, 10);
    // The captions over the five code boxes follow each control horizontally, 6 pixels wider on
    // each side and centred, while their row stays at y 255, so moving a box in the table moves
    // its caption with it.
    const std::pair<const char*, const char*> codes[] = {{"S1_IstatReg", "Istat Reg."},
                                                         {"S1_IstatProv", "Istat Prov."},
                                                         {"S1_IstatComune", "Istat Comune"},
                                                         {"S1_NAggregato", "N° aggregato"},
                                                         {"S1_NEdificio", "N° edificio"}};
    for (const auto& [field, caption] : codes) {
        const QRect r = controlOf(t, field).rect;
        c.text(QRect(r.left() - 6, 255, r.width() + 12, 15), QString::fromUtf8(caption), S::Plain, kCentre,
               9);
    }
    c.hline(402, 888, 300);
    c.text(QRect(408, 317, 148, 19), QStringLiteral("Cod. di Località Istat"), S::Plain, kRight);
    c.text(QRect(668, 317, 88, 19), QStringLiteral("Tipo carta"), S::Plain, kRight);
    c.text(QRect(408, 342, 148, 19), QStringLiteral("Sez. di censimento Istat"), S::Plain, kRight);
    c.text(QRect(668, 342, 88, 19), QStringLiteral("N° carta"), S::Plain, kRight);
    c.hline(402, 888, 367);
    c.text(QRect(408, 373, 96, 19), QStringLiteral("Dati Catastali"), S::Bold, kLeft);
    c.text(QRect(506, 373, 50, 19), QStringLiteral("Foglio"), S::Plain, kRight);
    c.text(QRect(632, 373, 52, 19), QStringLiteral("Allegato"), S::Plain, kRight);
    c.text(QRect(420, 398, 64, 19), QStringLiteral("Particelle"), S::Plain, kRight);
    c.hline(402, 888, 423);
    c.paragraph(QRect(408, 430, 80, 30), QStringLiteral("Posizione edificio"), S::Bold, 10);
    radioCodes(c, controlOf(t, "S1_TipoPosizione"), 8);

    // Across both blocks: the name and the use code.
    c.hline(4, 888, 468, 1.2);
    c.paragraph(QRect(10, 474, 142, 30), QStringLiteral("Denominazione edificio o proprietario"), S::Bold, 10,
                Qt::AlignLeft | Qt::AlignVCenter);
    c.text(QRect(794, 470, 80, 12), QStringLiteral("Codice Uso"), S::Bold, kCentre, 9);
    c.text(QRect(810, 483, 12, 19), QStringLiteral("S"), S::Bold, kCentre, 12);
}

void photocopy(PageCanvas& c) {
    // The frame spans y 515 to 948, and only its caption is drawn inside it here.
    c.frame(QRect(4, 515, 884, 434), 1.4);
    c.text(QRect(12, 519, 700, 20),
           QStringLiteral("Fotocopia dell'aggregato strutturale con identificazione dell'edificio"), S::Bold,
           kLeft, 11);
}

void sectionTwo(PageCanvas& c, const QList<ControlDef>& t) {
    // The frame of section 2 ends at y 1280, where the column dividers below also end.
    c.frame(QRect(4, 955, 884, 326), 1.4);
    c.sectionBand(QRect(5, 956, 882, 18), QStringLiteral("2"), QStringLiteral("Descrizione edificio"));
    // Column groups.
    c.fill(QRect(5, 975, 882, 16), PageCanvas::kTint);
    c.text(QRect(5, 975, 398, 16), QStringLiteral("Dati metrici"), S::Bold, kCentre);
    c.text(QRect(404, 975, 90, 16), QStringLiteral("Età"), S::Bold, kCentre);
    c.text(QRect(496, 975, 392, 16), QStringLiteral("Uso - esposizione"), S::Bold, kCentre);
    c.hline(4, 888, 991);
    // The dividers at 403 and 495 are heavier and start at 975, through the heading strip, because
    // they separate the groups; the others start under the strip at 991. The divider at 790 stops
    // at 1222, where the ownership row begins.
    c.vline(94, 991, 1280);
    c.vline(204, 991, 1280);
    c.vline(403, 975, 1280, 1.2);
    c.vline(495, 975, 1280, 1.2);
    c.vline(662, 991, 1280);
    c.vline(790, 991, 1222);

    // Storeys: the group draws its own numbers.
    c.paragraph(QRect(8, 994, 84, 52), QStringLiteral("N° Piani totali con interrati"), S::Bold, 9,
                Qt::AlignHCenter | Qt::AlignVCenter);
    // The storeys cell has no radioCodes call; only its heading and the rule under it are drawn
    // here.
    c.hline(4, 403, 1047);

    c.paragraph(QRect(96, 994, 106, 52), QStringLiteral("Altezza media di piano [m]"), S::Bold, 9,
                Qt::AlignHCenter | Qt::AlignVCenter);
    radioCodes(c, controlOf(t, "S2_AltezzaMediaPiano"), 10);
    // The rule separates mean storey height from basement storeys, in that column only.
    c.hline(94, 204, 1178);
    c.text(QRect(96, 1181, 106, 24), QStringLiteral("Piani interrati"), S::Bold, kCentre, 9);
    radioCodes(c, controlOf(t, "S2_PianiInterrati"), 10);

    c.paragraph(QRect(206, 994, 196, 52), QStringLiteral("Superficie media di piano [m²]"), S::Bold, 9,
                Qt::AlignHCenter | Qt::AlignVCenter);
    radioCodes(c, controlOf(t, "S2_SuperficieMediaPiano"), 10);

    // Age.
    c.paragraph(QRect(405, 994, 89, 52), QStringLiteral("Costruzione e ristrutturaz."), S::Bold, 9,
                Qt::AlignHCenter | Qt::AlignVCenter);
    c.hline(403, 495, 1047);
    c.text(QRect(408, 1050, 81, 14), QStringLiteral("costruzione"), S::Italic, kLeft, 9);
    c.text(QRect(408, 1114, 81, 14), QStringLiteral("ristrutturazione"), S::Italic, kLeft, 9);
    c.paragraph(QRect(407, 1160, 86, 60),
                QStringLiteral("(indicare l'epoca di costruzione e quella dell'ultima "
                               "ristrutturazione significativa)"),
                S::Italic, 8);

    // Use: number of units by use.
    c.paragraph(QRect(497, 994, 163, 30), QStringLiteral("Uso e N° unità d'uso"), S::Bold, 9,
                Qt::AlignHCenter | Qt::AlignVCenter);
    const char* uses[] = {"A  Abitativo",  "B  Produttivo", "C  Commercio",  "D  Uffici",
                          "E  Serv. Pub.", "F  Deposito",   "G  Strategico", "H  Turis-ricet."};
    for (int i = 0; i < 8; ++i) {
        // The eight field names S2_NUnitaUsoA to S2_NUnitaUsoH are built by appending 'A' + i.
        // Each caption takes the top and height of its control at a fixed x of 500, so the use
        // list follows the table row by row.
        const QRect r = controlOf(t, QByteArray("S2_NUnitaUso").append(char('A' + i)).constData()).rect;
        c.text(QRect(500, r.top(), 104, r.height()), QString::fromUtf8(uses[i]), S::Plain, kLeft);
    }
    c.text(QRect(600, 1027, 60, 14), QStringLiteral("N° unità"), S::Italic, kCentre, 8);

    // Utilisation.
    c.paragraph(QRect(664, 994, 124, 52), QStringLiteral("Utilizzazione"), S::Bold, 9,
                Qt::AlignHCenter | Qt::AlignVCenter);
    radioCodes(c, controlOf(t, "S2_Utilizzazione"), 10);

    // Occupants.
    c.text(QRect(792, 1014, 94, 16), QStringLiteral("Occupanti"), S::Bold, kCentre, 10);
    c.paragraph(QRect(794, 1058, 90, 40), QStringLiteral("(numero di persone presenti nell'edificio)"),
                S::Italic, 8);

    // Ownership, at the bottom right: a row of its own under a rule that closes the utilisation
    // and occupants columns, its heading boxed at the top right, over the row that holds both
    // answers.
    const ControlDef& proprieta = controlOf(t, "S2_Proprieta");
    const int rowTop = proprieta.rect.top() + 5; // between the "G" button and the two answers
    // The rule at 1222 meets the end of the divider at 790. That divider then goes on from 1222
    // down to rowTop, and the rule at rowTop runs from 662, under both the utilisation and the
    // occupants columns. The heading fills the gap between them: a group whose top is 1240 gives
    // rowTop 1245 and a heading 22 pixels tall.
    c.hline(790, 888, 1222);
    c.vline(790, 1222, rowTop);
    c.hline(662, 888, rowTop);
    c.text(QRect(792, 1223, 94, rowTop - 1223), QStringLiteral("Proprietà"), S::Bold, kCentre, 10);
    radioCodes(c, controlOf(t, "S2_Proprieta"), 10);
}

} // namespace

// The sections are drawn first and the write boxes last, so the boxes lie over the sections'
// rulings and tints.
void DrawPagina1(PageCanvas& canvas) {
    const QList<ControlDef>& table = PageTable(1);
    header(canvas);
    sectionOne(canvas, table);
    photocopy(canvas);
    sectionTwo(canvas, table);
    // The boxes the inspector writes in lie under their controls.
    for (const ControlDef& s : table) {
        // Edit-like controls get a box one pixel larger on each side than their effective
        // rectangle, picture controls get one exactly on their rectangle, and other kinds get no
        // box.
        switch (s.kind) {
        case ControlKind::Edit:
        case ControlKind::DateEdit:
        case ControlKind::ChoiceBox:
        case ControlKind::SpinEdit:
            canvas.writeBox(EffectiveRect(s).adjusted(-1, -1, 1, 1));
            break;
        case ControlKind::Picture:
            canvas.writeBox(s.rect);
            break;
        default:
            break;
        }
    }
}
