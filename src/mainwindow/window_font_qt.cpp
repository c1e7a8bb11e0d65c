#include "window_font_qt.h"

#include "form_layout_qt.h"
#include "main_window_layout.h"

#include <QString>
#include <QStringList>

namespace
{

QFont searchWindowFont()
{
    // Narrow families first: the captions were laid out for a narrow 8-point system font. Each
    // size tried loads a font, which start-up pays for, so the search starts at the size that
    // usually fits and goes down.
    const QStringList families{QStringLiteral("DejaVu Sans Condensed"),
                               QStringLiteral("DejaVu Sans")};
    QFont font;
    for (const QString &family : families) {
        for (int pixels = 11; pixels >= 9; --pixels) {
            font = QFont(family);
            font.setStyleHint(QFont::SansSerif);
            font.setPixelSize(pixels);
            if (layout::TextsFit(layout::MainWindowDesign(), 1.0, layout::QtTextMeasure(font)))
                return font;
        }
    }
    font.setPixelSize(8); // whatever the system gives: smaller still would not be read
    return font;
}

} // namespace

QFont WindowFont()
{
    // The program sets it on the application and the main window sets it again on itself: the
    // answer cannot change within a run, so the fonts are measured once.
    static const QFont font = searchWindowFont();
    return font;
}
