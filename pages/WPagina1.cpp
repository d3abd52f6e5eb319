#include "pages/WPagina1.h"

#include "form/TabellaPagina1.h"
#include "pages/BoundPicture.h"
#include "pages/ImmagineHook.h"
#include "pages/WebImage.h"

#include <QPixmap>

TWinPagina1::TWinPagina1(Dataset* dataset, QWidget* parent) : TWinSuperPagina(dataset, parent) {
    setObjectName(QStringLiteral("TWinPagina1"));
    setPagePicture(QPixmap(QStringLiteral(":/pages/pagina1.jpg")), 1);
    buildControls(TabellaPagina1());
    // The photocopy's picture hook decodes stored pictures through the page's invisible decoder.
    auto* foto = qobject_cast<BoundPicture*>(control(QStringLiteral("ImgS1_FotocopiaAggregato")));
    foto->setGraphicClassHook(
        ImmagineGetGraphicClassPagina1(qobject_cast<TWebImage*>(control(QStringLiteral("WebImage1")))));
}
