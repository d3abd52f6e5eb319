#include "tests/support/Ospite.h"

#include <QDir>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <windows.h>

namespace {

// wine's own functions beside the Windows ones, absent on Windows itself.
using NomeUnix = char*(CDECL*)(const wchar_t*);
using NomeDos = wchar_t*(CDECL*)(const char*);

template <typename F> F funzioneWine(const wchar_t* modulo, const char* nome) {
    const HMODULE m = GetModuleHandleW(modulo);
    return m ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, nome))) : nullptr;
}

bool sottoWine() {
    return funzioneWine<void*>(L"ntdll.dll", "wine_get_version") != nullptr;
}

} // namespace

namespace Ospite {

const char* MotivoSenzaOspite() {
    return sottoWine() ? "" : "Windows outside wine has no Linux host to run the host's programs on";
}

QString Percorso(const QString& file) {
    const auto versoUnix = funzioneWine<NomeUnix>(L"kernel32.dll", "wine_get_unix_file_name");
    if (!versoUnix)
        return file;
    const QString nativo = QDir::toNativeSeparators(QDir(file).absolutePath());
    char* nome = versoUnix(reinterpret_cast<const wchar_t*>(nativo.utf16()));
    if (!nome)
        return file;
    const QString risultato = QString::fromLocal8Bit(nome);
    HeapFree(GetProcessHeap(), 0, nome);
    return risultato;
}

QString Programma(const QString& programma) {
    const auto dos = funzioneWine<NomeDos>(L"kernel32.dll", "wine_get_dos_file_name");
    if (!dos)
        return programma;
    wchar_t* nome = dos(programma.toLocal8Bit().constData());
    if (!nome)
        return programma;
    const QString risultato = QString::fromWCharArray(nome);
    HeapFree(GetProcessHeap(), 0, nome);
    return risultato;
}

bool TlsDaOspite() {
    return sottoWine();
}

} // namespace Ospite

// The program's life and its output go through one connection to a server of the test: bash opens
// it, runs the program with its standard output there and ends it once the connection closes, at
// ferma() or when wine closes the test's sockets as the test ends.
struct ProgrammaOspite::Dati {
    QTcpServer linea;
    QTcpSocket* connessione = nullptr;
    QByteArray uscita;
};

ProgrammaOspite::ProgrammaOspite() : m_dati(std::make_unique<Dati>()) {}

ProgrammaOspite::~ProgrammaOspite() {
    ferma();
}

bool ProgrammaOspite::avvia(const QString& programma, const QStringList& argomenti) {
    if (!m_dati->linea.listen(QHostAddress::LocalHost))
        return false;
    const QString copione = QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1 || exit 1; "
                                           "\"$0\" \"$@\" </dev/null >&3 3<&- & cat <&3 >/dev/null; kill $!")
                                .arg(m_dati->linea.serverPort());
    return QProcess::startDetached(Ospite::Programma(QStringLiteral("/bin/bash")),
                                   QStringList{QStringLiteral("-c"), copione, programma} + argomenti);
}

QByteArray ProgrammaOspite::uscita() {
    if (!m_dati->connessione)
        m_dati->connessione = m_dati->linea.nextPendingConnection();
    if (m_dati->connessione)
        m_dati->uscita += m_dati->connessione->readAll();
    return m_dati->uscita;
}

void ProgrammaOspite::ferma() {
    if (m_dati->connessione)
        m_dati->connessione->abort();
    m_dati->linea.close();
}
