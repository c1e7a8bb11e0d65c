#pragma once

#include "display_modes.h"
#include "fake_clock.h"
#include "fake_display.h"
#include "fake_drive_source.h"
#include "fake_launcher.h"
#include "fake_message_box.h"
#include "fake_platform_text.h"
#include "fake_system_source.h"

#include <cstdint>

// The machine under the main window's tests, faked: a C drive, three display modes (the second
// in force) and a clock the test sets; message boxes and launches are recorded.
struct FakeMachine {
    FakeMachine()
    {
        system.memory = {800 * 1024, 300 * 1024, 4000 * 1024, 1000 * 1024};
        drives.drives['C'] = {DriveTypeCode::Fixed,
                              1234,
                              {uint64_t(10) << 30},
                              {uint64_t(20) << 30},
                              "/ on /dev/vda"};
        display.modes = {Mode(640, 480, 60), Mode(1024, 768, 60), Mode(1280, 1024, 75)};
        display.current = {1024, 768, 32, 60};
    }

    static ModeRecord Mode(int w, int h, int hz)
    {
        ModeRecord r;
        r.dmPelsWidth = w;
        r.dmPelsHeight = h;
        r.dmBitsPerPel = 32;
        r.dmDisplayFrequency = hz;
        r.driver = DriverToken::of(FakeModeToken{static_cast<uint64_t>(w), std::nullopt});
        return r;
    }

    FakeSystemSource system;
    FakePlatformText platformText;
    FakeDriveSource drives;
    FakeDisplay display;
    FakeMessageBox boxes;
    FakeLauncher launcher;
    DisplayModeCatalogue modes{display, boxes};
    FakeClock clock;
};
