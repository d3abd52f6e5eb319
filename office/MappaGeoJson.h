#pragma once

#include "office/CoordinateUtm.h"
#include "record/TabellaSchede.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

// The forms as a map layer: a GeoJSON FeatureCollection with one Point per form, at the form's
// coordinates turned into WGS84 longitude and latitude, with the properties the office looks up
// (file, folder, squad, form number, date, municipality, address, outcome code and meaning).
// A form whose coordinates cannot be placed is left out and handed to `rifiutata` with the reason.
// The text goes to the sink piece by piece, so the map costs no more memory than one form.
class MappaGeoJson : public TabellaSchede::Destinazione {
public:
    using Sink = std::function<bool(QByteArrayView)>;
    using Rifiuto = std::function<void(const QString& nomeFile, const QString& motivo)>;

    MappaGeoJson(Sink sink, Rifiuto rifiutata);

    void intestazione() override;
    void riga(const QString& nomeFile, const QString& cartella, const TabellaSchede::Riga& valori) override;
    // Closes the collection; false once the sink has refused bytes.
    bool finish();
    bool failed() const { return m_failed; }
    int punti() const { return m_punti; }

private:
    void scrivi(QByteArrayView b);

    Sink m_sink;
    Rifiuto m_rifiutata;
    CoordinateUtm m_coordinate;
    bool m_failed = false;
    int m_punti = 0;
};
