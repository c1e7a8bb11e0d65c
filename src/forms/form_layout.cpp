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
