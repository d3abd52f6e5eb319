/*
 * Turns typed ED50 UTM coordinates into WGS84 longitude and latitude with PROJ. The constructor
 * makes one PROJ context with network access and logging off. The private Proj struct builds each
 * zone's transformation at its first use and keeps it, or keeps the error text when it cannot be
 * built. converti checks the text, the zone and the extent before asking for a transformation, and
 * reports every refusal through the optional reason.
 */
#include "office/CoordinateUtm.h"

#include <cmath>
#include <proj.h>

struct CoordinateUtm::Proj {
    PJ_CONTEXT* ctx = nullptr;
    PJ* fuso[2] = {nullptr, nullptr}; // zones 32 and 33, made at their first use
    QString errore[2];

    // Transformations are destroyed before the context they were made in.
    ~Proj() {
        for (PJ* p : fuso)
            if (p)
                proj_destroy(p);
        if (ctx)
            proj_context_destroy(ctx);
    }

    PJ* trasformazione(int i) {
        // A zone that failed once is not retried: its error text stays set and its pointer stays
        // null.
        if (fuso[i] || !errore[i].isEmpty())
            return fuso[i];
        const char* sorgente = i == 0 ? "EPSG:23032" : "EPSG:23033";
        PJ* p = proj_create_crs_to_crs(ctx, sorgente, "EPSG:4326", nullptr);
        // Longitude first, as maps and GeoJSON want it, whatever the axis order of EPSG:4326.
        PJ* lonLat = p ? proj_normalize_for_visualization(ctx, p) : nullptr;
        // Normalizing yields a new object, so the one it came from is released either way.
        if (p)
            proj_destroy(p);
        // The message always carries its fixed prefix, so errore[i] is non-empty after any
        // failure, even when PROJ gives no error text.
        if (!lonLat)
            errore[i] = QStringLiteral("conversione da %1 non disponibile: %2")
                            .arg(QLatin1String(sorgente),
                                 QString::fromUtf8(proj_context_errno_string(ctx, proj_context_errno(ctx))));
        fuso[i] = lonLat;
        return lonLat;
    }
};

namespace {

// A coordinate as typed: digits with a decimal point or comma, blanks around it.
std::optional<double> numero(const QString& testo) {
    QString t = testo.trimmed();
    // A lone comma is taken as the decimal point: " 512345,6 " becomes 512345.6, while "1,234.5"
    // or "1,2,3" stay as they are and fail to parse.
    if (!t.contains(u'.') && t.count(u',') == 1)
        t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Infinite and NaN values are refused, as well as unparsable text.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

CoordinateUtm::CoordinateUtm() : m_proj(std::make_unique<Proj>()) {
    m_proj->ctx = proj_context_create();
    proj_context_set_enable_network(m_proj->ctx, 0);
    proj_log_level(m_proj->ctx, PJ_LOG_NONE);
}

CoordinateUtm::~CoordinateUtm() = default;

std::optional<CoordinateUtm::LonLat> CoordinateUtm::converti(const QString& fuso, const QString& est,
                                                             const QString& nord, QString* motivo) {
    const auto rifiuta = [motivo](const QString& m) {
        if (motivo)
            *motivo = m;
        return std::nullopt;
    };
    const QString f = fuso.trimmed();
    if (est.trimmed().isEmpty() || nord.trimmed().isEmpty() || f.isEmpty())
        return rifiuta(QStringLiteral("coordinate mancanti (E, N e fuso)"));
    // The zone must match as text after trimming, so "032" or "32.0" are refused.
    if (f != u"32" && f != u"33")
        return rifiuta(QStringLiteral("fuso \"%1\" non valido: le coordinate sono nel fuso 32 o 33").arg(f));
    const std::optional<double> e = numero(est), n = numero(nord);
    if (!e)
        return rifiuta(QStringLiteral("coordinata E \"%1\" non è un numero").arg(est.trimmed()));
    if (!n)
        return rifiuta(QStringLiteral("coordinata N \"%1\" non è un numero").arg(nord.trimmed()));
    if (*e < kEstMin || *e > kEstMax || *n < kNordMin || *n > kNordMax)
        return rifiuta(
            QStringLiteral("coordinate E %1, N %2 fuori dal fuso %3 in Italia (E da %4 a %5, N da %6 a %7)")
                .arg(est.trimmed(), nord.trimmed(), f)
                .arg(kEstMin, 0, 'f', 0)
                .arg(kEstMax, 0, 'f', 0)
                .arg(kNordMin, 0, 'f', 0)
                .arg(kNordMax, 0, 'f', 0));
    const int i = f == u"32" ? 0 : 1;
    PJ* p = m_proj->trasformazione(i);
    if (!p)
        return rifiuta(m_proj->errore[i]);
    // East goes in x and north in y. Because of the normalization, x comes back as longitude and y
    // as latitude.
    const PJ_COORD r = proj_trans(p, PJ_FWD, proj_coord(*e, *n, 0, 0));
    if (!std::isfinite(r.xy.x) || !std::isfinite(r.xy.y) || r.xy.x == HUGE_VAL)
        return rifiuta(
            QStringLiteral("coordinate E %1, N %2 non convertibili").arg(est.trimmed(), nord.trimmed()));
    return LonLat{r.xy.x, r.xy.y};
}
