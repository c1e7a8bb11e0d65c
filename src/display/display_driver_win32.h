#pragma once

#include "display_port.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The display port through the Win32 display settings of the current display device:
// EnumDisplaySettingsA over the mode numbers with the 124-byte first form of DEVMODEA (its bytes
// kept whole in each record, to go back unchanged to the switch), ENUM_CURRENT_SETTINGS for the
// mode in force, and ChangeDisplaySettingsA with the record as enumerated and the flags
// 0x80000000, which change the mode for the session without writing it to the registry.
//
// Each settings call costs a round trip to the display server under Wine, and the catalogue
// lists every mode twice per list it fills. So mode 0 reads the device's whole list at once, and
// later mode numbers come from that reading, as they do on the system the program comes from;
// and a reading is given again for mode 0 while it is younger than its lifetime, the mode in force
// is still the one it was taken with (one call tells), and the program has switched nothing since.
// (Taken on a side thread while the window is built, the first reading held the window's own
// calls up under Wine by as much as it saved.)
class Win32DisplayDriver : public DisplayPort
{
public:
    // How long a reading is given again at most: the catalogue's passes at the program's start
    // come within milliseconds of each other.
    static constexpr std::chrono::milliseconds ReadingLifetime{2000};

    explicit Win32DisplayDriver(std::chrono::milliseconds readingLifetime = ReadingLifetime);

    bool enumerateMode(int32_t modeNumber, ModeRecord &record) override;
    CurrentDisplayMode currentMode() override;
    DisplayChangeResult changeMode(const ModeRecord &record) override;
    // The mode in force, as its settings record; restoring switches back to it.
    DisplayConfiguration captureConfiguration() override;
    DisplayChangeResult restoreConfiguration(const DisplayConfiguration &configuration) override;
    bool allowsModeChanges() override { return true; }
    std::optional<int64_t> refreshMilliHz(const ModeRecord &record) const override;

    // What a listed mode's token, and a captured configuration's, hold: the record's bytes as
    // the system wrote them, to go back unchanged to the switch.
    struct SettingsBytes {
        static constexpr std::size_t Size = ModeRecordSize; // the first form of DEVMODEA
        std::array<uint8_t, Size> bytes{};

        bool operator==(const SettingsBytes &) const = default;
    };

    // The flags every switch passes.
    static constexpr unsigned long SwitchFlags = 0x80000000ul;

private:
    struct Reading {
        std::vector<SettingsBytes> modes;          // mode i as the device listed it
        std::optional<SettingsBytes> inForce;      // the mode in force then, when it could be read
        std::chrono::steady_clock::time_point taken;
    };

    static Reading takeReading();
    // The reading mode 0 answers from: the last one while it holds, else a new one.
    const Reading &readingForFirstMode();

    std::chrono::milliseconds m_lifetime;
    std::optional<Reading> m_reading;
};
