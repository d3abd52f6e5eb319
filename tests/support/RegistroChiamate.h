#pragma once

#include <QStringList>

// The file-system calls that decide durability and modes (fsync, rename, mkdir, umask), recorded
// in order between avvia() and ferma(); fsync of a regular file can be made to fail. The test
// program stands in for the C library's functions, which only POSIX allows: motivoAssente() says
// why not elsewhere, and is empty where the record works.
namespace RegistroChiamate {
const char* motivoAssente();
void avvia();
QStringList ferma();
void fsyncFallisce(bool fallisce);
} // namespace RegistroChiamate
