/*
 * Puts the design's rectangles, alignments, shortcuts and colours into Qt's types, and answers the
 * fitting code's questions about text from the metrics of one font.
 */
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
    // Qt's letter keys run in the order of the alphabet: 'C' is Key_A + 2, which is Key_C. This
    // holds only for upper-case letters.
    const int key = Qt::Key_A + (shortcut.key - 'A');
    return shortcut.ctrl ? QKeySequence(Qt::CTRL | static_cast<Qt::Key>(key))
                         : QKeySequence(static_cast<Qt::Key>(key));
}

QColor QtColour(const Rgb &rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

namespace
{

QString Q(std::string_view text)
{
    // The length is passed along because a string_view need not end in a null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The metrics are fixed at construction, so a changed font needs a new object.
QtTextMeasure::QtTextMeasure(const QFont &font) : m_metrics(font) {}

int QtTextMeasure::lineWidth(std::string_view text) const
{
    return m_metrics.horizontalAdvance(Q(text));
}

int QtTextMeasure::lineHeight() const
{
    return m_metrics.height();
}

// The rectangle's great height leaves the width alone to set the line breaks.
Size QtTextMeasure::wrapped(std::string_view text, int widthPx) const
{
    // As a word-wrapping label lays its text out.
    const QRect r = m_metrics.boundingRect(QRect(0, 0, widthPx, 1 << 20),
                                           Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Q(text));
    return {r.width(), r.height()};
}

int QtTextMeasure::fieldMargin() const
{
    // A framed label's indent.
    return m_metrics.horizontalAdvance(QLatin1Char('x')) / 2;
}

} // namespace layout
