/*
 * Records calls by defining fsync, rename, mkdir and umask with C linkage, so these definitions
 * take the place of the C library's. While avvia() has recording on, each one logs its call and
 * then passes it to the real function that reale() finds. fsync can first be made to fail for
 * regular files. The record lives in file-level state: avvia() clears it and ferma() hands it
 * over.
 */
#include "tests/support/RegistroChiamate.h"

#include <QString>

#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
bool registra = false;
bool fsyncFallisce = false;
QStringList chiamate;

// Keeps only the last path component and gives every name ending in .varno-tmp one label, so the
// record is the same whatever the temporary file is called.
QString nomeDi(const char* path) {
    const QString n = QString::fromLocal8Bit(path).section(u'/', -1);
    return n.endsWith(QLatin1String(".varno-tmp")) ? QStringLiteral("(temporaneo)") : n;
}

// RTLD_NEXT looks the symbol up in the objects loaded after this one, which finds the C library's
// function rather than the one defined here.
template <typename F> F reale(const char* nome) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, nome));
}
} // namespace

extern "C" int fsync(int fd) {
    if (registra) {
        // The buffer is zeroed and readlink is given one byte less, since readlink writes no
        // terminating null; a link that cannot be read is logged as "?".
        char path[4096] = {};
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t n = readlink(link.constData(), path, sizeof path - 1);
        chiamate << QStringLiteral("fsync ") + nomeDi(n > 0 ? path : "?");
        struct stat st;
        // The call is recorded before it fails, and only regular files fail: an fsync of a folder
        // still reaches the system. The failure reports EIO.
        if (fsyncFallisce && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            errno = EIO;
            return -1;
        }
    }
    return reale<int (*)(int)>("fsync")(fd);
}

extern "C" int rename(const char* from, const char* to) {
    if (registra)
        chiamate << QStringLiteral("rename %1 %2").arg(nomeDi(from), nomeDi(to));
    return reale<int (*)(const char*, const char*)>("rename")(from, to);
}

extern "C" int mkdir(const char* path, mode_t mode) {
    if (registra)
        chiamate << QStringLiteral("mkdir ") + nomeDi(path);
    return reale<int (*)(const char*, mode_t)>("mkdir")(path, mode);
}

extern "C" mode_t umask(mode_t mask) {
    if (registra)
        chiamate << QStringLiteral("umask");
    return reale<mode_t (*)(mode_t)>("umask")(mask);
}

namespace RegistroChiamate {

const char* motivoAssente() {
    return "";
}

void avvia() {
    chiamate.clear();
    registra = true;
}

QStringList ferma() {
    registra = false;
    // std::exchange hands back the record and leaves it empty for the next avvia().
    return std::exchange(chiamate, {});
}

void fsyncFallisce(bool fallisce) {
    ::fsyncFallisce = fallisce;
}

} // namespace RegistroChiamate
