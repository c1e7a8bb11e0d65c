#include "form_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace layout
{

int Pixels(int twips, double scale)
{
    return static_cast<int>(std::lround(twips * scale / TwipsPerPixel));
}

Rect PixelRect(const Rect &twips, double scaleX, double scaleY)
{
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
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const Control *FindControl(const Form &form, const char *name, int index)
{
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
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Control *a, const Control *b) { return a->tabIndex < b->tabIndex; });
    return rows;
}

} // namespace layout
