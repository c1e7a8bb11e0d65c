#pragma once

// The real program on the test X server, driven from outside as a person would: xdotool for
// keys and clicks, xwininfo and xrandr to look, ImageMagick's import for screenshots.
#include "child_process.h"
#include "x_test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace e2e
{

inline constexpr int ClientHeight = 463; // the main window's client area, below its menu bar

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

// A part of a window as grey levels, 0 black to 255 white, read through ImageMagick.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::string pixels; // row by row
    int at(int x, int y) const
    {
        return static_cast<unsigned char>(pixels[static_cast<size_t>(y) * width + x]);
    }
};

inline std::optional<GreyImage> Grab(const std::string &windowId, int x, int y, int width,
                                     int height)
{
    const std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "+" +
                                 std::to_string(x) + "+" + std::to_string(y);
    const proc::Output o = X({"import", "-window", windowId, "-crop", geometry, "+repage",
                              "-colorspace", "Gray", "-depth", "8", "pgm:-"});
    // Binary PGM: "P5", width, height, the largest value, one whitespace, then the bytes.
    std::istringstream header(o.out);
    std::string magic;
    GreyImage image;
    int maxValue = 0;
    header >> magic >> image.width >> image.height >> maxValue;
    if (o.exitCode != 0 || magic != "P5" || maxValue != 255 || image.width <= 0 ||
        image.height <= 0)
        return std::nullopt;
    const auto start = static_cast<size_t>(header.tellg()) + 1;
    const size_t size = static_cast<size_t>(image.width) * image.height;
    if (o.out.size() < start + size)
        return std::nullopt;
    image.pixels = o.out.substr(start, size);
    return image;
}

struct Spot {
    int x = 0;
    int y = 0;
};

// Where the items of the window's menu bar stand, left to right, in window coordinates: the
// runs of dark text in the strip above the client area of `clientHeight` pixels. Empty until
// the bar has been painted.
inline std::vector<Spot> MenuBarItems(const std::string &windowId, int clientHeight)
{
    const int width = WindowInfo(windowId, "Width");
    const int barHeight = WindowInfo(windowId, "Height") - clientHeight;
    if (width <= 0 || barHeight <= 0)
        return {};
    const std::optional<GreyImage> bar = Grab(windowId, 0, 0, width, barHeight);
    if (!bar)
        return {};
    constexpr int Dark = 110;
    constexpr int GapBetweenItems = 6; // wider than any gap between the letters of one caption
    std::vector<Spot> items;
    int first = -1, last = -1, top = bar->height, bottom = -1;
    auto finish = [&] {
        if (first >= 0)
            items.push_back({(first + last) / 2, (top + bottom) / 2});
        first = last = -1;
        top = bar->height;
        bottom = -1;
    };
    for (int x = 0; x < bar->width; ++x) {
        int columnTop = -1, columnBottom = -1;
        for (int y = 0; y < bar->height; ++y) {
            if (bar->at(x, y) < Dark) {
                if (columnTop < 0)
                    columnTop = y;
                columnBottom = y;
            }
        }
        if (columnTop < 0)
            continue;
        if (first >= 0 && x - last > GapBetweenItems)
            finish();
        if (first < 0)
            first = x;
        last = x;
        top = std::min(top, columnTop);
        bottom = std::max(bottom, columnBottom);
    }
    finish();
    return items;
}

} // namespace e2e
