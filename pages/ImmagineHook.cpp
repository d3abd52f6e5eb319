/*
 * Provides picture-format hooks for BoundPicture. The page-3 hook reuses the shown picture's
 * format. The page-1 factory returns a hook that also feeds the stored picture, once decoded, to a
 * TWebImage's web picture. A QPointer lets the hook stop using the decoder after it is destroyed.
 */
#include "pages/ImmagineHook.h"

#include "pages/DataSource.h"
#include "pages/WebImage.h"
#include "record/Dataset.h"
#include "record/Field.h"

#include <QPointer>

void ImmagineGetGraphicClassPagina3(BoundPicture* sender, bool, PictureFormat& graphicClass) {
    // With no picture shown, the entry format is left as it is.
    if (sender->hasPicture())
        graphicClass = KnownFormat(sender->graphic().format());
}

BoundPicture::GraphicClassHook ImmagineGetGraphicClassPagina1(TWebImage* decoder) {
    QPointer<TWebImage> guard(decoder);
    return [guard](BoundPicture* sender, bool pasting, PictureFormat& graphicClass) {
        Field* field = sender->field();
        const bool fieldNull = !field || field->isNull();
        if (!sender->hasPicture() && fieldNull)
            return;
        const Dataset* dataset = field ? field->dataset() : nullptr;
        // While editing, for a null field, or after the decoder is gone, the hook only picks the
        // format, as on page 3.
        if ((dataset && dataset->editing()) || fieldNull || !guard) {
            ImmagineGetGraphicClassPagina3(sender, pasting, graphicClass);
            return;
        }
        // The header is stripped so the bytes compare with the shown picture's bytes.
        const QByteArray bytes = SkipLegacyHeader(field->asBytes());
        // The box decodes the bytes by their content, off the user-interface thread, and hands
        // the picture to the decoder when it shows it; bytes shown already go to it at once.
        const PictureGraphic& shown = sender->graphic();
        if (!shown.isEmpty() && shown.bytes() == bytes) {
            TWebPicture* picture = guard->WebPicture();
            // The decoder is updated only when its picture is empty or holds other bytes.
            if (picture->bytes() != bytes || picture->isEmpty())
                picture->takeDecoded(bytes, shown.image());
        } else {
            sender->whenShown([guard](const PictureGraphic& g) {
                // Checked again at call time, since decoding ends later.
                if (guard)
                    guard->WebPicture()->takeDecoded(g.bytes(), g.image());
            });
        }
        graphicClass = KnownFormat(DetectPictureFormat(bytes));
    };
}
