/*
 * Writes the forms as a GeoJSON FeatureCollection in pieces: intestazione opens the collection,
 * riga adds one Feature per form whose coordinates convert, and finish closes it. Fields are found
 * by schema name through a lookup built once, and their values are read as trimmed text. Every
 * piece goes through scrivi, which stops feeding the sink after its first refusal.
 */
#include "office/MappaGeoJson.h"

#include "form/Codici.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

int posizione(const QString& nome) {
    // Built on the first call and kept. An unknown name gives -1, and when a name repeats, its
    // later position wins.
    static const QHash<QString, int> perNome = [] {
        QHash<QString, int> h;
        const QList<FieldDef>& schema = SchemaScheda();
        for (int i = 0; i < schema.size(); ++i)
            h.insert(schema[i].name, i);
        return h;
    }();
    return perNome.value(nome, -1);
}

QString testo(const TabellaSchede::Riga& r, const char* campo) {
    const int i = posizione(QLatin1String(campo));
    return i < 0 || r.isNull(i) ? QString() : TabellaSchede::testoValore(r.kind(i), r.valore(i)).trimmed();
}

// The address as the paper writes it: the kind of street and its name, or the description of an
// address of another kind, then the house number.
QString indirizzo(const TabellaSchede::Riga& r) {
    const int tipo = posizione(QStringLiteral("S1_TipoIndirizzo"));
    const QVariant codice = r.isNull(tipo) ? QVariant() : r.valore(tipo);
    QString s;
    // With code 5 and a non-empty S1_TipoAltro, that description replaces the street.
    if (codice.isValid() && codice.toInt() == 5 && !testo(r, "S1_TipoAltro").isEmpty()) {
        s = testo(r, "S1_TipoAltro");
    } else {
        s = testo(r, "S1_Via");
        const QString via = SignificatoDi(QStringLiteral("S1_TipoIndirizzo"), codice);
        // The code's meaning is put in front only when the street does not already begin with it,
        // ignoring case, so a street typed with its kind is not doubled.
        if (!s.isEmpty() && !via.isEmpty() && codice.toInt() != 5 && !s.startsWith(via, Qt::CaseInsensitive))
            s = via + u' ' + s;
    }
    const QString civico = testo(r, "S1_NumeroCivico");
    // The house number follows after ", ", or stands alone when there is no street: number 12 with
    // no street gives "12".
    if (!civico.isEmpty())
        s += (s.isEmpty() ? QString() : QStringLiteral(", ")) + civico;
    return s;
}

// Degrees to seven decimals: about a centimetre, well below what a form's coordinates say.
double arrotonda(double gradi) {
    // For example, 12.123456789 becomes 12.1234568.
    return std::round(gradi * 1e7) / 1e7;
}

} // namespace

MappaGeoJson::MappaGeoJson(Sink sink, Rifiuto rifiutata)
    : m_sink(std::move(sink)), m_rifiutata(std::move(rifiutata)) {}

void MappaGeoJson::scrivi(QByteArrayView b) {
    // Once a write fails, no more bytes reach the sink, so the output is cut off rather than left
    // with a gap.
    if (!m_failed && !m_sink(b))
        m_failed = true;
}

void MappaGeoJson::intestazione() {
    scrivi("{\"type\":\"FeatureCollection\",\"features\":[");
}

void MappaGeoJson::riga(const QString& nomeFile, const QString& cartella, const TabellaSchede::Riga& r) {
    QString motivo;
    const std::optional<CoordinateUtm::LonLat> p = m_coordinate.converti(
        testo(r, "S1_Fuso"), testo(r, "S1_CoordinataE"), testo(r, "S1_CoordinataN"), &motivo);
    // Rejected forms are reported, and are neither written nor counted.
    if (!p) {
        if (m_rifiutata)
            m_rifiutata(nomeFile, motivo);
        return;
    }
    QJsonObject proprieta;
    proprieta.insert(QStringLiteral("file"), nomeFile);
    proprieta.insert(QStringLiteral("cartella"), cartella);
    proprieta.insert(QStringLiteral("squadra"), testo(r, "S1_Squadra"));
    proprieta.insert(QStringLiteral("scheda"), testo(r, "S1_SchedaN"));
    proprieta.insert(QStringLiteral("data"), testo(r, "S1_Data"));
    // The municipality code is the province code followed by the municipality's own code, joined
    // as text.
    proprieta.insert(QStringLiteral("istat_comune"), testo(r, "S1_IstatProv") + testo(r, "S1_IstatComune"));
    proprieta.insert(QStringLiteral("comune"), testo(r, "S1_Comune"));
    proprieta.insert(QStringLiteral("indirizzo"), indirizzo(r));
    const int esito = posizione(QStringLiteral("S8_Esito"));
    proprieta.insert(QStringLiteral("esito"), testo(r, "S8_Esito"));
    proprieta.insert(QStringLiteral("esito_significato"),
                     r.isNull(esito) ? QString()
                                     : SignificatoDi(QStringLiteral("S8_Esito"), r.valore(esito)));
    const QJsonObject geometria{
        {QStringLiteral("type"), QStringLiteral("Point")},
        {QStringLiteral("coordinates"), QJsonArray{arrotonda(p->lon), arrotonda(p->lat)}}};
    const QJsonObject punto{{QStringLiteral("type"), QStringLiteral("Feature")},
                            {QStringLiteral("geometry"), geometria},
                            {QStringLiteral("properties"), proprieta}};
    // A comma goes before every feature but the first. m_punti counts features, including those
    // written after the sink failed.
    if (m_punti++ > 0)
        scrivi(",");
    scrivi("\n");
    scrivi(QJsonDocument(punto).toJson(QJsonDocument::Compact));
}

bool MappaGeoJson::finish() {
    // Also returns false when only this last write was refused.
    scrivi("\n]}\n");
    return !m_failed;
}
