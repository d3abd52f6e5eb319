#pragma once

class TWinMain;

// The program's start-up before its message loop, shared by main() and by the start-up benchmark
// so that both take the very same path.

// Application name, the Italian conventions when the system sets none, the program's fonts.
void PreparaApplicazione();
// The main window with the user's remembered view, centred on its screen's available area (or
// maximised if it was closed so) and shown.
void MostraFinestraPrincipale(TWinMain& window);
