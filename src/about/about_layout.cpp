/*
 * Describes the About dialog as constant data: a table of controls and the form that refers to it,
 * handed out by AboutDialogDesign. The control names are the keys by which the form's code finds
 * its labels and button handlers, so both sides must change together.
 */
#include "about_layout.h"

#include <array>

namespace layout
{
namespace
{

constexpr Rgb Black{0, 0, 0};
constexpr Rgb DarkGrey{128, 128, 128};
constexpr Rgb White{255, 255, 255};

// Both lines end at x 5654, past the client width, so they run to the dialog's right edge.
constexpr int LineEndTwips = 5654;

// `twips` holds left, top, width and height, so a line's width is its end minus its left: 5654 -
// 90 = 5564. At 15 twips to the pixel the dark line lies at 2445 / 15 = 163 and the white one at
// 164. Tab order follows tabIndex, not the table's order: OK (0), system information (1), then
// mail (5).
constexpr std::array controls{
    Control{.kind = Kind::Label,
            .name = "lblTitle",
            .text = "Application Title",
            .twips = {90, 240, 3885, 480},
            .look = Look::Text,
            .tabIndex = 3,
            .colour = Black},
    Control{.kind = Kind::Label,
            .name = "lblVersion",
            .text = "Version",
            .twips = {90, 780, 3885, 225},
            .look = Look::Text,
            .tabIndex = 4},
    Control{.kind = Kind::Label,
            .name = "lblDescription",
            .text = "Shows all kinds of facts about the machine it runs on, at a glance.",
            .twips = {90, 1125, 3885, 1170},
            .look = Look::Text,
            .tabIndex = 2,
            .colour = Black,
            .wordWrap = true},
    // The white line lies one pixel lower and further in, under the dark one: an etched rule.
    Control{.kind = Kind::Line,
            .name = "Line1",
            .index = 1,
            .twips = {90, 2445, LineEndTwips - 90, 0},
            .colour = DarkGrey,
            .penPx = 1},
    Control{.kind = Kind::Line,
            .name = "Line1",
            .index = 0,
            .twips = {105, 2460, LineEndTwips - 105, 0},
            .colour = White,
            .penPx = 2},
    Control{.kind = Kind::Button,
            .name = "cmdOK",
            .text = "OK",
            .twips = {120, 2520, 1260, 345},
            .tabIndex = 0,
            .role = Role::DefaultAndCancel},
    Control{.kind = Kind::Button,
            .name = "cmdMail",
            .text = "Email Tavrin",
            .twips = {1800, 2520, 1455, 375},
            .tabIndex = 5},
    Control{.kind = Kind::Button,
            .name = "cmdSysInfo",
            .text = "&More System Info...",
            .twips = {3600, 2520, 1485, 345},
            .tabIndex = 1},
};

// The client area is 361 by 198 pixels at 15 twips to the pixel. The caption holds only until
// Form_Load sets the real one.
constexpr Form form{.name = "frmAbout",
                    .caption = "About MyApp",
                    .clientWidthTwips = 5415,
                    .clientHeightTwips = 2970,
                    .border = Border::FixedDialog,
                    .showInTaskbar = false,
                    .controls = controls};

} // namespace

// The reference is to a constant with static storage, so callers may keep it.
const Form &AboutDialogDesign()
{
    return form;
}

} // namespace layout
