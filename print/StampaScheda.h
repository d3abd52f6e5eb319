#pragma once

#include <QDate>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

class Dataset;
class QPagedPaintDevice;
class QPainter;

// A printed survey form: the three pages of the paper form with the record's values, as form/
// draws them (DrawFilledPage), as vector graphics. One sheet per page, the page scaled to
// fit inside the sheet's margins, then continuation sheets with the whole of each text cut in
// its box; under each sheet a footer line with the file name, "Pagina N di M" and the date of
// printing. Texts stay texts on the device.
class StampaScheda {
public:
    // Draws onto the device, whose page layout the caller has set (see impostaPagina). Nothing is
    // drawn until the first form is added.
    explicit StampaScheda(QPagedPaintDevice* device, const QDate& dataStampa = QDate::currentDate());
    ~StampaScheda();
    StampaScheda(const StampaScheda&) = delete;
    StampaScheda& operator=(const StampaScheda&) = delete;

    // A4 portrait with 10 mm margins.
    static void impostaPagina(QPagedPaintDevice& device);

    // Adds the three sheets of one form: the current record of the dataset, under the given file
    // name. Raises VarnoError when the device cannot be painted on.
    void aggiungi(const Dataset& scheda, const QString& nomeFile);
    // Ends the painting; false when the device reports a failure.
    bool fine();
    int fogli() const { return m_fogli; }

    // Where page coordinates land on a sheet whose printable area (inside the margins) is `area`,
    // in the same units: the page scaled to fit above the footer line, centred across.
    static QRectF areaPagina(int pagina, const QRectF& area);

private:
    QPagedPaintDevice* m_device;
    QDate m_data;
    QPainter* m_painter = nullptr;
    int m_fogli = 0;
};

// Writes forms into one PDF file that replaces `path` only once it is complete. Raises VarnoError
// with an Italian message when the file cannot be written; the earlier file is then unchanged.
class DocumentoPdf {
public:
    explicit DocumentoPdf(const QString& path, const QDate& dataStampa = QDate::currentDate());
    ~DocumentoPdf(); // without chiudi() nothing is written
    DocumentoPdf(const DocumentoPdf&) = delete;
    DocumentoPdf& operator=(const DocumentoPdf&) = delete;

    void aggiungi(const Dataset& scheda, const QString& nomeFile);
    void chiudi();

private:
    struct Impl;
    Impl* d;
};
