// varnotool pdf FILE... --out OUT: the printed forms as PDF. OUT is one PDF holding all of them
// in the order given, three sheets each (more for a form with texts too long for their boxes), or,
// when OUT ends in "/" or is an existing folder, a folder that receives one PDF per form, named
// after it ("S.pdf", and "S_2.pdf" for a second form of the same name).
//
// OUT is never a form file nor one of the files given. A form that cannot be read is named on
// standard error with the reason and left out; the others are written and the exit status is 1.

#include "print/StampaScheda.h"
#include "record/DataPacket.h"
#include "record/Dataset.h"
#include "record/VarnoError.h"
#include "tools/varnotool/Command.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <new>

namespace {

int run(const QStringList& args);
const Command command{"pdf", "FILE... --out OUT", run, true};
const Command::Registration registration(command);

// Loads a form file; false, with the file and the reason on standard error, when it cannot.
bool carica(Dataset& scheda, const QString& file) {
    try {
        scheda.loadFromFile(file);
        if (scheda.recordCount() > 0)
            return true;
        writeErr(QStringLiteral("%1: il file non contiene alcuna scheda").arg(file));
    } catch (const VarnoError& e) {
        writeErr(QStringLiteral("%1: %2").arg(file, e.message()));
    } catch (const std::bad_alloc&) {
        writeErr(QStringLiteral("%1: %2").arg(file, DataPacketError::message(DataPacketError::OutOfMemory)));
    }
    return false;
}

// The PDF's name in the folder: the form's name, with "_2", "_3" ... for a name already used.
QString nomeLibero(QSet<QString>& usati, const QString& base) {
    QString nome = base + QStringLiteral(".pdf");
    for (int n = 2; usati.contains(nome.toLower()); ++n)
        nome = base + QStringLiteral("_%1.pdf").arg(n);
    usati.insert(nome.toLower());
    return nome;
}

int run(const QStringList& args) {
    QStringList files;
    QString out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--out") {
            if (i + 1 >= args.size() || !out.isEmpty() || args[i + 1].isEmpty())
                return usageError(command);
            out = args[++i];
        } else {
            files << args[i];
        }
    }
    if (files.isEmpty() || out.isEmpty())
        return usageError(command);

    const bool cartella = out.endsWith(u'/') || QFileInfo(out).isDir();
    if (!cartella) {
        // The PDF must never take the place of a form: not of a form file, nor of a file given.
        const QString uscita = QFileInfo(out).canonicalFilePath();
        bool suUnIngresso = false;
        for (const QString& f : files)
            suUnIngresso = suUnIngresso || (!uscita.isEmpty() && QFileInfo(f).canonicalFilePath() == uscita);
        if (out.endsWith(QStringLiteral(".VARNO"), Qt::CaseInsensitive) || suUnIngresso) {
            writeErr(QStringLiteral("Il file \"%1\" è una scheda o un file da stampare: il PDF va scritto in "
                                    "un altro file")
                         .arg(out));
            return 2;
        }
    }

    int status = 0;
    if (cartella) {
        if (!QDir().mkpath(out))
            throw VarnoError(QStringLiteral("Impossibile creare la cartella \"%1\"").arg(out));
        QSet<QString> usati;
        for (const QString& file : files) {
            Dataset scheda;
            if (!carica(scheda, file)) {
                status = 1;
                continue;
            }
            const QFileInfo info(file);
            DocumentoPdf pdf(QDir(out).filePath(nomeLibero(usati, info.completeBaseName())));
            pdf.aggiungi(scheda, info.fileName());
            pdf.chiudi();
        }
        return status;
    }
    // The PDF replaces OUT only once complete; with no form read, OUT stays as it was.
    DocumentoPdf pdf(out);
    int aggiunte = 0;
    for (const QString& file : files) {
        Dataset scheda;
        if (!carica(scheda, file)) {
            status = 1;
            continue;
        }
        pdf.aggiungi(scheda, QFileInfo(file).fileName());
        ++aggiunte;
    }
    if (aggiunte > 0)
        pdf.chiudi();
    return status;
}

} // namespace
