#pragma once

#include "record/TabellaSchede.h"

class CsvWriter;

// The table of forms as CSV text: a header row "File", "Cartella" and the field names, then each
// form's values in the text form of TabellaSchede::testoValore.
//
// The values stay as the form holds them, with one exception that a program reading the table can
// undo: a text that a spreadsheet would take for a formula (after any apostrophes it begins with,
// it begins with "=", "+", "-" or "@" and is not a number) gets one apostrophe in front, so that
// a spreadsheet shows the text instead of computing it. Dropping one leading apostrophe from such
// a cell gives the text back.
class TabellaCsv : public TabellaSchede::Destinazione {
public:
    explicit TabellaCsv(CsvWriter& out);

    void intestazione() override;
    void riga(const QString& nomeFile, const QString& cartella, const TabellaSchede::Riga& valori) override;

    // The text as the table writes it.
    static QString testoProtetto(const QString& testo);

private:
    CsvWriter& m_out;
};
