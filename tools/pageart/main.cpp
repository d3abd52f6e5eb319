// Draws the three printed pages of the survey form into picture files, pagina1.png, pagina2.png
// and pagina3.png in the folder given on the command line, from the same code that paints the
// pages under the controls at run time (for the README and the documentation).
//
// `pageart --scale S DIR` draws them S times their natural size (900 pixels wide at 1).
// `pageart --overlay DIR` also writes paginaN-overlay.png beside them: the controls outlined
// over the picture, to check that every box lies under its control.
#include "form/PagePicture.h"
#include "form/PageTables.h"
#include "tools/pageart/Overlay.h"

#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool overlay = args.removeAll(QStringLiteral("--overlay")) > 0;
    qreal scale = 1.0;
    if (const qsizetype at = args.indexOf(QStringLiteral("--scale")); at >= 0) {
        bool ok = false;
        scale = args.value(at + 1).toDouble(&ok);
        if (!ok || scale <= 0 || scale > 8) {
            std::fprintf(stderr, "pageart: --scale takes a number from 0 to 8\n");
            return 2;
        }
        args.remove(at, 2);
    }
    const QString dir = args.isEmpty() ? QStringLiteral(".") : args.first();
    int failures = 0;
    for (int page = 1; page <= 3; ++page) {
        QImage image = PaintPagePicture(page, scale);
        const QString base = dir + QStringLiteral("/pagina%1").arg(page);
        if (!image.save(base + QStringLiteral(".png"))) {
            std::fprintf(stderr, "cannot write %s.png\n", qPrintable(base));
            ++failures;
        }
        if (overlay && scale == 1.0 &&
            !DrawOverlay(image, PageTable(page)).save(base + QStringLiteral("-overlay.png"))) {
            std::fprintf(stderr, "cannot write %s-overlay.png\n", qPrintable(base));
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
