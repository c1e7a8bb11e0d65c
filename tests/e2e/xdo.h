#pragma once

// The real program on the test X server, driven from outside as a person would: xdotool for
// keys and clicks, xwininfo and xrandr to look, ImageMagick's import for screenshots.
#include "process.h"
#include "x_test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

namespace e2e
{

inline std::string Display()
{
    return xtest::Display().value_or("");
}

inline proc::Output X(std::vector<std::string> argv)
{
    return proc::Run(argv, {{"DISPLAY", Display()}});
}

// The first visible window whose name is exactly `name`.
inline std::optional<std::string> FindWindow(const std::string &name)
{
    const proc::Output o = X({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"});
    if (o.exitCode != 0 || o.out.empty())
        return std::nullopt;
    return o.out.substr(0, o.out.find('\n'));
}

inline std::optional<std::string> WaitForWindow(const std::string &name, int ms = 15000)
{
    std::optional<std::string> id;
    proc::WaitUntil([&] { return (id = FindWindow(name)).has_value(); },
                    std::chrono::milliseconds(ms));
    return id;
}

// "Width" and "Height" (and the rest) as xwininfo prints them for a window.
inline int WindowInfo(const std::string &id, const std::string &field)
{
    const proc::Output o = X({"xwininfo", "-id", id});
    const std::string key = "  " + field + ": ";
    const auto at = o.out.find(key);
    return at == std::string::npos ? -1 : std::stoi(o.out.substr(at + key.size()));
}

// The screen's current size as xrandr reports it, "1024x768".
inline std::string ScreenSize()
{
    const proc::Output o = X({"xrandr", "--current"});
    const auto at = o.out.find("current ");
    if (at == std::string::npos)
        return {};
    const auto end = o.out.find(',', at);
    std::string s = o.out.substr(at + 8, end - at - 8);
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

inline bool Screenshot(const std::string &windowId, const std::string &path)
{
    return X({"import", "-window", windowId, path}).exitCode == 0;
}

} // namespace e2e
