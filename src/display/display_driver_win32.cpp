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
    RecordBytesToken bytes() const
    {
        RecordBytesToken out;
        std::memcpy(out.bytes.data(), &mode, RecordBytes);
        return out;
    }
    DriverToken token() const { return DriverToken::of(bytes()); }
};

std::optional<RecordBytesToken> modeInForce()
{
    SettingsRecord settings;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &settings.mode))
        return std::nullopt;
    return settings.bytes();
}

// The record's four values from the bytes the system wrote, and the bytes as its token.
void fill(ModeRecord &record, const SettingsRecord &settings)
{
    record.driver = settings.token();
    record.dmSize = settings.mode.dmSize;
    record.dmDriverExtra = settings.mode.dmDriverExtra;
    record.dmBitsPerPel = static_cast<int32_t>(settings.mode.dmBitsPerPel);
    record.dmPelsWidth = static_cast<int32_t>(settings.mode.dmPelsWidth);
    record.dmPelsHeight = static_cast<int32_t>(settings.mode.dmPelsHeight);
    record.dmDisplayFrequency = static_cast<int32_t>(settings.mode.dmDisplayFrequency);
}

DisplayChangeResult changeResult(LONG result)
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

DisplayChangeResult switchTo(const DriverToken &token)
{
    // A record no enumeration wrote goes as it stands: zero but for its size.
    const RecordBytesToken *bytes = token.as<RecordBytesToken>();
    SettingsRecord record = bytes ? SettingsRecord(*bytes) : SettingsRecord();
    return changeResult(ChangeDisplaySettingsA(&record.mode, Win32DisplayDriver::SwitchFlags));
}

} // namespace

Win32DisplayDriver::Win32DisplayDriver(std::chrono::milliseconds readingLifetime)
    : m_lifetime(readingLifetime)
{
}

Win32DisplayDriver::Reading Win32DisplayDriver::takeReading()
{
    Reading reading;
    // The mode in force first: should it change while the list is read, the next check sees a
    // mode in force other than this one and reads again.
    reading.inForce = modeInForce();
    for (DWORD i = 0;; ++i) {
        SettingsRecord settings;
        settings.mode.dmDriverExtra = 0; // no room for driver data follows the record
        if (!EnumDisplaySettingsA(nullptr, i, &settings.mode))
            break;
        reading.modes.push_back(settings.bytes());
    }
    reading.taken = std::chrono::steady_clock::now();
    return reading;
}

const Win32DisplayDriver::Reading &Win32DisplayDriver::readingForFirstMode()
{
    const bool holds = m_reading &&
                       std::chrono::steady_clock::now() - m_reading->taken < m_lifetime &&
                       modeInForce() == m_reading->inForce;
    if (!holds)
        m_reading = takeReading();
    return *m_reading;
}

bool Win32DisplayDriver::enumerateMode(int32_t modeNumber, ModeRecord &record)
{
    if (modeNumber < 0)
        return false;
    if (record.dmSize == ModeRecordSize) {
        const Reading &reading =
            modeNumber == 0 || !m_reading ? readingForFirstMode() : *m_reading;
        if (static_cast<size_t>(modeNumber) >= reading.modes.size())
            return false;
        fill(record, SettingsRecord(reading.modes[static_cast<size_t>(modeNumber)]));
        return true;
    }
    // A record of another size goes to the system itself, with its own bytes where an
    // enumeration wrote it before; zero but for the size otherwise.
    const RecordBytesToken *earlier = record.driver.as<RecordBytesToken>();
    SettingsRecord settings = earlier ? SettingsRecord(*earlier) : SettingsRecord();
    settings.mode.dmSize = record.dmSize;
    settings.mode.dmDriverExtra = 0;
    if (!EnumDisplaySettingsA(nullptr, static_cast<DWORD>(modeNumber), &settings.mode))
        return false;
    fill(record, settings);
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

DisplayChangeResult Win32DisplayDriver::changeMode(const ModeRecord &record)
{
    m_reading.reset(); // whatever the mode in force reads afterwards, the list is read anew
    return switchTo(record.driver);
}

DisplayConfiguration Win32DisplayDriver::captureConfiguration()
{
    DisplayConfiguration configuration;
    const std::optional<RecordBytesToken> now = modeInForce();
    if (!now)
        return configuration;
    configuration.valid = true;
    configuration.driver = DriverToken::of(*now);
    return configuration;
}

DisplayChangeResult
Win32DisplayDriver::restoreConfiguration(const DisplayConfiguration &configuration)
{
    if (!configuration.valid)
        return DisplayChangeResult::Failed;
    m_reading.reset();
    return switchTo(configuration.driver);
}

std::optional<int64_t> Win32DisplayDriver::refreshMilliHz(const ModeRecord &) const
{
    return std::nullopt; // the settings give whole hertz only
}
