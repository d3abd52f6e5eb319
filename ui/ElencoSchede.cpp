/*
 * Fills a list with one row per name, showing its display form but storing the raw name, plus an
 * optional dark-red error row that cannot be selected.
 */
#include "ui/ElencoSchede.h"

#include "record/NativePath.h"

#include <QListWidget>

namespace {
constexpr int kNomeFile = Qt::UserRole + 1;
}

void RiempiElencoSchede(QListWidget* lista, const QStringList& nomi, const QString& errore) {
    for (const QString& nome : nomi) {
        auto* item = new QListWidgetItem(NativePath::display(nome), lista);
        item->setData(kNomeFile, nome);
    }
    if (!errore.isEmpty()) {
        auto* item = new QListWidgetItem(errore, lista);
        item->setFlags(Qt::ItemIsEnabled);
        item->setForeground(Qt::darkRed);
    }
}

QString NomeSchedaElencata(const QListWidgetItem* item) {
    // The error row stores no name under this role, so it yields an empty string, as a null item
    // does.
    return item ? item->data(kNomeFile).toString() : QString();
}
