/*
 * Builds the forms table one form at a time. For each form it maps the fields of the form-record
 * schema to the form's own columns by name, then hands each record to the destination as a Riga
 * that reads values and kinds through that map. The map is rebuilt only when the column names
 * differ from the previous form's. testoValore turns values into text, and stored pictures are
 * stripped of their legacy header before being described or named by their detected format.
 */
#include "record/TabellaSchede.h"

#include "record/Cp1252.h"
#include "record/Dataset.h"
#include "record/PictureFormat.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTime>

namespace {

QString testoData(const QDate& d) {
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString testoOra(const QTime& t) {
    // Milliseconds appear only when nonzero, so a time with none shows as hh:mm:ss without ".000".
    return t.toString(t.msec() != 0 ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
}

} // namespace

const QVariant& TabellaSchede::Riga::valore(qsizetype i) const {
    static const QVariant nullo;
    const int c = (*m_colonna)[size_t(i)];
    // A field whose column is -1, or whose index lies past the record's values, reads as an
    // invalid QVariant, which isNull treats as null. The static keeps the returned reference
    // valid.
    return c < 0 || c >= m_valori->size() ? nullo : (*m_valori)[c];
}

FieldKind TabellaSchede::Riga::kind(qsizetype i) const {
    const int c = (*m_colonna)[size_t(i)];
    // A field with no column takes the form record's kind; otherwise the kind of the file's column
    // is used.
    return c < 0 ? SchemaScheda()[i].kind : (*m_colonne)[c].kind;
}

TabellaSchede::TabellaSchede(Destinazione& out) : m_out(out) {}

void TabellaSchede::scriviIntestazione() {
    m_out.intestazione();
}

void TabellaSchede::mappaColonne(const Dataset& scheda) {
    const QList<FieldDef>& colonne = scheda.columns();
    bool uguali = colonne.size() == m_nomiVisti.size();
    for (qsizetype i = 0; uguali && i < colonne.size(); ++i)
        uguali = colonne[i].name == m_nomiVisti[i];
    // The check on m_colonna forces a build on the first call, when m_nomiVisti is still empty and
    // an empty column list would otherwise match it.
    if (uguali && !m_colonna.empty())
        return; // the columns of the form before: nearly always those of the form record

    m_nomiVisti.clear();
    QHash<QString, int> perNome;
    for (const FieldDef& c : colonne)
        m_nomiVisti.append(c.name);
    // Going from the end lets each insert overwrite a later column of the same name. With columns
    // A, B, A, the hash ends up with A at 0.
    for (qsizetype i = colonne.size() - 1; i >= 0; --i)
        perNome.insert(colonne[i].name, int(i)); // a repeated name: its first column, as columnIndex
    const QList<FieldDef>& schema = SchemaScheda();
    // Every schema field starts at -1, so a field the form lacks reads as null.
    m_colonna.assign(size_t(schema.size()), -1);
    for (qsizetype i = 0; i < schema.size(); ++i)
        m_colonna[size_t(i)] = perNome.value(schema[i].name, -1);
}

int TabellaSchede::scriviRighe(const QString& nomeFile, const QString& cartella, const Dataset& scheda,
                               QList<Immagine>* immagini) {
    mappaColonne(scheda);
    const QList<FieldDef>& colonne = scheda.columns();
    const QList<FieldDef>& schema = SchemaScheda();
    // One Riga is reused for every record, with only its value pointer moved. It points into
    // scheda and m_colonna, so the destination must not keep it past its call.
    Riga r;
    r.m_colonne = &colonne;
    r.m_colonna = &m_colonna;
    for (const Dataset::Row& riga : scheda.rows()) {
        r.m_valori = &riga;
        m_out.riga(nomeFile, cartella, r);
        if (!immagini)
            continue;
        // Pictures are collected after their row is written, in schema order and stripped of any
        // legacy header. A null picture field adds nothing.
        for (qsizetype i = 0; i < r.size(); ++i) {
            const FieldKind kind = r.kind(i);
            if (!r.isNull(i) && (kind == FieldKind::Graphic || kind == FieldKind::Blob))
                immagini->append({schema[i].name, datiImmagine(r.valore(i).toByteArray())});
        }
    }
    return int(scheda.rows().size());
}

QString TabellaSchede::testoValore(FieldKind kind, const QVariant& value) {
    // An invalid QVariant gives the empty text before the kind is looked at.
    if (!value.isValid())
        return {};
    switch (kind) {
    case FieldKind::String: {
        const QByteArray b = value.toByteArray();
        // A text field ends at its first zero byte, so the bytes "abc", zero, "xy" give "abc".
        const qsizetype zero = b.indexOf('\0');
        return Cp1252::decode(zero >= 0 ? b.left(zero) : b);
    }
    case FieldKind::Memo:
        return Cp1252::decode(value.toByteArray());
    case FieldKind::Graphic:
    case FieldKind::Blob:
        return descrizioneImmagine(value.toByteArray());
    case FieldKind::Boolean:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case FieldKind::DateTime: {
        const QDateTime dt = value.toDateTime();
        QString s = testoData(dt.date());
        // At midnight only yyyy-MM-dd is written; any other time adds a blank and the time.
        if (dt.time() != QTime(0, 0))
            s += u' ' + testoOra(dt.time());
        return s;
    }
    case FieldKind::Date:
        return testoData(value.toDate());
    case FieldKind::Time:
        return testoOra(value.toTime());
    case FieldKind::Float:
        // This gives the shortest text that reads back as the same double: 0.1 gives "0.1".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case FieldKind::WideString:
        return value.toString();
    case FieldKind::AutoInc:
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::LargeInt:
        // The integer kinds share the toLongLong conversion below, as does any kind the switch
        // does not name.
        break;
    }
    return QString::number(value.toLongLong());
}

QByteArray TabellaSchede::datiImmagine(const QByteArray& stored) {
    return SkipLegacyHeader(stored);
}

QString TabellaSchede::descrizioneImmagine(const QByteArray& stored) {
    const QByteArray dati = datiImmagine(stored);
    QString formato = PictureFormatName(DetectPictureFormat(dati), dati);
    // The size is that of the picture file without the legacy header; 40 bytes of no known format
    // give "BIN 40".
    if (formato.isEmpty())
        formato = QStringLiteral("BIN"); // bytes of no picture format we know
    return formato + u' ' + QString::number(dati.size());
}

QString TabellaSchede::nomeFileImmagine(const QString& nomeFileScheda, const QString& campo,
                                        const QByteArray& dati) {
    QString estensione = DefaultExtension(DetectPictureFormat(dati), dati);
    if (estensione.isEmpty())
        estensione = QStringLiteral("bin");
    // completeBaseName drops the folder and only the last extension. "a/b.x.scheda" with field
    // Foto and PNG bytes gives "b.x_Foto.png", and bytes of no known format get "bin".
    return QFileInfo(nomeFileScheda).completeBaseName() + u'_' + campo + u'.' + estensione;
}
