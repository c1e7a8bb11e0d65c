#include "program_start_qt.h"

#include "command_line.h"
#include "frm_hostlens_qt.h"
#include "hostlens_settings.h"
#include "session_bus_qt.h"
#include "window_font_qt.h"
#include "window_placement.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include <fontconfig/fontconfig.h>

namespace
{

// Qt's messages while the guard holds them. The font set-up's side thread may report too.
struct HeldMessage {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
};
struct Holding {
    std::mutex lock;
    QtMessageHandler previous = nullptr;
    std::vector<HeldMessage> messages;
    bool active = false;
    bool platformReported = false;
};
Holding &holding()
{
    static Holding h;
    return h;
}

void passOn(QtMessageHandler to, const HeldMessage &m)
{
    auto text = [](const std::string &s) { return s.empty() ? nullptr : s.c_str(); };
    const QMessageLogContext context(text(m.file), m.line, text(m.function), text(m.category));
    to(m.type, context, m.text);
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    Holding &h = holding();
    std::unique_lock lock(h.lock);
    if (!h.active) { // came in on another thread as the guard let go
        h.previous(type, context, text);
        return;
    }
    const std::string category = context.category ? context.category : "";
    // The X11 plugin reports only once it has run, and it gives up only when it could not reach
    // its display; a plugin that cannot even be loaded (a library missing) keeps Qt's own words,
    // which are right there.
    if (category.rfind("qt.qpa.xcb", 0) == 0)
        h.platformReported = true;
    if (type == QtFatalMsg && h.platformReported) {
        const char *display = std::getenv("DISPLAY");
        const std::string line = commandline::NoDisplayLine(display ? display : "");
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        _exit(commandline::NoDisplayStatus); // in the middle of Qt's start: nothing to unwind
    }
    HeldMessage held{type,
                     context.file ? context.file : "",
                     context.function ? context.function : "",
                     category,
                     context.line,
                     text};
    if (type == QtFatalMsg) {
        for (const HeldMessage &m : h.messages)
            passOn(h.previous, m);
        h.messages.clear();
        passOn(h.previous, held); // Qt ends the program once it returns
        return;
    }
    h.messages.push_back(std::move(held));
}

} // namespace

DisplayOpenGuard::DisplayOpenGuard()
{
    Holding &h = holding();
    std::unique_lock lock(h.lock);
    h.active = true;
    h.previous = qInstallMessageHandler(holdMessage);
}

DisplayOpenGuard::~DisplayOpenGuard()
{
    release();
}

void DisplayOpenGuard::release()
{
    if (!m_holding)
        return;
    m_holding = false;
    Holding &h = holding();
    std::unique_lock lock(h.lock);
    h.active = false;
    qInstallMessageHandler(h.previous);
    for (const HeldMessage &m : h.messages)
        passOn(h.previous, m);
    h.messages.clear();
}

void BeforeApplication()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

void SetUpApplication(QApplication &app)
{
    app.setApplicationName(QString::fromUtf8(hostlens::AppTitle));
    app.setApplicationVersion(QStringLiteral("%1.%2.%3")
                                  .arg(hostlens::AppVersionMajor)
                                  .arg(hostlens::AppVersionMinor)
                                  .arg(hostlens::AppVersionRevision));
    // The desktop entry's id: on Wayland the window's app id, by which docks and task switchers
    // find the program's icon and name; on X11 Qt puts it on the window too.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(hostlens::AppId));
    app.setFont(WindowFont()); // every window and box shares the main window's font
}

namespace
{

// Smallest first: a window manager that takes only the first picture gets one drawn for its size.
constexpr int IconSizes[] = {16, 22, 24, 32, 48, 64};

} // namespace

ProgramIconSetUp::ProgramIconSetUp()
    : m_thread([this] {
          for (int size : IconSizes)
              m_pictures.emplace_back(size == 32 ? QStringLiteral(":/hostlens.xpm")
                                                 : QStringLiteral(":/%1x%1/apps/%2.png")
                                                       .arg(size)
                                                       .arg(QLatin1String(hostlens::AppId)));
      })
{
}

QIcon ProgramIconSetUp::icon()
{
    m_thread.join();
    QIcon icon;
    for (const QImage &picture : m_pictures)
        icon.addPixmap(QPixmap::fromImage(picture));
    return icon;
}

void ShowMainWindow(QWidget &window, const QIcon &icon)
{
    QApplication::setWindowIcon(icon);
    window.adjustSize();
    // On Wayland the compositor places windows; a client cannot.
    const bool placedByCompositor =
        QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (QScreen *screen = window.screen(); screen && !placedByCompositor) {
        const QRect area = screen->availableGeometry();
        const layout::Point at = layout::CentredPosition(
            {area.x(), area.y(), area.width(), area.height()}, window.width(), window.height());
        window.move(at.x, at.y);
    }
    window.show();
}

FontSetUp::FontSetUp() : m_thread([] { FcInit(); }) {}

FontSetUp::~FontSetUp()
{
    wait();
}

void FontSetUp::wait()
{
    m_thread.join();
}

int RunProgram(int &argc, char **argv, const LinuxComposition::Options &options,
               const StartHooks &hooks)
{
    auto done = [&hooks](const char *step) {
        if (hooks.stepDone)
            hooks.stepDone(step);
    };
    BeforeApplication();
    FontSetUp fonts; // while Qt connects to the display
    DisplayOpenGuard noDisplay;
    QApplication app(argc, argv);
    noDisplay.release();
    SessionBusSetUp bus;    // while the font is chosen
    ProgramIconSetUp icons; // while the main window is built
    done("application");
    fonts.wait();
    done("font set-up"); // what is left of it once the application is made
    SetUpApplication(app);
    done("font");

    LinuxComposition adapters(options);
    done("adapters");
    auto *window = new frmHostlens(adapters.mainWindow());
    window->setAttribute(Qt::WA_DeleteOnClose);
    done("window");
    if (hooks.load)
        hooks.load(*window);
    else
        window->Form_Load();
    done("load");
    if (hooks.beforeShow)
        hooks.beforeShow(*window);
    ShowMainWindow(*window, icons.icon());
    done("show");
    const int status = app.exec();
    done("run");
    return status;
}
