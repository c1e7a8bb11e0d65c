#pragma once

// The program's icon as its source file holds it: the pixels of a one-character-per-pixel XPM.
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace icons
{

// The XPM's pixels as ARGB, the form _NET_WM_ICON stores: "None" is fully transparent.
inline std::vector<std::uint32_t> XpmPixels(const std::string &path, int &width, int &height)
{
    std::ifstream in(path);
    std::vector<std::string> rows; // the quoted strings, in order
    for (std::string line; std::getline(in, line);) {
        const auto open = line.find('"');
        const auto close = line.rfind('"');
        if (open != std::string::npos && close > open)
            rows.push_back(line.substr(open + 1, close - open - 1));
    }
    int colours = 0, perPixel = 0;
    if (rows.empty() || !(std::istringstream(rows[0]) >> width >> height >> colours >> perPixel) ||
        perPixel != 1 || rows.size() != static_cast<size_t>(1 + colours + height))
        return {};
    std::map<char, std::uint32_t> argb;
    for (int i = 1; i <= colours; ++i) {
        const std::string &c = rows[static_cast<size_t>(i)];
        const std::string value = c.substr(c.find(" c ") + 3);
        argb[c[0]] = value == "None" ? 0u : 0xFF000000u | std::stoul(value.substr(1), nullptr, 16);
    }
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (char ch : rows[static_cast<size_t>(1 + colours + y)])
            pixels.push_back(argb.at(ch));
    return pixels;
}

} // namespace icons
