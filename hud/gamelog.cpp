// CGameLog: placing and drawing the game log.

#include "hud/gamelog.h"

#include "gfx/engine/gfxengine.h"
#include "gui/text/hudscreen.h"

namespace zq {

// Keeps a content log with its own row life and scroll step, and in the fixed layout places it
// again from the current screen size before each added row and each draw.
CGameLog::CGameLog(bool fixedLayout) : bFixedLayout(fixedLayout)
{
    lRowLifeMs = kRowLifeMs;
    lScrollStepMs = kScrollStepMs;
    applyFixedLayout();
}

void CGameLog::applyFixedLayout()
{
    setRect(150, 150, screen->width() - 300, 500);
}

void CGameLog::addRow(const char* text)
{
    if (bFixedLayout)
        applyFixedLayout();
    CContentLog::addRow(text);
}

void CGameLog::draw()
{
    if (bFixedLayout)
        applyFixedLayout();
    // Returns before the separator line, so an empty log shows nothing at all.
    if (!hasRows())
        return;
    CGfxEngine& e = screen->engine();
    e.setBlendFx(111);
    e.setColor(0xFF808080);
    e.setLineWidth(1);
    e.drawLine(sX, sY - 5, sX + sWidth - 1, sY - 5, 0);
    if (bFixedLayout)
        drawBackdrop(0xFF6E6E6E, sX + sWidth - 1);
    drawOutlinedRows();
}

}  // namespace zq
