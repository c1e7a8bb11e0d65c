#pragma once

#include "form_layout.h"

#include <QColor>
#include <QFontMetrics>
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

// Texts measured in a font as Qt's widgets draw them.
class QtTextMeasure : public TextMeasure
{
public:
    explicit QtTextMeasure(const QFont &font);
    int lineWidth(std::string_view text) const override;
    int lineHeight() const override;
    Size wrapped(std::string_view text, int widthPx) const override;
    int fieldMargin() const override;

private:
    QFontMetrics m_metrics;
};

} // namespace layout
