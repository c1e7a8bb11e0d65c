#pragma once

#include "display_port.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The display port through the Win32 display settings of the current display device:
// EnumDisplaySettingsA over the mode numbers with the 124-byte first form of DEVMODEA (its bytes
// kept whole in each record, to go back unchanged to the switch), ENUM_CURRENT_SETTINGS for the
// mode in force, and ChangeDisplaySettingsA with the record as enumerated and the flags
// 0x80000000, which change the mode for the session without writing it to the registry.
class Win32DisplayDriver : public DisplayPort
{
public:
    bool enumerateMode(int32_t modeNumber, ModeRecord &record) override;
    CurrentDisplayMode currentMode() override;
    int32_t changeMode(const ModeRecord &record) override;
    // The mode in force, as its settings record; restoring switches back to it.
    DisplayConfiguration captureConfiguration() override;
    int32_t restoreConfiguration(const DisplayConfiguration &configuration) override;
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
};
