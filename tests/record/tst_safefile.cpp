#include "record/FormStore.h"
#include "record/SafeFile.h"
#include "tests/support/DiscoPieno.h"
#include "tests/support/Figlio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The file-system calls that decide durability and modes are recorded, in order, while a test
// asks for it; fsync can be made to fail.
namespace {
bool registra = false;
bool fsyncFallisce = false;
QStringList chiamate;

QString nomeDi(const char* path) {
    const QString n = QString::fromLocal8Bit(path).section(u'/', -1);
    return n.endsWith(QLatin1String(".varno-tmp")) ? QStringLiteral("(temporaneo)") : n;
}

template <typename F> F reale(const char* nome) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, nome));
}
} // namespace

extern "C" int fsync(int fd) {
    if (registra) {
        char path[4096] = {};
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t n = readlink(link.constData(), path, sizeof path - 1);
        chiamate << QStringLiteral("fsync ") + nomeDi(n > 0 ? path : "?");
        struct stat st;
        if (fsyncFallisce && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            errno = EIO;
            return -1;
        }
    }
    return reale<int (*)(int)>("fsync")(fd);
}

extern "C" int rename(const char* from, const char* to) {
    if (registra)
        chiamate << QStringLiteral("rename %1 %2").arg(nomeDi(from), nomeDi(to));
    return reale<int (*)(const char*, const char*)>("rename")(from, to);
}

extern "C" int mkdir(const char* path, mode_t mode) {
    if (registra)
        chiamate << QStringLiteral("mkdir ") + nomeDi(path);
    return reale<int (*)(const char*, mode_t)>("mkdir")(path, mode);
}

extern "C" mode_t umask(mode_t mask) {
    if (registra)
        chiamate << QStringLiteral("umask");
    return reale<mode_t (*)(mode_t)>("umask")(mask);
}

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString& dir) {
    QStringList l = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    l.removeAll(QStringLiteral("riempitivo"));
    return l;
}

} // namespace

class TestSafeFile : public QObject {
    Q_OBJECT
private slots:
    // A new file, a replaced file with its mode, a link whose target is replaced.
    void replaces() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.VARNO"));
        QVERIFY(SafeFile::replace(path, "first"));
        QCOMPARE(readAll(path), QByteArray("first"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QVERIFY(SafeFile::replace(path, "second, longer"));
        QCOMPARE(readAll(path), QByteArray("second, longer"));
        QCOMPARE(QFile::permissions(path) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
                 QFile::ReadOther);

        // A link planted where the file goes is replaced itself; what it points to is untouched.
        const QString link = dir.filePath(QStringLiteral("link.Ini"));
        QVERIFY(QFile::link(path, link));
        QVERIFY(SafeFile::replace(link, "not through the link"));
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(readAll(link), QByteArray("not through the link"));
        QCOMPARE(readAll(path), QByteArray("second, longer"));
        QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral("a.VARNO"), QStringLiteral("link.Ini")}));
    }

    // A folder or a FIFO under the name is never written into, and the reason says what it is.
    void refusesWhatIsNoFile() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("c.VARNO")),
                      fifo = dir.filePath(QStringLiteral("f.Ini"));
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (const auto& [path, what] : {std::pair{folder, "cartella"}, std::pair{fifo, "FIFO"}}) {
            QString reason;
            QVERIFY(!SafeFile::replace(path, "x", &reason));
            QVERIFY2(reason.contains(QLatin1String(what)), qPrintable(reason));
        }
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("c.VARNO"), QStringLiteral("f.Ini")}));
    }

    // A writer killed mid-write leaves its temporary file; it is never listed, and the next write
    // into the folder removes it once it is older than a minute (a younger one may be alive).
    void killedWriterLeftovers() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.VARNO"));
        QVERIFY(SafeFile::replace(path, "saved"));
        const auto figlio = InUnFiglio([&](QByteArray&) {
            auto* out = new SafeFile(path); // never committed nor destroyed, as under kill -9
            return out->open() && out->write("half") ? 0 : 1;
        });
        QVERIFY(figlio && figlio->codice == 0);
        QStringList left = filesIn(dir.path());
        QCOMPARE(left.size(), 2);
        QStringList listed;
        QVERIFY(ElencaFile(dir.path() + u'/', listed, QString(), QStringLiteral(".VARNO")));
        QCOMPARE(listed, QStringList{QStringLiteral("a.VARNO")});
        const QString foreign = dir.filePath(QStringLiteral(".altro.tmp"));
        QVERIFY(SafeFile::replace(foreign, "not ours"));

        QVERIFY(SafeFile::replace(dir.filePath(QStringLiteral("b.VARNO")), "b"));
        QCOMPARE(filesIn(dir.path()).size(), 4); // a fresh temporary stays
        const QByteArray temp =
            QFile::encodeName(dir.filePath(left.at(0) == u"a.VARNO" ? left.at(1) : left.at(0)));
        const timespec old[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, temp.constData(), old, 0), 0);
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(foreign).constData(), old, 0), 0);
        QVERIFY(SafeFile::replace(dir.filePath(QStringLiteral("b.VARNO")), "b again"));
        QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral(".altro.tmp"), QStringLiteral("a.VARNO"),
                                                   QStringLiteral("b.VARNO")}));
        QCOMPARE(readAll(path), QByteArray("saved"));
    }

    // The order of the calls that make a replacement and a new folder survive a power cut, and
    // a failed sync keeps the old file; the umask is never set, yet a new file gets 0666 less it.
    void systemCalls() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.VARNO"));
        const QString base = QDir(dir.path()).dirName();
        const mode_t mask = ::umask(027);
        registra = true;
        chiamate.clear();
        const bool replaced = SafeFile::replace(path, "new");
        const QStringList replace = chiamate;
        chiamate.clear();
        const bool made = SafeFile::makeFolder(dir.filePath(QStringLiteral("Inviati/sotto")));
        const QStringList folders = chiamate;
        fsyncFallisce = true;
        QString reason;
        const bool failed = SafeFile::replace(path, "lost", &reason);
        fsyncFallisce = false;
        registra = false;
        ::umask(mask);

        QVERIFY(replaced && made && !failed);
        QCOMPARE(replace, (QStringList{QStringLiteral("fsync (temporaneo)"),
                                       QStringLiteral("rename (temporaneo) a.VARNO"),
                                       QStringLiteral("fsync ") + base}));
        QCOMPARE(folders, (QStringList{QStringLiteral("mkdir Inviati"), QStringLiteral("fsync ") + base,
                                       QStringLiteral("mkdir sotto"), QStringLiteral("fsync Inviati")}));
        QVERIFY(!reason.isEmpty());
        QCOMPARE(readAll(path), QByteArray("new"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0640));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("a.VARNO")});
    }

    void failures() {
        QTemporaryDir dir;
        QString reason;
        QVERIFY(!SafeFile::replace(dir.filePath(QStringLiteral("none/a.VARNO")), "x", &reason));
        QVERIFY(!reason.isEmpty());

        // A cancelled or abandoned stream leaves nothing behind.
        const QString path = dir.filePath(QStringLiteral("b.VARNO"));
        QVERIFY(SafeFile::replace(path, "old"));
        {
            SafeFile out(path);
            QVERIFY(out.open());
            QVERIFY(out.write("new"));
        }
        SafeFile cancelled(path);
        QVERIFY(cancelled.open());
        QVERIFY(cancelled.write("new"));
        cancelled.cancel();
        QVERIFY(!cancelled.commit());
        QCOMPARE(readAll(path), QByteArray("old"));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("b.VARNO")});
    }

    void fullDisk_data() {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<int>("size");
        for (const QString& m : DiscoPieno::modi()) {
            QTest::newRow(qPrintable(m + QStringLiteral(" small"))) << m << 40;
            QTest::newRow(qPrintable(m + QStringLiteral(" large"))) << m << 300000;
        }
    }

    // Small or large, bytes that do not fit fail the replacement and the old file stays.
    void fullDisk() {
        QFETCH(QString, modo);
        QFETCH(int, size);
        DiscoPieno disco(modo);
        if (!disco.motivo().isEmpty())
            QSKIP(qPrintable(disco.motivo()));
        const QString path = disco.percorso(QStringLiteral("c.VARNO"));
        QVERIFY(SafeFile::replace(path, "the earlier bytes"));
        disco.riempi();
        QString reason;
        const bool ok = SafeFile::replace(path, QByteArray(size, 'n'), &reason);
        SafeFile streamed(path);
        const bool streamOk = streamed.open() && streamed.write(QByteArray(size / 2, 'a')) &&
                              streamed.write(QByteArray(size / 2, 'b')) && streamed.commit();
        disco.svuota();
        QVERIFY(!ok);
        QVERIFY(!streamOk);
        QVERIFY(!reason.isEmpty());
        QVERIFY(!streamed.errorString().isEmpty());
        QCOMPARE(readAll(path), QByteArray("the earlier bytes"));
        QCOMPARE(filesIn(disco.cartella()), QStringList{QStringLiteral("c.VARNO")});
    }
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
