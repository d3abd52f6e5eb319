#pragma once

#include <QString>

// The console as the system has it. PreparaConsole() once at start: standard output carries bytes
// exactly as written (no line-end translation) and text shown on a console is UTF-8.
void PreparaConsole();

// Writes a line of text to the standard error, readable on the console it goes to.
void ScriviErrore(const QString& line);
