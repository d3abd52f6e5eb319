#include "record/RegularFile.h"

#include "record/NativePath.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool RegularFile::read(const QString& path, QByteArray* bytes, QString* reason) {
    return read(path, bytes, reason, -1, nullptr);
}

bool RegularFile::read(const QString& path, QByteArray* bytes, QString* reason, qint64 first,
                       const std::function<bool(const QByteArray&)>& more) {
    const auto fail = [&](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const auto systemText = [](int code) { return QString::fromLocal8Bit(std::strerror(code)); };
    const int fd = ::open(NativePath::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(systemText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(S_ISDIR(st.st_mode) ? systemText(EISDIR) : QStringLiteral("Not a regular file"));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    *bytes = first < 0 ? file.readAll() : file.read(first);
    while (file.error() == QFileDevice::NoError && more && !file.atEnd() && more(*bytes))
        *bytes += file.read(std::max<qint64>(bytes->size(), 1));
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    return true;
}
