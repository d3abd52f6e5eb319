#pragma once

#include <QtGlobal>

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
#else
inline constexpr const char* CartellaSolaLettura = "";
inline constexpr const char* Fifo = "";
inline constexpr const char* NomiNonUtf8 = "";
inline constexpr const char* CollegamentiSimbolici = "";
inline constexpr const char* DispositivoPieno = "";
inline constexpr const char* PermessiPosix = "";
#endif
} // namespace Sistema
