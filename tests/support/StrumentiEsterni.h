#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The programs of the host system that tests read results back with (python3, the poppler tools,
// ogrinfo, cs2cs), run to their end. On Linux they are the programs on the path. A Windows test
// run under wine starts the same Linux programs by their Unix paths; wine gives such a program
// neither the pipes of the caller nor a process to wait on, so its output comes back through
// files. Files are handed to these programs under the names they see (Percorso).
namespace StrumentiEsterni {

struct Esito {
    int codice = -1; // -1 when the program could not be started or did not end in time
    QByteArray uscita, errore;
};

// Whether the program is there to be run.
bool Disponibile(const QString& nome);

// Runs the program with the given arguments and standard input.
Esito Esegui(const QString& nome, const QStringList& argomenti, const QByteArray& ingresso = {},
             int millisecondi = 120000);

// The name under which the host programs see a file or folder of the test.
QString Percorso(const QString& path);

} // namespace StrumentiEsterni
