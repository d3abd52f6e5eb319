/*
 * Writes the forms table as CSV through a CsvWriter: intestazione writes the header row, and each
 * riga writes the file name, the folder and one cell per form-record field. The file name, the
 * folder and text-kind values pass through testoProtetto; values of other kinds are written as
 * testoValore gives them.
 */
#include "record/TabellaCsv.h"

#include "record/CsvWriter.h"

namespace {

// A number as a spreadsheet reads one: a sign, digits with at most one decimal point or comma,
// an optional exponent.
bool sembraNumero(QStringView t) {
    // The scan takes a sign, ASCII digits with at most one '.' or ',', then an optional exponent
    // with its own sign. "-1,5e3" passes, while "-", "+1e" and "-1a" fail because no character may
    // follow.
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    qsizetype cifre = 0;
    bool separatore = false;
    for (; i < t.size(); ++i) {
        // Only ASCII digits count, because isDigit also accepts digits of other scripts.
        if (t[i].isDigit() && t[i].unicode() < 128)
            ++cifre;
        else if ((t[i] == u'.' || t[i] == u',') && !separatore)
            separatore = true;
        else
            break;
    }
    if (cifre == 0)
        return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        const qsizetype inizio = i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
            ++i;
        if (i == inizio)
            return false;
    }
    return i == t.size();
}

} // namespace

TabellaCsv::TabellaCsv(CsvWriter& out) : m_out(out) {}

QString TabellaCsv::testoProtetto(const QString& testo) {
    // Leading apostrophes are skipped before the test, so "'=A1" gets one more and becomes
    // "''=A1". An empty text or one made only of apostrophes comes back as it is, and "-12.5"
    // stays unprotected because it is a number.
    qsizetype i = 0;
    while (i < testo.size() && testo[i] == u'\'')
        ++i;
    if (i == testo.size())
        return testo;
    const QChar c = testo[i];
    if ((c == u'=' || c == u'+' || c == u'-' || c == u'@') && !sembraNumero(QStringView(testo).mid(i)))
        return u'\'' + testo;
    return testo;
}

void TabellaCsv::intestazione() {
    m_out.fieldUtf8("File");
    m_out.fieldUtf8("Cartella");
    for (const FieldDef& f : SchemaScheda())
        m_out.field(f.name);
    m_out.endRow();
}

void TabellaCsv::riga(const QString& nomeFile, const QString& cartella, const TabellaSchede::Riga& valori) {
    m_out.field(testoProtetto(nomeFile));
    m_out.field(testoProtetto(cartella));
    for (qsizetype i = 0; i < valori.size(); ++i) {
        // A null cell is written empty, whatever its kind.
        if (valori.isNull(i)) {
            m_out.emptyField();
            continue;
        }
        const FieldKind kind = valori.kind(i);
        const QString testo = TabellaSchede::testoValore(kind, valori.valore(i));
        // Numbers, dates and picture descriptions are never protected, so a negative number stays
        // a number in the spreadsheet.
        const bool eTesto =
            kind == FieldKind::String || kind == FieldKind::Memo || kind == FieldKind::WideString;
        m_out.field(eTesto ? testoProtetto(testo) : testo);
    }
    m_out.endRow();
}
