// Zoom of page 2 (189 controls) from 100 % to 150 % through the real main window, until the window
// has painted it: the new geometry and fonts of the controls of all three pages, the page control
// grown with the zoom, and the printed page painted anew at 150 %.
// Baseline, from the same run: the first paint of page 2 at 100 % (its tab chosen, its printed
// page painted for the first time). Fresh windows for every sample, no page picture kept from an
// earlier one.
//   bench_zoom [--runs N]     (under X11: DISPLAY set, or through run-all.sh)
#include "app/WMain.h"
#include "bench/BenchTable.h"
#include "form/PagePicture.h"
#include "form/ProgramFont.h"
#include "pages/WPagina2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ui/ExeDir.h"

namespace {
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <class F> double timed(F f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int runs = 11;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i > 0 && i + 1 < args.size())
        runs = std::max(1, args[i + 1].toInt());
    QTemporaryDir dir;
    SetExeDir(dir.path());
    LoadProgramFonts();
    QApplication::setFont(ProgramFont());

    std::vector<double> firstPaint, zoomed;
    for (int i = 0; i < runs; ++i) {
        TWinMain w;
        w.resize(1366, 740); // a field laptop's screen
        w.show();
        if (!QTest::qWaitForWindowExposed(&w)) {
            std::fprintf(stderr, "bench_zoom: the window was not exposed\n");
            return 1;
        }
        w.NuovaScheda();
        w.repaint();
        QApplication::processEvents();
        ForgetPagePictures();
        QWidget* sheet = w.Pagina2()->parentWidget();
        firstPaint.push_back(timed([&] {
            w.PgCtrl()->setCurrentWidget(sheet);
            w.repaint();
        }));
        QApplication::processEvents();
        zoomed.push_back(timed([&] {
            w.ImpostaZoom(1.5);
            w.repaint();
        }));
        QApplication::processEvents();
        if (w.Pagina2()->zoom() != 1.5 || !w.Pagina2()->isVisible()) {
            std::fprintf(stderr, "bench_zoom: page 2 was not shown at 150 %%\n");
            return 1;
        }
    }
    const double figure = median(zoomed);
    const double baseline = median(firstPaint);
    const double ratio = figure / baseline;
    std::printf(
        "zoom of page 2, 100 %% to 150 %%, painted: %.1f ms; first paint of page 2 at 100 %%: %.1f ms\n",
        figure, baseline);
    PrintTableRow(QStringLiteral("Zoom of page 2, 100 % to 150 %, until painted"),
                  QStringLiteral("%1 ms").arg(figure, 0, 'f', 1),
                  QStringLiteral("%1 ms (first paint of page 2 at 100 %)").arg(baseline, 0, 'f', 1),
                  QStringLiteral("%1×").arg(ratio, 0, 'f', 2), QStringLiteral("≤ 3× and < 100 ms"),
                  ratio <= 3 && figure < 100);
    return 0;
}
