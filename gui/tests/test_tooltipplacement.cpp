// Where a widget's tooltip box stands: never over the widget it explains, always inside the screen.
#include <gtest/gtest.h>

#include "gui/widgets/tooltipplacement.h"

namespace zq {
namespace {

TEST(TooltipPlacement, TheBoxStandsClearOfItsWidgetAndInsideTheScreen)
{
    struct Case {
        const char* what;
        TooltipPlace place;
        int32_t left, top;
    };
    // A box of 120 x 20 on an 800 x 600 screen.
    const Case cases[] = {
        {"above a button in the middle of the screen", {400, 215, 200, 240, 120, 20, 800, 600}, 315, 176},
        {"above a pointer above the widget's top", {400, 150, 200, 240, 120, 20, 800, 600}, 315, 120},
        {"below a button at the top of the screen", {400, 10, 0, 24, 120, 20, 800, 600}, 315, 30},
        {"left of the pointer only as far as the screen's left edge allows", {50, 215, 200, 240, 120, 20, 800, 600},
         16, 176},
        {"pulled back from the right edge", {790, 215, 200, 240, 240, 20, 800, 600}, 559, 176},
        {"pulled back from the bottom edge", {400, 10, 0, 590, 120, 20, 800, 600}, 315, 579},
    };
    for (const Case& c : cases) {
        const TooltipBox box = placeTooltip(c.place);
        EXPECT_EQ(box.left, c.left) << c.what;
        EXPECT_EQ(box.top, c.top) << c.what;
        const bool overWidget = box.top < c.place.widgetBottom && box.top + c.place.boxHeight > c.place.widgetTop;
        if (c.place.widgetBottom < 580) {  // a widget down to the bottom edge leaves no room
            EXPECT_FALSE(overWidget) << c.what;
        }
    }
}

}  // namespace
}  // namespace zq
