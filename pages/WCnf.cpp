/*
 * An empty page, named after its class, with no controls.
 */
#include "pages/WCnf.h"

TWinCnf::TWinCnf(Dataset* dataset, QWidget* parent) : TWinSuperPagina(dataset, parent) {
    setObjectName(QStringLiteral("TWinCnf"));
}
