#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#endif

// Fixtures that only some systems can stage. Each is the reason a test is skipped where the system
// cannot give it, and empty where it can: if (*Sistema::Fifo) QSKIP(Sistema::Fifo);
namespace Sistema {
#ifdef Q_OS_WIN
inline constexpr const char* CartellaSolaLettura = "Windows ignores the read-only attribute of a folder";
inline constexpr const char* Fifo = "Windows has no FIFO in a folder; its device names stand for it";
inline constexpr const char* NomiNonUtf8 =
    "Windows file names are UTF-16: a name cannot hold bytes that are not text";
inline constexpr const char* CollegamentiSimbolici =
    "symbolic links on Windows need a privilege tests do not have";
inline constexpr const char* DispositivoPieno = "Windows has no device that is always full";
inline constexpr const char* PermessiPosix = "Windows keeps no group and other permissions";
inline constexpr const char* MaiuscoleDistinte =
    "Windows folders cannot hold two names that differ only in case";

inline constexpr const char* LetteringDiverso =
    "the reference pictures were lettered by FreeType with fontconfig's light hinting; Windows letters "
    "the same faces with hinting of its own, a pixel narrower here and there";

inline constexpr const char* DispositivoSenzaFine = "NUL";

// Something that is not a file under a name a writer or a reader may be given: the NUL device.
inline QString NonFile(const QString& folder, const QString& = QString()) {
    return QDir::toNativeSeparators(folder + QStringLiteral("/NUL"));
}

// The system's own words for a missing file, and for a path whose folder is missing.
inline QString Motivo(DWORD err) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, err, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    const QString text = QString::fromWCharArray(buffer, int(n)).trimmed();
    LocalFree(buffer);
    return text;
}
inline QString FileMancante() {
    return Motivo(ERROR_FILE_NOT_FOUND);
}
inline QString CartellaMancante() {
    return Motivo(ERROR_PATH_NOT_FOUND);
}
#else
inline constexpr const char* CartellaSolaLettura = "";
inline constexpr const char* Fifo = "";
inline constexpr const char* NomiNonUtf8 = "";
inline constexpr const char* CollegamentiSimbolici = "";
inline constexpr const char* DispositivoPieno = "";
inline constexpr const char* PermessiPosix = "";
inline constexpr const char* MaiuscoleDistinte = "";

inline constexpr const char* LetteringDiverso = "";

inline constexpr const char* DispositivoSenzaFine = "/dev/zero";

// Something that is not a file under a name a writer or a reader may be given: a FIFO made in the
// folder. Empty when it cannot be made.
inline QString NonFile(const QString& folder, const QString& name = QStringLiteral("f.Ini")) {
    const QString fifo = folder + u'/' + name;
    return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 ? fifo : QString();
}

// The system's own words for a missing file, and for a path whose folder is missing.
inline QString FileMancante() {
    return QString::fromLocal8Bit(std::strerror(ENOENT));
}
inline QString CartellaMancante() {
    return FileMancante();
}
#endif
} // namespace Sistema
