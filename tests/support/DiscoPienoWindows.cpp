/*
 * On Windows neither way exists, so the constructors only set motivo() and every other method does
 * nothing, leaving the tests to skip.
 */
#include "tests/support/DiscoPieno.h"

LimiteScrittura::LimiteScrittura(qint64) {
    m_motivo = QStringLiteral("Windows has no limit on the size of the files a process writes");
}

LimiteScrittura::~LimiteScrittura() = default;

DiscoPieno::DiscoPieno(const QString& modo) : m_modo(modo) {
    m_motivo = QStringLiteral("no full disk on Windows: it needs a small virtual disk attached, out of "
                              "reach under wine");
}

DiscoPieno::~DiscoPieno() = default;

void DiscoPieno::riempi() {}

void DiscoPieno::riempiNomi() {}

void DiscoPieno::svuota() {}
