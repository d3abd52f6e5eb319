#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A folder in which no further byte fits, for the tests of writers on a full disk. Two ways:
// "tmpfs" mounts a small memory file system and fills it to the brim (needs the right to mount,
// as the superuser has); "limite" lowers the process's file-size limit to nothing, with SIGXFSZ
// ignored so that a write fails with an error instead of ending the process. The folder can be
// written freely until riempi(); svuota() (or the destructor) makes room again. Windows has
// neither way (a full disk there needs a small virtual disk attached, out of reach under wine):
// motivo() says so.
// Lowers the largest file this process may write to the given size, with the signal of a
// larger write ignored, so that the write fails with an error; puts both back when destroyed.
class LimiteScrittura {
public:
    explicit LimiteScrittura(qint64 bytes);
    ~LimiteScrittura();
    LimiteScrittura(const LimiteScrittura&) = delete;
    LimiteScrittura& operator=(const LimiteScrittura&) = delete;
    // Empty when the limit holds, otherwise why it cannot be set here.
    const QString& motivo() const { return m_motivo; }

private:
    QString m_motivo;
    quint64 m_corrente = 0;
    quint64 m_massimo = 0;
    void (*m_gestore)(int) = nullptr;
};

class DiscoPieno {
public:
    explicit DiscoPieno(const QString& modo);
    ~DiscoPieno();
    DiscoPieno(const DiscoPieno&) = delete;
    DiscoPieno& operator=(const DiscoPieno&) = delete;

    // Empty when the folder is ready, otherwise why this way cannot be used here.
    const QString& motivo() const { return m_motivo; }
    QString cartella() const { return m_dir.path(); }
    QString percorso(const QString& nome) const { return m_dir.filePath(nome); }

    void riempi();
    // As riempi(), and on "tmpfs" the file system's names as well, so that not even an empty file
    // can be made in the folder (a folder made before stays usable).
    void riempiNomi();
    void svuota();

    static QStringList modi() { return {QStringLiteral("tmpfs"), QStringLiteral("limite")}; }

private:
    QString m_modo;
    QString m_motivo;
    QTemporaryDir m_dir;
    bool m_montato = false;
    bool m_pieno = false;
    int m_nomi = 0; // empty files made by riempiNomi()
    std::unique_ptr<LimiteScrittura> m_limite;
};
