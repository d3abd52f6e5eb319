#pragma once

#include <QByteArray>
#include <QIODevice>
#include <vector>

// Serves the bytes of an XML document to QXmlStreamReader so that no token it reports is long.
// The reader holds each token whole as UTF-16 text: a form of 60 MB in one run of character data
// would cost it 120 MB, and as much again to whoever copies the text out. Here a run of character
// data inside the document's element is cut every kPezzo bytes by an empty comment (in a CDATA
// section, by closing and opening it again): the reader reports the pieces as Characters tokens
// that, joined, are the run's text, and checks every byte as before. With attributiCorti a value
// of an attribute is served only up to about kPezzo bytes, for a reader that looks at a few short
// attributes and has no use for the long ones.
//
// Only a document in UTF-8 is cut (no declared encoding, or UTF-8): the cuts fall between whole
// characters, never inside a reference, a line end "\r\n" or "]]>". Any other document, or one
// whose markup cannot be followed (a DTD, a tag never closed), is served from there on as it is.
class XmlAPezzi : public QIODevice {
public:
    static constexpr qsizetype kPezzo = 64 * 1024;

    // senzaCodifica: the text was decoded already; the encoding its XML declaration may name is
    // left out, so it is not heeded a second time. pezzo: the length of the pieces (smaller for
    // the fuzz target, whose documents are small).
    XmlAPezzi(const QByteArray& dati, bool attributiCorti, bool senzaCodifica = false,
              qsizetype pezzo = kPezzo);

    // The column a reader of this device reports at a character offset, as it is in the data as
    // given: the characters of the joints on that line do not count, those left out do.
    qint64 colonnaNeiDati(qint64 offset, qint64 colonna) const;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Taglio {
        qsizetype pos;       // where in the data
        qsizetype salto;     // bytes left out from there
        const char* inserto; // served in their place
        qint64 saltati = 0;  // characters (UTF-16) of the bytes left out
        qint64 servito = -1; // characters (UTF-16) served before the insert, once it is served
    };

    void pianifica(qsizetype inizio);
    void taglia(qsizetype da, qsizetype a, const char* inserto);
    qsizetype puntoSicuro(qsizetype p, qsizetype fine) const;

    const QByteArray m_dati;
    bool m_attributiCorti;
    qsizetype m_pezzo;
    std::vector<Taglio> m_tagli;
    size_t m_prossimo = 0;   // the next cut
    qsizetype m_pos = 0;     // the next byte of the data
    qsizetype m_inserto = 0; // bytes of the next cut's insert served so far
    qint64 m_caratteri = 0;  // characters (UTF-16) served so far
};
