/*
 * InUnFiglio forks, runs the work in the child and sends its bytes back through a pipe. The parent
 * reads to end of file before reaping the child. The other functions answer from the effective
 * user, setgid/setuid, /proc status lines and getrusage.
 */
#include "tests/support/Figlio.h"

#include <QFile>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The exit code of a child that could not send its bytes back.
constexpr int kNonInviato = 127;
} // namespace

std::optional<EsitoFiglio> InUnFiglio(const std::function<int(QByteArray& uscita)>& lavoro) {
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        close(fds[0]);
        QByteArray uscita;
        const int codice = lavoro(uscita);
        // A short write makes the child exit with kNonInviato, which the parent turns into an
        // empty result.
        const bool inviato = write(fds[1], uscita.constData(), size_t(uscita.size())) == uscita.size();
        _exit(inviato ? codice : kNonInviato);
    }
    close(fds[1]);
    EsitoFiglio esito;
    char buf[512];
    // Reading to end of file before waitpid keeps a child with more than a pipe's worth of bytes
    // from blocking forever.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        esito.uscita.append(buf, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == kNonInviato)
        return std::nullopt;
    esito.codice = WEXITSTATUS(status);
    return esito;
}

const char* MotivoSenzaFigli() {
    return "";
}

bool Superutente() {
    return geteuid() == 0;
}

bool SenzaPrivilegi() {
    // The group is dropped first: once the user is no longer the superuser, setgid would be
    // refused.
    return setgid(65534) == 0 && setuid(65534) == 0;
}

namespace {
// Kilobytes of a line ("VmRSS:", "VmHWM:") of a process's status in /proc.
qint64 statoKb(const QString& processo, const QByteArray& voce) {
    QFile status(QStringLiteral("/proc/%1/status").arg(processo));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(voce))
            return line.mid(voce.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}
} // namespace

qint64 MemoriaResidenteKb() {
    return statoKb(QStringLiteral("self"), "VmRSS:");
}

qint64 PiccoMemoriaResidenteKb(qint64 pid) {
    return statoKb(QString::number(pid), "VmHWM:");
}

qint64 PiccoMemoriaResidenteKb() {
    struct rusage usage;
    return getrusage(RUSAGE_SELF, &usage) == 0 ? qint64(usage.ru_maxrss) : -1;
}
