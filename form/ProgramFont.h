#pragma once

#include <QFont>
#include <QString>

// The program's font: Tahoma, regular and bold, wherever the faces are found (the copy installed
// with the system's fonts-wine package), else DejaVu Sans. The screen, the page pictures and the
// printed form all letter values with it. Loading the faces needs a QGuiApplication; the first
// call of any function here loads them.
void LoadProgramFonts();
QString ProgramFontFamily();
QFont ProgramFont(int pixelSize = 11, bool bold = false);
