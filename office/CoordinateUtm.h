#pragma once

#include <QString>
#include <memory>
#include <optional>

// Coordinates as the form holds them (ED50, UTM zone 32 or 33: east, north in metres, the zone
// as text) turned into WGS84 longitude and latitude through PROJ. PROJ chooses the datum shift
// for the point's area among what it has on this machine; it never fetches grids from the network.
class CoordinateUtm {
public:
    struct LonLat {
        double lon = 0;
        double lat = 0;
    };

    CoordinateUtm();
    ~CoordinateUtm();
    CoordinateUtm(const CoordinateUtm&) = delete;
    CoordinateUtm& operator=(const CoordinateUtm&) = delete;

    // The point of a form, or nothing with the reason in *motivo (Italian, for the user): the
    // coordinates are missing, the zone is not 32 or 33, E or N is not a number, or the point lies
    // outside the part of its zone that covers Italy.
    std::optional<LonLat> converti(const QString& fuso, const QString& est, const QString& nord,
                                   QString* motivo);

    // The extent accepted in both zones, in metres.
    static constexpr double kEstMin = 100000, kEstMax = 900000;
    static constexpr double kNordMin = 3850000, kNordMax = 5300000;

private:
    struct Proj;
    std::unique_ptr<Proj> m_proj;
};
