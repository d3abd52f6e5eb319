/*
 * Carries out the temporary-file replacement through a platform object, one step per call, and
 * keeps the error text in m_error.
 */
#include "record/SafeFile.h"

#include "record/Piattaforma.h"

SafeFile::SafeFile(QString path)
    : m_path(std::move(path)), m_file(std::make_unique<Piattaforma::FileSostituto>()) {}

SafeFile::~SafeFile() {
    cancel();
}

// Any earlier uncommitted file is discarded first, so reopening starts over. The error is cleared
// so that errorString describes this attempt only.
bool SafeFile::open() {
    cancel();
    m_error.clear();
    return m_file->crea(m_path, &m_error);
}

bool SafeFile::write(QByteArrayView bytes) {
    // A write before a successful open fails. The reason a failed open gave is kept rather than
    // replaced by "File not open".
    if (!m_file->aperto()) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("File not open");
        return false;
    }
    return m_file->scrivi(bytes, &m_error);
}

bool SafeFile::commit() {
    if (!m_file->aperto()) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("File not open");
        return false;
    }
    return m_file->sostituisci(&m_error);
}

void SafeFile::cancel() {
    m_file->scarta();
}

bool SafeFile::replace(const QString& path, QByteArrayView bytes, QString* reason) {
    SafeFile file(path);
    // The && stops at the first failed step, and the destructor's cancel then discards the
    // temporary file.
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && reason)
        *reason = file.errorString();
    return ok;
}

int SafeFile::removeLeftovers(const QString& folder) {
    return Piattaforma::RimuoviAvanzi(folder);
}

bool SafeFile::makeFolder(const QString& folder, QString* reason) {
    return Piattaforma::CreaCartella(folder, reason);
}

bool SafeFile::syncFolder(const QString& folder, QString* reason) {
    return Piattaforma::SincronizzaCartella(folder, reason);
}
