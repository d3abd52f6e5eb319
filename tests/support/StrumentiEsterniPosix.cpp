/*
 * Runs host programs directly with QProcess and waits for them to end; paths need no translation
 * here, so Percorso returns them unchanged.
 */
#include "tests/support/StrumentiEsterni.h"

#include <QProcess>
#include <QStandardPaths>

namespace StrumentiEsterni {

namespace {
// The system's programs first: Debian's python3-openpyxl is installed for its own Python.
QString trova(const QString& nome) {
    const QString p = QStandardPaths::findExecutable(nome, {QStringLiteral("/usr/bin")});
    return p.isEmpty() ? QStandardPaths::findExecutable(nome) : p;
}
} // namespace

bool Disponibile(const QString& nome) {
    return !trova(nome).isEmpty();
}

Esito Esegui(const QString& nome, const QStringList& argomenti, const QByteArray& ingresso,
             int millisecondi) {
    const QString programma = trova(nome);
    if (programma.isEmpty())
        return {};
    QProcess p;
    p.start(programma, argomenti);
    // A program not started within ten seconds gives the default Esito, with codice -1.
    if (!p.waitForStarted(10000))
        return {};
    p.write(ingresso);
    // Closing the write channel signals end of input, so a program that reads its input to the end
    // can finish.
    p.closeWriteChannel();
    // Past the limit the program is killed and reaped, giving codice -1 and no output.
    if (!p.waitForFinished(millisecondi)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    // A crash gives -1 as well, whatever exit code it left.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

QString Percorso(const QString& path) {
    return path;
}

} // namespace StrumentiEsterni
