#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What differs between the systems the program runs on, for the file layer, in one place: the
// code above calls these and never asks which system it is on. Paths are QStrings as the program
// spells them; each system turns them into its own names (POSIX: the bytes of NativePath; Windows:
// wide-character names, never a narrow call). Failures come back as a reason in the system's words.
// One implementation file per system: PiattaformaPosix.cpp, PiattaformaWindows.cpp.
namespace Piattaforma {

// True for the characters that separate folders in a path: '/' everywhere, '\' too on Windows.
bool Separatore(QChar c);

// A new file beside the one it replaces: created, written, flushed to the disk and put in the
// target's place in one step, so the target is either the earlier file, byte for byte, or the new
// one. Destroyed before sostituisci() succeeded, it removes its temporary file.
class FileSostituto {
public:
    FileSostituto();
    ~FileSostituto();
    FileSostituto(const FileSostituto&) = delete;
    FileSostituto& operator=(const FileSostituto&) = delete;

    // The temporary file in the target's folder. Refused when the target is not a file (a folder,
    // a FIFO, a device).
    bool crea(const QString& target, QString* motivo);
    bool scrivi(QByteArrayView bytes, QString* motivo);
    // Flush to the disk, close, replace the target, make the replacement durable.
    bool sostituisci(QString* motivo);
    void scarta();
    bool aperto() const;

private:
    struct Stato;
    std::unique_ptr<Stato> d;
};

// Makes a folder's entries (a rename or a removal in it) durable where the system needs it.
bool SincronizzaCartella(const QString& cartella, QString* motivo);

// Makes a folder and any missing parent, each made durable in its parent.
bool CreaCartella(const QString& cartella, QString* motivo);

// Removes the temporary files older than a minute that a killed writer left in a folder. Returns
// how many went.
int RimuoviAvanzi(const QString& cartella);

enum class Lettura { Letto, Manca, Cartella, NonFile, Errore };
// The bytes of a regular file, read as they are. A folder, a FIFO or a device at the path (on
// Windows a device name such as CON or NUL) is never read: opened without waiting, seen, closed.
// With primi >= 0 the file is read from its start in growing pieces: first primi bytes, then as
// many again each time ancora (given the bytes so far) asks for more, until it does not or the
// file ends; what lies beyond is never read in.
Lettura LeggiFile(const QString& path, QByteArray* bytes, QString* motivo, qint64 primi = -1,
                  const std::function<bool(const QByteArray&)>& ancora = {});

// Whether the name exists (a broken link counts). *cartellaLeggibile is false when the folder
// could not be searched, so that the answer is unknown.
bool Esiste(const QString& path, bool* cartellaLeggibile);

// A regular file (a link to one counts), nothing else.
bool FileRegolare(const QString& path);

enum class Elenco { Elencata, Manca, Illeggibile };
// The names of the regular files of a folder that end with desinenza (in any case), in the order
// the system gives them.
Elenco ElencaFile(const QString& cartella, const QString& desinenza, QStringList* nomi);

enum class Spostamento { Spostato, AltroDisco, Fallito };
// Moves a file to a new name in one step, replacing a file of that name. AltroDisco when the two
// lie on different disks, where the caller copies instead.
Spostamento Sposta(const QString& da, const QString& a, QString* motivo);

bool Rimuovi(const QString& path, QString* motivo);

// An exclusive lock on a file (made when missing) that the system holds for this process and
// drops when the process ends, however it ends. Never waits. A second holder in the same process
// is refused like one in another process.
enum class Blocco { Preso, InUso, Errore };
struct EsitoBlocco {
    Blocco esito = Blocco::Errore;
    qintptr maniglia = -1; // for Preso: what LasciaBlocco releases
    QString motivo;        // for Errore: the system's reason
    bool senzaSpazio = false;
};
EsitoBlocco PrendiBlocco(const QString& path);
void LasciaBlocco(qintptr maniglia);

} // namespace Piattaforma
