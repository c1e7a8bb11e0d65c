/*
 * Holds the main window's design as constant tables and hands them out through a single function.
 * Caption and Value build the label rows, and the form ties the controls, menu and timers
 * together. The tables link by name: a caption names its field as buddy, and a child names its
 * frame or menu as parent, so a renamed control must be renamed there too. Positions inside a
 * frame count from that frame's corner: Combo1 starts at 1560 and is 3135 wide, so it ends at 4695
 * within Frame2's 4935. The window font is chosen by measuring these same texts and rectangles.
 */
#include "main_window_layout.h"

#include <array>

namespace layout
{
namespace
{

// A caption; `buddy` names the control on its row that it labels.
constexpr Control Caption(const char *name, const char *text, Rect twips, const char *buddy,
                          const char *parent = nullptr)
{
    // Align and look keep their defaults, so the font search grants a caption its whole width,
    // with nothing taken off for a border. A null buddy means that the text labels no field, as
    // with Label12, which is only a hint to the user.
    return {.kind = Kind::Label,
            .name = name,
            .text = text,
            .twips = twips,
            .parent = parent,
            .buddy = buddy};
}

// The text comes last because few fields have one in the design: lblDate and lblTime do, and as
// top-level fields they must pass a null parent to reach it. A design text is measured when the
// font is chosen; a field left empty is checked for height alone.
constexpr Control Value(const char *name, Rect twips, Align align, const char *parent = nullptr,
                        const char *text = "")
{
    // No buddy is set here, since the link runs from the caption to its field. The ValueField look
    // is what makes Slack in the font search take border room from this label.
    return {.kind = Kind::Label,
            .name = name,
            .text = text,
            .twips = twips,
            .parent = parent,
            .align = align,
            .look = Look::ValueField};
}

// Group boxes come before their children, so a builder can parent them.
constexpr std::array controls{
    Value("lblWinnam", {1800, 120, 3615, 255}, Align::Left),
    Caption("Label5", "Windows name:", {120, 120, 1455, 255}, "lblWinnam"),
    Value("lblCompname", {1800, 480, 2775, 255}, Align::Left),
    Caption("Label16", "Computer name:", {120, 480, 1455, 255}, "lblCompname"),
    Value("lblWindir", {1800, 840, 2775, 255}, Align::Left),
    Caption("Label1", "Windows directory:", {120, 840, 1455, 255}, "lblWindir"),
    Value("lblSysdir", {1800, 1200, 2775, 255}, Align::Left),
    Caption("Label2", "System directory:", {120, 1200, 1455, 255}, "lblSysdir"),
    Value("lblVerie", {1800, 1560, 2775, 255}, Align::Left),
    Caption("Label8", "Version IE:", {120, 1560, 1455, 255}, "lblVerie"),
    Value("lblTotmem", {1800, 1920, 1005, 255}, Align::Right),
    Caption("Label4", "Total memory:", {120, 1920, 1455, 255}, "lblTotmem"),
    Value("lblFreemem", {1800, 2280, 1005, 255}, Align::Right),
    Caption("Label3", "Free memory:", {120, 2280, 1455, 255}, "lblFreemem"),
    Value("lblUsedmem", {4560, 2280, 1005, 255}, Align::Right),
    Caption("Label9", "Used memory:", {2880, 2280, 1095, 255}, "lblUsedmem"),
    Value("lblTotvirmem", {1800, 2640, 1005, 255}, Align::Right),
    Caption("Label6", "Total Vitual memory:", {120, 2640, 1455, 255}, "lblTotvirmem"),
    Value("lblFreevirmem", {1800, 3000, 1005, 255}, Align::Right),
    Caption("Label7", "Free Vitual memory:", {120, 3000, 1455, 255}, "lblFreevirmem"),
    Value("lblUsedvirmem", {4560, 3000, 1005, 255}, Align::Right),
    Caption("Label10", "Used Vitual memory:", {2880, 3000, 1455, 255}, "lblUsedvirmem"),
    Value("lblDate", {6600, 120, 1215, 255}, Align::Centre, nullptr, "Date"),
    Value("lblTime", {7920, 120, 1095, 255}, Align::Centre, nullptr, "Time"),

    Control{.kind = Kind::Frame,
            .name = "Frame1",
            .text = "Disk information",
            .twips = {0, 3600, 3375, 2415}},
    Caption("Label11", "Disk unit:", {120, 360, 975, 255}, "txtDrvlt", "Frame1"),
    Control{.kind = Kind::TextBox,
            .name = "txtDrvlt",
            .text = "C",
            .twips = {1080, 360, 375, 285},
            .parent = "Frame1",
            .align = Align::Centre,
            .enabled = false,
            .tabIndex = 11},
    Caption("Label12", "Press letter to change.", {1560, 360, 1695, 255}, nullptr, "Frame1"),
    Caption("Label13", "Type:", {120, 840, 495, 255}, "lblDrive", "Frame1"),
    Value("lblDrive", {1080, 840, 2000, 285}, Align::Right, "Frame1"),
    Caption("Serlebel", "Serial no:", {120, 1200, 855, 255}, "lblSN", "Frame1"),
    Value("lblSN", {1080, 1200, 2000, 285}, Align::Right, "Frame1"),
    Caption("Label14", "Free space:", {120, 1560, 855, 255}, "lblFree", "Frame1"),
    Value("lblFree", {1080, 1560, 2000, 285}, Align::Right, "Frame1"),
    Caption("Label15", "Total space:", {120, 1920, 960, 255}, "lblTot", "Frame1"),
    Value("lblTot", {1080, 1920, 2000, 285}, Align::Right, "Frame1"),

    Control{.kind = Kind::Frame,
            .name = "Frame2",
            .text = "Display",
            .twips = {3480, 3600, 4935, 1815}},
    Caption("Label17", "Current resolution:", {120, 360, 1335, 255}, "Combo1", "Frame2"),
    Control{.kind = Kind::ComboBox,
            .name = "Combo1",
            .twips = {1560, 360, 3135, 315},
            .parent = "Frame2",
            .tabIndex = 39},
    Control{.kind = Kind::Button,
            .name = "cmdChange",
            .text = "Change",
            .twips = {1560, 840, 1215, 255},
            .parent = "Frame2",
            .tabIndex = 38},
    Control{.kind = Kind::Button,
            .name = "cmdUndo",
            .text = "Restore to start",
            .twips = {3360, 840, 1335, 255},
            .parent = "Frame2",
            .tabIndex = 40},
    Caption("Label18", "Start resolution:", {120, 1200, 1335, 255}, "cmbStartres", "Frame2"),
    Control{.kind = Kind::ComboBox,
            .name = "cmbStartres",
            .twips = {1560, 1200, 3135, 315},
            .parent = "Frame2",
            .enabled = false,
            .readOnly = true,
            .tabIndex = 41},

    Control{.kind = Kind::Button,
            .name = "cmdWindowsUpdate",
            .text = "Windows Update",
            .twips = {0, 6480, 1695, 375},
            .tabIndex = 26},
};

// Exit hangs below File by naming it as parent, and File stands before it. The item names are also
// what MainForm::Menu receives, so a new name here needs a matching one there.
constexpr std::array menu{
    MenuItem{.name = "File", .caption = "File", .dropDown = true},
    MenuItem{.name = "Exit", .caption = "Exit", .parent = "File", .shortcut = {true, 'Q'}},
    // A command on the bar itself, with no drop-down.
    MenuItem{.name = "About", .caption = "About"},
};

// One tick a second, passed to MainForm::Timer under this name.
constexpr std::array timers{Timer{.name = "Timer1", .intervalMs = 1000}};

// The client area must hold the outermost controls: lblTime ends at 7920 + 1095 = 9015 of 9060
// across, and cmdWindowsUpdate at 6480 + 375 = 6855 of 6945 down.
constexpr Form form{.name = "frmHostlens",
                    .caption = "Hostlens",
                    .clientWidthTwips = 9060,
                    .clientHeightTwips = 6945,
                    .border = Border::Sizable,
                    .showInTaskbar = true,
                    .controls = controls,
                    .menu = menu,
                    .timers = timers};

} // namespace

// Returns the same constant object at each call, so callers may keep references to its controls
// and pointers to their names, as the font search does while it sorts them.
const Form &MainWindowDesign()
{
    return form;
}

} // namespace layout
