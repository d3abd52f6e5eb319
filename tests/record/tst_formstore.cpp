/*
 * Qt Test checks for the form-store helpers: building folder and form file names, vetting text
 * that goes into a name, listing forms in a folder, checking whether a file exists, and moving a
 * form into another folder. Each test works in a fresh QTemporaryDir, writing files with touch and
 * reading them back with contents. Checks that need the system to deny access go through
 * unprivileged, because under root the permission bits would not stop the call. A check that
 * depends on a system feature is skipped with the Sistema text as its reason whenever that text is
 * not empty.
 */
#include "record/Dataset.h"
#include "record/FieldDef.h"
#include "record/FormRecord.h"
#include "record/FormStore.h"
#include "record/NativePath.h"
#include "tests/support/DiscoPieno.h"
#include "tests/support/Figlio.h"
#include "tests/support/Sistema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <unistd.h>

// The private slots run as separate tests; the static helpers share no state between them.
class TestFormStore : public QObject {
    Q_OBJECT

    static void touch(const QString& path, const QByteArray& bytes = "x") {
        // Truncate makes a second touch of the same path hold only the new bytes, which the
        // replace-the-earlier-copy checks rely on. QVERIFY2 returns only from touch, so a failed
        // open is recorded but the calling test goes on.
        QFile f(path);
        QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
        f.write(bytes);
    }

    static QByteArray contents(const QString& path) {
        QFile f(path);
        // A missing or unreadable file gives an empty array, which no check here expects, so it
        // shows up as a mismatch rather than a crash.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Runs fn as a user without the superuser's privileges (directly when not root); returns its
    // result and text.
    static QPair<bool, QString> unprivileged(const std::function<QPair<bool, QString>()>& fn) {
        // Without root the process already lacks the superuser's rights, so fn runs here and its
        // pair is returned untouched.
        if (!Superutente())
            return fn();
        // The lambda drops privileges with SenzaPrivilegi before calling fn; exit code 2 means the
        // drop failed, while 0 and 1 carry fn's result and out carries its text back as uscita.
        const auto esito = InUnFiglio([&](QByteArray& out) {
            if (!SenzaPrivilegi())
                return 2;
            const auto [ok, text] = fn();
            out = text.toUtf8();
            return ok ? 0 : 1;
        });
        // Reporting true here makes every caller's check for a refused operation fail, so a child
        // that could not drop privileges never passes as a refusal.
        if (!esito || esito->codice == 2)
            return {true, QStringLiteral("child failed")};
        return {esito->codice == 0, QString::fromUtf8(esito->uscita)};
    }

    static QPair<bool, QString> moveUnprivileged(const QString& source, const QString& folder) {
        // The error text is carried as the pair's second member so it survives the trip through
        // unprivileged.
        return unprivileged([&] {
            QString error;
            const bool ok = SpostaFileIn(source, folder, &error);
            return qMakePair(ok, error);
        });
    }

private slots:
    // The folder helpers append DaInviare or Inviati and end with the separator the executable
    // folder already ends with. The form name is Sq, the squad text, _n, the number text and the
    // date as dd-MM-yyyy in brackets: 12, 0007 and 5 March 2009 give
    // Sq12_n0007_(05-03-2009).VARNO.
    void naming() {
        const QString exe = QStringLiteral("/opt/varno/");
        QCOMPARE(CartellaDaInviare(exe), QStringLiteral("/opt/varno/DaInviare/"));
        QCOMPARE(CartellaInviati(exe), QStringLiteral("/opt/varno/Inviati/"));
        QCOMPARE(CartellaDaInviare(QStringLiteral("C:\\VARNO\\")), QStringLiteral("C:\\VARNO\\DaInviare\\"));
        QCOMPARE(CartellaInviati(QStringLiteral("C:\\VARNO\\")), QStringLiteral("C:\\VARNO\\Inviati\\"));
        QCOMPARE(NomeFileScheda(QStringLiteral("12"), QStringLiteral("0007"), QDate(2009, 3, 5)),
                 QStringLiteral("Sq12_n0007_(05-03-2009).VARNO"));
        // The texts go in as they are, blanks included.
        QCOMPARE(NomeFileScheda(QStringLiteral(" A"), QStringLiteral("7 "), QDate(2010, 12, 31)),
                 QStringLiteral("Sq A_n7 _(31-12-2010).VARNO"));

        Dataset ds(QStringLiteral("TblScheda"));
        ds.createFields(SchemaScheda());
        // The connection is made before createDataSet and append, so any newRecord they emit
        // reaches TblSchedaNewRecord.
        QObject::connect(&ds, &Dataset::newRecord, &ds, [](Dataset* d) { TblSchedaNewRecord(d); });
        ds.createDataSet();
        ds.append();
        ds.fieldByName(QStringLiteral("S1_Squadra"))->setAsString(QStringLiteral("12"));
        ds.fieldByName(QStringLiteral("S1_SchedaN"))->setAsString(QStringLiteral("0007"));
        // The date is read day first: 05/03/2009 becomes (05-03-2009) in the name below.
        ds.fieldByName(QStringLiteral("S1_Data"))->setAsString(QStringLiteral("05/03/2009 17:45:00"));
        ds.post();
        QCOMPARE(NomeFileScheda(ds),
                 QStringLiteral("Sq12_n0007_(05-03-2009).VARNO")); // the time plays no part
        // A date with no time is accepted too, and posting the same record again changes only the
        // date part of the name.
        ds.fieldByName(QStringLiteral("S1_Data"))->setAsString(QStringLiteral("06/03/2009"));
        ds.post();
        QCOMPARE(NomeFileScheda(ds), QStringLiteral("Sq12_n0007_(06-03-2009).VARNO"));
    }

    void refusedCharacters() {
        // Each of these characters, every code below 0x20 and 0x7F must be refused alone and
        // inside a name; the failure message gives the code point.
        QString refused = QStringLiteral("\\/:*?\"<>|");
        for (char16_t c = 0; c < 0x20; ++c)
            refused += QChar(c);
        refused += QChar(0x7F);
        for (QChar c : refused) {
            QVERIFY2(CarattereNonAmmesso(c), qPrintable(QString::number(c.unicode())));
            QVERIFY2(!TestoAmmessoNelNome(QStringLiteral("12") + c),
                     qPrintable(QString::number(c.unicode())));
        }
        // Since .. alone passes below, it is the slash that stops ../x, not the dots.
        QVERIFY(!TestoAmmessoNelNome(QStringLiteral("../x")));
        for (const QString& ok : {QString(), QStringLiteral("12"), QStringLiteral("0007"),
                                  QStringLiteral("A B"), QStringLiteral("è-.'_()€"), QStringLiteral("..")})
            QVERIFY2(TestoAmmessoNelNome(ok), qPrintable(ok));
    }

    // The text before the last separator is kept: /a/b/ and /a/b/c.VARNO both give /a/b, /a/b//
    // loses only its last slash, and a name with no separator or the bare root gives an empty
    // string.
    void folderWithoutSeparator() {
        QCOMPARE(CartellaSenzaBarra(QStringLiteral("/a/b/")), QStringLiteral("/a/b"));
        QCOMPARE(CartellaSenzaBarra(QStringLiteral("/a/b/c.VARNO")), QStringLiteral("/a/b"));
        QCOMPARE(CartellaSenzaBarra(QStringLiteral("/a/b//")), QStringLiteral("/a/b/"));
        QCOMPARE(CartellaSenzaBarra(QStringLiteral("nome")), QString());
        QCOMPARE(CartellaSenzaBarra(QStringLiteral("/")), QString());
    }

    void listing() {
        QTemporaryDir tmp;
        const QString dir = tmp.path() + QLatin1Char('/');
        for (const char* name :
             {"b.varno", "a.VARNO", "c.txt", ".nascosta.VARNO", "x.VARNO.bak", "VARNO", "C.Varno"})
            touch(dir + QLatin1String(name));
        // A directory whose name ends in .VARNO must not be listed.
        QVERIFY(QDir(dir).mkdir(QStringLiteral("d.VARNO")));
        touch(dir + QStringLiteral("sola lettura.VARNO"));
        QVERIFY(QFile::setPermissions(dir + QStringLiteral("sola lettura.VARNO"),
                                      QFile::ReadOwner | QFile::ReadGroup));
        // Links where the system has them: a broken one is no form, one to a form is.
        const bool links = !*Sistema::CollegamentiSimbolici;
        if (links) {
            QVERIFY(QFile::link(dir + QStringLiteral("non esiste"), dir + QStringLiteral("rotto.VARNO")));
            QVERIFY(QFile::link(dir + QStringLiteral("a.VARNO"), dir + QStringLiteral("collegamento.VARNO")));
        }

        // The stale entry shows that ElencaFile clears the list before filling it.
        QStringList list{QStringLiteral("resto di prima")};
        ElencaFile(dir, list, QString(), QStringLiteral(".VARNO"));
        // The extension matches in any case but only as a suffix after a dot, so x.VARNO.bak,
        // VARNO and c.txt are left out, while hidden and read-only files stay in. The order
        // ignores case, so C.Varno comes between b.varno and sola lettura.VARNO.
        QStringList expected{".nascosta.VARNO", "a.VARNO", "b.varno", "C.Varno", "sola lettura.VARNO"};
        if (links)
            expected.insert(4, QStringLiteral("collegamento.VARNO"));
        QCOMPARE(list, expected);

        // A path to a file of the folder names the folder too; the prefix narrows the match.
        ElencaFile(dir + QStringLiteral("c.txt"), list, QStringLiteral("c"), QStringLiteral(".varno"));
        QCOMPARE(list, (QStringList{"C.Varno"}));

        // A folder that does not exist empties the list rather than leaving the previous result.
        ElencaFile(dir + QStringLiteral("manca/"), list, QString(), QStringLiteral(".VARNO"));
        QVERIFY(list.isEmpty());
    }

    void listingOnlyTheCaseDiffers() {
        // Only where the file system keeps names that differ just in case can all four files exist
        // together.
        if (*Sistema::MaiuscoleDistinte)
            QSKIP(Sistema::MaiuscoleDistinte);
        QTemporaryDir tmp;
        const QString dir = tmp.path() + QLatin1Char('/');
        for (const char* name : {"b.VARNO", "B.VARNO", "a.VARNO", "A.varno"})
            touch(dir + QLatin1String(name));
        QStringList list;
        ElencaFile(dir, list, QString(), QStringLiteral(".VARNO"));
        // Names equal but for case are ordered with the upper-case one first: A.varno before
        // a.VARNO, B.VARNO before b.VARNO.
        QCOMPARE(list, (QStringList{"A.varno", "a.VARNO", "B.VARNO", "b.VARNO"}));
    }

    // In a folder whose name is not ASCII, spelled as the system spells it (C:\...\Città\ on
    // Windows).
    void moveToSent() {
        QTemporaryDir tmp;
        // Native separators make CartellaDaInviare and CartellaInviati build paths with the
        // system's own separator.
        const QString exe =
            QDir::toNativeSeparators(tmp.filePath(QStringLiteral("Citt\u00E0 Niccol\u00F2"))) +
            QDir::separator();
        const QString name = QStringLiteral("Sq12_n0007_(05-03-2009).VARNO");
        // mkpath makes the executable folder and DaInviare in one call.
        QVERIFY(QDir().mkpath(CartellaDaInviare(exe)));
        touch(CartellaDaInviare(exe) + name, "nuova");

        // The sent folder is made when it is missing.
        QString error;
        QVERIFY2(SpostaInInviati(exe, name, &error), qPrintable(error));
        QVERIFY(!QFile::exists(CartellaDaInviare(exe) + name));
        QCOMPARE(contents(CartellaInviati(exe) + name), QByteArray("nuova"));

        // A second send replaces the earlier copy.
        touch(CartellaDaInviare(exe) + name, "di nuovo");
        // The error pointer is optional; this call passes none.
        QVERIFY(SpostaInInviati(exe, name));
        QCOMPARE(contents(CartellaInviati(exe) + name), QByteArray("di nuovo"));
        QVERIFY(!QFile::exists(CartellaDaInviare(exe) + name));

        // A failed move is reported and the form stays where it was.
        const QString other = QStringLiteral("Sq12_n0008_(05-03-2009).VARNO");
        touch(CartellaDaInviare(exe) + other, "resta");
        // A directory with the form's name in Inviati blocks the move, so the failure path is
        // taken with the form still in place.
        QVERIFY(QDir(CartellaInviati(exe)).mkdir(other));
        QVERIFY(!SpostaInInviati(exe, other, &error));
        QVERIFY2(error.contains(other), qPrintable(error));
        QCOMPARE(contents(CartellaDaInviare(exe) + other), QByteArray("resta"));

        // A form missing from DaInviare also fails.
        QVERIFY(!SpostaInInviati(exe, QStringLiteral("manca.VARNO"), &error));
        // A name that climbs out of the to-send folder is refused, though a file is there to move.
        touch(exe + QStringLiteral("fuori.VARNO"), "fuori");
        QVERIFY(!SpostaInInviati(exe, QStringLiteral("../fuori.VARNO")));
        QCOMPARE(contents(exe + QStringLiteral("fuori.VARNO")), QByteArray("fuori"));
        // The native separator form of the climb is refused as well, and the blocked form is still
        // in DaInviare.
        QVERIFY(!SpostaInInviati(exe, QStringLiteral("..") + QDir::separator() + other));
        QVERIFY(QFile::exists(CartellaDaInviare(exe) + other));
    }

    void moveWhenTheSentFolderCannotBeMade() {
        QTemporaryDir tmp;
        const QString exe = tmp.path() + QLatin1Char('/');
        QVERIFY(QDir(exe).mkdir(QStringLiteral("DaInviare")));
        touch(CartellaDaInviare(exe) + QStringLiteral("a.VARNO"));
        // A plain file named Inviati means the folder cannot be made; the move must fail with some
        // error and leave the form where it was.
        touch(exe + QStringLiteral("Inviati")); // a file where the folder should be
        QString error;
        QVERIFY(!SpostaInInviati(exe, QStringLiteral("a.VARNO"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFile::exists(CartellaDaInviare(exe) + QStringLiteral("a.VARNO")));
    }

    // The form cannot leave the to-send folder (here: that folder is read-only), so the rename
    // fails: the earlier copy in the sent folder stays, and so does the form.
    void failedMoveKeepsTheEarlierCopy() {
        if (*Sistema::CartellaSolaLettura)
            QSKIP(Sistema::CartellaSolaLettura);
        QTemporaryDir tmp;
        const QString exe = tmp.path() + QLatin1Char('/');
        const QString name = QStringLiteral("Sq12_n0007_(05-03-2009).VARNO");
        QVERIFY(QDir(exe).mkdir(QStringLiteral("DaInviare")));
        QVERIFY(QDir(exe).mkdir(QStringLiteral("Inviati")));
        touch(CartellaDaInviare(exe) + name, "nuova");
        touch(CartellaInviati(exe) + name, "spedita prima");
        // Inviati and the earlier copy get every bit, so the one right the unprivileged user lacks
        // is write access to DaInviare; the refusal can only come from taking the form out of it.
        const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                         QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                         QFile::ExeOther;
        const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                              QFile::ReadOther | QFile::ExeOther;
        // Others may read and enter the temporary folder but not change it.
        QVERIFY(QFile::setPermissions(tmp.path(), readOnly | QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(CartellaInviati(exe), all));
        QVERIFY(QFile::setPermissions(CartellaInviati(exe) + name, all));
        QVERIFY(QFile::setPermissions(CartellaDaInviare(exe), readOnly));
        const auto [ok, error] = moveUnprivileged(CartellaDaInviare(exe) + name, CartellaInviati(exe));
        // Permissions are restored before any check, so a failing QVERIFY still leaves a folder
        // QTemporaryDir can remove.
        QFile::setPermissions(CartellaDaInviare(exe), all);
        QVERIFY(!ok);
        // The error text must begin with this fixed Italian wording.
        QVERIFY2(error.startsWith(QStringLiteral("Impossibile spostare il file ")), qPrintable(error));
        QCOMPARE(contents(CartellaInviati(exe) + name), QByteArray("spedita prima"));
        QCOMPARE(contents(CartellaDaInviare(exe) + name), QByteArray("nuova"));
    }

    // A sent folder on another file system: the new copy is made whole there before the form
    // leaves; when it cannot be (the other disk is full) the earlier copy and the form stay.
    void moveAcrossFileSystems() {
        DiscoPieno altro(QStringLiteral("tmpfs"));
        // A non-empty motivo means the other file system is not available, and the test is skipped
        // with it as reason.
        if (!altro.motivo().isEmpty())
            QSKIP(qPrintable(altro.motivo()));
        QTemporaryDir tmp;
        const QString source = tmp.filePath(QStringLiteral("a.VARNO"));
        const QString copy = altro.percorso(QStringLiteral("a.VARNO"));
        touch(source, QByteArray(20000, 'n'));
        touch(copy, "vecchia");
        QString error;
        altro.riempi();
        // The move runs between riempi and svuota and must fail, leaving both the old copy and the
        // full source.
        QVERIFY(!SpostaFileIn(source, altro.cartella(), &error));
        altro.svuota();
        QVERIFY2(error.contains(QStringLiteral("a.VARNO")), qPrintable(error));
        QCOMPARE(contents(copy), QByteArray("vecchia"));
        QCOMPARE(contents(source), QByteArray(20000, 'n'));

        QVERIFY2(SpostaFileIn(source, altro.cartella(), &error), qPrintable(error));
        QCOMPARE(contents(copy), QByteArray(20000, 'n'));
        QVERIFY(!QFile::exists(source));
        // Hidden entries are listed too, so a leftover temporary file on the other file system
        // would show up here.
        QStringList left = QDir(altro.cartella()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{QStringLiteral("a.VARNO")});
    }

    // A name that is not UTF-8 (an accented squad name written by another system): listed,
    // opened and moved by its very bytes.
    void nameNotUtf8() {
        if (*Sistema::NomiNonUtf8)
            QSKIP(Sistema::NomiNonUtf8);
        const QByteArray bytes = "Sq\xC0\xE8_n0001_(05-03-2009).VARNO"; // Windows-1252 "Àè"
        // decode and encode must round-trip the raw bytes exactly, while display shows them as
        // readable letters.
        const QString name = NativePath::decode(bytes);
        QCOMPARE(NativePath::encode(name), bytes);
        QCOMPARE(NativePath::display(name), QStringLiteral("Sq\u00C0\u00E8_n0001_(05-03-2009).VARNO"));
        // Valid UTF-8, a pair outside the first plane and escaped bytes side by side.
        const QByteArray mixed = "\xC3\xA0\xF0\x9F\x98\x80\xED\xA0\x80\xFF\xC3";
        QCOMPARE(NativePath::encode(NativePath::decode(mixed)), mixed);
        // Valid UTF-8 decodes as usual.
        QCOMPARE(NativePath::decode("Citt\xC3\xA0"), QStringLiteral("Citt\u00E0"));

        QTemporaryDir tmp;
        const QString exe = tmp.path() + QLatin1Char('/');
        QVERIFY(QDir(exe).mkdir(QStringLiteral("DaInviare")));
        // The file is made through fopen with the raw bytes, not through a QString, so its name on
        // disk is exactly those bytes.
        const QByteArray native = QFile::encodeName(CartellaDaInviare(exe)) + bytes;
        FILE* f = std::fopen(native.constData(), "wb");
        QVERIFY(f);
        std::fputs("modulo", f);
        std::fclose(f);

        QStringList list;
        // The listed name is the decoded form of the bytes, and it goes straight back into
        // SpostaInInviati below.
        QVERIFY(ElencaFile(CartellaDaInviare(exe), list, QString(), QStringLiteral(".VARNO")));
        QCOMPARE(list, QStringList{name});
        QString error;
        QVERIFY2(SpostaInInviati(exe, list.first(), &error), qPrintable(error));
        // access with the raw bytes proves the file arrived under its original name, not a
        // re-encoding of it.
        QVERIFY(::access((QFile::encodeName(CartellaInviati(exe)) + bytes).constData(), F_OK) == 0);
        QVERIFY(::access(native.constData(), F_OK) != 0);
        ElencaFile(CartellaInviati(exe), list, QString(), QStringLiteral(".VARNO"));
        QCOMPARE(list, QStringList{name});
    }

    // A to-send folder that exists but cannot be read is said to be so, with its path.
    void unreadableFolder() {
        if (*Sistema::CartellaSolaLettura)
            QSKIP(Sistema::CartellaSolaLettura);
        QTemporaryDir tmp;
        const QString dir = tmp.filePath(QStringLiteral("DaInviare/"));
        QVERIFY(QDir().mkdir(dir));
        touch(dir + QStringLiteral("a.VARNO"));
        QStringList list{QStringLiteral("stale")};
        QString error;
        // A missing folder is not an error: the call returns true, empties the list and leaves the
        // error text empty.
        QVERIFY(ElencaFile(tmp.filePath(QStringLiteral("Manca/")), list, QString(), QStringLiteral(".VARNO"),
                           &error));
        QVERIFY(list.isEmpty());
        QVERIFY(error.isEmpty());
        QVERIFY(QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
        // Write and search without read: the entries cannot be listed, though the files inside can
        // still be reached by name.
        QVERIFY(QFile::setPermissions(dir, QFile::WriteOwner | QFile::ExeOwner | QFile::WriteOther |
                                               QFile::ExeOther));
        const auto [ok, text] = unprivileged([&] {
            QString why;
            const bool listed = ElencaFile(dir, list, QString(), QStringLiteral(".VARNO"), &why);
            return qMakePair(listed, why);
        });
        error = text;
        QVERIFY(!ok);
        // The message gives the folder's path exactly as it was passed in.
        QCOMPARE(error, QStringLiteral("Impossibile leggere il contenuto della cartella %1").arg(dir));

        // Not even searchable: whether a file is there is unknown, and said to be.
        QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                               QFile::WriteOther));
        const auto [found, known] = unprivileged([&] {
            bool leggibile = true;
            const bool esiste = EsisteFile(dir + QStringLiteral("a.VARNO"), &leggibile);
            return qMakePair(esiste, QString::fromLatin1(leggibile ? "known" : "unknown"));
        });
        // The owner regains search rights so the checks below, run as this user, and the cleanup
        // can reach the file.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!found);
        QCOMPARE(known, QStringLiteral("unknown"));
        // leggibile starts false so the check proves EsisteFile sets it true.
        bool leggibile = false;
        QVERIFY(EsisteFile(dir + QStringLiteral("a.VARNO"), &leggibile));
        QVERIFY(leggibile);
        // A missing file gives false with leggibile true, which tells absent apart from unknown.
        QVERIFY(!EsisteFile(dir + QStringLiteral("b.VARNO"), &leggibile));
        QVERIFY(leggibile);
        QCOMPARE(error, QStringLiteral("Impossibile leggere il contenuto della cartella %1").arg(dir));
    }

    void moveAnyFileIntoAFolder() {
        QTemporaryDir tmp;
        const QString dir = tmp.path() + QLatin1Char('/');
        touch(dir + QStringLiteral("a.VARNO"), "nuova");
        QVERIFY(QDir(dir).mkpath(QStringLiteral("x/Inviati")));
        touch(dir + QStringLiteral("x/Inviati/a.VARNO"), "vecchia");
        // The folder with or without its separator; an earlier copy is replaced.
        QString error;
        // The target folder is given here without a trailing separator.
        QVERIFY2(SpostaFileIn(dir + QStringLiteral("a.VARNO"), dir + QStringLiteral("x/Inviati"), &error),
                 qPrintable(error));
        QCOMPARE(contents(dir + QStringLiteral("x/Inviati/a.VARNO")), QByteArray("nuova"));
        QVERIFY(!QFile::exists(dir + QStringLiteral("a.VARNO")));
        // A target folder that does not exist makes the move fail, and it is not created.
        QVERIFY(!SpostaFileIn(dir + QStringLiteral("a.VARNO"), dir + QStringLiteral("y/"), &error));
        QVERIFY(!QDir(dir + QStringLiteral("y")).exists());
    }
};

// The moc include is needed because Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFormStore)
#include "tst_formstore.moc"
