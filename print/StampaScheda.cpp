/*
 * Prints survey forms through a QPainter that aggiungi opens on the first form and fine closes, so
 * one StampaScheda can put several forms on one device, each form followed by its own continuation
 * sheets. areaPagina fits each form page above a footer band. Texts cut in their boxes are laid
 * out into lines and split into sheets before anything is drawn, because every footer's "Pagina N
 * di M" needs the total. DocumentoPdf connects a QPdfWriter to a device that streams into a
 * SafeFile, and only chiudi commits that file, after the painter has ended.
 */
#include "print/StampaScheda.h"

#include "form/ProgramFont.h"

#include "form/ControlValue.h"
#include "form/PageArt.h"
#include "form/ProgramFont.h"
#include "record/Dataset.h"
#include "record/SafeFile.h"
#include "record/VarnoError.h"

#include <QFontMetricsF>
#include <QIODevice>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace {

// Pages of the paper form drawn for each record; the continuation sheets are numbered after these.
constexpr int kPages = 3;
// The footer line under each page: its height and the gap above it, in millimetres.
constexpr qreal kFooterMm = 4.0;
constexpr qreal kFooterGapMm = 2.0;
} // namespace

StampaScheda::StampaScheda(QPagedPaintDevice* device, const QDate& dataStampa)
    : m_device(device), m_data(dataStampa) {}

StampaScheda::~StampaScheda() {
    // Ends any painting still open so the painter is not left allocated; the result is discarded
    // here.
    fine();
}

void StampaScheda::impostaPagina(QPagedPaintDevice& device) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

QRectF StampaScheda::areaPagina(int pagina, const QRectF& area) {
    const int height = PaginaHeight(pagina);
    if (height <= 0 || area.isEmpty())
        return {};
    // The footer takes its share of the area in the area's own units, as millimetres of a
    // 190 mm wide A4 area.
    const qreal unitsPerMm = area.width() / 190.0;
    // Example: on an area 190 units wide, one unit is one millimetre, so 6 units below the page
    // are kept for the footer and its gap.
    const qreal avail = area.height() - (kFooterMm + kFooterGapMm) * unitsPerMm;
    // The page scales by the tighter of the width and the remaining height, so it never covers the
    // footer. A zero-height page or an empty area returns an empty rectangle above.
    const qreal scale = std::min(area.width() / kPaginaWidth, avail / height);
    const QSizeF size(kPaginaWidth * scale, height * scale);
    // Centred across the sheet and aligned to its top.
    return QRectF(area.left() + (area.width() - size.width()) / 2.0, area.top(), size.width(), size.height());
}

void StampaScheda::aggiungi(const Dataset& scheda, const QString& nomeFile) {
    // The painter begins on the device only with the first form, so later calls draw into the same
    // document; if begin fails, the painter is dropped so that a later call can try again.
    if (!m_painter) {
        m_painter = new QPainter;
        if (!m_painter->begin(m_device)) {
            delete m_painter;
            m_painter = nullptr;
            throw VarnoError(QStringLiteral("Impossibile avviare la stampa"));
        }
    }
    QPainter& p = *m_painter;
    const QRectF area(0, 0, m_device->width(), m_device->height());
    // Device units per millimetre, used to convert every footer measurement.
    const qreal unitsPerMm = m_device->logicalDpiY() / 25.4;
    const qreal pointsPerDeviceUnit = 72.0 / m_device->logicalDpiY();

    // Texts too long for their boxes, printed whole on continuation sheets after page 3.
    const qreal pageScale = areaPagina(1, area).width() / kPaginaWidth;
    // Page 1's scale, multiplied by points per device unit, is what CutTexts is given to judge
    // which texts overflow their boxes.
    const QList<CutText> cut = CutTexts(scheda, pageScale * pointsPerDeviceUnit);
    // The continuation laid out in lines of the sheet's width, then cut into sheets.
    struct Riga {
        QString testo;
        bool titolo;
        qreal spazioSopra;
    };
    QList<QList<Riga>> fogliSeguito;
    // A continuation sheet gets the whole printable area less the footer band, the same room a
    // form page is given.
    const QSizeF sheet(area.width(), area.height() - (kFooterMm + kFooterGapMm) * unitsPerMm);
    const auto carattere = [&](qreal points, bool bold) {
        QFont font = ProgramFont(std::max(1, qRound(points / pointsPerDeviceUnit)), bold);
        font.setStyleStrategy(QFont::PreferNoShaping);
        font.setHintingPreference(QFont::PreferNoHinting); // the same widths on every system
        return font;
    };
    const QFont titolo = carattere(9, true), corpo = carattere(9, false);
    if (!cut.isEmpty()) {
        QList<Riga> righe{
            {QStringLiteral("Testi completi dei campi che non entrano nella loro casella"), true, 0}};
        for (const CutText& t : cut) {
            righe.append({PaperCaption(t.def.field), true, 4 * unitsPerMm});
            for (const QString& riga : RigheTesto(t.text, corpo, sheet.width()))
                righe.append({riga, false, 0});
        }
        qreal y = 0;
        fogliSeguito.append(QList<Riga>());
        for (const Riga& r : righe) {
            const qreal h = QFontMetricsF(r.titolo ? titolo : corpo).lineSpacing() + r.spazioSopra;
            // A line that would pass the sheet's bottom starts a new sheet, unless the current
            // sheet is still empty, so a line taller than a sheet still gets placed and no sheet
            // is left empty.
            if (y + h > sheet.height() && !fogliSeguito.last().isEmpty()) {
                fogliSeguito.append(QList<Riga>());
                y = 0;
            }
            fogliSeguito.last().append(r);
            y += h;
        }
    }
    // The total is fixed before anything is drawn, because every footer prints it.
    const int fogliScheda = kPages + int(fogliSeguito.size());

    const auto piede = [&](int foglio, const QRectF& target) {
        // The footer: file name, sheet number, date of printing.
        p.save();
        QFont f = FormFont();
        // The footer text is 2.8 mm tall, in pixels, and at least one pixel.
        f.setPixelSize(std::max(1, qRound(2.8 * unitsPerMm)));
        p.setFont(f);
        p.setPen(QColor(40, 40, 40));
        // The footer sits at the bottom of the area and spans the same width as the page above it,
        // so it lines up with a page narrowed to fit.
        const QRectF footer(target.left(), area.bottom() - kFooterMm * unitsPerMm, target.width(),
                            kFooterMm * unitsPerMm);
        const int flags = Qt::AlignVCenter | Qt::TextSingleLine;
        p.drawText(footer, flags | Qt::AlignLeft, nomeFile);
        p.drawText(footer, flags | Qt::AlignHCenter,
                   QStringLiteral("Pagina %1 di %2").arg(foglio).arg(fogliScheda));
        p.drawText(footer, flags | Qt::AlignRight, m_data.toString(QStringLiteral("dd/MM/yyyy")));
        p.restore();
    };
    const auto nuovoFoglio = [&] {
        // The device already starts on a first sheet, so newPage is requested only from the second
        // sheet on; m_fogli counts across every form added.
        if (m_fogli > 0 && !m_device->newPage())
            throw VarnoError(QStringLiteral("Impossibile aggiungere un foglio alla stampa"));
        ++m_fogli;
    };

    for (int pagina = 1; pagina <= kPages; ++pagina) {
        nuovoFoglio();
        const QRectF target = areaPagina(pagina, area);
        p.save();
        p.translate(target.topLeft());
        // Both axes use the width ratio; areaPagina keeps the page's proportions, so this ratio
        // equals the height ratio.
        p.scale(target.width() / kPaginaWidth, target.width() / kPaginaWidth);
        DrawFilledPage(p, pagina, scheda);
        p.restore();
        piede(pagina, target);
    }
    for (int foglio = kPages + 1; foglio <= fogliScheda; ++foglio) {
        nuovoFoglio();
        p.save();
        p.setPen(Qt::black);
        qreal y = area.top();
        for (const Riga& r : fogliSeguito[foglio - kPages - 1]) {
            const QFontMetricsF fm(r.titolo ? titolo : corpo);
            y += r.spazioSopra;
            p.setFont(r.titolo ? titolo : corpo);
            // Text is placed by its baseline, one ascent below the running y.
            p.drawText(QPointF(area.left(), y + fm.ascent()), r.testo);
            y += fm.lineSpacing();
        }
        p.restore();
        piede(foglio, area);
    }
}

bool StampaScheda::fine() {
    if (!m_painter)
        return true;
    // end() is where a paged device finishes its output, and its result is the only failure that
    // is returned.
    const bool ok = m_painter->end();
    delete m_painter;
    m_painter = nullptr;
    return ok;
}

namespace {

// The PDF writer's output streamed into a SafeFile: the file is replaced only when commit()
// succeeds after the last byte.
class SafeFileDevice : public QIODevice {
public:
    explicit SafeFileDevice(const QString& path) : m_file(path) {}
    // The SafeFile is opened first, and only then is this device marked open for writing, so the
    // writer can accept it.
    bool start() { return m_file.open() && QIODevice::open(QIODevice::WriteOnly); }
    bool failed() const { return m_failed; }
    bool commit() { return !m_failed && m_file.commit(); }
    QString reason() const { return m_file.errorString(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        // Once one write fails, every later write fails too, so commit refuses a file that is
        // missing bytes.
        if (m_failed || !m_file.write(QByteArrayView(data, len))) {
            m_failed = true;
            return -1;
        }
        return len;
    }

private:
    SafeFile m_file;
    bool m_failed = false;
};

} // namespace

struct DocumentoPdf::Impl {
    QString path;
    SafeFileDevice out;
    QPdfWriter writer;
    StampaScheda stampa;
    // Member order matters: the device is built before the writer that writes to it, and the
    // writer before the StampaScheda that paints on it; destruction runs in the reverse order.
    explicit Impl(const QString& p, const QDate& data)
        : path(p), out(p), writer(&out), stampa(&writer, data) {}
};

DocumentoPdf::DocumentoPdf(const QString& path, const QDate& dataStampa) : d(new Impl(path, dataStampa)) {
    // When the file cannot be opened, Impl is freed before the throw, because the destructor of an
    // object whose constructor throws does not run.
    if (!d->out.start()) {
        const QString reason = d->out.reason();
        delete d;
        d = nullptr;
        throw VarnoError(QStringLiteral("Impossibile scrivere il file \"%1\": %2").arg(path, reason));
    }
    d->writer.setCreator(QStringLiteral("VARNO"));
    d->writer.setTitle(QStringLiteral("Scheda di 1° livello di rilevamento danno"));
    StampaScheda::impostaPagina(d->writer);
}

DocumentoPdf::~DocumentoPdf() {
    delete d;
}

void DocumentoPdf::aggiungi(const Dataset& scheda, const QString& nomeFile) {
    // After chiudi, d is null, so any further forms are ignored.
    if (!d)
        return;
    d->stampa.aggiungi(scheda, nomeFile);
}

void DocumentoPdf::chiudi() {
    if (!d)
        return;
    // The painter writes the rest of the document when it ends; only then is the file replaced.
    const bool complete = d->stampa.fine() && !d->out.failed() && d->out.commit();
    const QString path = d->path;
    const QString reason = d->out.reason();
    // Impl is freed whether or not the file was committed, so a second chiudi returns at once.
    delete d;
    d = nullptr;
    if (!complete)
        throw VarnoError(QStringLiteral("Impossibile scrivere il file \"%1\": %2")
                             .arg(path, reason.isEmpty() ? QStringLiteral("errore di scrittura") : reason));
}
