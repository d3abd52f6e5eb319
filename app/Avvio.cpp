/*
 * Runs the start-up that comes before the event loop. PreparaApplicazione sets the
 * application-wide name, locale and fonts. MostraFinestraPrincipale then gives the window its
 * stored view, centres it on its screen and shows it.
 */
#include "app/Avvio.h"

#include "app/WMain.h"
#include "form/ProgramFont.h"
#include "ui/Servizi.h"

#include <QApplication>
#include <QScreen>
#include <QSettings>
#include <QStyle>

void PreparaApplicazione() {
    QApplication::setApplicationName(QStringLiteral("Varno"));
    ImpostaLocale();
    LoadProgramFonts();
    QApplication::setFont(ProgramFont());
}

void MostraFinestraPrincipale(TWinMain& window) {
    // The user's zoom and whether the window was maximised, kept per user apart from Varno.Ini.
    window.RicordaVista(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                    QStringLiteral("VARNO"), QStringLiteral("Varno")));
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           window.screen()->availableGeometry()));
    // This is valid only after RicordaVista: without stored settings it reads false and the window
    // opens unmaximised.
    if (window.VistaMassimizzata())
        window.showMaximized();
    else
        window.show();
}
