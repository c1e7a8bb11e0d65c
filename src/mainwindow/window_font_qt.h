#pragma once

#include "side_thread.h"

#include <QFont>

// The program's default font: the largest size of our preferred families at which every design
// text of the main window fits its control (layout::TextsFit), so no caption is ever cut off.
QFont WindowFont();

// Reads the system's font configuration and font lists (fontconfig's set-up, which Qt otherwise
// does at the first font it needs) on a side thread. Made before the QApplication, it runs while
// Qt connects to the display; wait() before the first font is used.
class FontSetUp
{
public:
    FontSetUp();
    ~FontSetUp();
    FontSetUp(const FontSetUp &) = delete;
    FontSetUp &operator=(const FontSetUp &) = delete;
    void wait();

private:
    posixio::SideThread m_thread;
};
