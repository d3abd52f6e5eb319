/*
 * Names the page, shows printed page 2, builds table 2's controls.
 */
#include "pages/WPagina2.h"

#include "form/PageTables.h"

TWinPagina2::TWinPagina2(Dataset* dataset, QWidget* parent) : TWinSuperPagina(dataset, parent) {
    setObjectName(QStringLiteral("TWinPagina2"));
    setPage(2);
    buildControls(PageTable(2));
}
