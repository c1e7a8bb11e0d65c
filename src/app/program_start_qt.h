#pragma once

#include "composition_linux.h"
#include "side_thread.h"

#include <QImage>

#include <functional>
#include <vector>

class QApplication;
class QIcon;
class QWidget;
class frmHostlens;

// The program's start, from a command line that asks for the window to the end of its event
// loop: RunProgram() below, used by main() and by the start-up benchmark, so that both start
// alike. The steps it takes, in its order, follow it: the slow ones (fontconfig's set-up, the
// session bus, the icon's pictures) run on side threads while Qt connects to the display and the
// window is built.

// What a caller of RunProgram() may add to the start. Each is optional.
struct StartHooks {
    // Told the name of each step as it ends: "application", "font set-up", "font", "adapters",
    // "window", "load", "show", and "run" once the event loop has returned.
    std::function<void(const char *step)> stepDone;
    // Runs the window's load handler, in place of plain window.Form_Load().
    std::function<void(frmHostlens &window)> load;
    // Called just before the window is shown.
    std::function<void(frmHostlens &window)> beforeShow;
};

// Starts the program over the real adapters made with `options`: the QApplication, the main
// window loaded and shown, then the event loop; returns the loop's status. The window deletes
// itself when closed.
int RunProgram(int &argc, char **argv, const LinuxComposition::Options &options,
               const StartHooks &hooks = {});

// Reads the system's font configuration and font lists (fontconfig's set-up, which Qt otherwise
// does at the first font it needs) on a side thread. Made before the QApplication, it runs while
// Qt connects to the display; wait() before the first font is used.
class FontSetUp
{
public:
    FontSetUp();
    ~FontSetUp();
    FontSetUp(const FontSetUp &) = delete;
    FontSetUp &operator=(const FontSetUp &) = delete;
    void wait();

private:
    posixio::SideThread m_thread;
};

// Before the QApplication. The program draws with Qt's raster engine alone, so on X11 Qt need
// not load its OpenGL integration for the first window, nor the OpenGL libraries and the server
// queries that come with it. Nor does it hand its few changed pixels a second to the X server in
// shared memory, which makes each paint wait a round trip for the server to be done with the
// last: sent over the connection, they cost the idle program less. A choice the user made in
// QT_XCB_GL_INTEGRATION or QT_XCB_NO_MITSHM stands.
void BeforeApplication();

// Made just before the QApplication and released once it exists: where the platform cannot open
// its display (no DISPLAY, or no server behind it), the program prints one line that says so and
// how to get one, and ends with status 1, instead of Qt's abort with its advice to reinstall. Qt's
// other messages of that time are held and passed on once the application is made, so a start
// with a display says what it always said.
class DisplayOpenGuard
{
public:
    DisplayOpenGuard();
    ~DisplayOpenGuard(); // releases it
    DisplayOpenGuard(const DisplayOpenGuard &) = delete;
    DisplayOpenGuard &operator=(const DisplayOpenGuard &) = delete;
    void release();

private:
    bool m_holding = true;
};

// The application's name, version, desktop id and font.
void SetUpApplication(QApplication &app);

// Reads the program's icon at the sizes of its icon set, 16 to 64 pixels (the larger ones a
// desktop takes from the installed icon theme), from the program's resources on a side thread:
// made once the QApplication exists, it reads them while the main window is built. At 32 x 32
// it is the program's own icon of 16 colours.
class ProgramIconSetUp
{
public:
    ProgramIconSetUp();
    ProgramIconSetUp(const ProgramIconSetUp &) = delete;
    ProgramIconSetUp &operator=(const ProgramIconSetUp &) = delete;
    // Waits for the pictures; call on the thread of the QApplication.
    QIcon icon();

private:
    std::vector<QImage> m_pictures;
    posixio::SideThread m_thread;
};

// Gives the program's windows the icon, sizes the main window to its contents, centres it in its
// screen's free area (on X11; on Wayland the compositor places it) and shows it.
void ShowMainWindow(QWidget &window, const QIcon &icon);
