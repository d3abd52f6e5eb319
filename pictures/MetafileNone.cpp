// Built without a metafile player: Windows metafiles are kept and shown as no picture.
#include "pictures/MetafileRenderer.h"

bool CanRenderWindowsMetafile() {
    return false;
}

QImage RenderWindowsMetafile(const QByteArray&) {
    return QImage();
}
