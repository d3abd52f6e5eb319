#pragma once

#include "office/RiepilogoEsiti.h"
#include "record/TabellaSchede.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The table of forms as a workbook for the office, written with libxlsxwriter in its
// constant-memory mode (each row goes to a temporary file as soon as the next one begins):
//  - "Schede": row 1 the field names, row 2 the printed label of each field, then one row per
//    form; panes frozen at the first data cell, a filter on the columns. Cells are typed: texts
//    and codes as text (leading zeros kept), numbers as numbers, dates as dates in the Italian
//    format, booleans "Sì" and "No", pictures as their format and size. With the meanings on,
//    a coded answer shows as its code and printed meaning ("E – Edificio INAGIBILE").
//  - "Riepilogo": the outcomes counted per municipality, squad and survey date, with totals, and
//    a bar chart of the outcomes per municipality.
//  - "Codici": every code of every coded field with its printed meaning.
class TabellaXlsx : public TabellaSchede::Destinazione {
public:
    // A remark for the user about one form (a text cut to the length a cell holds).
    using Avviso = std::function<void(const QString& nomeFile, const QString& testo)>;

    // The workbook is made at `percorso`, its temporary files in `cartellaTemporanea`.
    TabellaXlsx(const QString& percorso, const QString& cartellaTemporanea, bool significati, Avviso avviso);
    ~TabellaXlsx() override;
    TabellaXlsx(const TabellaXlsx&) = delete;
    TabellaXlsx& operator=(const TabellaXlsx&) = delete;

    void intestazione() override;
    void riga(const QString& nomeFile, const QString& cartella, const TabellaSchede::Riga& valori) override;

    // Writes the summary and the codebook and closes the file; false with the reason otherwise.
    bool chiudi(QString* motivo);

    // The most characters a cell holds.
    static constexpr qsizetype kMaxTesto = 32767;

private:
    struct Libro;
    void scriviRiepilogo();
    void scriviCodici();

    std::unique_ptr<Libro> m_libro;
    bool m_significati;
    Avviso m_avviso;
    RiepilogoEsiti m_riepilogo;
    int m_riga = 2;                // the next row of "Schede"
    std::vector<int> m_codificato; // for each field of the form record, its coded field or -1
};
