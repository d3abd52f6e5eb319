#include "tests/support/StrumentiEsterni.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <windows.h>

// Wine maps Windows names to Unix ones and back with two functions of its kernel32; on Windows
// itself they are missing and no host program is there.
namespace StrumentiEsterni {

namespace {
using NomeUnix = char*(CDECL*)(LPCWSTR);
using NomeDos = WCHAR*(CDECL*)(LPCSTR);

template <typename F> F funzioneWine(const char* nome) {
    return reinterpret_cast<F>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), nome)));
}

// The Windows name of a Unix path, empty outside wine.
QString nomeDos(const QString& unix) {
    const auto converti = funzioneWine<NomeDos>("wine_get_dos_file_name");
    if (!converti)
        return {};
    WCHAR* dos = converti(unix.toUtf8().constData());
    if (!dos)
        return {};
    const QString nome = QString::fromWCharArray(dos);
    HeapFree(GetProcessHeap(), 0, dos);
    return nome;
}

QString programma(const QString& nome) {
    const QString dos = nomeDos(QStringLiteral("/usr/bin/") + nome);
    return !dos.isEmpty() && QFileInfo(dos).isFile() ? dos : QString();
}

QByteArray leggi(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

bool Disponibile(const QString& nome) {
    return !programma(nome).isEmpty();
}

Esito Esegui(const QString& nome, const QStringList& argomenti, const QByteArray& ingresso,
             int millisecondi) {
    const QString shell = programma(QStringLiteral("sh"));
    QTemporaryDir dir;
    if (programma(nome).isEmpty() || shell.isEmpty() || !dir.isValid())
        return {};
    QFile in(dir.filePath(QStringLiteral("in")));
    if (!in.open(QIODevice::WriteOnly) || in.write(ingresso) != ingresso.size())
        return {};
    in.close();
    // The shell runs the program with its streams on files and writes the exit code last, under
    // a name that appears in one step.
    const QString script = QStringLiteral("d=$1; shift; \"$@\" <\"$d/in\" >\"$d/out\" 2>\"$d/err\"; "
                                          "echo $? >\"$d/rc.new\"; mv \"$d/rc.new\" \"$d/rc\"");
    const QStringList args = QStringList{QStringLiteral("-c"), script, QStringLiteral("sh"),
                                         Percorso(dir.path()), QStringLiteral("/usr/bin/") + nome} +
                             argomenti;
    if (!QProcess::startDetached(shell, args))
        return {};
    const QString rc = dir.filePath(QStringLiteral("rc"));
    for (QDeadlineTimer limite(millisecondi); !QFileInfo::exists(rc);) {
        if (limite.hasExpired())
            return {};
        QThread::msleep(20);
    }
    bool ok = false;
    const int codice = leggi(rc).trimmed().toInt(&ok);
    return {ok ? codice : -1, leggi(dir.filePath(QStringLiteral("out"))),
            leggi(dir.filePath(QStringLiteral("err")))};
}

QString Percorso(const QString& path) {
    const auto converti = funzioneWine<NomeUnix>("wine_get_unix_file_name");
    if (!converti)
        return path;
    char* unix = converti(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()));
    if (!unix)
        return path;
    const QString nome = QString::fromUtf8(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return nome;
}

} // namespace StrumentiEsterni
