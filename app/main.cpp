#include "app/Avvio.h"
#include "app/WMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The system's way of drawing on screen, where it needs one asked for (see CMakeLists.txt).
    if (*VARNO_PIATTAFORMA_GRAFICA && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", VARNO_PIATTAFORMA_GRAFICA);
    QApplication app(argc, argv);
    PreparaApplicazione();
    TWinMain window;
    MostraFinestraPrincipale(window);
    window.RecuperaScheda();
    return QApplication::exec();
}
