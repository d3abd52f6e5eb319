#include "ui/Servizi.h"

#include "ui/Prompter.h"

#include <QApplication>
#include <QCursor>
#include <QLocale>
#include <QPointer>
#include <QWidget>

int Messaggio(const QString& text, const QString& caption, int flags) {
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
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QCursor::setPos(QCursor::pos());
}

void ImpostaLocale() {
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
}
