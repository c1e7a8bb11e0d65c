#pragma once

#include "form_layout.h"

#include <QFont>

// The program's default font: the largest size of our preferred families at which every design
// text of the main window fits its control, so no caption is ever cut off.
QFont WindowFont();

// True when `text` fits a control of this kind and pixel size in `font`.
bool DesignTextFits(const QFont &font, layout::Kind kind, layout::Look look, const QString &text,
                    int widthPx, int heightPx);
