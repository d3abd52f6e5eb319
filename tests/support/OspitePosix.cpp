#include "tests/support/Ospite.h"

#include <QProcess>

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
