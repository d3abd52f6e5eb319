// The file layer on Windows: wide-character names, binary handles, replacement by a write-through
// move. No narrow C run-time call ever sees a path.
#include "record/Piattaforma.h"

#include <QDir>
#include <QRandomGenerator>

#include <algorithm>
#include <string>

#include <windows.h>

namespace {

// Paths reach the wide Windows calls with every '/' turned into '\', as std::wstring, so a name in
// any script keeps its characters.
std::wstring nativo(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// FormatMessageW allocates the buffer itself, which is freed with LocalFree. The trim drops the
// line break the system's messages end with. When the system has no text for the code, the number
// is given instead.
QString testoErrore(DWORD err) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, err, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString text = n ? QString::fromWCharArray(buffer, int(n)).trimmed() : QString();
    if (buffer)
        LocalFree(buffer);
    if (text.isEmpty())
        text = QStringLiteral("Errore di sistema %1").arg(err);
    return text;
}

// The default GetLastError() is evaluated at the call, so it must be called before any other
// system call can overwrite the error. It always returns false, so callers can write return
// fallito(...) or X || fallito(...).
bool fallito(QString* motivo, DWORD err = GetLastError()) {
    if (motivo)
        *motivo = testoErrore(err);
    return false;
}

// Owns one HANDLE and closes it when destroyed. INVALID_HANDLE_VALUE, which CreateFileW returns on
// failure, stands for no handle, so a failed open can be stored directly and tested with valida().
class Maniglia {
public:
    explicit Maniglia(HANDLE h = INVALID_HANDLE_VALUE) : m_h(h) {}
    ~Maniglia() { chiudi(); }
    Maniglia(const Maniglia&) = delete;
    Maniglia& operator=(const Maniglia&) = delete;
    HANDLE get() const { return m_h; }
    bool valida() const { return m_h != INVALID_HANDLE_VALUE; }
    // Returns true when nothing was held. The handle is forgotten even when CloseHandle fails, so
    // it is never closed twice; after a failure GetLastError still holds the close's error for the
    // caller.
    bool chiudi() {
        const bool ok = !valida() || CloseHandle(m_h);
        m_h = INVALID_HANDLE_VALUE;
        return ok;
    }
    // Closes any handle already held before taking the new one.
    void prendi(HANDLE h) {
        chiudi();
        m_h = h;
    }

private:
    HANDLE m_h;
};

// Others may read, write, delete or rename a file while this process holds it open; nothing in
// this layer relies on a share mode to keep others out, except the temporary file.
constexpr DWORD kCondivisione = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens what is at the path for no access at all: enough to ask what it is, and it never waits
// on a device.
HANDLE apriPerGuardare(const std::wstring& path) {
    return CreateFileW(path.c_str(), 0, kCondivisione, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
}

// Ignota: the attributes could not be read for a reason other than absence, and the name could not
// be opened either.
enum class Natura { Manca, File, Cartella, Altro, Ignota };

// Attributes answer most cases: not found is Manca, a folder is Cartella, a device flag is Altro.
// Otherwise, or when the attributes fail for another reason (a device name such as CON has none),
// the name is opened for no access and GetFileType decides. *err keeps the first error seen.
Natura naturaDi(const std::wstring& path, DWORD* err) {
    *err = 0;
    const DWORD attributi = GetFileAttributesW(path.c_str());
    if (attributi == INVALID_FILE_ATTRIBUTES) {
        *err = GetLastError();
        if (*err == ERROR_FILE_NOT_FOUND || *err == ERROR_PATH_NOT_FOUND)
            return Natura::Manca;
        // A device name (CON, NUL, COM1) has no attributes everywhere: ask the handle.
    } else if (attributi & FILE_ATTRIBUTE_DIRECTORY) {
        return Natura::Cartella;
    } else if (attributi & FILE_ATTRIBUTE_DEVICE) {
        return Natura::Altro;
    }
    Maniglia h(apriPerGuardare(path));
    if (!h.valida()) {
        if (*err == 0)
            *err = GetLastError();
        // A name with readable attributes that cannot be opened is still a file; with neither, its
        // nature is unknown.
        return attributi == INVALID_FILE_ATTRIBUTES ? Natura::Ignota : Natura::File;
    }
    // Only a disk file is File; a console, a pipe or a printer is Altro.
    return GetFileType(h.get()) == FILE_TYPE_DISK ? Natura::File : Natura::Altro;
}

// Temporary files are hidden and carry a suffix of their own, so a form listing never shows them
// and a later write can tell the ones a killed writer left from anything else.
constexpr char kSuffissoTemporaneo[] = ".varno-tmp";
constexpr qsizetype kSpazioNome = 200; // characters of the target's name kept in the temporary's name
constexpr qint64 kEtaAvanzo = 60;      // seconds: no live writer leaves its file untouched so long

// Cuts at the last separator of either kind: "dati/a.txt" gives "dati"; a name with no separator
// gives ".".
QString cartellaDi(const QString& path) {
    qsizetype i = path.size() - 1;
    while (i >= 0 && path[i] != u'/' && path[i] != u'\\')
        --i;
    return i < 0 ? QStringLiteral(".") : path.left(i);
}

// Moves a file over another in one step, made durable before it returns. A file that another
// program holds open for a moment (a virus scanner, an indexer, a viewer) refuses the move; the
// move is tried again for about a second before the refusal is given.
bool sostituisciNome(const std::wstring& da, const std::wstring& a) {
    // At most 11 tries with 10 pauses of 100 ms. Only the errors another program's open handle
    // causes are retried; any other returns at once. On false, GetLastError still holds the last
    // move's error, which callers read.
    for (int tentativo = 0;; ++tentativo) {
        if (MoveFileExW(da.c_str(), a.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD err = GetLastError();
        if (tentativo == 10 ||
            (err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION && err != ERROR_LOCK_VIOLATION))
            return false;
        Sleep(100);
    }
}

} // namespace

namespace Piattaforma {

bool Separatore(QChar c) {
    return c == u'/' || c == u'\\';
}

// file is the temporary file open for writing; temporaneo is empty whenever no temporary file
// exists on disk, which is what tells scarta() whether to delete one.
struct FileSostituto::Stato {
    Maniglia file;
    std::wstring temporaneo;
    std::wstring bersaglio;
};

FileSostituto::FileSostituto() : d(std::make_unique<Stato>()) {}

FileSostituto::~FileSostituto() {
    scarta();
}

bool FileSostituto::aperto() const {
    return d->file.valida();
}

bool FileSostituto::crea(const QString& target, QString* motivo) {
    // A second crea() on the same object first drops the earlier temporary file.
    scarta();
    d->bersaglio = nativo(target);
    DWORD err = 0;
    switch (naturaDi(d->bersaglio, &err)) {
    case Natura::Cartella:
        if (motivo)
            *motivo = QStringLiteral("Il nome è quello di una cartella, non di un file");
        return false;
    case Natura::Altro:
        if (motivo)
            *motivo = QStringLiteral("Il nome è quello di un dispositivo, non di un file");
        return false;
    // Manca, File and Ignota go on: a missing target is simply created by the move.
    default:
        break;
    }
    RimuoviAvanzi(cartellaDi(target));
    // A hidden name of our own beside the target; taken anew if another writer holds it.
    const QString nativa = QDir::toNativeSeparators(target);
    const qsizetype barra = nativa.lastIndexOf(u'\\');
    // Folder, a dot and at most 200 characters of the target's name; "C:\dati\a.txt" becomes
    // "C:\dati\.a.txt", then a dot, six hex digits and the suffix are added below.
    const QString base = nativa.left(barra + 1) + u'.' + nativa.mid(barra + 1).left(kSpazioNome);
    // bounded(0x1000000) gives 0 to 0xFFFFFF, printed as exactly six lowercase hex digits.
    // CREATE_NEW fails rather than reuse a name, and share mode 0 keeps every other opener out
    // while the file is written. Only a name clash is retried, up to 100 times.
    for (int tentativo = 0; tentativo < 100; ++tentativo) {
        const QString nome = base +
                             QStringLiteral(".%1").arg(QRandomGenerator::global()->bounded(0x1000000), 6, 16,
                                                       QLatin1Char('0')) +
                             QLatin1String(kSuffissoTemporaneo);
        const std::wstring temporaneo = nome.toStdWString();
        HANDLE h = CreateFileW(temporaneo.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            d->file.prendi(h);
            d->temporaneo = temporaneo;
            return true;
        }
        const DWORD e = GetLastError();
        if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS)
            return fallito(motivo, e);
    }
    return fallito(motivo, ERROR_FILE_EXISTS);
}

bool FileSostituto::scrivi(QByteArrayView bytes, QString* motivo) {
    const char* p = bytes.data();
    qsizetype restano = bytes.size();
    while (restano > 0) {
        // WriteFile takes a DWORD count, so at most 1 GiB is passed per call; a short write just
        // advances p and loops.
        const DWORD parte = DWORD(std::min<qsizetype>(restano, 1 << 30));
        DWORD scritti = 0;
        if (!WriteFile(d->file.get(), p, parte, &scritti, nullptr) || scritti == 0) {
            // A write that reports success with zero bytes and no error is reported as a full
            // disk.
            const DWORD err = scritti == 0 && GetLastError() == 0 ? ERROR_DISK_FULL : GetLastError();
            scarta();
            return fallito(motivo, err);
        }
        p += scritti;
        restano -= scritti;
    }
    return true;
}

// The order matters: flush so the bytes are on the disk, close so the move is not refused by our
// own share mode 0, clear the hidden flag so the target is a visible file, then move. Any failure
// before the move deletes the temporary file and leaves the target as it was.
bool FileSostituto::sostituisci(QString* motivo) {
    if (!FlushFileBuffers(d->file.get())) {
        const DWORD err = GetLastError();
        scarta();
        return fallito(motivo, err);
    }
    if (!d->file.chiudi()) {
        const DWORD err = GetLastError();
        scarta();
        return fallito(motivo, err);
    }
    // Its result is ignored: a failure only leaves the new file hidden.
    SetFileAttributesW(d->temporaneo.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The move replaces the earlier file in one step, and returns only once it is on the disk.
    if (!sostituisciNome(d->temporaneo, d->bersaglio)) {
        const DWORD err = GetLastError();
        scarta();
        return fallito(motivo, err);
    }
    // The temporary name now is the target, so scarta() and the destructor must no longer delete
    // it.
    d->temporaneo.clear();
    return true;
}

// Does nothing when no handle and no temporary file are held, so it may be called after a failure
// and again from the destructor.
void FileSostituto::scarta() {
    d->file.chiudi();
    if (!d->temporaneo.empty()) {
        DeleteFileW(d->temporaneo.c_str());
        d->temporaneo.clear();
    }
}

// Always succeeds.
bool SincronizzaCartella(const QString&, QString*) {
    // A folder cannot be opened for flushing here; the write-through move has already made the
    // folder's entry durable.
    return true;
}

// mkpath's own result is ignored: success is judged by a folder being at the name afterwards, so
// one already present succeeds and a file of that name gives the reason.
bool CreaCartella(const QString& cartella, QString* motivo) {
    QDir().mkpath(cartella);
    const DWORD attributi = GetFileAttributesW(nativo(cartella).c_str());
    if (attributi != INVALID_FILE_ATTRIBUTES && (attributi & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    if (motivo)
        *motivo = QStringLiteral("%1 non è una cartella").arg(QDir::toNativeSeparators(cartella));
    return false;
}

int RimuoviAvanzi(const QString& cartella) {
    QString dir = cartella;
    // Trailing separators go so the pattern below has exactly one '\' before the name.
    while (!dir.isEmpty() && Separatore(dir.back()))
        dir.chop(1);
    // Matches only hidden names ending with the temporary suffix, e.g. "dati\.*.varno-tmp".
    const std::wstring cerca =
        nativo(dir) + L"\\.*" + QString::fromLatin1(kSuffissoTemporaneo).toStdWString();
    WIN32_FIND_DATAW voce;
    HANDLE h = FindFirstFileExW(cerca.c_str(), FindExInfoBasic, &voce, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    FILETIME adesso;
    GetSystemTimeAsFileTime(&adesso);
    // A FILETIME counts 100-ns units, so dividing by 10,000,000 gives whole seconds; only
    // differences between two such values are used.
    const auto secondi = [](const FILETIME& t) {
        return qint64((quint64(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 10000000);
    };
    int rimossi = 0;
    do {
        // Folders and reparse points are skipped, so a link that happens to match is never
        // followed or deleted.
        if (voce.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        // A file written 61 seconds ago goes; one written 60 seconds ago stays.
        if (secondi(adesso) - secondi(voce.ftLastWriteTime) <= kEtaAvanzo)
            continue;
        const std::wstring nome = nativo(dir) + L"\\" + voce.cFileName;
        // Clears read-only, which would make DeleteFileW fail, along with hidden.
        SetFileAttributesW(nome.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (DeleteFileW(nome.c_str()))
            ++rimossi;
    } while (FindNextFileW(h, &voce));
    FindClose(h);
    return rimossi;
}

Lettura LeggiFile(const QString& path, QByteArray* bytes, QString* motivo, qint64 primi,
                  const std::function<bool(const QByteArray&)>& ancora) {
    const std::wstring nome = nativo(path);
    DWORD err = 0;
    // The name is classified before it is opened for reading, so a device is never read.
    switch (naturaDi(nome, &err)) {
    case Natura::Manca:
        if (motivo)
            *motivo = testoErrore(err);
        return Lettura::Manca;
    case Natura::Cartella:
        if (motivo)
            *motivo = QStringLiteral("Is a directory");
        return Lettura::Cartella;
    case Natura::Altro:
        if (motivo)
            *motivo = QStringLiteral("Not a regular file");
        return Lettura::NonFile;
    case Natura::Ignota:
        if (motivo)
            *motivo = testoErrore(err);
        return Lettura::Errore;
    case Natura::File:
        break;
    }
    Maniglia h(CreateFileW(nome.c_str(), GENERIC_READ, kCondivisione, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.valida()) {
        fallito(motivo);
        return Lettura::Errore;
    }
    // Checked again on the open handle: what is at the name may have changed since naturaDi
    // looked.
    if (GetFileType(h.get()) != FILE_TYPE_DISK) {
        if (motivo)
            *motivo = QStringLiteral("Not a regular file");
        return Lettura::NonFile;
    }
    LARGE_INTEGER dimensione{};
    if (!GetFileSizeEx(h.get(), &dimensione)) {
        fallito(motivo);
        return Lettura::Errore;
    }
    // Files over 1 TiB are refused as out of memory before any buffer is reserved.
    if (dimensione.QuadPart > qint64(1) << 40) {
        fallito(motivo, ERROR_NOT_ENOUGH_MEMORY);
        return Lettura::Errore;
    }
    QByteArray letti;
    qint64 limite = primi < 0 ? dimensione.QuadPart : primi; // read no further than this for now
    letti.reserve(qsizetype(std::min<qint64>(limite, dimensione.QuadPart)));
    char blocco[65536];
    // Reads 64 KiB pieces, never past limite. On reaching it the read stops unless primi was given
    // and ancora asks for more, then limite doubles: primi 4096 reads 4096, then up to 8192, 16384
    // and so on; primi 0 asks ancora on nothing, then limite becomes 2.
    for (;;) {
        if (qint64(letti.size()) >= limite) {
            if (primi < 0 || !ancora || !ancora(letti))
                break;
            limite = 2 * std::max<qint64>(limite, 1);
        }
        DWORD n = 0;
        const DWORD chiesti = DWORD(std::min<qint64>(qint64(sizeof blocco), limite - qint64(letti.size())));
        if (!ReadFile(h.get(), blocco, chiesti, &n, nullptr)) {
            fallito(motivo);
            return Lettura::Errore;
        }
        // Zero bytes read is the end of the file, which may come before limite.
        if (n == 0)
            break;
        letti.append(blocco, n);
    }
    *bytes = std::move(letti);
    return Lettura::Letto;
}

bool Esiste(const QString& path, bool* cartellaLeggibile) {
    const DWORD attributi = GetFileAttributesW(nativo(path).c_str());
    // *cartellaLeggibile is false only for errors other than absence or an invalid name, such as
    // access denied, where the name's existence is unknown.
    const DWORD err = attributi == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
    if (cartellaLeggibile)
        *cartellaLeggibile = err == 0 || err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ||
                             err == ERROR_INVALID_NAME;
    return attributi != INVALID_FILE_ATTRIBUTES;
}

// The error naturaDi reports is discarded; only Natura::File counts.
bool FileRegolare(const QString& path) {
    DWORD err = 0;
    return naturaDi(nativo(path), &err) == Natura::File;
}

Elenco ElencaFile(const QString& cartella, const QString& desinenza, QStringList* nomi) {
    nomi->clear();
    QString dir = cartella;
    while (!dir.isEmpty() && Separatore(dir.back()))
        dir.chop(1);
    const std::wstring nome = nativo(dir);
    const DWORD attributi = GetFileAttributesW(nome.c_str());
    if (attributi == INVALID_FILE_ATTRIBUTES || !(attributi & FILE_ATTRIBUTE_DIRECTORY))
        return Elenco::Manca;
    const std::wstring tutti = nome + L"\\*";
    WIN32_FIND_DATAW voce;
    HANDLE h = FindFirstFileExW(tutti.c_str(), FindExInfoBasic, &voce, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
    // No entry at all is an empty listing, not a failure.
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? Elenco::Elencata : Elenco::Illeggibile;
    do {
        // Folders, "." and ".." among them, and devices are never listed.
        if (voce.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
            continue;
        const QString trovato = QString::fromWCharArray(voce.cFileName);
        if (!trovato.endsWith(desinenza, Qt::CaseInsensitive))
            continue;
        // A link is listed when it leads to a file, as on other systems.
        if ((voce.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            !FileRegolare(dir + QLatin1Char('\\') + trovato))
            continue;
        nomi->append(trovato);
    } while (FindNextFileW(h, &voce));
    // FindNextFileW stops on ERROR_NO_MORE_FILES at a normal end; any other error means the
    // listing was cut short.
    const DWORD err = GetLastError();
    FindClose(h);
    return err == ERROR_NO_MORE_FILES ? Elenco::Elencata : Elenco::Illeggibile;
}

// Uses the retrying write-through move; without permission to copy, a move across volumes fails
// with ERROR_NOT_SAME_DEVICE, which becomes AltroDisco.
Spostamento Sposta(const QString& da, const QString& a, QString* motivo) {
    if (sostituisciNome(nativo(da), nativo(a)))
        return Spostamento::Spostato;
    const DWORD err = GetLastError();
    if (err == ERROR_NOT_SAME_DEVICE)
        return Spostamento::AltroDisco;
    fallito(motivo, err);
    return Spostamento::Fallito;
}

// DeleteFileW's error is read by fallito's default argument before anything else runs.
bool Rimuovi(const QString& path, QString* motivo) {
    return DeleteFileW(nativo(path).c_str()) || fallito(motivo);
}

EsitoBlocco PrendiBlocco(const QString& path) {
    EsitoBlocco r;
    // OPEN_ALWAYS creates the file when missing. Full sharing lets anyone open and read it; the
    // exclusion comes only from the byte-range lock below.
    const HANDLE h = CreateFileW(nativo(path).c_str(), GENERIC_READ | GENERIC_WRITE, kCondivisione, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        r.senzaSpazio = err == ERROR_DISK_FULL || err == ERROR_HANDLE_DISK_FULL;
        r.motivo = testoErrore(err);
        return r;
    }
    // The lock covers one byte far beyond the end, so the process number stays readable. A lock
    // belongs to its handle: a second handle of this process is refused like another process.
    OVERLAPPED dove = {};
    // OffsetHigh 0x40000000 is 2^30, so the locked byte lies at offset 2^30 × 2^32 = 2^62.
    dove.OffsetHigh = 0x40000000;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &dove)) {
        const DWORD err = GetLastError();
        CloseHandle(h);
        // Both errors mean another handle holds the byte.
        if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING)
            r.esito = Blocco::InUso;
        else
            r.motivo = testoErrore(err);
        return r;
    }
    const QByteArray pid = QByteArray::number(qint64(GetCurrentProcessId())) + "\r\n";
    DWORD scritti = 0;
    // A new handle starts at offset 0, so SetEndOfFile empties the file before the process number
    // and a CRLF are written; failures of either are ignored, as the lock is already held.
    if (SetEndOfFile(h)) [[maybe_unused]]
        const BOOL ok = WriteFile(h, pid.constData(), DWORD(pid.size()), &scritti, nullptr);
    r.esito = Blocco::Preso;
    // The handle stays open in the result; the lock lasts as long as it does.
    r.maniglia = reinterpret_cast<qintptr>(h);
    return r;
}

// Closing the handle releases the byte-range lock with it.
void LasciaBlocco(qintptr maniglia) {
    CloseHandle(reinterpret_cast<HANDLE>(maniglia));
}

} // namespace Piattaforma
