#include "tools/varnotool/Console.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

void PreparaConsole() {
    // CSV, XML and form bytes go out as they are, with no carriage return added; messages too, so
    // that a redirected standard error holds the same bytes as on other systems.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

void ScriviErrore(const QString& line) {
    const QString text = line + QLatin1String("\r\n");
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
        DWORD written = 0;
        WriteConsoleW(h, reinterpret_cast<const wchar_t*>(text.utf16()), DWORD(text.size()), &written,
                      nullptr);
        return;
    }
    // Redirected: UTF-8, the same bytes as on other systems.
    const QByteArray b = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fflush(stderr);
}
