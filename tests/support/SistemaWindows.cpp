/*
 * Gives the two error codes in the system's own message text through FormatMessageW, with language
 * 0 so the system chooses the language.
 */
#include "tests/support/Sistema.h"

#include <windows.h>

namespace {
QString motivo(DWORD err) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, err, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    // trimmed() drops the line break the text ends with; a failed lookup leaves n at 0 and gives
    // an empty string.
    const QString text = QString::fromWCharArray(buffer, int(n)).trimmed();
    LocalFree(buffer);
    return text;
}
} // namespace

QString Sistema::FileMancante() {
    return motivo(ERROR_FILE_NOT_FOUND);
}

QString Sistema::CartellaMancante() {
    return motivo(ERROR_PATH_NOT_FOUND);
}
