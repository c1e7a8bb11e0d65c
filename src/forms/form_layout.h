#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size &) const = default;
};

// A rectangle in pixels, each figure by the one rule, across by `scaleX` and down by `scaleY`.
Rect PixelRect(const Rect &twips, double scaleX = 1.0, double scaleY = 1.0);

enum class Kind { Label, TextBox, ComboBox, Button, Frame, Line };
enum class Align { Left, Right, Centre };
// A label's look: a caption on the window's background (on its row's line, beside the field or
// box it names), a value field (a flat single-line border, the window-text colours on the window
// colour, never focused), or a text standing on its own from the top of its box down (a title,
// a line, a paragraph).
enum class Look { Caption, ValueField, Text };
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
    const char *buddy = nullptr; // a caption's: the control on its row that it names
    bool wordWrap = false;       // a label's: its text breaks into lines at word breaks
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

// A timer of the form: it runs from the window's creation, every `intervalMs`.
struct Timer {
    const char *name = "";
    int intervalMs = 0;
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
    std::span<const Timer> timers{};
};

// The row named `name` (and `index`, for a control array), or nullptr.
const Control *FindControl(const Form &form, const char *name, int index = -1);

// The rows in the tab order, by their tab index.
std::vector<const Control *> TabOrder(const Form &form);

// The caption that names the control `name` (the row whose buddy it is), or nullptr.
const Control *CaptionOf(const Form &form, const char *name);

// Every fact the window shows, one a line in the order of its design: each value field's, text
// box's and list's caption (or, where none names it, its design text and a colon), a blank, and
// what `shown` says the control shows now.
std::string FactsText(const Form &form, const std::function<std::string(const Control &)> &shown);

// Text fitting, one rule for every toolkit: a control's design text fits when it takes no more
// than the room the control leaves it, which is its size less what its kind keeps for itself.
// The toolkit measures the text in the font the window would use.
class TextMeasure
{
public:
    virtual ~TextMeasure() = default;
    // The width of `text` on one line.
    virtual int lineWidth(std::string_view text) const = 0;
    // The height of one line.
    virtual int lineHeight() const = 0;
    // The height of `text` broken into lines at word breaks to be at most `widthPx` wide, and
    // the width of its widest line (more than `widthPx` where a word is wider).
    virtual Size wrapped(std::string_view text, int widthPx) const = 0;
    // Half the width of an "x": what a value field keeps between its border and its text.
    virtual int fieldMargin() const = 0;
};

// What a control's text shows of its design text: a button's "&" marks its access key and is
// not drawn ("&&" draws one "&").
std::string ShownText(const Control &row);

// What a control of `row`'s kind keeps of its size for itself: a push button's frame (8 pixels
// across, 2 down), a group box's title indent (16 across), a text box's border and inner margin
// (6 across), a value field's border (2 across) and, on the side its text is aligned to, half an
// "x" (`fieldMarginPx`). A caption keeps nothing.
Size TextPadding(const Control &row, int fieldMarginPx);

// True when `row`'s design text fits a control of it `widthPx` x `heightPx` pixels. A group box
// holds its title on its border, so only the title's width counts there.
bool TextFits(const Control &row, int widthPx, int heightPx, const TextMeasure &measure);

// True when every design text of `form` fits its control, each control at its design size
// times `scale`.
bool TextsFit(const Form &form, double scale, const TextMeasure &measure);

// How much a window built from `form` in a font measured by `measure` grows across and down (1
// at the least) for every design text to fit: dialog units, so the proportions hold.
struct Growth {
    double across = 1.0;
    double down = 1.0;
};
Growth GrowthToFit(const Form &form, const TextMeasure &measure);

} // namespace layout
