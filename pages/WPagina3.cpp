/*
 * Shows printed page 3 with table 3's controls and sets the photo box's picture hook.
 */
#include "pages/WPagina3.h"

#include "form/PageTables.h"
#include "pages/BoundPicture.h"
#include "pages/ImmagineHook.h"

TWinPagina3::TWinPagina3(Dataset* dataset, QWidget* parent) : TWinSuperPagina(dataset, parent) {
    setObjectName(QStringLiteral("TWinPagina3"));
    setPage(3);
    buildControls(PageTable(3));
    // The cast assumes table 3 makes a picture box with this name.
    qobject_cast<BoundPicture*>(control(QStringLiteral("ImgS9_Foto")))
        ->setGraphicClassHook(ImmagineGetGraphicClassPagina3);
}
