#pragma once

#include <QFont>
#include <QString>

// The program's fonts, carried inside it: Tahoma regular and bold (the faces of Debian's
// fonts-wine) for the values, DejaVu Sans for the printed form's own texts. The screen, the page
// pictures and the printed form all letter with them, the same on every system. Loading the faces
// needs a QGuiApplication; the first call of any function here loads them.
void LoadProgramFonts();
QString ProgramFontFamily();
QFont ProgramFont(int pixelSize = 11, bool bold = false);
// The family of the printed form's own texts (headings, captions, footers).
QString FormFontFamily();
// A font of that family to size, semi-condensed when asked (the lettering of the form's pages), set
// with the advances of its design (no hinting), so that texts take the same width on every system.
QFont FormFont(bool condensed = false);
