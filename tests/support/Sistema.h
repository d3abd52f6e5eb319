#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#ifndef Q_OS_WIN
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
// With the extension of the name asked for: "NUL.png" is the NUL device too.
inline QString NonFile(const QString& folder, const QString& name = QString()) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return QDir::toNativeSeparators(folder + QStringLiteral("/NUL") + (dot < 0 ? QString() : name.mid(dot)));
}

// The system's own words for a missing file, and for a path whose folder is missing
// (SistemaWindows.cpp: the Windows header is kept out of the tests).
QString FileMancante();
QString CartellaMancante();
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
