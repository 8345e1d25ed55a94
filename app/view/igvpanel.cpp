// The in-game video panel's layouts and the full-screen view's mouse handlers.
#include "app/view/igvpanel.h"

#include "app/frame/gamewindow.h"
#include "app/input/mouse.h"
#include "app/typedata/animtables.h"
#include "gfx/display/igvtable.h"
#include "gfx/draw/drawutils.h"
#include "app/view/viewposition.h"
#include "hud/screenfader.h"

namespace zq {

// Switches the video panel between its layouts and gives the mouse to the full-screen view. The
// functions share the one g_igvPanel: a mode change stores the target position and frame and sets
// the slide values, and a reset puts the level-start values back. Each in-game frame the drawing
// utilities are handed copies of the panel's position and bar column.
IgvPanel g_igvPanel;

namespace {

struct Layout {
    int32_t rightMargin;
    float y;
    int16_t frame;
};

// Types 1 … 6; type 5 keeps the last position and frame.
bool layoutOf(int32_t type, Layout& layout)
{
    switch (type) {
    case 1: layout = {190, -66.0f, kIgvFrameSmall}; return true;
    case 2: layout = {256, 0.0f, kIgvFrameSmall}; return true;
    case 3:
    case 6: layout = {256, 0.0f, kIgvFrameWide}; return true;
    case 4: layout = {206, -50.0f, kIgvFrameSmall}; return true;
    default: return false;
    }
}

void setRefreshType(int32_t type)
{
    // Replaces the low byte and keeps the upper 24 bits: 0x0301 with type 4 becomes 0x0304.
    g_interfaceRefresh = (g_interfaceRefresh & ~0xFFu) | (uint32_t(type) & 0xFFu);
}

// The full-screen view takes the mouse: relative movement from the middle of a 640 × 480 screen.
void installViewHandlers()
{
    g_mouse.setCursorPos(g_gameWindow, 240, 320);
    g_mouse.setRelativeMode(true);
    g_mouse.clearHandlers();
    g_mouse.setDragThreshold(0);
    g_mouse.setHandler(MS_FREE_MOVE, OnViewMouseMove);
    g_mouse.setHandler(MS_LEFT_DRAG, OnViewLeftDrag);
    g_mouse.setHandler(MS_LEFT_CLICK, OnViewLeftLongUp);
    g_mouse.setHandler(MS_RIGHT_CLICK, OnViewRightLongUp);
}

}  // namespace

void SetIgvPanelMode(int32_t type)
{
    IgvPanel& panel = g_igvPanel;
    panel.type = type;
    Layout layout{};
    if (layoutOf(type, layout)) {
        // Measured from the right edge: on a screen 1024 wide, type 1 gives 1024 - 190 = 834.
        panel.targetX = float(g_screenWidth - layout.rightMargin);
        panel.targetY = layout.y;
        panel.targetFrame = layout.frame;
    }
    panel.slide[0] = kIgvSlidOutValue;
    panel.slide[1] = kIgvSlidOutValue;
    if (panel.slideCurrent == kIgvSlidOutValue) {
        setRefreshType(type);
        panel.slide[1] = 0.0f;
    }
    // A panel still on screen keeps its old frame: slide[0] stays at 256 and the new layout is
    // held in the targets alone. The frame, and for type 6 the mouse handlers, change when a call
    // finds the panel hidden.
    if (panel.shownPosition != kIgvSlidOutValue)
        return;
    panel.slide[0] = 0.0f;
    setRefreshType(type);
    panel.frame = panel.targetFrame;
    // A panel that was hidden starts without videos.
    igv_freeAll();
    if (type == kIgvFullScreenView)
        installViewHandlers();
}

void ResetIgvPanel()
{
    IgvPanel& panel = g_igvPanel;
    panel.y = -66.0f;
    panel.yTarget = -66.0f;
    panel.enable = 1;
    for (float& value : panel.extra)
        value = 0.0f;
    panel.frame = kIgvFrameSmall;
    panel.targetFrame = kIgvFrameSmall;
    panel.extraShort = 0;
    // The low byte 1 is the layout whose y is the -66 set above.
    panel.state = 0x501;
}

void HandIgvPanelToDrawUtils()
{
    DrawUtilsContext& context = drawUtils();
    context.tables = &g_animTables;
    context.panelX = g_igvPanel.extra[0];
    context.panelY = g_igvPanel.y;
    context.barColumn = g_igvPanel.extra[1];
}

}  // namespace zq
