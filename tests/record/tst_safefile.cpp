#include "record/FormStore.h"
#include "record/SafeFile.h"
#include "tests/support/DiscoPieno.h"
#include "tests/support/Figlio.h"
#include "tests/support/RegistroChiamate.h"
#include "tests/support/Sistema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

#include <sys/stat.h>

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
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("a.VARNO")});
        {
            // A reader holding the file for a moment (on Windows it bars the replacement while it
            // holds it) delays the replacement; one that never lets go makes it fail, and the
            // file stays as it was.
            QFile reader(path);
            QVERIFY(reader.open(QIODevice::ReadOnly));
            std::thread chiude([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                reader.close();
            });
            const bool ok = SafeFile::replace(path, "third");
            chiude.join();
            QVERIFY(ok);
            QCOMPARE(readAll(path), QByteArray("third"));
            QVERIFY(reader.open(QIODevice::ReadOnly));
            QString reason;
            const bool tenuto = SafeFile::replace(path, "fourth", &reason);
            reader.close();
            QCOMPARE(readAll(path), tenuto ? QByteArray("fourth") : QByteArray("third"));
            QVERIFY(tenuto || !reason.isEmpty());
            QVERIFY(SafeFile::replace(path, "second, longer"));
        }
        if (*Sistema::PermessiPosix)
            QSKIP(Sistema::PermessiPosix);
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

    // A folder, a FIFO or a device (Windows: the NUL device in any folder) under the name is never
    // written into, and the reason says what it is.
    void refusesWhatIsNoFile() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("c.VARNO")), other = Sistema::NonFile(dir.path());
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(!other.isEmpty());
        for (const auto& [path, what] : {std::pair{folder, "cartella"}, std::pair{other, "non di un file"}}) {
            QString reason;
            QVERIFY(!SafeFile::replace(path, "x", &reason));
            QVERIFY2(reason.contains(QLatin1String(what)), qPrintable(reason));
        }
        QVERIFY(QFileInfo(folder).isDir());
        QStringList left =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral("f.Ini"));
        QCOMPARE(left, QStringList{QStringLiteral("c.VARNO")});
    }

    // A writer killed mid-write leaves its temporary file; it is never listed, and the next write
    // into the folder removes it once it is older than a minute (a younger one may be alive).
    void killedWriterLeftovers() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.VARNO"));
        QVERIFY(SafeFile::replace(path, "saved"));
        if (*MotivoSenzaFigli()) {
            // No child to kill here: its file is left by hand, named as a writer names it.
            QFile half(dir.filePath(QStringLiteral(".a.VARNO.Xy12Zw.varno-tmp")));
            QVERIFY(half.open(QIODevice::WriteOnly) && half.write("half") == 4);
        } else {
            const auto figlio = InUnFiglio([&](QByteArray&) {
                auto* out = new SafeFile(path); // never committed nor destroyed, as under kill -9
                return out->open() && out->write("half") ? 0 : 1;
            });
            QVERIFY(figlio && figlio->codice == 0);
        }
        QStringList left = filesIn(dir.path());
        QCOMPARE(left.size(), 2);
        QStringList listed;
        QVERIFY(ElencaFile(dir.path() + u'/', listed, QString(), QStringLiteral(".VARNO")));
        QCOMPARE(listed, QStringList{QStringLiteral("a.VARNO")});
        const QString foreign = dir.filePath(QStringLiteral(".altro.tmp"));
        QVERIFY(SafeFile::replace(foreign, "not ours"));

        QVERIFY(SafeFile::replace(dir.filePath(QStringLiteral("b.VARNO")), "b"));
        QCOMPARE(filesIn(dir.path()).size(), 4); // a fresh temporary stays
        const QString temp = dir.filePath(left.at(0) == u"a.VARNO" ? left.at(1) : left.at(0));
        const QDateTime old = QDateTime::currentDateTime().addSecs(-120);
        for (const QString& p : {temp, foreign}) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        QVERIFY(SafeFile::replace(dir.filePath(QStringLiteral("b.VARNO")), "b again"));
        QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral(".altro.tmp"), QStringLiteral("a.VARNO"),
                                                   QStringLiteral("b.VARNO")}));
        QCOMPARE(readAll(path), QByteArray("saved"));
    }

    // The order of the calls that make a replacement and a new folder survive a power cut, and
    // a failed sync keeps the old file; the umask is never set, yet a new file gets 0666 less it.
    void systemCalls() {
        if (*RegistroChiamate::motivoAssente())
            QSKIP(RegistroChiamate::motivoAssente());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.VARNO"));
        const QString base = QDir(dir.path()).dirName();
        const mode_t mask = ::umask(027);
        RegistroChiamate::avvia();
        const bool replaced = SafeFile::replace(path, "new");
        const QStringList replace = RegistroChiamate::ferma();
        RegistroChiamate::avvia();
        const bool made = SafeFile::makeFolder(dir.filePath(QStringLiteral("Inviati/sotto")));
        const QStringList folders = RegistroChiamate::ferma();
        RegistroChiamate::avvia();
        RegistroChiamate::fsyncFallisce(true);
        QString reason;
        const bool failed = SafeFile::replace(path, "lost", &reason);
        RegistroChiamate::fsyncFallisce(false);
        RegistroChiamate::ferma();
        ::umask(mask);

        QVERIFY(replaced && made && !failed);
        QCOMPARE(replace, (QStringList{QStringLiteral("fsync (temporaneo)"),
                                       QStringLiteral("rename (temporaneo) a.VARNO"),
                                       QStringLiteral("fsync ") + base}));
        QCOMPARE(folders, (QStringList{QStringLiteral("mkdir Inviati"), QStringLiteral("fsync ") + base,
                                       QStringLiteral("mkdir sotto"), QStringLiteral("fsync Inviati")}));
        QVERIFY(!reason.isEmpty());
        QCOMPARE(readAll(path), QByteArray("new"));
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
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
