#include "record/BloccoFile.h"

#include "record/NativePath.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

BloccoFile::BloccoFile(QString path) : m_path(std::move(path)) {}

BloccoFile::~BloccoFile() {
    rilascia();
}

BloccoFile::Esito BloccoFile::prendi() {
    rilascia();
    m_errore.clear();
    m_senzaSpazio = false;
    const int fd = ::open(NativePath::encode(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        m_senzaSpazio = errno == ENOSPC || errno == EDQUOT;
        m_errore = QString::fromLocal8Bit(std::strerror(errno));
        return Esito::Errore;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return Esito::InUso;
        m_errore = QString::fromLocal8Bit(std::strerror(err));
        return Esito::Errore;
    }
    m_fd = fd;
    // The process number, for a person looking: the lock itself is the system's, not the text,
    // so a full disk that refuses it changes nothing.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
        const ssize_t n = ::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    return Esito::Preso;
}

void BloccoFile::rilascia() {
    // The file stays: removing it would let a program waiting on the old one and another making
    // a new one both hold "the" lock.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}
