#include "display_driver_win32.h"

#include <windows.h>

#include <cstring>

namespace
{

static_assert(offsetof(DEVMODEA, dmDisplayFrequency) + sizeof(DWORD) == DriverRecordBytes,
              "the first form of the record ends after the refresh rate");

// A whole DEVMODEA, zeroed, of which the calls see the first 124 bytes (its size field says so).
struct SettingsRecord {
    DEVMODEA mode{};

    SettingsRecord() { mode.dmSize = ModeRecordSize; }
    explicit SettingsRecord(const std::array<uint8_t, DriverRecordBytes> &bytes)
    {
        std::memcpy(&mode, bytes.data(), DriverRecordBytes);
    }
    std::array<uint8_t, DriverRecordBytes> bytes() const
    {
        std::array<uint8_t, DriverRecordBytes> out{};
        std::memcpy(out.data(), &mode, DriverRecordBytes);
        return out;
    }
};

int32_t changeResult(LONG result)
{
    switch (result) {
    case DISP_CHANGE_SUCCESSFUL:
        return DisplayChangeResult::Successful;
    case DISP_CHANGE_RESTART:
        return DisplayChangeResult::RestartNeeded;
    case DISP_CHANGE_FAILED:
        return DisplayChangeResult::Failed;
    case DISP_CHANGE_BADMODE:
        return DisplayChangeResult::BadMode;
    default: // not stored, bad flags, bad parameter, bad dual view
        return DisplayChangeResult::Refused;
    }
}

int32_t switchTo(const std::array<uint8_t, DriverRecordBytes> &bytes)
{
    SettingsRecord record(bytes);
    return changeResult(ChangeDisplaySettingsA(&record.mode, Win32DisplayDriver::SwitchFlags));
}

} // namespace

bool Win32DisplayDriver::enumerateMode(int32_t modeNumber, ModeRecord &record)
{
    if (modeNumber < 0)
        return false;
    SettingsRecord settings(record.driverRecord);
    settings.mode.dmSize = record.dmSize;
    settings.mode.dmDriverExtra = 0; // no room for driver data follows the record
    if (!EnumDisplaySettingsA(nullptr, static_cast<DWORD>(modeNumber), &settings.mode))
        return false;
    record.driverRecord = settings.bytes();
    record.dmSize = settings.mode.dmSize;
    record.dmDriverExtra = settings.mode.dmDriverExtra;
    record.dmBitsPerPel = static_cast<int32_t>(settings.mode.dmBitsPerPel);
    record.dmPelsWidth = static_cast<int32_t>(settings.mode.dmPelsWidth);
    record.dmPelsHeight = static_cast<int32_t>(settings.mode.dmPelsHeight);
    record.dmDisplayFrequency = static_cast<int32_t>(settings.mode.dmDisplayFrequency);
    return true;
}

CurrentDisplayMode Win32DisplayDriver::currentMode()
{
    SettingsRecord settings;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &settings.mode))
        return {};
    return {static_cast<int32_t>(settings.mode.dmPelsWidth),
            static_cast<int32_t>(settings.mode.dmPelsHeight),
            static_cast<int32_t>(settings.mode.dmBitsPerPel),
            static_cast<int32_t>(settings.mode.dmDisplayFrequency)};
}

int32_t Win32DisplayDriver::changeMode(const ModeRecord &record)
{
    return switchTo(record.driverRecord);
}

DisplayConfiguration Win32DisplayDriver::captureConfiguration()
{
    SettingsRecord settings;
    DisplayConfiguration configuration;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &settings.mode))
        return configuration;
    configuration.valid = true;
    configuration.screenWidthPx = static_cast<int32_t>(settings.mode.dmPelsWidth);
    configuration.screenHeightPx = static_cast<int32_t>(settings.mode.dmPelsHeight);
    configuration.driverRecord = settings.bytes();
    return configuration;
}

int32_t Win32DisplayDriver::restoreConfiguration(const DisplayConfiguration &configuration)
{
    if (!configuration.valid)
        return DisplayChangeResult::Failed;
    return switchTo(configuration.driverRecord);
}
