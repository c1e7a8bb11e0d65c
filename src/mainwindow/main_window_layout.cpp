#include "main_window_layout.h"

#include <array>

namespace layout
{
namespace
{

constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment Centre = Qt::AlignHCenter | Qt::AlignVCenter;

// Group boxes come before their children so the builder can parent them.
constexpr std::array controls{
    Control{"lblWinnam", Kind::Value, "", 1800, 120, 3615, 255, nullptr, Left},
    Control{"Label5", Kind::Caption, "Windows name:", 120, 120, 1455, 255, nullptr},
    Control{"lblCompname", Kind::Value, "", 1800, 480, 2775, 255, nullptr, Left},
    Control{"Label16", Kind::Caption, "Computer name:", 120, 480, 1455, 255, nullptr},
    Control{"lblWindir", Kind::Value, "", 1800, 840, 2775, 255, nullptr, Left},
    Control{"Label1", Kind::Caption, "Windows directory:", 120, 840, 1455, 255, nullptr},
    Control{"lblSysdir", Kind::Value, "", 1800, 1200, 2775, 255, nullptr, Left},
    Control{"Label2", Kind::Caption, "System directory:", 120, 1200, 1455, 255, nullptr},
    Control{"lblVerie", Kind::Value, "", 1800, 1560, 2775, 255, nullptr, Left},
    Control{"Label8", Kind::Caption, "Version IE:", 120, 1560, 1455, 255, nullptr},
    Control{"lblTotmem", Kind::Value, "", 1800, 1920, 1005, 255, nullptr, Right},
    Control{"Label4", Kind::Caption, "Total memory:", 120, 1920, 1455, 255, nullptr},
    Control{"lblFreemem", Kind::Value, "", 1800, 2280, 1005, 255, nullptr, Right},
    Control{"Label3", Kind::Caption, "Free memory:", 120, 2280, 1455, 255, nullptr},
    Control{"lblUsedmem", Kind::Value, "", 4560, 2280, 1005, 255, nullptr, Right},
    Control{"Label9", Kind::Caption, "Used memory:", 2880, 2280, 1095, 255, nullptr},
    Control{"lblTotvirmem", Kind::Value, "", 1800, 2640, 1005, 255, nullptr, Right},
    Control{"Label6", Kind::Caption, "Total Vitual memory:", 120, 2640, 1455, 255, nullptr},
    Control{"lblFreevirmem", Kind::Value, "", 1800, 3000, 1005, 255, nullptr, Right},
    Control{"Label7", Kind::Caption, "Free Vitual memory:", 120, 3000, 1455, 255, nullptr},
    Control{"lblUsedvirmem", Kind::Value, "", 4560, 3000, 1005, 255, nullptr, Right},
    Control{"Label10", Kind::Caption, "Used Vitual memory:", 2880, 3000, 1455, 255, nullptr},
    Control{"lblDate", Kind::Value, "Date", 6600, 120, 1215, 255, nullptr, Centre},
    Control{"lblTime", Kind::Value, "Time", 7920, 120, 1095, 255, nullptr, Centre},

    Control{"Frame1", Kind::Frame, "Disk information", 0, 3600, 3375, 2415, nullptr},
    Control{"Label11", Kind::Caption, "Disk unit:", 120, 360, 975, 255, "Frame1"},
    Control{"txtDrvlt", Kind::TextBox, "C", 1080, 360, 375, 285, "Frame1", Centre},
    Control{"Label12", Kind::Caption, "Press letter to change.", 1560, 360, 1695, 255, "Frame1"},
    Control{"Label13", Kind::Caption, "Type:", 120, 840, 495, 255, "Frame1"},
    Control{"lblDrive", Kind::Value, "", 1080, 840, 2000, 285, "Frame1", Right},
    Control{"Serlebel", Kind::Caption, "Serial no:", 120, 1200, 855, 255, "Frame1"},
    Control{"lblSN", Kind::Value, "", 1080, 1200, 2000, 285, "Frame1", Right},
    Control{"Label14", Kind::Caption, "Free space:", 120, 1560, 855, 255, "Frame1"},
    Control{"lblFree", Kind::Value, "", 1080, 1560, 2000, 285, "Frame1", Right},
    Control{"Label15", Kind::Caption, "Total space:", 120, 1920, 960, 255, "Frame1"},
    Control{"lblTot", Kind::Value, "", 1080, 1920, 2000, 285, "Frame1", Right},

    Control{"Frame2", Kind::Frame, "Display", 3480, 3600, 4935, 1815, nullptr},
    Control{"Label17", Kind::Caption, "Current resolution:", 120, 360, 1335, 255, "Frame2"},
    Control{"Combo1", Kind::Combo, "", 1560, 360, 3135, 315, "Frame2"},
    Control{"cmdChange", Kind::Button, "Change", 1560, 840, 1215, 255, "Frame2"},
    Control{"cmdUndo", Kind::Button, "Restore to start", 3360, 840, 1335, 255, "Frame2"},
    Control{"Label18", Kind::Caption, "Start resolution:", 120, 1200, 1335, 255, "Frame2"},
    Control{"cmbStartres", Kind::Combo, "", 1560, 1200, 3135, 315, "Frame2"},

    Control{"cmdWindowsUpdate", Kind::Button, "Windows Update", 0, 6480, 1695, 375, nullptr},
};

} // namespace

std::span<const Control> MainWindowControls()
{
    return controls;
}

} // namespace layout
