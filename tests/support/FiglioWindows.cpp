#include "tests/support/Figlio.h"

std::optional<EsitoFiglio> InUnFiglio(const std::function<int(QByteArray& uscita)>&) {
    return std::nullopt;
}

const char* MotivoSenzaFigli() {
    return "Windows cannot fork: the work would run in a fresh process without the test's state";
}

bool Superutente() {
    return false;
}

bool SenzaPrivilegi() {
    return false;
}

qint64 MemoriaResidenteKb() {
    return -1;
}

qint64 PiccoMemoriaResidenteKb() {
    return -1;
}
