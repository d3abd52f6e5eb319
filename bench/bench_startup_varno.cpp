// The program's own start-up, as main() runs it, until its main window is exposed.
#include "app/Avvio.h"
#include "app/WMain.h"
#include "bench/EsposizioneFinestra.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    PreparaApplicazione();
    TWinMain window;
    new EsposizioneFinestra(&window);
    MostraFinestraPrincipale(window);
    return QApplication::exec();
}
