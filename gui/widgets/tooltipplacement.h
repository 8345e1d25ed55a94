#pragma once
// Where a widget's tooltip box stands: clear of the widget it explains and inside the screen.

#include <cstdint>

namespace zq {

struct TooltipBox {
    int32_t left = 0;
    int32_t top = 0;
};

struct TooltipPlace {
    int32_t pointerX = 0, pointerY = 0;
    int32_t widgetTop = 0, widgetBottom = 0;  // the widget's screen rows (bottom exclusive)
    int32_t boxWidth = 0, boxHeight = 0;
    int32_t screenWidth = 0, screenHeight = 0;
};

// Left as the pointer gives it (35 pixels right of the pointer less the box's width, 16 where that
// is negative); above the widget's top edge, or below its bottom edge where the screen leaves no
// room above; moved back inside the screen where it would stick out.
TooltipBox placeTooltip(const TooltipPlace& p);

}  // namespace zq
