// Builds the main window and its three pages over a sample filled form and writes one PNG per
// whole page (pagina1.png, pagina2.png, pagina3.png) and one of the main window (main.png) into
// the folder given on the command line. Used to look at the pages as an inspector sees them.
// It also prints the same form into stampa.pdf there, as "Esporta PDF ..." does.
#include "app/WMain.h"
#include "form/ProgramFont.h"
#include "pages/WPagina1.h"
#include "pages/WPagina2.h"
#include "pages/WPagina3.h"
#include "pictures/PictureGraphic.h"
#include "print/StampaScheda.h"
#include "record/Dataset.h"
#include "record/Field.h"
#include "record/VarnoError.h"
#include "ui/ExeDir.h"
#include "ui/Servizi.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// A sketch of the structural aggregate as a squad photocopies it from the map: the blocks along
// two streets, the surveyed building hatched.
QImage planOfTheAggregate() {
    // QImage leaves its pixels undefined, so the picture is filled before drawing.
    QImage plan(1200, 640, QImage::Format_RGB32);
    plan.fill(QColor(250, 248, 240));
    QPainter p(&plan);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 3));
    // Four blocks along the top (y 90 to 270) and three along the bottom (y 370 to 560), leaving
    // the band where the street name goes at y 285 to 355.
    const QRect blocks[] = {{120, 90, 220, 180}, {340, 90, 180, 180},  {520, 90, 260, 180},
                            {780, 90, 200, 180}, {120, 370, 300, 190}, {420, 370, 200, 190},
                            {620, 370, 360, 190}};
    for (const QRect& b : blocks)
        p.drawRect(b);
    // blocks[2] is the surveyed building; shrinking the rectangle keeps the hatch from covering
    // its 3-pixel outline.
    p.fillRect(blocks[2].adjusted(2, 2, -1, -1), QBrush(QColor(200, 40, 40), Qt::BDiagPattern));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 22));
    p.drawText(QRect(120, 285, 860, 70), Qt::AlignCenter, QStringLiteral("Via della Fontana"));
    // The square's name is wrapped into the column right of the blocks, x 1000 to 1180.
    p.drawText(QRect(1000, 90, 180, 470), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("Piazza San Giustino"));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 28, QFont::Bold));
    // The number drawn on the hatched block matches S1_NumeroCivico below.
    p.drawText(blocks[2], Qt::AlignCenter, QStringLiteral("14"));
    return plan;
}

void fill(Dataset& ds) {
    const std::pair<const char*, const char*> texts[] = {
        {"CodiceRichiesta", "AQ0412"},
        {"S1_Squadra", "12"},
        {"S1_SchedaN", "0007"},
        {"S1_IstatReg", "013"},
        {"S1_IstatProv", "066"},
        {"S1_IstatComune", "049"},
        {"S1_NAggregato", "00231"},
        {"S1_NEdificio", "004"},
        {"S1_CodLocIstat", "0010"},
        {"S1_TipoCarta", "CTR 1:5000"},
        {"S1_SezCensIstat", "012"},
        {"S1_NCarta", "359"},
        {"S1_Foglio", "112"},
        {"S1_Allegato", "A"},
        {"S1_Particelle", "451, 452, 460"},
        {"S1_Provincia", "L'Aquila"},
        {"S1_Comune", "L'Aquila"},
        {"S1_Localita", "Paganica"},
        {"S1_Via", "della Fontana"},
        {"S1_NumeroCivico", "14"},
        {"S1_CoordinataE", "372145"},
        {"S1_CoordinataN", "4693380"},
        {"S1_Fuso", "33"},
        {"S1_DenominazioneEdificio", "Casa Rossi"},
        {"S1_CodiceUso", "01"},
        {"S2_NUnitaUsoA", "3"},
        {"S2_NUnitaUsoC", "1"},
        {"S2_Occupanti", "9"},
        {"S8_VisitaNonEseguitaAltro", ""},
        {"S9_Argomento", "Lesioni"},
        {"S9_Annotazioni",
         "Lesioni diagonali al piano terra sul fronte strada.\r\nCrollo parziale della copertura."},
        {"S9_Compilatore", "Ing. Mario Bianchi"},
        {"S9_Firma", "M. Bianchi"},
    };
    // Names are Latin-1 literals; texts are decoded as UTF-8 and set through the field's string
    // form.
    for (const auto& [field, text] : texts)
        ds.fieldByName(QString::fromLatin1(field))->setAsString(QString::fromUtf8(text));
    // These go in as typed QVariant values, not text.
    const std::pair<const char*, QVariant> values[] = {
        {"S1_Data", QDateTime(QDate(2009, 4, 23), QTime(0, 0), Qt::UTC)},
        {"S1_TipoIndirizzo", 1},
        {"S1_TipoPosizione", 3},
        {"S2_NPianiTotali", 3},
        {"S2_AltezzaMediaPiano", 2},
        {"S2_PianiInterrati", "B"},
        {"S2_SuperficieMediaPiano", "D"},
        {"S2_EtaCostruzione", 2},
        {"S2_EtaRistrutturazione", 5},
        {"S2_Utilizzazione", "A"},
        {"S3_TM_B4", true},
        {"S3_TM_D5", true},
        {"S3_RegolaritaPianta", "A"},
        {"S3_Copertura", 2},
        {"S4_Danno_A1", true},
        {"S4_Danno_E2", true},
        {"S4_Danno_H4", true},
        {"S4_PI_B1", true},
        {"S5_A1", true},
        {"S5_B3", true},
        {"S6_A1", true},
        {"S7_MorfologiaSito", 2},
        {"S8_RischioSez_3_4", 3},
        {"S8_Esito", "E"},
        {"S8_PIRapidoSuggerito_1", 1},
        {"S8_PIRapidoSuggerito_4", 2},
        {"S8_UnitaImmobiliariInagibili", 3},
        {"S8_NucleiFamiliariEvaquati", 3},
        {"S8_NumeroPersoneEvaquate", 9},
    };
    for (const auto& [field, value] : values)
        ds.fieldByName(QString::fromLatin1(field))->setValue(value);
    // The sketch is stored in the field as the bytes of a JPEG picture.
    ds.fieldByName(QStringLiteral("S1_FotocopiaAggregato"))
        ->setValue(PictureGraphic::fromImage(planOfTheAggregate(), PictureFormat::Jpeg).bytes());
    // The record is posted once, after all fields are set.
    ds.post();
}

bool save(QWidget* w, const QString& path) {
    // A failure is reported and returned, not fatal, so the remaining pictures are still written.
    if (w->grab().save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Locale and fonts are set before any window exists, so the pages are built with them.
    ImpostaLocale();
    LoadProgramFonts();
    QApplication::setFont(ProgramFont());
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Creates the output folder and any missing parents.
    QDir().mkpath(out);
    QTemporaryDir exeDir; // the program's folder: no INI file of the user is touched
    // The temporary folder is removed when exeDir goes out of scope at the end of main.
    SetExeDir(exeDir.path());

    TWinMain w;
    // Shown so the window is laid out before it is grabbed.
    w.show();
    // A new form, as New makes it with no INI file, then filled in.
    w.TblScheda()->createDataSet();
    // An empty record is appended and posted before fill edits it.
    w.TblScheda()->append();
    w.TblScheda()->post();
    fill(*w.TblScheda());
    w.ResetPagine();
    w.AggiornaComandi();
    // Lets pending layout and paint events run before main.png is grabbed.
    app.processEvents();

    // Each later save comes before "&& ok", so every file is still attempted after a failure.
    bool ok = save(&w, out + QStringLiteral("/main.png"));
    const std::pair<TWinSuperPagina*, const char*> pages[] = {
        {w.Pagina1(), "pagina1.png"}, {w.Pagina2(), "pagina2.png"}, {w.Pagina3(), "pagina3.png"}};
    for (int i = 0; i < 3; ++i) {
        // The three pages sit at tabs 1 to 3; each is made current and given its events before its
        // grab.
        w.PgCtrl()->setCurrentIndex(i + 1);
        app.processEvents();
        // The page's surface is grabbed rather than the tab holding it.
        ok = save(pages[i].first->surface(), out + u'/' + QString::fromLatin1(pages[i].second)) && ok;
    }
    try {
        DocumentoPdf pdf(out + QStringLiteral("/stampa.pdf"), QDate(2009, 4, 24));
        pdf.aggiungi(*w.TblScheda(), QStringLiteral("Sq12_n0007_(23-04-2009).VARNO"));
        pdf.chiudi();
    } catch (const VarnoError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        ok = false;
    }
    // 0 only when main.png, the three pages and the PDF were all written.
    return ok ? 0 : 1;
}
