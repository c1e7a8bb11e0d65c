#pragma once

#include "about_box_qt.h"
#include "about_services.h"
#include "command_launch_linux.h"
#include "display_modes.h"
#include "display_port.h"
#include "drive_source_linux.h"
#include "file_probe_linux.h"
#include "local_clock_linux.h"
#include "main_form.h"
#include "message_box_qt.h"
#include "platform_text_linux.h"
#include "regional_format_qt.h"
#include "registry_linux.h"
#include "side_thread.h"
#include "system_source_linux.h"
#include "window_thread_qt.h"

#include <QDBusConnection>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The display driver of the desktop the program runs on (the order is documented at
// OpenDisplayDriver): chosen and opened on a side thread that starts with this object, while the
// program builds its window; the first call waits for it. `displayName` is the X display (empty:
// DISPLAY); `sessionBus` gives the session's bus (null: SessionBus(), the session's own where it
// has one, never one started).
class LinuxDisplay : public DisplayPort
{
public:
    explicit LinuxDisplay(const std::string &displayName = {},
                          std::function<QDBusConnection()> sessionBus = {});
    ~LinuxDisplay() override;
    LinuxDisplay(const LinuxDisplay &) = delete;
    LinuxDisplay &operator=(const LinuxDisplay &) = delete;

    // The driver chosen, for tests and benchmarks to tell which it is.
    const DisplayPort &chosen() const;

    bool enumerateMode(int32_t modeNumber, ModeRecord &record) override;
    CurrentDisplayMode currentMode() override;
    DisplayChangeResult changeMode(const ModeRecord &record) override;
    DisplayConfiguration captureConfiguration() override;
    DisplayChangeResult restoreConfiguration(const DisplayConfiguration &configuration) override;
    bool allowsModeChanges() override;
    std::optional<int64_t> refreshMilliHz(const ModeRecord &record) const override;

private:
    DisplayPort &driver() const;

    std::unique_ptr<DisplayPort> m_chosen; // set by the choosing thread
    mutable posixio::SideThread m_choosing;
};

// The display driver for this desktop, on `sessionBus` (not connected: the session has none)
// and the X display `displayName`.
std::unique_ptr<DisplayPort> OpenDisplayDriver(const std::string &displayName,
                                               const QDBusConnection &sessionBus);

// Every real adapter of the Linux program, wired as the program runs them: what main() hands
// the windows, and what the benchmarks and the tests over the real machine use too. Builds no
// window; must outlive the windows it serves, and be made on their thread.
struct LinuxComposition {
    struct Options {
        std::string displayName;                     // the X display; empty: DISPLAY
        MessageBoxPort *messages = nullptr;          // nullptr: the Qt message boxes
        std::function<QDBusConnection()> sessionBus; // null: the session's own, if any
        // The drive probe's executable; unset: the one installed with the program, else the
        // program itself where `selfServesAsProbe` (LinuxDriveSource).
        std::optional<std::string> driveProbe;
        bool selfServesAsProbe = false; // true in the program, whose main() serves as its probe
    };

    LinuxComposition();
    explicit LinuxComposition(const Options &options);
    LinuxComposition(const LinuxComposition &) = delete;
    LinuxComposition &operator=(const LinuxComposition &) = delete;

    MainFormServices mainWindow();

    // First, so it goes last: after every window that hands work back through it.
    QtWindowThread windowThread;
    LinuxSystemSource system;
    LinuxPlatformText platformText;
    LinuxDriveSource drives;
    LinuxDisplay display;
    LinuxCommandLauncher launcher;
    QtMessageBox qtMessages;
    MessageBoxPort &messages;
    DisplayModeCatalogue modes{display, messages};
    LinuxRegistry registry;
    LinuxFileProbe files;
    LinuxRegistryText registryText;
    QtRegionalFormat format;
    LinuxLocalClock clock;
    AboutServices aboutServices{registry, files, launcher, messages, registryText, windowThread};
    QtAboutBox about;
};
