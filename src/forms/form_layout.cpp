/*
 * Turns a form's design rows into pixel rectangles, lookups, report text and text-fit answers,
 * with no toolkit behind it. Lengths go from twips to pixels through Pixels, and text sizes come
 * from the caller's TextMeasure. TextFits tests one control at a given pixel size, TextsFit
 * applies it to a whole form at one scale, and GrowthToFit works the other way, from the texts to
 * the growth they need. The row pointers handed back lead into the form's own rows, which must
 * outlive them.
 */
#include "form_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace layout
{

// Rounds to the nearest pixel, halves away from zero: 100 twips at scale 1.0 are 6.67, so 7, and
// at 1.5 exactly 10.
int Pixels(int twips, double scale)
{
    return static_cast<int>(std::lround(twips * scale / TwipsPerPixel));
}

Rect PixelRect(const Rect &twips, double scaleX, double scaleY)
{
    // Position and size are rounded apart, so left plus width can be a pixel off the rounded right
    // edge: 8 and 8 twips give 1 + 1, while 16 give 1.
    return {Pixels(twips.left, scaleX), Pixels(twips.top, scaleY), Pixels(twips.width, scaleX),
            Pixels(twips.height, scaleY)};
}

namespace
{

// Relative luminance: each sRGB channel made linear, weighted by how bright the eye sees it.
double Luminance(const Rgb &c)
{
    auto linear = [](uint8_t channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

} // namespace

double ContrastRatio(const Rgb &a, const Rgb &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The lighter colour goes on top, so the order of the arguments doesn't matter; 0.05 keeps the
    // divisor above zero, and white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const Control *FindControl(const Form &form, const char *name, int index)
{
    // Name and index must both match, so the default -1 never finds a row whose index is 0 or
    // more; of duplicates, the first row wins.
    for (const Control &c : form.controls)
        if (std::strcmp(c.name, name) == 0 && c.index == index)
            return &c;
    return nullptr;
}

std::vector<const Control *> TabOrder(const Form &form)
{
    std::vector<const Control *> rows;
    for (const Control &c : form.controls)
        if (c.tabIndex >= 0)
            rows.push_back(&c);
    // Stable, so rows with the same tab index stay in design order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Control *a, const Control *b) { return a->tabIndex < b->tabIndex; });
    return rows;
}

const Control *CaptionOf(const Form &form, const char *name)
{
    for (const Control &c : form.controls)
        if (c.buddy != nullptr && std::strcmp(c.buddy, name) == 0)
            return &c;
    return nullptr;
}

std::string FactsText(const Form &form, const std::function<std::string(const Control &)> &shown)
{
    std::string facts;
    for (const Control &c : form.controls) {
        const bool fact = c.look == Look::ValueField || c.kind == Kind::TextBox ||
                          c.kind == Kind::ComboBox;
        if (!fact)
            continue;
        const Control *caption = CaptionOf(form, c.name);
        facts += caption ? std::string(caption->text) : std::string(c.text) + ':';
        facts += ' ' + shown(c) + '\n';
    }
    return facts;
}

std::string ShownText(const Control &row)
{
    if (row.kind != Kind::Button)
        return row.text;
    std::string shown;
    for (const char *c = row.text; *c != '\0'; ++c) {
        // A lone "&" at the end is kept: skipping it would step onto the terminator, and the
        // loop's own step then past it. "S&ave && Go" becomes "Save & Go".
        if (*c == '&' && c[1] != '\0')
            ++c; // the access key's mark; of "&&", the second stays
        shown += *c;
    }
    return shown;
}

namespace
{

bool KeepsFieldMargin(const Control &row)
{
    return row.kind == Kind::Label && row.look == Look::ValueField && row.align != Align::Centre;
}

Size PaddingOf(const Control &row, const TextMeasure &measure)
{
    // The margin is measured only for rows that use it; TextPadding ignores it for the others.
    return TextPadding(row, KeepsFieldMargin(row) ? measure.fieldMargin() : 0);
}

bool HasText(const Control &row)
{
    return row.kind != Kind::Line && row.text[0] != '\0';
}

} // namespace

Size TextPadding(const Control &row, int fieldMarginPx)
{
    switch (row.kind) {
    case Kind::Button:
        return {8, 2};
    case Kind::Frame:
        return {16, 0};
    case Kind::TextBox:
        return {6, 0};
    case Kind::Label:
        if (row.look == Look::ValueField)
            return {2 + (row.align == Align::Centre ? 0 : fieldMarginPx), 0};
        break;
    case Kind::ComboBox:
    case Kind::Line:
        break;
    }
    return {0, 0};
}

bool TextFits(const Control &row, int widthPx, int heightPx, const TextMeasure &measure)
{
    if (!HasText(row))
        return true;
    const Size padding = PaddingOf(row, measure);
    const int width = widthPx - padding.width;
    const int height = heightPx - padding.height;
    const std::string text = ShownText(row);
    if (row.wordWrap) {
        const Size needed = measure.wrapped(text, width);
        return needed.width <= width && needed.height <= height;
    }
    if (measure.lineWidth(text) > width)
        return false;
    return row.kind == Kind::Frame || measure.lineHeight() <= height;
}

bool TextsFit(const Form &form, double scale, const TextMeasure &measure)
{
    // Those with the least room for each character first: a font too large for one of them is
    // then found out at the first text or two, not after measuring most of them.
    struct Sized {
        const Control *row;
        Rect px;
        double roomPerChar;
    };
    std::vector<Sized> rows;
    for (const Control &c : form.controls) {
        if (!HasText(c))
            continue;
        const Rect px = PixelRect(c.twips, scale, scale);
        // HasText has ruled out an empty text, so the divisor isn't zero. The count is in bytes
        // and includes any "&", which is enough, as it sets only the order of the tests and not
        // their answer.
        rows.push_back({&c, px, double(px.width) / double(std::strlen(c.text))});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Sized &a, const Sized &b) {
        return a.roomPerChar < b.roomPerChar;
    });
    return std::all_of(rows.begin(), rows.end(), [&](const Sized &s) {
        return TextFits(*s.row, s.px.width, s.px.height, measure);
    });
}

Growth GrowthToFit(const Form &form, const TextMeasure &measure)
{
    Growth growth;
    // The factor at which `twips` becomes `neededPx` pixels.
    auto factor = [](int neededPx, int twips) {
        // 30 pixels needed on 300 twips give 30 * 15 / 300 = 1.5, and Pixels(300, 1.5) is 30
        // again. A size of zero asks for no growth and is never divided by.
        return twips > 0 ? double(neededPx) * TwipsPerPixel / twips : 1.0;
    };
    for (const Control &c : form.controls) {
        if (!HasText(c) || c.wordWrap)
            continue;
        const Size padding = PaddingOf(c, measure);
        const std::string text = ShownText(c);
        growth.across =
            std::max(growth.across, factor(measure.lineWidth(text) + padding.width, c.twips.width));
        if (c.kind != Kind::Frame)
            growth.down = std::max(growth.down, factor(measure.lineHeight() + padding.height,
                                                       c.twips.height));
    }
    // A text that wraps needs the more lines the narrower it is: measured at its final width.
    for (const Control &c : form.controls) {
        if (!HasText(c) || !c.wordWrap)
            continue;
        const Size padding = PaddingOf(c, measure);
        // growth.across is final here, so this loop must follow the first; it raises only
        // growth.down.
        const int width = Pixels(c.twips.width, growth.across) - padding.width;
        const Size needed = measure.wrapped(ShownText(c), width);
        growth.down = std::max(growth.down, factor(needed.height + padding.height, c.twips.height));
    }
    return growth;
}

} // namespace layout
