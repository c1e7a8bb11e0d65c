#pragma once

#include "form_layout.h"

#include <QColor>
#include <QKeySequence>
#include <QRect>
#include <Qt>

// The design's figures in Qt's terms, for the Qt windows that build themselves from it.
namespace layout
{

// Qt's logical pixels are 96-dpi pixels; Qt scales them to the screen's dpi itself.
QRect QtRect(const Rect &twips, double scaleX = 1.0, double scaleY = 1.0);
Qt::Alignment QtAlignment(Align align, Qt::Alignment vertical = Qt::AlignVCenter);
QKeySequence QtShortcut(const Shortcut &shortcut);
QColor QtColour(const Rgb &rgb);

} // namespace layout
