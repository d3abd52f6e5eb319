#include "app/Avvio.h"

#include "app/WMain.h"
#include "form/ProgramFont.h"
#include "ui/Servizi.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

void PreparaApplicazione() {
    QApplication::setApplicationName(QStringLiteral("Varno"));
    ImpostaLocale();
    LoadProgramFonts();
    QApplication::setFont(ProgramFont());
}

void MostraFinestraPrincipale(TWinMain& window) {
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           window.screen()->availableGeometry()));
    window.show();
}
