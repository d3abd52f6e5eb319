// Exports N filled-in form files with `varnotool export` as a whole process and prints the rate
// beside two baselines measured in the same run on the same files: `cat` of every file (reading
// the bytes alone) and `varnotool check` of every file (loading each form, no table). Then the
// same files to a workbook (`--format xlsx`), its rate and peak memory beside the CSV export's,
// as one row of the benchmark table. Each figure is the best of a few rounds. The files (and the
// workbook's temporary files) live on a memory file system when there is one, so the disk does
// not blur the figures.
//   build/bin/bench_export [--count 10000] [--rounds 3]
#include "record/Dataset.h"
#include "record/FieldDef.h"
#include "record/FormRecord.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// A form as a squad fills it in: identification, address, a few answers and a page of notes.
void scriviSchede(const QString& dir, int n) {
    Dataset ds(QStringLiteral("TblScheda"));
    ds.createFields(SchemaScheda());
    QObject::connect(&ds, &Dataset::newRecord, &ds, [](Dataset* d) { TblSchedaNewRecord(d); });
    ds.createDataSet();
    ds.append();
    const auto f = [&ds](const char* name) { return ds.fieldByName(QLatin1String(name)); };
    f("S1_Squadra")->setAsString(QStringLiteral("B01"));
    f("S1_Provincia")->setAsString(QStringLiteral("L'Aquila"));
    f("S1_Comune")->setAsString(QStringLiteral("L'Aquila"));
    f("S1_Localita")->setAsString(QStringLiteral("Paganica"));
    f("S1_DenominazioneEdificio")->setAsString(QStringLiteral("Palazzo \"Rossi\"; ala est"));
    f("S9_Compilatore")->setAsString(QStringLiteral("Ing. Mario Bianchi, Geom. Luca Verdi"));
    f("S9_Annotazioni")
        ->setAsString(
            QStringLiteral("Lesione diagonale al piano terra, lato nord; perché visibile.\r\n").repeated(8));
    for (int i = 0; i < n; ++i) {
        ds.edit();
        f("S1_SchedaN")->setAsString(QString::number(i % 10000).rightJustified(4, u'0'));
        f("S1_Data")->setValue(QDateTime(QDate(2009, 4, 6).addDays(i / 500), QTime(0, 0), Qt::UTC));
        f("S1_Via")->setAsString(QStringLiteral("Via Roma %1").arg(i % 300));
        f("S2_Occupanti")->setValue(i % 40);
        f("S3_TM_B2")->setValue(i % 2 == 0);
        f("S4_Danno_A3")->setValue(i % 3 == 0);
        f("S8_Esito")->setAsString(QString(QChar(u'A' + i % 6)));
        ds.post();
        ds.mergeChangeLog();
        ds.saveToFile(QDir(dir).filePath(QStringLiteral("Sq%1.VARNO").arg(i, 5, 10, QLatin1Char('0'))));
    }
}

// One run of a program to its end: seconds of the clock and of the processor (user and system),
// which a machine busy with other work blurs less, and its own peak memory; -1 when it failed.
struct Tempo {
    double wall = -1;
    double cpu = -1;
    long picco = 0; // KiB
};

Tempo tempo(const QString& program, const QStringList& args) {
    std::vector<QByteArray> parole{program.toLocal8Bit()};
    for (const QString& a : args)
        parole.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& p : parole)
        argv.push_back(p.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t azioni;
    posix_spawn_file_actions_init(&azioni);
    posix_spawn_file_actions_addopen(&azioni, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&azioni, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    const int e = posix_spawn(&pid, argv[0], &azioni, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&azioni);
    if (e != 0)
        return {};
    int stato = 0;
    struct rusage u {};
    if (wait4(pid, &stato, 0, &u) != pid || !WIFEXITED(stato) || WEXITSTATUS(stato) != 0)
        return {};
    return {double(t.nsecsElapsed()) / 1e9,
            double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
            u.ru_maxrss};
}

Tempo migliore(int rounds, const QString& program, const QStringList& args) {
    Tempo best;
    for (int r = 0; r < rounds; ++r) {
        const Tempo s = tempo(program, args);
        if (s.wall < 0)
            return {};
        if (best.wall < 0 || s.wall < best.wall)
            best.wall = s.wall;
        if (best.cpu < 0 || s.cpu < best.cpu)
            best.cpu = s.cpu;
        best.picco = std::max(best.picco, s.picco);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("Form files."),
                                   QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Runs of each program."),
                                    QStringLiteral("n"), QStringLiteral("3"));
    parser.addOptions({count, rounds});
    parser.process(app);
    QTextStream out(stdout);
    const int n = parser.value(count).toInt();
    const int r = qMax(1, parser.value(rounds).toInt());
    const QString varnotool =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("varnotool"));
    if (n < 1 || !QFileInfo(varnotool).isExecutable()) {
        out << "needs --count of at least 1 and varnotool beside this program\n";
        return 2;
    }

    QTemporaryDir work(QDir(QStringLiteral("/dev/shm")).exists()
                           ? QStringLiteral("/dev/shm/bench_export-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/bench_export-XXXXXX"));
    const QString dir = QDir(work.path()).filePath(QStringLiteral("DaInviare"));
    QDir().mkpath(dir);
    scriviSchede(dir, n);
    QStringList files;
    for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name))
        files.append(QDir(dir).filePath(name));
    const QString table = QDir(work.path()).filePath(QStringLiteral("schede.csv"));

    const QString libro = QDir(work.path()).filePath(QStringLiteral("schede.xlsx"));
    // The workbook's temporary files go beside the forms, for the same reason.
    qputenv("TMPDIR", work.path().toLocal8Bit());
    const Tempo exportS =
        migliore(r, varnotool, {QStringLiteral("export"), QStringLiteral("--out"), table, dir});
    const Tempo xlsxS = migliore(r, varnotool,
                                 {QStringLiteral("export"), QStringLiteral("--format"),
                                  QStringLiteral("xlsx"), QStringLiteral("--out"), libro, dir});
    const Tempo checkS = migliore(r, varnotool, QStringList{QStringLiteral("check")} + files);
    const Tempo catS = migliore(r, QStringLiteral("/bin/cat"), files);
    if (exportS.wall < 0 || xlsxS.wall < 0 || checkS.wall < 0 || catS.wall < 0) {
        out << "a run failed\n";
        return 1;
    }
    const auto riga = [&](const char* name, const Tempo& t, const char* what) {
        out << name << QString::number(t.wall, 'f', 3) << " s, " << QString::number(n / t.wall, 'f', 0)
            << " forms/s (processor " << QString::number(t.cpu, 'f', 3) << " s, "
            << QString::number(n / t.cpu, 'f', 0) << " forms/s)" << what << "\n";
    };
    const auto rapporto = [&](const char* name, const Tempo& t) {
        out << "export / " << name << ": " << QString::number(exportS.wall / t.wall, 'f', 2) << " (processor "
            << QString::number(exportS.cpu / t.cpu, 'f', 2) << ")\n";
    };
    out << n << " form files, " << QFileInfo(files.first()).size() << " bytes each; table "
        << QFileInfo(table).size() << " bytes; export peak memory " << exportS.picco / 1024 << " MiB\n";
    riga("varnotool export: ", exportS, "");
    riga("export to xlsx:   ", xlsxS,
         QStringLiteral(", workbook %1 bytes, peak memory %2 MiB")
             .arg(QFileInfo(libro).size())
             .arg(xlsxS.picco / 1024)
             .toUtf8()
             .constData());
    riga("varnotool check:  ", checkS, ", loading each form and printing a line for it");
    riga("cat:              ", catS, ", reading the bytes alone");
    rapporto("check", checkS);
    rapporto("cat", catS);
    // The row of the benchmark table: the workbook beside the CSV text of the same files.
    const double rapportoXlsx = exportS.wall / xlsxS.wall;
    const long mib = xlsxS.picco / 1024;
    out << "ROW\t" << n << " forms to xlsx (peak memory)\t" << QString::number(n / xlsxS.wall, 'f', 0)
        << " forms/s (" << mib << " MiB)\t" << QString::number(n / exportS.wall, 'f', 0) << " forms/s CSV ("
        << exportS.picco / 1024 << " MiB)\t" << QString::number(rapportoXlsx, 'f', 2) << "x (processor "
        << QString::number(exportS.cpu / xlsxS.cpu, 'f', 2) << "x)\t>= 0.5x, < 200 MB\t"
        << (rapportoXlsx >= 0.5 && mib * 1.048576 < 200 ? "yes" : "no") << "\n";
    return 0;
}
