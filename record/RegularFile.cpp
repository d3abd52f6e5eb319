#include "record/RegularFile.h"

#include "record/Piattaforma.h"

bool RegularFile::read(const QString& path, QByteArray* bytes, QString* reason) {
    return Piattaforma::LeggiFile(path, bytes, reason) == Piattaforma::Lettura::Letto;
}
