// The place of a widget's tooltip box.
#include "gui/widgets/tooltipplacement.h"

#include <algorithm>

namespace zq {

// Picks a place from the pointer and the widget's edges first, then pulls the box back from the
// right and bottom edges, but just where it is smaller than the screen, so the pull cannot make a
// position negative.
TooltipBox placeTooltip(const TooltipPlace& p)
{
    TooltipBox box;
    box.left = p.pointerX + 35 - p.boxWidth;
    if (box.left < 0)
        box.left = 16;
    box.top = std::min(p.pointerY - 10, p.widgetTop - 4) - p.boxHeight;
    if (box.top < 0)
        box.top = std::max(p.pointerY + 20, p.widgetBottom + 4);
    const int32_t right = p.screenWidth - 1, bottom = p.screenHeight - 1;
    if (right > p.boxWidth && box.left + p.boxWidth > right)
        box.left = right - p.boxWidth;
    if (bottom > p.boxHeight && box.top + p.boxHeight > bottom)
        box.top = bottom - p.boxHeight;
    return box;
}

}  // namespace zq
