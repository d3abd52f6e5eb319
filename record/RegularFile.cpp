/*
 * Each read forwards to the platform reader and succeeds only when that returns Letto.
 */
#include "record/RegularFile.h"

#include "record/Piattaforma.h"

#include <algorithm>

bool RegularFile::read(const QString& path, QByteArray* bytes, QString* reason) {
    return Piattaforma::LeggiFile(path, bytes, reason) == Piattaforma::Lettura::Letto;
}

bool RegularFile::read(const QString& path, QByteArray* bytes, QString* reason, qint64 first,
                       const std::function<bool(const QByteArray&)>& more) {
    // A negative first is raised to 0 before it is passed on.
    return Piattaforma::LeggiFile(path, bytes, reason, std::max<qint64>(first, 0), more) ==
           Piattaforma::Lettura::Letto;
}
