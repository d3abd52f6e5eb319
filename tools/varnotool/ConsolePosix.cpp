/*
 * Nothing to set up here; each error line goes out in the local encoding with "\n".
 */
#include "tools/varnotool/Console.h"

#include <cstdio>

void PreparaConsole() {}

void ScriviErrore(const QString& line) {
    const QByteArray b = line.toLocal8Bit();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fputc('\n', stderr);
}
