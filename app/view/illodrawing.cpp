// The scripts' illustrations drawn in the in-game frame.
#include "app/view/illodrawing.h"

#include "gfx/engine/gfxengine.h"
#include "scriptif/classes/gameillos.h"
#include "scriptif/classes/scriptvarillo.h"

#include <vector>

namespace zq {

namespace {

// The first copy of the image at or left of the window's edge for an offset (repeating images).
int32_t firstCopy(int32_t offset, int32_t size)
{
    const int32_t within = offset % size;
    return within < 0 ? within + size : within;
}

void drawIllo(CGfxEngine& gfx, CScriptVarIllo& illo)
{
    CPureGfxSplitImg* image = illo.image();
    const int32_t width = illo.imageWidth();
    const int32_t height = illo.imageHeight();
    if (!illo.bVisible || !image || width <= 0 || height <= 0 || illo.sW <= 0 || illo.sH <= 0)
        return;
    gfx.pushViewport(illo.sX, illo.sY, illo.sW, illo.sH, 0);
    // Blend effect 0 draws the pieces as they are.
    gfx.setBlendFx(illo.sBlendFx);
    gfx.setColor(static_cast<uint32_t>(illo.lColor));
    if (!illo.bTileable) {
        gfx.drawPureGfxSplitImg(image, float(illo.sX - illo.sXOfs), float(illo.sY - illo.sYOfs), false);
    } else {
        const int32_t left = illo.sX - firstCopy(illo.sXOfs, width);
        const int32_t top = illo.sY - firstCopy(illo.sYOfs, height);
        for (int32_t y = top; y < illo.sY + illo.sH; y += height) {
            for (int32_t x = left; x < illo.sX + illo.sW; x += width)
                gfx.drawPureGfxSplitImg(image, float(x), float(y), false);
        }
    }
    gfx.resetBlendFx();
    gfx.popViewport(0);
}

}  // namespace

void DrawIllos(CGfxEngine& gfx, int32_t ms)
{
    // A copy: nothing a frame does may change the registry, but drawing must not depend on it.
    const std::vector<CScriptVar*> illos = gameIllos().illos();
    for (CScriptVar* var : illos) {
        auto* illo = dynamic_cast<CScriptVarIllo*>(var);
        if (!illo)
            continue;
        illo->animate(ms);
        drawIllo(gfx, *illo);
    }
}

}  // namespace zq
