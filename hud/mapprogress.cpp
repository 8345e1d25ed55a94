// CMapProgress: placing and drawing the mission goals.

#include "hud/mapprogress.h"

#include "gui/text/hudscreen.h"

namespace zq {

// Lays goal rows out at a fixed width as they are added, then on each draw moves the panel to the
// right screen edge.
CMapProgress::CMapProgress()
{
    setRect(150, 110, screen->width() - 300, 500);
    lRowLifeMs = 30000;
    lScrollStepMs = 80;
}

void CMapProgress::addRow(const char* text)
{
    setRect(150, 110, kRowWidth, 500);
    CContentLog::addRow(text);
}

void CMapProgress::draw()
{
    if (frame().subframe_count() == 0)
        return;
    const int32_t screenWidth = screen->width();
    // A 1024-pixel screen and a cached width of 150 put the left edge at 874.
    setRect(screenWidth - frame().cachedWidth(), 0, frame().cachedWidth(), 500);
    if (!hasRows())
        return;
    drawBackdrop(0xFF404040, screenWidth - 1);
    drawOutlinedRows();
}

}  // namespace zq
