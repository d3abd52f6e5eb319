/*
 * Writes the table of forms as an xlsx workbook through libxlsxwriter. The constructor opens the
 * workbook in constant-memory mode, adds the three sheets and the cell formats, and maps each
 * field of the form record to its coded field. intestazione then writes the two header rows of
 * "Schede" and fills "Codici", riga appends one form per row and counts its outcome in
 * m_riepilogo, and chiudi sets the filter, writes "Riepilogo" with its chart and closes the file.
 * Libro holds the library handles and keeps the first library error, which chiudi turns into its
 * reason. In constant-memory mode the library takes a sheet's rows only in increasing order, so
 * "Schede" must get its header rows before any form.
 */
#include "office/TabellaXlsx.h"

#include "form/Codici.h"

#include <QDateTime>
#include <xlsxwriter.h>

namespace {

// The sheet names serve both to create the sheets and inside the chart's range formulas, so the
// two always agree.
const char* const kSchede = "Schede";
const char* const kRiepilogo = "Riepilogo";
const char* const kCodici = "Codici";

// "A", "B" ... "Z", "AA" ...: the letters of a column in a formula.
QByteArray lettere(int colonna) {
    // This is base 26 with no zero digit, from a zero-based index. For colonna 27, c = 28 gives
    // 'B' from (28 − 1) % 26 = 1, then c = 27 / 26 = 1 prepends 'A', giving "AB".
    QByteArray s;
    for (int c = colonna + 1; c > 0; c = (c - 1) / 26)
        s.prepend(char('A' + (c - 1) % 26));
    return s;
}

// An absolute range of one column: =Riepilogo!$C$3:$C$9.
QByteArray intervallo(const char* foglio, int colonna, int primaRiga, int ultimaRiga) {
    // Rows are zero-based here and one-based in the formula, hence the + 1 on both ends.
    const QByteArray l = lettere(colonna);
    return QByteArray("=") + foglio + "!$" + l + '$' + QByteArray::number(primaRiga + 1) + ":$" + l + '$' +
           QByteArray::number(ultimaRiga + 1);
}

} // namespace

// The worksheet and format handles belong to wb and are only valid while it is open.
struct TabellaXlsx::Libro {
    lxw_workbook* wb = nullptr;
    lxw_worksheet* schede = nullptr;
    lxw_worksheet* riepilogo = nullptr;
    lxw_worksheet* codici = nullptr;
    lxw_format* grassetto = nullptr;
    lxw_format* titoloColonna = nullptr;
    lxw_format* etichetta = nullptr;
    lxw_format* data = nullptr;
    lxw_format* dataOra = nullptr;
    // The first error reported by any write; annota drops later ones, so chiudi reports the
    // earliest.
    lxw_error errore = LXW_NO_ERROR;
    // The bytes that opzioni.tmpdir points to, kept for as long as the workbook.
    QByteArray tmpdir;
    QByteArray scratch;

    void annota(lxw_error e) {
        if (e != LXW_NO_ERROR && errore == LXW_NO_ERROR)
            errore = e;
    }
    void testo(lxw_worksheet* ws, int r, int c, const QString& t, lxw_format* f = nullptr) {
        // With a format the cell is written even for an empty text, so header cells keep their
        // style.
        if (t.isEmpty() && !f)
            return; // an empty text is an empty cell
        annota(worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), t.toUtf8().constData(), f));
    }
    // Writes a Windows-1252 text that is plain ASCII (no CR, shorter than a cell's limit) as it is;
    // false for any other text. A string field ends at its first zero byte.
    bool ascii(lxw_worksheet* ws, int r, int c, const QByteArray& b, bool finisceAZero) {
        // For example, a String field holding "ROMA\0xx" stops at n = 4 and writes "ROMA". The
        // same bytes as a Memo reach the zero in the loop below and go to the slower path.
        qsizetype n = b.size();
        if (finisceAZero) {
            const qsizetype zero = b.indexOf('\0');
            if (zero >= 0)
                n = zero;
        }
        // A text over the limit goes to the slower path, which cuts it and warns.
        if (n > TabellaXlsx::kMaxTesto)
            return false;
        const char* p = b.constData();
        for (qsizetype i = 0; i < n; ++i)
            if (uchar(p[i]) >= 0x80 || p[i] == '\r' || p[i] == '\0')
                return false;
        // An empty text leaves the cell empty, as testo does.
        if (n == 0)
            return true;
        scratch.resize(0);
        scratch.append(p, n); // zero-terminated, in room kept from row to row
        annota(worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), scratch.constData(), nullptr));
        return true;
    }
    void utf8(lxw_worksheet* ws, int r, int c, const char* t) {
        annota(worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), t, nullptr));
    }
    void numero(lxw_worksheet* ws, int r, int c, double v, lxw_format* f = nullptr) {
        annota(worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v, f));
    }
    // A date the spreadsheet can count with (from 1900 on); an earlier or broken date as its text.
    void istante(lxw_worksheet* ws, int r, int c, const QDateTime& dt, bool conOra) {
        // A year outside 1900 to 9999 is written as text, and an invalid value as nothing, since
        // testo skips an empty text without a format. For example, 1850-03-01 becomes "1850-03-01
        // 00:00:00".
        if (!dt.isValid() || dt.date().year() < 1900 || dt.date().year() > 9999) {
            testo(ws, r, c, dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString());
            return;
        }
        lxw_datetime d{};
        d.year = dt.date().year();
        d.month = dt.date().month();
        d.day = dt.date().day();
        d.hour = dt.time().hour();
        d.min = dt.time().minute();
        // Milliseconds go in as a fraction of the second: 12 s 500 ms gives 12.5.
        d.sec = dt.time().second() + dt.time().msec() / 1000.0;
        annota(worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &d, conOra ? dataOra : data));
    }
};

TabellaXlsx::TabellaXlsx(const QString& percorso, const QString& cartellaTemporanea, bool significati,
                         Avviso avviso)
    : m_libro(std::make_unique<Libro>()), m_significati(significati), m_avviso(std::move(avviso)) {
    Libro& l = *m_libro;
    // Kept in Libro, because the temporary from toLocal8Bit would be gone before workbook_new_opt
    // reads the options.
    l.tmpdir = cartellaTemporanea.toLocal8Bit();
    lxw_workbook_options opzioni{};
    opzioni.constant_memory = LXW_TRUE;
    opzioni.tmpdir = l.tmpdir.data();
    l.wb = workbook_new_opt(percorso.toLocal8Bit().constData(), &opzioni);
    // Any failure to create the file is recorded as a memory error. Every later step checks wb and
    // does nothing, and chiudi returns false with the library's text for that error.
    if (!l.wb) {
        l.errore = LXW_ERROR_MEMORY_MALLOC_FAILED;
        return;
    }
    // The sheets are added in this order, which is the order of their tabs.
    l.schede = workbook_add_worksheet(l.wb, kSchede);
    l.riepilogo = workbook_add_worksheet(l.wb, kRiepilogo);
    l.codici = workbook_add_worksheet(l.wb, kCodici);
    l.grassetto = workbook_add_format(l.wb);
    format_set_bold(l.grassetto);
    l.titoloColonna = workbook_add_format(l.wb);
    format_set_bold(l.titoloColonna);
    format_set_align(l.titoloColonna, LXW_ALIGN_RIGHT);
    l.etichetta = workbook_add_format(l.wb);
    format_set_italic(l.etichetta);
    format_set_text_wrap(l.etichetta);
    format_set_align(l.etichetta, LXW_ALIGN_VERTICAL_TOP);
    l.data = workbook_add_format(l.wb);
    format_set_num_format(l.data, "dd/mm/yyyy");
    l.dataOra = workbook_add_format(l.wb);
    format_set_num_format(l.dataOra, "dd/mm/yyyy hh:mm:ss");

    // m_codificato[i] is the index in CampiCodificati of the coded field named like schema field
    // i, or -1. If a name occurs twice among the coded fields, the later one wins.
    const QList<FieldDef>& schema = SchemaScheda();
    m_codificato.assign(size_t(schema.size()), -1);
    const QList<CampoCodificato>& codificati = CampiCodificati();
    for (int i = 0; i < schema.size(); ++i)
        for (int k = 0; k < codificati.size(); ++k)
            if (codificati[k].campo == schema[i].name)
                m_codificato[size_t(i)] = k;
}

TabellaXlsx::~TabellaXlsx() {
    // wb is still set only when chiudi never ran, since chiudi clears it after closing.
    if (m_libro->wb)
        workbook_close(m_libro->wb); // an export that failed: the partial file is the caller's to remove
}

void TabellaXlsx::intestazione() {
    Libro& l = *m_libro;
    if (!l.wb)
        return;
    const QList<FieldDef>& schema = SchemaScheda();
    // Column 0 is the file name, column 1 the folder, and the field columns run from 2 to
    // schema.size() + 1.
    worksheet_set_column(l.schede, 0, 0, 34, nullptr);
    worksheet_set_column(l.schede, 1, 1, 12, nullptr);
    worksheet_set_column(l.schede, 2, lxw_col_t(schema.size() + 1), 14, nullptr);
    // Row 0 holds the field names and row 1 their printed labels; field i sits in column i + 2 on
    // every row.
    l.testo(l.schede, 0, 0, QStringLiteral("File"), l.grassetto);
    l.testo(l.schede, 0, 1, QStringLiteral("Cartella"), l.grassetto);
    for (int i = 0; i < schema.size(); ++i)
        l.testo(l.schede, 0, i + 2, schema[i].name, l.grassetto);
    // Rows are written in order: the height of the labels' row is set once the names are written.
    worksheet_set_row(l.schede, 1, 45, nullptr);
    l.testo(l.schede, 1, 0, QStringLiteral("File della scheda"), l.etichetta);
    l.testo(l.schede, 1, 1, QStringLiteral("Cartella"), l.etichetta);
    for (int i = 0; i < schema.size(); ++i)
        l.testo(l.schede, 1, i + 2, EtichettaCampo(schema[i].name), l.etichetta);
    // Freezing at (2, 2) keeps both header rows and the file and folder columns in sight.
    worksheet_freeze_panes(l.schede, 2, 2);
    // "Codici" is its own sheet, so filling it now does not disturb the row order of "Schede".
    scriviCodici();
}

void TabellaXlsx::riga(const QString& nomeFile, const QString& cartella, const TabellaSchede::Riga& valori) {
    Libro& l = *m_libro;
    // The form is counted before the check on wb, so the outcome counts do not depend on the
    // workbook.
    m_riepilogo.aggiungi(valori);
    if (!l.wb)
        return;
    // Data rows start at 2, below the two header rows.
    const int r = m_riga++;
    l.testo(l.schede, r, 0, nomeFile);
    l.testo(l.schede, r, 1, cartella);
    const QList<FieldDef>& schema = SchemaScheda();
    // Index i serves valori, schema and m_codificato alike, so the values must follow the order of
    // SchemaScheda.
    for (qsizetype i = 0; i < valori.size(); ++i) {
        // A null value leaves the cell empty.
        if (valori.isNull(i))
            continue;
        const int c = int(i) + 2;
        const FieldKind kind = valori.kind(i);
        const QVariant& v = valori.valore(i);
        // With the meanings on, a coded field is written as text whatever its kind, so a numeric
        // code gets a text cell.
        if (m_significati && m_codificato[size_t(i)] >= 0) {
            const QString codice = kind == FieldKind::Boolean
                                       ? (v.toBool() ? QStringLiteral("Sì") : QStringLiteral("No"))
                                       : TabellaSchede::testoValore(kind, v);
            const QString significato = SignificatoDi(schema[i].name, v);
            // A meaning that only repeats the code (the storeys 1 to 12) is not written twice.
            const bool nuovo = !significato.isEmpty() && significato != codice;
            // simplified() folds the line breaks and runs of spaces of a printed meaning into
            // single spaces.
            l.testo(l.schede, r, c,
                    nuovo ? codice + QStringLiteral(" – ") + significato.simplified() : codice);
            continue;
        }
        switch (kind) {
        case FieldKind::AutoInc:
        case FieldKind::SmallInt:
        case FieldKind::Integer:
        case FieldKind::LargeInt:
            // Every integer kind becomes a spreadsheet number, which is a double.
            l.numero(l.schede, r, c, double(v.toLongLong()));
            break;
        case FieldKind::Float:
            l.numero(l.schede, r, c, v.toDouble());
            break;
        case FieldKind::Boolean:
            l.utf8(l.schede, r, c, v.toBool() ? "S\xC3\xAC" : "No"); // "Sì"
            break;
        case FieldKind::DateTime: {
            const QDateTime dt = v.toDateTime();
            // A DateTime at exactly midnight is shown with the date-only format.
            l.istante(l.schede, r, c, dt, dt.time() != QTime(0, 0));
            break;
        }
        case FieldKind::Date:
            l.istante(l.schede, r, c, QDateTime(v.toDate(), QTime(0, 0)), false);
            break;
        case FieldKind::String:
        case FieldKind::Memo:
            // Most texts are plain ASCII: their bytes are already UTF-8 and go to the cell as
            // they are, without passing through a QString.
            if (l.ascii(l.schede, r, c, v.toByteArray(), kind == FieldKind::String))
                break;
            [[fallthrough]];
        case FieldKind::Time:
        case FieldKind::WideString:
        case FieldKind::Graphic:
        case FieldKind::Blob: {
            // A line break in a cell is LF alone; a CR would show as a code.
            QString t = TabellaSchede::testoValore(kind, v);
            // Replacing "\r\n" first turns each pair into a single LF, and then a lone CR becomes
            // LF, so "a\r\nb\rc" gives "a\nb\nc".
            if (t.contains(u'\r'))
                t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
            // kMaxTesto counts UTF-16 units. If the last kept unit is a high surrogate, the cut
            // falls one earlier, so no pair is split and the cell gets 32766 units.
            if (t.size() > kMaxTesto) {
                t.truncate(t[kMaxTesto - 1].isHighSurrogate() ? kMaxTesto - 1 : kMaxTesto);
                if (m_avviso)
                    m_avviso(nomeFile, QStringLiteral(
                                           "%1 tagliato a %2 caratteri, quanti ne tiene una cella (il CSV lo "
                                           "contiene intero)")
                                           .arg(schema[i].name)
                                           .arg(kMaxTesto));
            }
            l.testo(l.schede, r, c, t);
            break;
        }
        }
    }
}

void TabellaXlsx::scriviCodici() {
    Libro& l = *m_libro;
    worksheet_set_column(l.codici, 0, 0, 28, nullptr);
    worksheet_set_column(l.codici, 1, 1, 40, nullptr);
    worksheet_set_column(l.codici, 2, 2, 8, nullptr);
    worksheet_set_column(l.codici, 3, 3, 90, nullptr);
    // Column 0 holds the field name, 1 its label, 2 the code and 3 the meaning.
    const char* const titoli[] = {"Campo", "Etichetta", "Codice", "Significato"};
    for (int c = 0; c < 4; ++c)
        l.testo(l.codici, 0, c, QString::fromLatin1(titoli[c]), l.grassetto);
    worksheet_freeze_panes(l.codici, 1, 0);
    // There is one row per code from row 1, under the frozen header.
    int r = 1;
    for (const CampoCodificato& campo : CampiCodificati()) {
        for (const Codice& k : campo.codici) {
            l.testo(l.codici, r, 0, campo.campo);
            l.testo(l.codici, r, 1, EtichettaCampo(campo.campo));
            // The code as the column of its field in "Schede" holds it.
            if (k.valore.typeId() == QMetaType::Bool)
                l.testo(l.codici, r, 2, k.valore.toBool() ? QStringLiteral("Sì") : QStringLiteral("No"));
            else if (k.valore.typeId() == QMetaType::Int)
                l.numero(l.codici, r, 2, k.valore.toInt());
            else
                l.testo(l.codici, r, 2, k.valore.toString());
            l.testo(l.codici, r, 3, k.testo.simplified());
            ++r;
        }
    }
    // The filter spans row 0 to the last code row. With no codes, r − 1 is 0 and it covers the
    // header alone.
    worksheet_autofilter(l.codici, 0, 0, lxw_row_t(r - 1), 3);
}

// Each summary row puts its key in column 0 and the municipality name in 1. The n = 7 counts go in
// columns 2 to 8 (C to I) and their sum in 9 (J); the chart goes at column 10, right of the table.
void TabellaXlsx::scriviRiepilogo() {
    Libro& l = *m_libro;
    lxw_worksheet* ws = l.riepilogo;
    const int n = RiepilogoEsiti::kColonne;
    worksheet_set_column(ws, 0, 0, 22, nullptr);
    worksheet_set_column(ws, 1, 1, 28, nullptr);
    worksheet_set_column(ws, 2, lxw_col_t(n), 7, nullptr);
    // Column 1 + n = 8 is the last count, "non indicato", made wider for its header.
    worksheet_set_column(ws, lxw_col_t(1 + n), lxw_col_t(1 + n), 12, nullptr); // "non indicato"
    worksheet_set_column(ws, lxw_col_t(2 + n), lxw_col_t(2 + n), 8, nullptr);
    // r is shared by the three blocks through the lambda, so each block starts where the previous
    // one ended.
    int r = 0;
    // One block: its title, the header, a row per key with its counts and their sum, the totals.
    const auto blocco = [&](const QString& titolo, const QString& chiave1, const QString& chiave2,
                            const auto& mappa, const auto& scriviChiave) {
        l.testo(ws, r++, 0, titolo, l.grassetto);
        l.testo(ws, r, 0, chiave1, l.grassetto);
        if (!chiave2.isEmpty())
            l.testo(ws, r, 1, chiave2, l.grassetto);
        for (int c = 0; c < n; ++c)
            l.testo(ws, r, 2 + c, RiepilogoEsiti::intestazione(c), l.titoloColonna);
        l.testo(ws, r++, 2 + n, QStringLiteral("Totale"), l.titoloColonna);
        // prima to ultima are the block's data rows; with an empty map, ultima is prima − 1.
        const int prima = r;
        for (const auto& [chiave, conteggi] : mappa) {
            scriviChiave(r, chiave);
            int somma = 0;
            for (int c = 0; c < n; ++c) {
                l.numero(ws, r, 2 + c, conteggi[size_t(c)]);
                somma += conteggi[size_t(c)];
            }
            l.numero(ws, r++, 2 + n, somma);
        }
        const int ultima = r - 1;
        // The totals row writes totale() itself, not a sum of the rows above it.
        l.testo(ws, r, 0, QStringLiteral("Totale"), l.grassetto);
        int somma = 0;
        for (int c = 0; c < n; ++c) {
            l.numero(ws, r, 2 + c, m_riepilogo.totale()[size_t(c)], l.grassetto);
            somma += m_riepilogo.totale()[size_t(c)];
        }
        l.numero(ws, r++, 2 + n, somma, l.grassetto);
        // One blank row is left between blocks.
        ++r;
        // For example, the first block has its title at row 0 and its header at row 1. Three
        // municipalities fill rows 2 to 4, the totals take row 5, and (2, 4) comes back.
        return std::pair{prima, ultima};
    };

    const auto [primoComune, ultimoComune] =
        blocco(QStringLiteral("Esiti per comune"), QStringLiteral("Codice ISTAT"), QStringLiteral("Comune"),
               m_riepilogo.perComune(), [&](int riga, const RiepilogoEsiti::Comune& c) {
                   l.testo(ws, riga, 0, c.istat);
                   l.testo(ws, riga, 1, c.nome);
               });
    blocco(QStringLiteral("Esiti per squadra"), QStringLiteral("Squadra"), QString(),
           m_riepilogo.perSquadra(), [&](int riga, const QString& s) { l.testo(ws, riga, 0, s); });
    blocco(QStringLiteral("Esiti per data del sopralluogo"), QStringLiteral("Data"), QString(),
           m_riepilogo.perData(), [&](int riga, const QDate& d) {
               // Forms without a date are keyed by an invalid date and show as "senza data".
               if (d.isValid())
                   l.istante(ws, riga, 0, QDateTime(d, QTime(0, 0)), false);
               else
                   l.testo(ws, riga, 0, QStringLiteral("senza data"));
           });

    // Without a municipality, ultimoComune is below primoComune and there is nothing to plot.
    if (m_riepilogo.perComune().empty())
        return;
    // The outcomes per municipality, one bar per municipality, its outcomes stacked.
    lxw_chart* grafico = workbook_add_chart(l.wb, LXW_CHART_COLUMN_STACKED);
    // The categories are the names in column 1 (B). With rows 2 to 4, they are
    // "=Riepilogo!$B$3:$B$5"; series A takes "=Riepilogo!$C$3:$C$5" and its name from the header
    // cell "=Riepilogo!$C$2:$C$2".
    const QByteArray categorie = intervallo(kRiepilogo, 1, primoComune, ultimoComune);
    for (int c = 0; c < n; ++c) {
        lxw_chart_series* s =
            chart_add_series(grafico, categorie.constData(),
                             intervallo(kRiepilogo, 2 + c, primoComune, ultimoComune).constData());
        const QByteArray nome = intervallo(kRiepilogo, 2 + c, primoComune - 1, primoComune - 1);
        chart_series_set_name(s, nome.constData());
    }
    chart_title_set_name(grafico, "Esiti di agibilità per comune");
    chart_axis_set_name(grafico->y_axis, "Schede");
    chart_legend_set_position(grafico, LXW_CHART_LEGEND_RIGHT);
    lxw_chart_options posto{};
    posto.x_scale = 1.5;
    posto.y_scale = 1.5;
    // Only the result of inserting the chart goes to annota.
    l.annota(worksheet_insert_chart_opt(ws, 0, lxw_col_t(3 + n), grafico, &posto));
}

bool TabellaXlsx::chiudi(QString* motivo) {
    Libro& l = *m_libro;
    if (l.wb) {
        // The filter's header is the labels row 1, and it reaches the last form row m_riga − 1
        // across columns 0 to schema.size() + 1. With no form, it covers row 1 alone.
        if (m_riga > 2)
            worksheet_autofilter(l.schede, 1, 0, lxw_row_t(m_riga - 1), lxw_col_t(SchemaScheda().size() + 1));
        else
            worksheet_autofilter(l.schede, 1, 0, 1, lxw_col_t(SchemaScheda().size() + 1));
        // The summary needs every form counted, so it is written only now.
        scriviRiepilogo();
        const lxw_error e = workbook_close(l.wb);
        // Cleared so the destructor does not close the workbook a second time.
        l.wb = nullptr;
        // A close error is kept only if no earlier write failed.
        l.annota(e);
    }
    if (l.errore == LXW_NO_ERROR)
        return true;
    if (motivo)
        *motivo = QString::fromUtf8(lxw_strerror(l.errore));
    return false;
}
