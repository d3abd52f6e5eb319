/*
 * Names, checks, lists and moves the saved form files of the to-send and sent folders. All folder
 * and file access goes through Piattaforma, SafeFile and RegularFile, and separators are
 * recognised by Piattaforma::Separatore. SpostaInInviati accepts only a bare file name, builds its
 * path in the to-send folder and hands it to SpostaFileIn. SpostaFileIn first tries a rename and
 * falls back to copy, replace and remove when the target is on another disk.
 */
#include "record/FormStore.h"

#include "record/Dataset.h"
#include "record/NativePath.h"
#include "record/Piattaforma.h"
#include "record/RegularFile.h"
#include "record/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {
// The folders follow the spelling of the executable's folder: C:\VARNO\ gives C:\VARNO\DaInviare\.
QChar separatore(const QString& exeDir) {
    // Any exeDir not ending in a backslash, including one ending in a slash, gets slashes:
    // "/opt/varno/" gives "/opt/varno/DaInviare/".
    return exeDir.endsWith(u'\\') ? u'\\' : u'/';
}

// The last folder separator of a path, -1 when there is none.
qsizetype ultimaBarra(const QString& path) {
    // Scans backwards from the end, so "a/b/c.VARNO" gives 3.
    qsizetype i = path.size() - 1;
    while (i >= 0 && !Piattaforma::Separatore(path[i]))
        --i;
    return i;
}
} // namespace

QString CartellaDaInviare(const QString& exeDir) {
    return exeDir + QStringLiteral("DaInviare") + separatore(exeDir);
}

QString CartellaInviati(const QString& exeDir) {
    return exeDir + QStringLiteral("Inviati") + separatore(exeDir);
}

QString NomeFileScheda(const QString& squadra, const QString& schedaN, const QDate& data) {
    const QLatin1Char zero('0');
    // Day and month are zero-padded to two digits and the year to four. The squad and number texts
    // go in unchanged, so callers check them with TestoAmmessoNelNome first.
    return QStringLiteral("Sq") + squadra + QStringLiteral("_n") + schedaN + QStringLiteral("_(") +
           QStringLiteral("%1-%2-%3")
               .arg(data.day(), 2, 10, zero)
               .arg(data.month(), 2, 10, zero)
               .arg(data.year(), 4, 10, zero) +
           QStringLiteral(").VARNO");
}

QString NomeFileScheda(const Dataset& scheda) {
    return NomeFileScheda(scheda.fieldByName(QStringLiteral("S1_Squadra"))->asString(),
                          scheda.fieldByName(QStringLiteral("S1_SchedaN"))->asString(),
                          scheda.fieldByName(QStringLiteral("S1_Data"))->asDateTime().date());
}

bool CarattereNonAmmesso(QChar c) {
    // Control characters are found by their Unicode category, so any character of the Cc category
    // is refused, not only the ASCII ones.
    return c.category() == QChar::Other_Control || QStringView(u"\\/:*?\"<>|").contains(c);
}

bool TestoAmmessoNelNome(const QString& text) {
    return std::none_of(text.begin(), text.end(), CarattereNonAmmesso);
}

QString CartellaSenzaBarra(const QString& path) {
    const qsizetype slash = ultimaBarra(path);
    // A path without any separator gives the empty string; "C:\VARNO\x.VARNO" gives "C:\VARNO".
    return slash < 0 ? QString() : path.left(slash);
}

bool EsisteFile(const QString& path, bool* cartellaLeggibile) {
    return Piattaforma::Esiste(path, cartellaLeggibile);
}

QString CartellaIllegibile(const QString& folder) {
    return QStringLiteral("Impossibile leggere il contenuto della cartella %1")
        .arg(NativePath::display(folder));
}

bool ElencaFile(const QString& folder, QStringList& list, const QString& prefix, const QString& extension,
                QString* error) {
    list.clear();
    const qsizetype slash = ultimaBarra(folder);
    // The folder is taken up to and including its last separator, so any text after it is ignored.
    // A folder text with no separator at all lists "/".
    const QString dir = slash < 0 ? QStringLiteral("/") : folder.left(slash + 1);
    // Names are compared there rather than by a name filter, which would heed case on some systems.
    switch (Piattaforma::ElencaFile(dir, prefix + extension, &list)) {
    case Piattaforma::Elenco::Manca:
        return true; // a missing folder holds no forms
    case Piattaforma::Elenco::Illeggibile:
        // Cleared again so that no partial list is ever handed back together with the error.
        list.clear();
        if (error)
            *error = CartellaIllegibile(dir);
        return false;
    case Piattaforma::Elenco::Elencata:
        break;
    }
    // Names that differ only in case are ordered by a case-sensitive comparison, so the order is
    // total: "A.VARNO" comes before "a.VARNO".
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return true;
}

bool SpostaInInviati(const QString& exeDir, const QString& fileName, QString* error) {
    // A name with a separator, or "." or "..", could point outside the to-send folder, so it is
    // refused before any path is built.
    if (fileName.isEmpty() || std::any_of(fileName.begin(), fileName.end(), Piattaforma::Separatore) ||
        fileName == u"." || fileName == u"..") {
        if (error)
            *error = QStringLiteral("Nome di file non valido: %1").arg(NativePath::display(fileName));
        return false;
    }
    return SpostaFileIn(CartellaDaInviare(exeDir) + fileName, CartellaInviati(exeDir), error);
}

bool SpostaFileIn(const QString& source, const QString& folder, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Makes sure the target folder ends with a separator before the file name is appended.
    const QString sent = !folder.isEmpty() && Piattaforma::Separatore(folder.back()) ? folder : folder + u'/';
    // The part after the last separator; a source ending in a separator gives an empty name, which
    // is refused just below.
    const QString name = source.mid(ultimaBarra(source) + 1);
    const QString target = sent + name;
    const QString shown = NativePath::display(source);
    if (name.isEmpty() || !Piattaforma::FileRegolare(source))
        return fail(QStringLiteral("Il file %1 non esiste").arg(shown));
    if (!SafeFile::makeFolder(sent))
        return fail(QStringLiteral("Impossibile creare la cartella %1").arg(sent));
    const QString sourceFolder = CartellaSenzaBarra(source);
    const auto cannotMove = [&](const QString& why) {
        return fail(QStringLiteral("Impossibile spostare il file %1 in %2: %3").arg(shown, sent, why));
    };
    // Within one file system a move replaces an earlier copy in one step.
    QString reason;
    switch (Piattaforma::Sposta(source, target, &reason)) {
    case Piattaforma::Spostamento::Spostato:
        // Both folders are synced after the rename, so the new entry and the removal are written
        // to disk in both.
        SafeFile::syncFolder(sent);
        SafeFile::syncFolder(sourceFolder.isEmpty() ? QStringLiteral(".") : sourceFolder);
        return true;
    case Piattaforma::Spostamento::Fallito:
        return cannotMove(reason);
    case Piattaforma::Spostamento::AltroDisco:
        break;
    }
    // Across file systems: the new copy is made whole in the sent folder first (SafeFile replaces
    // the earlier one only then), and only then does the form leave the to-send folder.
    QByteArray bytes;
    // Across disks, the file is read whole and written to the target by SafeFile::replace before
    // the source is removed. If the removal fails, the form is in both folders and false is
    // returned.
    if (!RegularFile::read(source, &bytes, &reason))
        return cannotMove(reason);
    if (!SafeFile::replace(target, bytes, &reason))
        return cannotMove(reason);
    if (!Piattaforma::Rimuovi(source, &reason))
        return cannotMove(reason);
    // Only the source folder is synced here, after the removal.
    SafeFile::syncFolder(sourceFolder.isEmpty() ? QStringLiteral(".") : sourceFolder);
    return true;
}
