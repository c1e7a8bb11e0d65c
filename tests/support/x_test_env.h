#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// The private X server that scripts/test.sh starts for the tests.
namespace xtest
{

// The display name of the test server (":57"), or nothing when no server was started.
inline std::optional<std::string> Display()
{
    const char *d = std::getenv("HOSTLENS_TEST_DISPLAY");
    if (!d || !*d)
        return std::nullopt;
    return std::string(d);
}

// True when that server is Xorg with the dummy driver, whose modes can really be switched;
// false for the Xvfb fallback, which has one mode only.
inline bool CanSwitchModes()
{
    const char *k = std::getenv("HOSTLENS_TEST_XSERVER");
    return k && std::string(k) == "xorg";
}

} // namespace xtest
