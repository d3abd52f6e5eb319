#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// Programs of the host machine that tests run beside themselves (the local server, OpenSSL) or
// read results back with (python3, the poppler tools, ogrinfo, cs2cs). On
// POSIX the tests run on the host itself. A Windows test program under wine starts a Linux program
// by its path, but wine runs it detached, with no process to wait for or to end and without the
// pipes of its standard input and output.
namespace Ospite {

// Empty where host programs can run, otherwise why not (Windows outside wine has no Linux host).
const char* MotivoSenzaOspite();

// The host's name of a file or folder of this system, for the arguments of a host program.
QString Percorso(const QString& file);

// The name this system gives to the host program at the host's path `programma`.
QString Programma(const QString& programma);

// True where the test servers' TLS must be taken by the host's OpenSSL: under wine, whose Schannel
// has no server side (AcceptSecurityContext is missing).
bool TlsDaOspite();

// A host program run to its end: its exit code (-1 when it could not be started or did not end in
// time) and what it wrote.
struct Esito {
    int codice = -1;
    QByteArray uscita, errore;
};

// Whether the host has the program `nome` (looked for in /usr/bin first, then on the path).
bool Disponibile(const QString& nome);

// Runs the host program `nome` with its arguments (files named by Percorso) and standard input.
// Under wine its streams and exit code come back through files that a shell writes.
Esito Esegui(const QString& nome, const QStringList& argomenti, const QByteArray& ingresso = {},
             int millisecondi = 120000);

} // namespace Ospite

// A host program run by a test: started with its arguments, its standard output read as it comes,
// ended by ferma() or the destructor, or when the test ends however it ends.
class ProgrammaOspite {
public:
    ProgrammaOspite();
    ~ProgrammaOspite();
    ProgrammaOspite(const ProgrammaOspite&) = delete;
    ProgrammaOspite& operator=(const ProgrammaOspite&) = delete;

    // `programma` is the host's path. False when it could not be started.
    bool avvia(const QString& programma, const QStringList& argomenti);
    // Everything it has written on its standard output so far.
    QByteArray uscita();
    void ferma();

private:
    struct Dati;
    std::unique_ptr<Dati> m_dati;
};
