/*
 * On POSIX the host is this machine, so paths and program names pass through unchanged and TLS
 * never goes to the host. Esegui runs the program found by trova() with a time limit.
 * ProgrammaOspite wraps one QProcess whose output uscita() accumulates across calls.
 */
#include "tests/support/Ospite.h"

#include <QProcess>
#include <QStandardPaths>

namespace Ospite {

const char* MotivoSenzaOspite() {
    return "";
}

QString Percorso(const QString& file) {
    return file;
}

QString Programma(const QString& programma) {
    return programma;
}

bool TlsDaOspite() {
    return false;
}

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
    // A program that does not start within ten seconds gives the default Esito, with code -1.
    if (!p.waitForStarted(10000))
        return {};
    p.write(ingresso);
    p.closeWriteChannel();
    // On timeout the process is killed and reaped, and whatever it wrote is discarded.
    if (!p.waitForFinished(millisecondi)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    // A crash gives -1 as the code, though its output is still returned.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

} // namespace Ospite

struct ProgrammaOspite::Dati {
    QProcess processo;
    QByteArray uscita;
};

ProgrammaOspite::ProgrammaOspite() : m_dati(std::make_unique<Dati>()) {}

ProgrammaOspite::~ProgrammaOspite() {
    ferma();
}

bool ProgrammaOspite::avvia(const QString& programma, const QStringList& argomenti) {
    m_dati->processo.start(programma, argomenti);
    return m_dati->processo.waitForStarted();
}

QByteArray ProgrammaOspite::uscita() {
    m_dati->uscita += m_dati->processo.readAllStandardOutput();
    return m_dati->uscita;
}

void ProgrammaOspite::ferma() {
    if (m_dati->processo.state() == QProcess::NotRunning)
        return;
    m_dati->processo.kill();
    m_dati->processo.waitForFinished();
}
