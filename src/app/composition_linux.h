#pragma once

#include "about_box_qt.h"
#include "about_services.h"
#include "command_launch_linux.h"
#include "display_driver_xrandr.h"
#include "display_modes.h"
#include "drive_source_linux.h"
#include "file_probe_linux.h"
#include "local_clock_linux.h"
#include "main_form.h"
#include "message_box_qt.h"
#include "platform_text_linux.h"
#include "regional_format_qt.h"
#include "registry_linux.h"
#include "system_source_linux.h"
#include "window_thread_qt.h"

#include <optional>
#include <string>

// Every real adapter of the Linux program, wired as the program runs them: what main() hands
// the windows, and what the benchmarks and the tests over the real machine use too. Builds no
// window; must outlive the windows it serves, and be made on their thread.
struct LinuxComposition {
    struct Options {
        std::string displayName;            // the X display; empty: DISPLAY
        MessageBoxPort *messages = nullptr; // nullptr: the Qt message boxes
        // The drive probe's executable; unset: the one installed with the program, else the
        // program itself (LinuxDriveSource).
        std::optional<std::string> driveProbe;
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
    XrandrDisplayDriver display;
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
