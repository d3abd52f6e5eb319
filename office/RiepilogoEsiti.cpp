/*
 * Tallies forms by outcome per municipality, per squad, per day and overall, in seven columns: A
 * to F, and one for any other or missing outcome. Field positions are resolved once, in the
 * constructor.
 */
#include "office/RiepilogoEsiti.h"

#include <QDateTime>

namespace {

int posizione(const char* nome) {
    const QList<FieldDef>& schema = SchemaScheda();
    for (int i = 0; i < schema.size(); ++i)
        if (schema[i].name == QLatin1String(nome))
            return i;
    // Aborts the program when the schema lacks the field.
    qFatal("no field %s", nome);
}

QString testo(const TabellaSchede::Riga& r, int i) {
    return r.isNull(i) ? QString() : TabellaSchede::testoValore(r.kind(i), r.valore(i)).trimmed();
}

} // namespace

RiepilogoEsiti::RiepilogoEsiti()
    : m_esito(posizione("S8_Esito")), m_prov(posizione("S1_IstatProv")),
      m_comune(posizione("S1_IstatComune")), m_nome(posizione("S1_Comune")),
      m_squadra(posizione("S1_Squadra")), m_data(posizione("S1_Data")) {}

QString RiepilogoEsiti::intestazione(int colonna) {
    return colonna < 6 ? QString(QChar(u'A' + colonna)) : QStringLiteral("non indicato");
}

void RiepilogoEsiti::aggiungi(const TabellaSchede::Riga& r) {
    const QString esito = testo(r, m_esito);
    int c = 6;
    // Only a single letter from A to F picks a column: "C" gives 2, while "c", "AB" or an empty
    // outcome stay in column 6.
    if (esito.size() == 1 && esito[0] >= u'A' && esito[0] <= u'F')
        c = esito[0].unicode() - u'A';
    ++m_comuni[{testo(r, m_prov) + testo(r, m_comune), testo(r, m_nome)}][c];
    ++m_squadre[testo(r, m_squadra)][c];
    QDate giorno;
    // Forms without a date-time value share the row of the null date.
    if (!r.isNull(m_data) && r.kind(m_data) == FieldKind::DateTime)
        giorno = r.valore(m_data).toDateTime().date();
    ++m_date[giorno][c];
    ++m_totale[c];
}
