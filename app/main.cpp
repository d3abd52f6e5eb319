#include "app/Avvio.h"
#include "app/WMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    PreparaApplicazione();
    TWinMain window;
    MostraFinestraPrincipale(window);
    window.RecuperaScheda();
    return QApplication::exec();
}
