#include "ui/ExeDir.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& storage() {
    static QString dir;
    return dir;
}
} // namespace

QString ExeDir() {
    if (storage().isEmpty())
        SetExeDir(QCoreApplication::applicationDirPath());
    return storage();
}

void SetExeDir(const QString& folder) {
    // In the system's own spelling: C:\VARNO\ on Windows, /opt/varno/ elsewhere.
    QString d = QDir::toNativeSeparators(folder);
    if (!d.endsWith(u'/') && !d.endsWith(u'\\'))
        d += QDir::separator();
    storage() = d;
}
