/*
 * Keeps no call record on Windows: avvia() and fsyncFallisce() do nothing, ferma() returns an
 * empty list and motivoAssente() gives the reason to skip.
 */
#include "tests/support/RegistroChiamate.h"

namespace RegistroChiamate {

const char* motivoAssente() {
    return "a Windows program cannot stand in for the system's file functions";
}

void avvia() {}

QStringList ferma() {
    return {};
}

void fsyncFallisce(bool) {}

} // namespace RegistroChiamate
