#pragma once

#include <Qt>

#include <span>

// The main window's controls as data: one row per control, positions in twips (15 to the pixel),
// relative to the group box for controls inside one. The window builds itself from this table and
// the tests compare the built window against it.
namespace layout
{

inline constexpr int TwipsPerPixel = 15;
inline constexpr int px(int twips)
{
    return twips / TwipsPerPixel;
}

enum class Kind { Caption, Value, TextBox, Combo, Button, Frame };

struct Control {
    const char *name;
    Kind kind;
    const char *text; // design text
    int left, top, width, height;
    const char *parent; // nullptr: the window itself; else the objectName of a group box
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

inline constexpr int ClientWidthTwips = 9060;
inline constexpr int ClientHeightTwips = 6945;

std::span<const Control> MainWindowControls();

} // namespace layout
