#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace Piattaforma {
class FileSostituto;
}

// The one way a file is replaced: the new bytes go to a temporary file in the target's folder,
// are flushed and checked, synced to the disk, renamed over the target, and the folder is synced
// so the rename itself survives a power cut. A failure at any step removes the temporary file
// and leaves the earlier file byte-identical; errorString() then says why.
//
// Either all at once:
//     QString reason;
//     if (!SafeFile::replace(path, bytes, &reason)) ...
// or streamed, for writers that never hold the whole file:
//     SafeFile out(path);
//     if (!out.open() || !out.write(a) || !out.write(b) || !out.commit()) ... out.errorString()
class SafeFile {
public:
    explicit SafeFile(QString path);
    ~SafeFile(); // an open, uncommitted file is discarded
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    bool open();
    bool write(QByteArrayView bytes);
    bool commit();
    void cancel();

    const QString& path() const { return m_path; }
    const QString& errorString() const { return m_error; }

    static bool replace(const QString& path, QByteArrayView bytes, QString* reason = nullptr);

    // Removes the temporary files older than a minute that a killed writer left in a folder; a
    // write does this for its own folder first. Returns how many went.
    static int removeLeftovers(const QString& folder);

    // Makes a folder and any missing parent, each synced into its parent.
    static bool makeFolder(const QString& folder, QString* reason = nullptr);

    // Syncs a folder's entries (a rename or a removal in it) to the disk.
    static bool syncFolder(const QString& folder, QString* reason = nullptr);

private:
    QString m_path; // the file to replace, as given
    std::unique_ptr<Piattaforma::FileSostituto> m_file;
    QString m_error;
};
