/*
 * Under wine, reaches the Linux host through wine's own kernel32 exports that translate paths, and
 * runs host programs detached through /usr/bin/sh or /bin/bash. A detached program cannot be
 * waited on, so Esegui passes input, output and exit code through files in a temporary folder and
 * polls for the exit-code file. ProgrammaOspite instead carries output and lifetime over a local
 * TCP connection. Outside wine every lookup fails, so Disponibile is false.
 */
#include "tests/support/Ospite.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <windows.h>

namespace {

// wine's own functions beside the Windows ones, absent on Windows itself.
using NomeUnix = char*(CDECL*)(const wchar_t*);
using NomeDos = wchar_t*(CDECL*)(const char*);

// Looks only in a module already loaded; a null result means the function is absent.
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
    // The returned string lives on the process heap, hence HeapFree after copying it.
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

namespace {
QString programmaUsr(const QString& nome) {
    const QString dos = Programma(QStringLiteral("/usr/bin/") + nome);
    // Both the shell and the program must be files in /usr/bin.
    return sottoWine() && QFileInfo(dos).isFile() ? dos : QString();
}

QByteArray leggi(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

bool Disponibile(const QString& nome) {
    return !programmaUsr(nome).isEmpty();
}

Esito Esegui(const QString& nome, const QStringList& argomenti, const QByteArray& ingresso,
             int millisecondi) {
    const QString shell = programmaUsr(QStringLiteral("sh"));
    QTemporaryDir dir;
    if (programmaUsr(nome).isEmpty() || shell.isEmpty() || !dir.isValid())
        return {};
    QFile in(dir.filePath(QStringLiteral("in")));
    if (!in.open(QIODevice::WriteOnly) || in.write(ingresso) != ingresso.size())
        return {};
    in.close();
    // The shell runs the program with its streams on files and writes the exit code last, under a
    // name that appears in one step.
    const QString copione = QStringLiteral("d=$1; shift; \"$@\" <\"$d/in\" >\"$d/out\" 2>\"$d/err\"; "
                                           "echo $? >\"$d/rc.new\"; mv \"$d/rc.new\" \"$d/rc\"");
    // After the script, "sh" becomes $0 and the host form of the folder becomes $1, which is
    // shifted off, so "$@" runs /usr/bin/nome with the arguments.
    if (!QProcess::startDetached(shell,
                                 QStringList{QStringLiteral("-c"), copione, QStringLiteral("sh"),
                                             Percorso(dir.path()), QStringLiteral("/usr/bin/") + nome} +
                                     argomenti))
        return {};
    const QString rc = dir.filePath(QStringLiteral("rc"));
    // Polls every 20 ms; because mv makes rc appear whole, its content is complete once seen. On
    // timeout the detached program is left running.
    for (QDeadlineTimer limite(millisecondi); !QFileInfo::exists(rc);) {
        if (limite.hasExpired())
            return {};
        QThread::msleep(20);
    }
    bool ok = false;
    // An unreadable code gives -1, while the output files are still returned.
    const int codice = leggi(rc).trimmed().toInt(&ok);
    return {ok ? codice : -1, leggi(dir.filePath(QStringLiteral("out"))),
            leggi(dir.filePath(QStringLiteral("err")))};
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
    // bash opens fd 3 to the test's port and runs the program in the background with its output
    // there. cat then blocks on fd 3 until the connection closes, and kill ends the program.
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
