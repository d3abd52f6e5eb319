#pragma once

#include "record/FieldDef.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

class Dataset;

// The table of forms for the office: the columns "File", "Cartella" and the fields of the form
// record in record order, one row per form with its values as the form holds them. Each row goes
// straight to a destination (a CSV text, a workbook, a map); the table keeps nothing of a form
// once its row is written.
class TabellaSchede {
public:
    // A picture of a written row, for whoever keeps picture files beside the table.
    struct Immagine {
        QString campo;
        QByteArray dati; // the picture file's bytes
    };

    // One form's values by the position of their field in the form record. A field the file
    // lacks reads as null.
    class Riga {
    public:
        qsizetype size() const { return qsizetype(m_colonna->size()); }
        bool isNull(qsizetype i) const { return !valore(i).isValid(); }
        const QVariant& valore(qsizetype i) const;
        // The kind of the value: the kind of the file's column, which a file from elsewhere may
        // hold in another kind than the form record's.
        FieldKind kind(qsizetype i) const;

    private:
        friend class TabellaSchede;
        const QList<QVariant>* m_valori = nullptr;
        const QList<FieldDef>* m_colonne = nullptr;
        const std::vector<int>* m_colonna = nullptr;
    };

    class Destinazione {
    public:
        virtual ~Destinazione() = default;
        virtual void intestazione() = 0;
        virtual void riga(const QString& nomeFile, const QString& cartella, const Riga& valori) = 0;
    };

    explicit TabellaSchede(Destinazione& out);

    void scriviIntestazione();
    // One row per record of a loaded form: the file name, its folder's name, then each field of
    // the form record by name (a field the file lacks is an empty cell). The pictures of the rows
    // are appended to *immagini when it is given. Returns the number of rows written.
    int scriviRighe(const QString& nomeFile, const QString& cartella, const Dataset& scheda,
                    QList<Immagine>* immagini = nullptr);

    // A value in the table: texts decoded from Windows-1252 (a text ends at a zero byte, a memo is
    // whole), numbers in decimal, booleans 1 and 0, dates yyyy-MM-dd with " hh:mm:ss" (and
    // ".zzz" when there are milliseconds) unless the time is midnight, pictures as their format
    // and size ("JPEG 123456"), null as the empty text.
    static QString testoValore(FieldKind kind, const QVariant& value);
    // "JPEG 123456": the format of the stored picture and the size of the picture file.
    static QString descrizioneImmagine(const QByteArray& stored);
    // The picture file inside stored bytes (a legacy 8-byte header is not part of it).
    static QByteArray datiImmagine(const QByteArray& stored);
    // The name of a picture's file: the form file's name without its extension, "_", the field,
    // and the extension of the picture's format ("Sq12_n0007_(05-03-2009)_S9_Foto.jpg").
    static QString nomeFileImmagine(const QString& nomeFileScheda, const QString& campo,
                                    const QByteArray& dati);

private:
    void mappaColonne(const Dataset& scheda);

    Destinazione& m_out;
    std::vector<int> m_colonna; // for each field of the form record, its column in the form, or -1
    QList<QString> m_nomiVisti; // the column names m_colonna was made for
};
