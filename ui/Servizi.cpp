/*
 * Application services: a message box call that gives the focus back afterwards, the wait-cursor
 * pair, loading Qt's own Italian translations, and an Italian locale for systems without one.
 * Messaggio goes through CurrentPrompter, so a prompter set with SetPrompter also receives these
 * calls.
 */
#include "ui/Servizi.h"

#include "ui/Prompter.h"

#include <QApplication>
#include <QCursor>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

int Messaggio(const QString& text, const QString& caption, int flags) {
    // QPointer becomes null if the widget is destroyed while the box is open, so the focus goes
    // back only to a widget that still exists.
    QPointer<QWidget> focused = QApplication::focusWidget();
    const int result = CurrentPrompter()->message(QApplication::activeWindow(), text, caption,
                                                  flags | MB::TaskModal | MB::TopMost);
    if (focused) {
        if (QWidget* w = focused->window())
            w->activateWindow();
        focused->setFocus(Qt::OtherFocusReason);
    }
    return result;
}

void CursoreAttesa() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void RipristinaCursore() {
    // Pops every stacked override cursor, so a single call undoes any number of CursoreAttesa
    // calls.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QCursor::setPos(QCursor::pos());
}

bool CaricaTraduzioniQt() {
    // Beside the program where it is installed with its libraries (the Windows folder), otherwise
    // where the system keeps Qt's translations.
    auto* qt = new QTranslator(QCoreApplication::instance());
    const QLocale italiano(QLocale::Italian, QLocale::Italy);
    for (const QString& cartella : {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        // Looks for files named qtbase_ followed by the Italian locale's name. The first folder
        // that has one wins; otherwise the translator is deleted and false is returned.
        if (qt->load(italiano, QStringLiteral("qtbase"), QStringLiteral("_"), cartella)) {
            QCoreApplication::installTranslator(qt);
            return true;
        }
    }
    delete qt;
    return false;
}

void ImpostaLocale() {
    // Only the C locale is replaced; any real system locale is kept.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
}
