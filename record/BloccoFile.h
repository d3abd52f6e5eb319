#pragma once

#include <QString>

// A lock on a file that the system holds for this process and drops when the process ends,
// however it ends: a lock left behind by a killed or lost program is never taken for a live
// one, and taking a free lock writes nothing, so it works on a full disk as long as the file
// is there. A second holder in the same process is refused like one in another process.
class BloccoFile {
public:
    enum class Esito { Preso, InUso, Errore };

    explicit BloccoFile(QString path);
    ~BloccoFile();
    BloccoFile(const BloccoFile&) = delete;
    BloccoFile& operator=(const BloccoFile&) = delete;

    // Tries once, never waits. The file is made when missing.
    Esito prendi();
    void rilascia();

    const QString& percorso() const { return m_path; }
    // For Errore: the system's reason, and whether it was for lack of space.
    const QString& errore() const { return m_errore; }
    bool senzaSpazio() const { return m_senzaSpazio; }

private:
    QString m_path;
    qintptr m_handle = -1;
    QString m_errore;
    bool m_senzaSpazio = false;
};
