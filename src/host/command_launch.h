#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How a launched program's first window is shown, in the classic window-style codes.
enum class WindowStyle : int {
    NormalFocus = 1,    // normal window, given the focus
    MinimizedFocus = 2, // minimized window, given the focus
};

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

// A text cut for an error message, so a 64 KiB command line does not become a 64 KiB message.
// The cut falls before a UTF-8 character, never inside one.
inline std::string ShortenedForMessage(const std::string &text)
{
    constexpr std::size_t MaxShown = 200;
    if (text.size() <= MaxShown)
        return text;
    std::size_t cut = MaxShown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "...";
}

// Starts a whole command line as one text (UTF-8), the program found from the line itself.
// Returns once the program has started (or could not be); never waits for it.
class CommandLauncher
{
public:
    virtual ~CommandLauncher() = default;
    virtual LaunchResult Launch(const std::string &commandLine, WindowStyle windowStyle) = 0;
};
