#pragma once

#include <QByteArray>
#include <functional>
#include <optional>

// What a child process sent back: its exit code and the bytes it wrote.
struct EsitoFiglio {
    int codice = -1;
    QByteArray uscita;
};

// Runs lavoro in a child process: it fills the bytes to send back and returns the child's exit
// code. Empty when the child could not be made, could not send its bytes, or did not exit.
// On POSIX systems the child is a fork, a copy of the test at that point (its folders, its
// objects). Windows has no fork: the child is the test program run again on the same test
// function, which does the same steps up to the call but has folders of its own.
std::optional<EsitoFiglio> InUnFiglio(const std::function<int(QByteArray& uscita)>& lavoro);

// Empty where the child is a copy of the test's own state, otherwise why not (a test whose work
// must see the parent's folders is skipped there).
const char* MotivoSenzaFigli();

// Running as the superuser, who reads and writes everywhere (never on Windows).
bool Superutente();

// The resident memory of this process now and at its peak, in KiB; -1 where unknown.
qint64 MemoriaResidenteKb();
qint64 PiccoMemoriaResidenteKb();
// The peak resident memory of another process, in KiB; -1 where unknown.
qint64 PiccoMemoriaResidenteKb(qint64 pid);

// In a child of the superuser: gives up its privileges for those of "nobody". False on failure.
bool SenzaPrivilegi();
