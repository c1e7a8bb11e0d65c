#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A window's design as plain data: the form, its controls and its menu, positions in twips
// (1440 to the inch). Every front end builds its windows from these rows, and the pixel rule
// below is the only conversion, so the Qt and Win32 windows stand alike.
namespace layout
{

inline constexpr int TwipsPerPixel = 15; // at 96 dots per inch

// One twips figure in pixels: to the nearest pixel at 96 dpi, times `scale` (the screen's dots
// per inch over 96, and any growth a window applies to fit its font).
int Pixels(int twips, double scale = 1.0);

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect &) const = default;
};

// A rectangle in pixels, each figure by the one rule, across by `scaleX` and down by `scaleY`.
Rect PixelRect(const Rect &twips, double scaleX = 1.0, double scaleY = 1.0);

enum class Kind { Label, TextBox, ComboBox, Button, Frame, Line };
enum class Align { Left, Right, Centre };
// A label's look: a caption on the window's background, or a value field (a flat single-line
// border, the window-text colours on the window colour, never focused).
enum class Look { Caption, ValueField };
// The push button that Enter (default) or Escape (cancel) presses.
enum class Role { None, Default, Cancel, DefaultAndCancel };

constexpr bool IsDefault(Role role)
{
    return role == Role::Default || role == Role::DefaultAndCancel;
}
constexpr bool IsCancel(Role role)
{
    return role == Role::Cancel || role == Role::DefaultAndCancel;
}

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const Rgb &) const = default;
};

// The contrast of two colours as the web's accessibility guidelines (WCAG 2) measure it: from 1,
// the same colour, to 21, black on white. Text reads well from ReadableContrast up.
double ContrastRatio(const Rgb &a, const Rgb &b);
inline constexpr double ReadableContrast = 4.5;

struct Control {
    Kind kind = Kind::Label;
    const char *name = "";
    int index = -1;               // the element of a control array, or -1
    const char *text = "";        // design text, UTF-8
    Rect twips{};                 // relative to the parent; a line runs from (left, top) width long
    const char *parent = nullptr; // nullptr: the form itself; else a Frame named earlier
    Align align = Align::Left;
    Look look = Look::Caption;
    bool enabled = true;
    bool readOnly = false;
    int tabIndex = -1; // -1: not in the tab order
    Role role = Role::None;
    std::optional<Rgb> colour{}; // a label's text colour, a line's colour; none: the default
    int penPx = 0;               // a line's thickness
};

// A key combination of a menu command: a letter with or without Ctrl.
struct Shortcut {
    bool ctrl = false;
    char key = 0; // an upper-case letter; 0: none
    bool operator==(const Shortcut &) const = default;
};

struct MenuItem {
    const char *name = "";
    const char *caption = "";
    const char *parent = nullptr; // nullptr: on the menu bar; else the drop-down it belongs to
    bool dropDown = false;        // a bar item that opens a drop-down rather than a command
    Shortcut shortcut{};
};

enum class Border { Sizable, FixedDialog };

struct Form {
    const char *name = "";
    const char *caption = ""; // design caption
    int clientWidthTwips = 0;
    int clientHeightTwips = 0;
    Border border = Border::Sizable;
    bool showInTaskbar = true;
    std::span<const Control> controls{};
    std::span<const MenuItem> menu{};
};

// The row named `name` (and `index`, for a control array), or nullptr.
const Control *FindControl(const Form &form, const char *name, int index = -1);

// The rows in the tab order, by their tab index.
std::vector<const Control *> TabOrder(const Form &form);

} // namespace layout
