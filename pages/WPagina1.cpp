#include "pages/WPagina1.h"

#include "form/PageTables.h"
#include "pages/BoundPicture.h"
#include "pages/ImmagineHook.h"
#include "pages/WebImage.h"

TWinPagina1::TWinPagina1(Dataset* dataset, QWidget* parent) : TWinSuperPagina(dataset, parent) {
    setObjectName(QStringLiteral("TWinPagina1"));
    setPage(1);
    buildControls(PageTable(1));
    // The photocopy's picture hook decodes stored pictures through the page's invisible decoder.
    auto* foto = qobject_cast<BoundPicture*>(control(QStringLiteral("ImgS1_FotocopiaAggregato")));
    foto->setGraphicClassHook(
        ImmagineGetGraphicClassPagina1(qobject_cast<TWebImage*>(control(QStringLiteral("WebImage1")))));
}
