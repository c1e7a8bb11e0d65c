#include "window_font_qt.h"

#include "main_window_layout.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace
{

// Room that a push button's frame, and a group box's title indent, take from the text.
constexpr int ButtonPaddingPx = 8;
constexpr int FrameTitlePaddingPx = 16;

} // namespace

bool DesignTextFits(const QFont &font, layout::Kind kind, layout::Look look, const QString &text,
                    int widthPx, int heightPx)
{
    const QFontMetrics fm(font);
    int room = widthPx;
    int height = heightPx;
    switch (kind) {
    case layout::Kind::Button:
        room -= ButtonPaddingPx;
        height -= 2;
        break;
    case layout::Kind::Frame:
        room -= FrameTitlePaddingPx;
        break;
    case layout::Kind::Label:
        if (look != layout::Look::ValueField)
            break;
        [[fallthrough]];
    case layout::Kind::TextBox:
        room -= 4; // border and inner margin
        break;
    default:
        break;
    }
    return fm.horizontalAdvance(text) <= room && fm.height() <= height;
}

namespace
{

struct DesignText {
    const layout::Control *control;
    QString text;
    layout::Rect px;
};

// The design texts, those with the least room for each character first: a size too large for
// one of them is then found out at the first text or two, not after measuring most of them.
std::vector<DesignText> TightestFirst()
{
    std::vector<DesignText> texts;
    for (const layout::Control &c : layout::MainWindowDesign().controls)
        texts.push_back({&c, QString::fromUtf8(c.text), layout::PixelRect(c.twips)});
    const auto roomPerChar = [](const DesignText &t) {
        return t.text.isEmpty() ? 1e9 : double(t.px.width) / double(t.text.size());
    };
    std::stable_sort(texts.begin(), texts.end(), [&](const DesignText &a, const DesignText &b) {
        return roomPerChar(a) < roomPerChar(b);
    });
    return texts;
}

QFont searchWindowFont()
{
    // Narrow families first: the captions were laid out for a narrow 8-point system font. Each
    // size tried loads a font, which start-up pays for, so the search starts at the size that
    // usually fits and goes down.
    const QStringList families{QStringLiteral("DejaVu Sans Condensed"),
                               QStringLiteral("DejaVu Sans")};
    const std::vector<DesignText> texts = TightestFirst();
    QFont font;
    for (const QString &family : families) {
        for (int pixels = 11; pixels >= 9; --pixels) {
            font = QFont(family);
            font.setStyleHint(QFont::SansSerif);
            font.setPixelSize(pixels);
            const bool fits = std::all_of(texts.begin(), texts.end(), [&](const DesignText &t) {
                return DesignTextFits(font, t.control->kind, t.control->look, t.text, t.px.width,
                                      t.px.height);
            });
            if (fits)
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
