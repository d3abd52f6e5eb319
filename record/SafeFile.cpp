#include "record/SafeFile.h"

#include "record/NativePath.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reasonOf(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

QByteArray folderOf(const QByteArray& file) {
    const qsizetype slash = file.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return file.left(slash);
}

bool syncFolderBytes(const QByteArray& folder, int* err) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
        return false;
    }
    // Some file systems cannot sync a folder (EINVAL); the rename is then as durable as they allow.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (!ok)
        *err = errno;
    ::close(fd);
    return ok;
}

// Temporary files are hidden and carry a suffix of their own, so a form listing never shows
// them and a later write can tell the ones a killed writer left from anything else.
constexpr char kTempSuffix[] = ".varno-tmp";
constexpr qsizetype kTempNameRoom = 200; // bytes of the target's name kept in the temporary's name
constexpr time_t kLeftoverAge = 60;      // seconds: no live writer leaves its file untouched so long

QByteArray temporaryName(const QByteArray& target) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    return folder + '.' + target.mid(slash + 1).left(kTempNameRoom) + ".XXXXXX" + kTempSuffix;
}

bool isTemporaryName(const char* name) {
    const size_t n = std::strlen(name), s = sizeof kTempSuffix - 1;
    return name[0] == '.' && n > s + 7 && std::memcmp(name + n - s, kTempSuffix, s) == 0;
}

int removeLeftoversBytes(const QByteArray& folder) {
    DIR* d = ::opendir(folder.constData());
    if (!d)
        return 0;
    const time_t now = ::time(nullptr);
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        if (!isTemporaryName(e->d_name))
            continue;
        struct stat st;
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            now - st.st_mtime > kLeftoverAge && ::unlinkat(::dirfd(d), e->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(d);
    return removed;
}

// The process's umask, read without setting it: umask() can only be read by changing it, and a
// file another thread creates meanwhile would get the wrong mode.
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    return 022;
}

} // namespace

SafeFile::SafeFile(QString path) : m_path(std::move(path)) {}

SafeFile::~SafeFile() {
    cancel();
}

bool SafeFile::fail(int err) {
    m_error = reasonOf(err);
    cancel();
    return false;
}

bool SafeFile::open() {
    cancel();
    m_error.clear();
    // Names are taken by their bytes, whatever they are (see NativePath).
    m_target = NativePath::encode(m_path);
    const QByteArray folder = folderOf(m_target);
    removeLeftoversBytes(folder);
    // The name itself is replaced, never what it points to: a symbolic link planted in the folder
    // becomes a file of ours, and its target stays untouched. Anything but a file or a link is
    // refused, so no save ever lands in a folder, a pipe or a device.
    struct stat st;
    const bool exists = ::lstat(m_target.constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        m_error = S_ISDIR(st.st_mode)    ? QStringLiteral("Il nome è quello di una cartella, non di un file")
                  : S_ISFIFO(st.st_mode) ? QStringLiteral("Il nome è quello di una FIFO, non di un file")
                  : S_ISSOCK(st.st_mode)
                      ? QStringLiteral("Il nome è quello di un socket, non di un file")
                      : QStringLiteral("Il nome è quello di un dispositivo, non di un file");
        return false;
    }
    m_temp = temporaryName(m_target);
    m_fd = ::mkostemps(m_temp.data(), int(sizeof kTempSuffix - 1), O_CLOEXEC);
    if (m_fd < 0) {
        const int err = errno;
        m_temp.clear();
        return fail(err);
    }
    // The new file keeps the mode of the file it replaces; a new file, or one replacing a link,
    // gets the usual 0666 less the umask. The umask is read, never set: another thread may be
    // creating a file at this very moment.
    const mode_t mode = exists && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(m_fd, mode) != 0)
        return fail(errno);
    return true;
}

bool SafeFile::write(QByteArrayView bytes) {
    if (m_fd < 0) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("File not open");
        return false;
    }
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            return fail(ENOSPC);
        p += n;
        left -= n;
    }
    return true;
}

bool SafeFile::commit() {
    if (m_fd < 0) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("File not open");
        return false;
    }
    if (::fsync(m_fd) != 0)
        return fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(m_temp.constData());
        m_temp.clear();
        m_error = reasonOf(err);
        return false;
    }
    if (::rename(m_temp.constData(), m_target.constData()) != 0) {
        const int err = errno;
        ::unlink(m_temp.constData());
        m_temp.clear();
        m_error = reasonOf(err);
        return false;
    }
    m_temp.clear();
    int err = 0;
    if (!syncFolderBytes(folderOf(m_target), &err)) {
        // The new file is in place; only its durability is in doubt.
        m_error = reasonOf(err);
        return false;
    }
    return true;
}

void SafeFile::cancel() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        m_temp.clear();
    }
}

bool SafeFile::replace(const QString& path, QByteArrayView bytes, QString* reason) {
    SafeFile file(path);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && reason)
        *reason = file.errorString();
    return ok;
}

int SafeFile::removeLeftovers(const QString& folder) {
    return removeLeftoversBytes(NativePath::encode(folder));
}

bool SafeFile::makeFolder(const QString& folder, QString* reason) {
    QByteArray path = NativePath::encode(folder);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    // Each folder made is synced into its parent, so a power cut cannot lose a folder that a
    // file was then written into.
    QList<QByteArray> missing;
    struct stat st;
    while (!path.isEmpty() && ::stat(path.constData(), &st) != 0 && errno == ENOENT) {
        missing.prepend(path);
        path = folderOf(path);
    }
    for (const QByteArray& p : missing) {
        int err = 0;
        if (::mkdir(p.constData(), 0777) != 0 && errno != EEXIST)
            err = errno;
        if (err != 0 || !syncFolderBytes(folderOf(p), &err)) {
            if (reason)
                *reason = reasonOf(err);
            return false;
        }
    }
    if (::stat(NativePath::encode(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (reason)
            *reason = QStringLiteral("%1 non è una cartella").arg(NativePath::display(folder));
        return false;
    }
    return true;
}

bool SafeFile::syncFolder(const QString& folder, QString* reason) {
    int err = 0;
    if (syncFolderBytes(NativePath::encode(folder), &err))
        return true;
    if (reason)
        *reason = reasonOf(err);
    return false;
}
