/*
 * Implements the full folder on POSIX. The constructor makes a temporary folder and, for "tmpfs",
 * mounts a small memory file system on it. riempi() then either writes a filler file until the
 * file system refuses a single byte, or, for "limite", installs a zero-byte LimiteScrittura.
 * svuota() undoes whichever was done. The destructor calls svuota() before detaching the mount, so
 * the files are removed while still mounted. A non-empty m_motivo from the constructor turns
 * riempi() into a no-op.
 */
#include "tests/support/DiscoPieno.h"

#include <QFile>

#include <csignal>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

LimiteScrittura::LimiteScrittura(qint64 bytes) {
    struct rlimit limite {};
    if (::getrlimit(RLIMIT_FSIZE, &limite) != 0) {
        m_motivo = QStringLiteral("limite dei file non leggibile");
        return;
    }
    m_corrente = limite.rlim_cur;
    m_massimo = limite.rlim_max;
    // SIGXFSZ is ignored before the limit drops, so a write past the limit returns an error
    // instead of ending the process; the old handler is kept for the destructor.
    m_gestore = std::signal(SIGXFSZ, SIG_IGN);
    limite.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limite);
}

LimiteScrittura::~LimiteScrittura() {
    // Only a constructor that read the limit has saved values to put back.
    if (!m_motivo.isEmpty())
        return;
    struct rlimit limite {};
    limite.rlim_cur = rlim_t(m_corrente);
    limite.rlim_max = rlim_t(m_massimo);
    ::setrlimit(RLIMIT_FSIZE, &limite);
    std::signal(SIGXFSZ, m_gestore);
}

namespace {
constexpr const char* kRiempitivo = "riempitivo";
}

DiscoPieno::DiscoPieno(const QString& modo) : m_modo(modo) {
    if (!m_dir.isValid()) {
        m_motivo = QStringLiteral("cartella temporanea non creata");
        return;
    }
    if (m_modo == u"tmpfs") {
        const QByteArray dir = QFile::encodeName(m_dir.path());
        // Both the size and the inode count are kept small, so riempi() and riempiNomi() run out
        // of room quickly.
        if (::mount("tmpfs", dir.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,nr_inodes=1024") !=
            0) {
            m_motivo = QStringLiteral("tmpfs non montabile qui: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_montato = true;
    } else if (m_modo != u"limite") {
        m_motivo = QStringLiteral("modo sconosciuto: ") + m_modo;
    }
}

DiscoPieno::~DiscoPieno() {
    svuota();
    if (m_montato)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

void DiscoPieno::riempi() {
    if (m_pieno || !m_motivo.isEmpty())
        return;
    m_pieno = true;
    if (m_montato) {
        const int fd = ::open(QFile::encodeName(percorso(QLatin1String(kRiempitivo))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        static const char blocco[4096] = {};
        // Whole blocks first, then single bytes, until not one more fits.
        while (::write(fd, blocco, sizeof blocco) > 0) {
        }
        while (::write(fd, blocco, 1) > 0) {
        }
        ::close(fd);
        return;
    }
    // With zero bytes allowed, any write that would grow a file fails, while reading and removing
    // still work.
    m_limite = std::make_unique<LimiteScrittura>(0);
}

void DiscoPieno::riempiNomi() {
    riempi();
    if (!m_montato)
        return;
    // Empty files are made until creation fails because names run out; m_nomi counts them for
    // svuota().
    for (int i = 0;; ++i) {
        const int fd = ::open(QFile::encodeName(percorso(QStringLiteral("nome%1").arg(i))).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            break;
        ::close(fd);
        m_nomi = i + 1;
    }
}

void DiscoPieno::svuota() {
    if (!m_pieno)
        return;
    m_pieno = false;
    if (m_montato) {
        QFile::remove(percorso(QLatin1String(kRiempitivo)));
        // Files are removed from the highest number down, so m_nomi always counts the names still
        // there.
        for (; m_nomi > 0; --m_nomi)
            QFile::remove(percorso(QStringLiteral("nome%1").arg(m_nomi - 1)));
        return;
    }
    m_limite.reset();
}
