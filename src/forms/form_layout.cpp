#include "form_layout.h"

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

} // namespace layout
