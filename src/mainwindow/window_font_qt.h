#pragma once

#include <QFont>

// The program's default font: the largest size of our preferred families at which every design
// text of the main window fits its control (layout::TextsFit), so no caption is ever cut off.
QFont WindowFont();

