#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace WindowStyle
{
inline constexpr int NormalFocus = 1;    // normal window, given the focus
inline constexpr int MinimizedFocus = 2; // minimized window, given the focus
} // namespace WindowStyle

struct LaunchResult {
    bool started = false;
    std::string error; // why nothing was started; empty when started
    bool operator==(const LaunchResult &) const = default;
};

// The program name that, when no program of that name exists, opens its argument as a web or
// mail link: `Start`, in any case.
constexpr bool IsLinkOpenerName(std::string_view name)
{
    if (name.size() != 5)
        return false;
    for (std::size_t i = 0; i < 5; ++i) {
        const char c = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
        if (c != "start"[i])
            return false;
    }
    return true;
}

// Starts a whole command line as one text (UTF-8), the program found from the line itself.
// Returns once the program has started (or could not be); never waits for it.
class CommandLauncher
{
public:
    virtual ~CommandLauncher() = default;
    virtual LaunchResult Launch(const std::string &commandLine, int windowStyle) = 0;
};
