// Hostlens: builds the real adapters and the main window, then runs the event loop.
#include "composition_linux.h"
#include "frm_hostlens_qt.h"
#include "program_start_qt.h"
#include "session_bus_qt.h"
#include "window_font_qt.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    BeforeApplication();
    FontSetUp fonts; // while Qt connects to the display
    QApplication app(argc, argv);
    SessionBusSetUp bus; // while the font is chosen
    fonts.wait();
    SetUpApplication(app);

    LinuxComposition adapters;
    auto *window = new frmHostlens(adapters.mainWindow());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Form_Load();
    ShowMainWindow(*window);
    return app.exec();
}
