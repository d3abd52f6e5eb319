#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// Programs of the host machine that tests run beside themselves (the local server, OpenSSL). On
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
