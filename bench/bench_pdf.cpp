// varnotool pdf as a whole process, the way a coordination office prints a day's forms: one form
// into one PDF, and 100 forms into one PDF, in milliseconds per form. The baseline is the same
// tool checking the same files (start-up and reading every form, no drawing), measured in the
// same run: the ratio is what printing adds.
//
//   build/bin/bench_pdf [FORM.VARNO]
// without a form it uses a filled form with a 12-megapixel photograph, made here.

#include "record/Dataset.h"
#include "record/FieldDef.h"
#include "record/FormRecord.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Writes one form file a hundred times into a temporary folder and times varnotool as a separate
// process on it. It runs check and pdf on one file five times each, and on all hundred files twice
// each, keeping the fastest run of each. runTool times a single process and best keeps the
// minimum; any failed run turns the whole figure into -1, which main reports as a failure.
// sampleForm builds the form when none is given on the command line, and g_tool must be set in
// main before any run.
QString g_tool;

// Milliseconds of one varnotool run; -1 when it failed.
double runTool(const QStringList& args, const QString& dir) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(g_tool, args);
    // A ten-minute timeout, a crash and a nonzero exit code all count as failure, so a run that
    // did not finish properly is never timed.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    // The clock started just before start(), so the figure includes launching and ending the
    // process, not only the tool's own work.
    return double(t.nsecsElapsed()) / 1e6;
}

// The best of n runs.
double best(int n, const QStringList& args, const QString& dir) {
    // Starts above any real time, so the first successful run always becomes the best.
    double b = 1e18;
    for (int i = 0; i < n; ++i) {
        const double ms = runTool(args, dir);
        // One failure abandons the remaining runs instead of averaging around it.
        if (ms < 0)
            return -1;
        b = std::min(b, ms);
    }
    return b;
}

QByteArray sampleForm() {
    // 4000 x 3000 is 12 million pixels; the pattern only gives the JPEG encoder varied content to
    // compress.
    QImage photo(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, ((x ^ y) >> 3) & 255);
    }
    QByteArray jpeg;
    {
        // Scoped so that the writer and buffer are finished with jpeg before it is stored in the
        // field.
        QBuffer b(&jpeg);
        b.open(QIODevice::WriteOnly);
        QImageWriter w(&b, "jpeg");
        w.setQuality(85);
        w.write(photo);
    }
    Dataset ds(QStringLiteral("TblScheda"));
    ds.createFields(SchemaScheda());
    QObject::connect(&ds, &Dataset::newRecord, &ds, [](Dataset* d) { TblSchedaNewRecord(d); });
    ds.createDataSet();
    ds.append();
    const auto set = [&](const char* name, const QString& text) {
        ds.fieldByName(QLatin1String(name))->setAsString(text);
    };
    set("S1_Squadra", QStringLiteral("A12"));
    set("S1_SchedaN", QStringLiteral("0007"));
    set("S1_Comune", QStringLiteral("L'Aquila"));
    set("S1_Localita", QStringLiteral("Paganica"));
    set("S1_Via", QStringLiteral("Via dell'Aquila"));
    set("S9_Annotazioni", QStringLiteral("Lesioni diffuse ai tramezzi\r\nCrepa d'angolo lato nord"));
    set("S9_Compilatore", QStringLiteral("Mario Rossi"));
    ds.fieldByName(QStringLiteral("S1_Data"))->setValue(QDateTime(QDate(2009, 4, 23), QTime(0, 0), Qt::UTC));
    ds.fieldByName(QStringLiteral("S9_Foto"))->setValue(jpeg);
    // Each S4_ boolean becomes true when the low two bits of its name's hash are zero, about one
    // in four, the same set on every run for the same names.
    for (const auto& f : ds.fields())
        if (f->kind() == FieldKind::Boolean && f->name().startsWith(QLatin1String("S4_")))
            f->setValue((qHash(f->name()) & 3) == 0);
    ds.post();
    ds.mergeChangeLog();
    // The folder and the saved file are removed on return, after the bytes have been read into
    // memory.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.VARNO"));
    ds.saveToFile(path);
    QFile file(path);
    // An unreadable file yields an empty array, which is then copied a hundred times as it stands.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char** argv) {
    // No display is needed, as for varnotool pdf itself.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // varnotool is expected in the same folder as this program.
    g_tool = QCoreApplication::applicationDirPath() + QStringLiteral("/varnotool");
    QByteArray form;
    if (argc > 1) {
        QFile f(QString::fromLocal8Bit(argv[1]));
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        form = f.readAll();
    } else {
        form = sampleForm();
    }
    QTemporaryDir dir;
    QStringList names;
    for (int i = 0; i < 100; ++i) {
        // Names run f000 to f099, padded to three digits.
        const QString name = QStringLiteral("f%1.VARNO").arg(i, 3, 10, QLatin1Char('0'));
        QFile f(dir.filePath(name));
        // A short write aborts as well as a failed open.
        if (!f.open(QIODevice::WriteOnly) || f.write(form) != form.size())
            return 1;
        names << name;
    }
    std::printf("form file: %lld bytes\n", static_cast<long long>(form.size()));

    const double checkOne = best(5, {QStringLiteral("check"), names[0]}, dir.path());
    const double pdfOne = best(
        5, {QStringLiteral("pdf"), names[0], QStringLiteral("--out"), QStringLiteral("one.pdf")}, dir.path());
    // The check runs are the baseline: start-up and reading every form without drawing, so
    // pdf/check is what printing adds.
    const double checkAll = best(2, QStringList{QStringLiteral("check")} + names, dir.path());
    const double pdfAll = best(2,
                               QStringList{QStringLiteral("pdf")} + names +
                                   QStringList{QStringLiteral("--out"), QStringLiteral("all.pdf")},
                               dir.path());
    if (checkOne < 0 || pdfOne < 0 || checkAll < 0 || pdfAll < 0) {
        std::fprintf(stderr, "varnotool failed\n");
        return 1;
    }
    // The sizes are those of the files left by the last pdf run of each kind.
    QFile one(dir.filePath(QStringLiteral("one.pdf"))), all(dir.filePath(QStringLiteral("all.pdf")));
    std::printf("%-34s %10s %10s %8s\n", "", "pdf", "check", "ratio");
    std::printf("%-34s %8.1f ms %7.1f ms %7.2fx\n", "1 form into one PDF, per form", pdfOne, checkOne,
                pdfOne / checkOne);
    // Per-form times divide the totals by 100, while the ratio uses the totals, so the division
    // cancels.
    std::printf("%-34s %8.1f ms %7.1f ms %7.2fx\n", "100 forms into one PDF, per form", pdfAll / 100,
                checkAll / 100, pdfAll / checkAll);
    std::printf("PDF size: one form %lld bytes, 100 forms %lld bytes\n", static_cast<long long>(one.size()),
                static_cast<long long>(all.size()));
    return 0;
}
