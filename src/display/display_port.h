#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

// The platform's mode record in its first form ends after the refresh rate: 124 bytes, which is
// also what its size field says in every record the program hands to an enumeration.
inline constexpr uint16_t ModeRecordSize = 124;

// What an adapter keeps about a mode, or about a captured arrangement, so that it can later go
// back to exactly that: a value of the adapter's own type, which only that adapter reads. The
// catalogue copies tokens with their records and compares them, nothing more. Copies share one
// immutable value; two tokens are equal when both are empty, or hold equal values of one type.
class DriverToken
{
public:
    DriverToken() = default;

    template <typename T> static DriverToken of(T value)
    {
        DriverToken token;
        token.m_value = std::make_shared<const Holder<T>>(std::move(value));
        return token;
    }

    // The value, when this token holds one of type T (one made by the adapter that asks).
    template <typename T> const T *as() const
    {
        const auto *holder = dynamic_cast<const Holder<T> *>(m_value.get());
        return holder ? &holder->value : nullptr;
    }

    bool empty() const { return !m_value; }

    bool operator==(const DriverToken &other) const
    {
        if (!m_value || !other.m_value)
            return !m_value && !other.m_value;
        return m_value->equals(*other.m_value);
    }

private:
    struct Value {
        virtual ~Value() = default;
        virtual bool equals(const Value &other) const = 0;
    };
    template <typename T> struct Holder final : Value {
        explicit Holder(T v) : value(std::move(v)) {}
        bool equals(const Value &other) const override
        {
            const auto *same = dynamic_cast<const Holder *>(&other);
            return same && same->value == value;
        }
        T value;
    };

    std::shared_ptr<const Value> m_value;
};

// One display mode as the catalogue keeps it: the four values the program describes and
// matches, and the token of the adapter that listed it. The program never edits a record between
// enumerating it and switching to it.
struct ModeRecord {
    uint16_t dmSize = 0;        // set to ModeRecordSize before each enumeration
    uint16_t dmDriverExtra = 0; // no driver-private data follows the record
    int32_t dmBitsPerPel = 0;
    int32_t dmPelsWidth = 0;
    int32_t dmPelsHeight = 0;
    int32_t dmDisplayFrequency = 0; // Hz; 0 and 1 mean the hardware's default rate
    DriverToken driver;

    bool operator==(const ModeRecord &) const = default;
};

// The four values of the mode in force on the current display device; all zero when no mode is
// in force or the display cannot be read.
struct CurrentDisplayMode {
    int32_t widthPx = 0;
    int32_t heightPx = 0;
    int32_t bitsPerPixel = 0;
    int32_t refreshHz = 0;

    bool operator==(const CurrentDisplayMode &) const = default;
};

// Result codes of a mode change. Callers test for Successful alone.
enum class DisplayChangeResult : int32_t {
    Successful = 0,
    RestartNeeded = 1, // the change takes effect only after a restart
    Failed = -1,       // no display, or the connection to it failed
    BadMode = -2,      // the record names no mode the device has now
    Refused = -3,      // the device declined, or cannot really switch
};

// The whole arrangement in force, captured so that it can be put back exactly as it was; what
// it holds is the adapter's own.
struct DisplayConfiguration {
    bool valid = false; // false: nothing could be read, and there is nothing to restore
    DriverToken driver;

    bool operator==(const DisplayConfiguration &) const = default;
};

// What the mode catalogue needs from the display of the machine.
class DisplayPort
{
public:
    virtual ~DisplayPort() = default;

    // Writes mode `modeNumber` (0, 1, 2, ...) of the current display device into `record`,
    // whose dmSize the caller has set. False when the device has no such mode (or there is no
    // display); `record` is then left as it was.
    virtual bool enumerateMode(int32_t modeNumber, ModeRecord &record) = 0;

    // The mode in force on the current display device.
    virtual CurrentDisplayMode currentMode() = 0;

    // Switches the current display device to exactly the mode of `record`, for this session
    // only: nothing is written to any stored setting. Returns how it went.
    virtual DisplayChangeResult changeMode(const ModeRecord &record) = 0;

    // The configuration in force, and putting a captured one back (how it went).
    virtual DisplayConfiguration captureConfiguration() = 0;
    virtual DisplayChangeResult restoreConfiguration(const DisplayConfiguration &configuration) = 0;

    // False where this desktop does not let programs change the display mode (a server that only
    // pretends to switch, a compositor with no output management, a policy that forbids it):
    // every change and restore is then refused. No display at all counts as allowing: its
    // changes fail for that reason instead.
    virtual bool allowsModeChanges() = 0;

    // The refresh rate of a listed mode as exactly as the device gives it, in thousandths of a
    // hertz; empty when the device knows only the whole hertz of dmDisplayFrequency.
    virtual std::optional<int64_t> refreshMilliHz(const ModeRecord &record) const = 0;
};
