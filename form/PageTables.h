#pragma once

#include "form/ControlDef.h"

#include <QList>

// The control table of each printed page (1 to 3), made once from TabellaPagina1 to 3. The page
// pictures, the widgets of the pages and the printed form all read the tables here, so a control
// moved in its table moves everywhere; an empty list for another page number.
const QList<ControlDef>& PageTable(int page);

// Puts another table in place of a page's own for the rest of the process, and forgets the
// pictures painted from the old one: the way to see what a changed table does to every user of
// it without building the program again.
void ReplacePageTable(int page, const QList<ControlDef>& table);
