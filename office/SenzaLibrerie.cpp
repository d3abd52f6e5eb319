// The workbook and the map layer where the build found neither libxlsxwriter nor PROJ (the
// Windows build, today): both formats are refused at once with a message that says so, and the
// CSV export is untouched.

#include "office/CoordinateUtm.h"
#include "office/TabellaXlsx.h"
#include "record/VarnoError.h"

struct TabellaXlsx::Libro {};

TabellaXlsx::TabellaXlsx(const QString&, const QString&, bool significati, Avviso avviso)
    : m_significati(significati), m_avviso(std::move(avviso)) {
    throw VarnoError(QStringLiteral("Il formato xlsx non è disponibile in questa versione di varnotool: "
                                    "esportare in CSV (--format csv)."));
}

TabellaXlsx::~TabellaXlsx() = default;
void TabellaXlsx::intestazione() {}
void TabellaXlsx::riga(const QString&, const QString&, const TabellaSchede::Riga&) {}

bool TabellaXlsx::chiudi(QString* motivo) {
    if (motivo)
        *motivo = QStringLiteral("formato xlsx non disponibile");
    return false;
}

struct CoordinateUtm::Proj {};

CoordinateUtm::CoordinateUtm() {
    throw VarnoError(QStringLiteral("Il formato geojson non è disponibile in questa versione di varnotool: "
                                    "esportare in CSV (--format csv)."));
}

CoordinateUtm::~CoordinateUtm() = default;

std::optional<CoordinateUtm::LonLat> CoordinateUtm::converti(const QString&, const QString&, const QString&,
                                                             QString* motivo) {
    if (motivo)
        *motivo = QStringLiteral("conversione delle coordinate non disponibile");
    return std::nullopt;
}
