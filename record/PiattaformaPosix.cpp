// The file layer on POSIX systems: names are the bytes of NativePath, files are replaced by
// rename and made durable with fsync of the file and of its folder.
#include "record/Piattaforma.h"

#include "record/NativePath.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

namespace Piattaforma {

bool Separatore(QChar c) {
    return c == u'/';
}

struct FileSostituto::Stato {
    QByteArray target; // the name replaced (a symbolic link itself, never its target), native bytes
    QByteArray temp;
    int fd = -1;
};

FileSostituto::FileSostituto() : d(std::make_unique<Stato>()) {}

FileSostituto::~FileSostituto() {
    scarta();
}

bool FileSostituto::aperto() const {
    return d->fd >= 0;
}

namespace {
bool fallito(FileSostituto& file, QString* motivo, int err) {
    if (motivo)
        *motivo = reasonOf(err);
    file.scarta();
    return false;
}
} // namespace

bool FileSostituto::crea(const QString& path, QString* motivo) {
    scarta();
    // Names are taken by their bytes, whatever they are (see NativePath).
    d->target = NativePath::encode(path);
    const QByteArray folder = folderOf(d->target);
    removeLeftoversBytes(folder);
    // The name itself is replaced, never what it points to: a symbolic link planted in the folder
    // becomes a file of ours, and its target stays untouched. Anything but a file or a link is
    // refused, so no save ever lands in a folder, a pipe or a device.
    struct stat st;
    const bool exists = ::lstat(d->target.constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        if (motivo)
            *motivo = S_ISDIR(st.st_mode) ? QStringLiteral("Il nome è quello di una cartella, non di un file")
                      : S_ISFIFO(st.st_mode) ? QStringLiteral("Il nome è quello di una FIFO, non di un file")
                      : S_ISSOCK(st.st_mode)
                          ? QStringLiteral("Il nome è quello di un socket, non di un file")
                          : QStringLiteral("Il nome è quello di un dispositivo, non di un file");
        return false;
    }
    d->temp = temporaryName(d->target);
    d->fd = ::mkostemps(d->temp.data(), int(sizeof kTempSuffix - 1), O_CLOEXEC);
    if (d->fd < 0) {
        const int err = errno;
        d->temp.clear();
        return fallito(*this, motivo, err);
    }
    // The new file keeps the mode of the file it replaces; a new file, or one replacing a link,
    // gets the usual 0666 less the umask. The umask is read, never set: another thread may be
    // creating a file at this very moment.
    const mode_t mode = exists && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(d->fd, mode) != 0)
        return fallito(*this, motivo, errno);
    return true;
}

bool FileSostituto::scrivi(QByteArrayView bytes, QString* motivo) {
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(d->fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fallito(*this, motivo, errno);
        }
        if (n == 0)
            return fallito(*this, motivo, ENOSPC);
        p += n;
        left -= n;
    }
    return true;
}

bool FileSostituto::sostituisci(QString* motivo) {
    if (::fsync(d->fd) != 0)
        return fallito(*this, motivo, errno);
    const int fd = d->fd;
    d->fd = -1;
    if (::close(fd) != 0)
        return fallito(*this, motivo, errno);
    if (::rename(d->temp.constData(), d->target.constData()) != 0)
        return fallito(*this, motivo, errno);
    d->temp.clear();
    int err = 0;
    if (!syncFolderBytes(folderOf(d->target), &err)) {
        // The new file is in place; only its durability is in doubt.
        if (motivo)
            *motivo = reasonOf(err);
        return false;
    }
    return true;
}

void FileSostituto::scarta() {
    if (d->fd >= 0) {
        ::close(d->fd);
        d->fd = -1;
    }
    if (!d->temp.isEmpty()) {
        ::unlink(d->temp.constData());
        d->temp.clear();
    }
}

int RimuoviAvanzi(const QString& cartella) {
    return removeLeftoversBytes(NativePath::encode(cartella));
}

bool CreaCartella(const QString& folder, QString* reason) {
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

bool SincronizzaCartella(const QString& folder, QString* reason) {
    int err = 0;
    if (syncFolderBytes(NativePath::encode(folder), &err))
        return true;
    if (reason)
        *reason = reasonOf(err);
    return false;
}

Lettura LeggiFile(const QString& path, QByteArray* bytes, QString* motivo, qint64 primi,
                  const std::function<bool(const QByteArray&)>& ancora) {
    // Opened by the bytes of its name, so a name that is not UTF-8 still opens (see NativePath),
    // and without waiting, so that a pipe or a device there is seen and closed at once.
    const int fd = ::open(NativePath::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (motivo)
            *motivo = reasonOf(err);
        return err == ENOENT || err == ENOTDIR ? Lettura::Manca : Lettura::Errore;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        const bool cartella = S_ISDIR(st.st_mode);
        if (motivo)
            *motivo = cartella ? reasonOf(EISDIR) : QStringLiteral("Not a regular file");
        return cartella ? Lettura::Cartella : Lettura::NonFile;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (motivo)
            *motivo = file.errorString();
        return Lettura::Errore;
    }
    QByteArray letti = primi < 0 ? file.readAll() : file.read(primi);
    while (primi >= 0 && file.error() == QFileDevice::NoError && ancora && !file.atEnd() && ancora(letti))
        letti += file.read(std::max<qint64>(letti.size(), 1));
    if (file.error() != QFileDevice::NoError) {
        if (motivo)
            *motivo = file.errorString();
        return Lettura::Errore;
    }
    *bytes = std::move(letti);
    return Lettura::Letto;
}

bool Esiste(const QString& path, bool* cartellaLeggibile) {
    struct stat st;
    const bool found = ::lstat(NativePath::encode(path).constData(), &st) == 0;
    if (cartellaLeggibile)
        *cartellaLeggibile = found || errno == ENOENT || errno == ENOTDIR;
    return found;
}

bool FileRegolare(const QString& path) {
    struct stat st;
    return ::stat(NativePath::encode(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

Elenco ElencaFile(const QString& cartella, const QString& desinenza, QStringList* nomi) {
    nomi->clear();
    QByteArray native = NativePath::encode(cartella);
    if (!native.endsWith('/'))
        native += '/';
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Elenco::Manca;
    DIR* d = ::opendir(native.constData());
    if (!d)
        return Elenco::Illeggibile;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        const QString text = NativePath::decode(name);
        if (!text.endsWith(desinenza, Qt::CaseInsensitive))
            continue;
        struct stat entry;
        if (::fstatat(::dirfd(d), e->d_name, &entry, 0) == 0 && S_ISREG(entry.st_mode))
            nomi->append(text);
    }
    ::closedir(d);
    return Elenco::Elencata;
}

Spostamento Sposta(const QString& da, const QString& a, QString* motivo) {
    if (std::rename(NativePath::encode(da).constData(), NativePath::encode(a).constData()) == 0)
        return Spostamento::Spostato;
    const int err = errno;
    if (err == EXDEV)
        return Spostamento::AltroDisco;
    if (motivo)
        *motivo = reasonOf(err);
    return Spostamento::Fallito;
}

bool Rimuovi(const QString& path, QString* motivo) {
    if (::unlink(NativePath::encode(path).constData()) == 0)
        return true;
    if (motivo)
        *motivo = reasonOf(errno);
    return false;
}

EsitoBlocco PrendiBlocco(const QString& path) {
    EsitoBlocco r;
    const int fd = ::open(NativePath::encode(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        r.senzaSpazio = errno == ENOSPC || errno == EDQUOT;
        r.motivo = reasonOf(errno);
        return r;
    }
    // flock belongs to the open file, so a second open in this process is refused too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            r.esito = Blocco::InUso;
        } else {
            r.motivo = reasonOf(err);
        }
        return r;
    }
    // The process number, for a person looking: the lock itself is the system's, not the text,
    // so a full disk that refuses it changes nothing.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
        const ssize_t n = ::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    r.esito = Blocco::Preso;
    r.maniglia = fd;
    return r;
}

void LasciaBlocco(qintptr maniglia) {
    ::close(int(maniglia));
}

} // namespace Piattaforma
