#pragma once

// A reading of the X server kept for as long as the server has announced no change since it was
// taken. The server announces every change of the screen, its CRTCs, its outputs and its set of
// modes; bringing the count of those announcements up to date costs one round trip, where a
// reading afresh costs several. No X header here, so the tests need no server.
#include <cstdint>
#include <optional>
#include <utility>

namespace xrandr
{

// A value read from the server, with the count of change notices taken when the reading began;
// no count when the reading failed, so that it is not kept.
template <typename T> struct Noticed {
    T value{};
    std::optional<uint64_t> notices;
};

template <typename T> class HeldReading
{
public:
    // The value held, when `noticesNow()` (asked only while one is held) gives the count it was
    // read at; else what `read()` gives, a Noticed<T>, held from then on if it has a count.
    // `noticesNow` gives nothing when the server cannot tell.
    template <typename NoticesNow, typename Read> const T &get(NoticesNow noticesNow, Read read)
    {
        if (!m_notices || noticesNow() != m_notices)
            take(read());
        return m_value;
    }

    // A reading taken elsewhere (ahead of its first use), held as get() holds one.
    void take(Noticed<T> reading)
    {
        m_value = std::move(reading.value);
        m_notices = reading.notices;
    }

    // The next get() reads afresh: the server announces our own changes too, and not waiting for
    // that makes them plain.
    void forget() { m_notices.reset(); }

    // The value as last read, asking nothing.
    T &last() { return m_value; }

private:
    T m_value{};
    std::optional<uint64_t> m_notices;
};

} // namespace xrandr
