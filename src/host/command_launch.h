#pragma once

#include <string>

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

// Starts a whole command line as one text (UTF-8), the program found from the line itself. Returns once
// the program has started (or could not be); never waits for it.
class CommandLauncher
{
public:
    virtual ~CommandLauncher() = default;
    virtual LaunchResult Launch(const std::string &commandLine, int windowStyle) = 0;
};
