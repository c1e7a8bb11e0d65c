#include "display_driver_win32.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstring>

namespace
{

using RecordBytesToken = Win32DisplayDriver::SettingsBytes;
constexpr std::size_t RecordBytes = RecordBytesToken::Size;
static_assert(offsetof(DEVMODEA, dmDisplayFrequency) + sizeof(DWORD) == RecordBytes,
              "the first form of the record ends after the refresh rate");

// A whole DEVMODEA, zeroed, of which the calls see the first 124 bytes (its size field says so).
struct SettingsRecord {
    DEVMODEA mode{};

    SettingsRecord() { mode.dmSize = ModeRecordSize; }
    explicit SettingsRecord(const RecordBytesToken &token)
    {
        std::memcpy(&mode, token.bytes.data(), RecordBytes);
    }
    DriverToken token() const
    {
        RecordBytesToken out;
        std::memcpy(out.bytes.data(), &mode, RecordBytes);
        return DriverToken::of(out);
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

int32_t switchTo(const DriverToken &token)
{
    // A record no enumeration wrote goes as it stands: zero but for its size.
    const RecordBytesToken *bytes = token.as<RecordBytesToken>();
    SettingsRecord record = bytes ? SettingsRecord(*bytes) : SettingsRecord();
    return changeResult(ChangeDisplaySettingsA(&record.mode, Win32DisplayDriver::SwitchFlags));
}

} // namespace

bool Win32DisplayDriver::enumerateMode(int32_t modeNumber, ModeRecord &record)
{
    if (modeNumber < 0)
        return false;
    // The record's own bytes where an enumeration wrote it before, as the scratch record of the
    // counting pass was; zero but for the size otherwise.
    const RecordBytesToken *earlier = record.driver.as<RecordBytesToken>();
    SettingsRecord settings = earlier ? SettingsRecord(*earlier) : SettingsRecord();
    settings.mode.dmSize = record.dmSize;
    settings.mode.dmDriverExtra = 0; // no room for driver data follows the record
    if (!EnumDisplaySettingsA(nullptr, static_cast<DWORD>(modeNumber), &settings.mode))
        return false;
    record.driver = settings.token();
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
    return switchTo(record.driver);
}

DisplayConfiguration Win32DisplayDriver::captureConfiguration()
{
    SettingsRecord settings;
    DisplayConfiguration configuration;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &settings.mode))
        return configuration;
    configuration.valid = true;
    configuration.driver = settings.token();
    return configuration;
}

int32_t Win32DisplayDriver::restoreConfiguration(const DisplayConfiguration &configuration)
{
    if (!configuration.valid)
        return DisplayChangeResult::Failed;
    return switchTo(configuration.driver);
}

std::optional<int64_t> Win32DisplayDriver::refreshMilliHz(const ModeRecord &) const
{
    return std::nullopt; // the settings give whole hertz only
}
