#include "pages/WPagina3.h"

#include "form/TabellaPagina3.h"
#include "pages/BoundPicture.h"
#include "pages/ImmagineHook.h"

#include <QPixmap>

TWinPagina3::TWinPagina3(Dataset* dataset, QWidget* parent) : TWinSuperPagina(dataset, parent) {
    setObjectName(QStringLiteral("TWinPagina3"));
    setPagePicture(QPixmap(QStringLiteral(":/pages/pagina3.jpg")), 3);
    buildControls(TabellaPagina3());
    qobject_cast<BoundPicture*>(control(QStringLiteral("ImgS9_Foto")))
        ->setGraphicClassHook(ImmagineGetGraphicClassPagina3);
}
