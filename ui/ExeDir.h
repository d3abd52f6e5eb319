#pragma once

#include <QString>

// The folder of the executable with the system's separators, ending with one (a backslash on
// Windows); every path of the program is built on
// it. Set once at start-up; tests point it at a temporary folder.
QString ExeDir();
void SetExeDir(const QString& folder);
