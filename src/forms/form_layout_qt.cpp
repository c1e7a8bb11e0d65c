#include "form_layout_qt.h"

namespace layout
{

QRect QtRect(const Rect &twips, double scaleX, double scaleY)
{
    const Rect px = PixelRect(twips, scaleX, scaleY);
    return {px.left, px.top, px.width, px.height};
}

Qt::Alignment QtAlignment(Align align, Qt::Alignment vertical)
{
    switch (align) {
    case Align::Right:
        return Qt::AlignRight | vertical;
    case Align::Centre:
        return Qt::AlignHCenter | vertical;
    case Align::Left:
        break;
    }
    return Qt::AlignLeft | vertical;
}

QKeySequence QtShortcut(const Shortcut &shortcut)
{
    if (shortcut.key == 0)
        return {};
    const int key = Qt::Key_A + (shortcut.key - 'A');
    return shortcut.ctrl ? QKeySequence(Qt::CTRL | static_cast<Qt::Key>(key))
                         : QKeySequence(static_cast<Qt::Key>(key));
}

QColor QtColour(const Rgb &rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

} // namespace layout
