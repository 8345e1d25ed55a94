// The scripts' illustrations drawn on the in-game screen.
#include "hud/illos.h"

#include "gfx/engine/gfxengine.h"
#include "scriptif/classes/gameillos.h"
#include "scriptif/classes/scriptvarillo.h"

#include <vector>

namespace zq {

namespace {

// Places script pictures in a scaled reference frame and draws them cut to their boxes.
// IlloScale() and IlloOrigin() turn the screen size into a scale and an offset, IlloBoxOf()
// applies both to one picture, and DrawIllos() draws, frames and then animates each visible one.
// The scale must be above 0, since IlloOrigin() divides by it.
constexpr int16_t kBorderBlend = 113;

int32_t trunc(float v)
{
    return int32_t(v);
}

void drawBorder(CGfxEngine& gfx, const IlloBox& box, float s, int32_t frameWidth, uint32_t color)
{
    gfx.setBlendFx(kBorderBlend);
    gfx.setLineWidth(1);
    const uint32_t dark = color & 0xFF000000u;
    const float x2 = box.x + box.w - 1.0f;
    const float y2 = box.y + box.h - 1.0f;
    gfx.setColor(dark);
    gfx.drawFrame(trunc(box.x), trunc(box.y), trunc(x2), trunc(y2), 0);
    const int32_t limit = IlloBorderLimit(s, frameWidth);
    gfx.setColor(color);
    // d leaves the loop as the first distance not coloured, and the closing dark frame is drawn
    // there: with a limit of 6 the colour fills distances 1 to 5 and dark lies at 6.
    int32_t d = 1;
    for (; d < limit; ++d)
        gfx.drawFrame(trunc(box.x - float(d)), trunc(box.y - float(d)), trunc(x2 + float(d)), trunc(y2 + float(d)), 0);
    gfx.setColor(dark);
    gfx.drawFrame(trunc(box.x - float(d)), trunc(box.y - float(d)), trunc(x2 + float(d)), trunc(y2 + float(d)), 0);
}

}  // namespace

float IlloScale(int32_t screenHeight)
{
    // Height 960 gives 760 / 760 = 1, and height 200 gives 0.
    return float(screenHeight - 200) / 760.0f;
}

void IlloOrigin(int32_t screenWidth, int32_t screenHeight, float& ox, float& oy)
{
    const float s = IlloScale(screenHeight);
    const float halfX = (float(screenWidth) - 1120.0f * s) * 0.5f;
    const float halfY = (float(screenHeight) - 736.0f * s) * 0.5f;
    // On 1280 x 960 halfX is 80 and halfY 112, so both origins come out as 0.
    ox = halfX / s - 80.0f;
    oy = halfY / s - 112.0f;
}

IlloBox IlloBoxOf(int32_t screenWidth, int32_t screenHeight, int16_t sX, int16_t sY, int16_t sW, int16_t sH)
{
    const float s = IlloScale(screenHeight);
    float ox = 0.0f;
    float oy = 0.0f;
    IlloOrigin(screenWidth, screenHeight, ox, oy);
    IlloBox box;
    // Cut to whole reference pixels, because the picture is drawn from px and py and the box from
    // the same values times the scale.
    box.px = int16_t(trunc(ox + float(sX)));
    box.py = int16_t(trunc(oy + float(sY)));
    box.x = float(box.px) * s;
    box.y = float(box.py) * s;
    box.w = float(sW) * s;
    box.h = float(sH) * s;
    return box;
}

int32_t IlloBorderLimit(float scale, int32_t frameWidth)
{
    // Widths 4 and 5 both count as 5: at scale 1 the limit is 6, at scale 0.5 it is 3.5 cut to 3.
    return trunc(scale * float(2 * (frameWidth / 2) + 1) + 1.0f);
}

void DrawIllos(CGfxEngine& gfx, int32_t screenWidth, int32_t screenHeight, int32_t frameMs)
{
    const float s = IlloScale(screenHeight);
    if (!(s > 0.0f))
        return;
    // A copy: drawing must not depend on the registry changing under it.
    const std::vector<CScriptVar*> illos = gameIllos().illos();
    for (CScriptVar* var : illos) {
        auto* illo = dynamic_cast<CScriptVarIllo*>(var);
        if (!illo || !illo->bVisible)
            continue;
        const IlloBox box = IlloBoxOf(screenWidth, screenHeight, illo->sX, illo->sY, illo->sW, illo->sH);
        // The picture shows through its box only: a panorama scrolled inside it does not spill out.
        gfx.pushViewport(trunc(box.x), trunc(box.y), trunc(box.w + 0.5f), trunc(box.h + 0.5f), 0);
        gfx.setInflate(0, 0);
        gfx.pushScale(s, s, true);
        gfx.setPivot(0, 0);
        gfx.setBlendFx(illo->sBlendFx);
        gfx.setColor(uint32_t(illo->lColor));
        if (CPureGfxSplitImg* image = illo->image())
            gfx.drawPureGfxSplitImg(image, float(box.px - illo->sXOfs), float(box.py - illo->sYOfs), illo->bTileable != 0);
        gfx.popScale();
        gfx.clearPivot();
        gfx.popViewport(0);
        if (illo->sFrameWidth > 0)
            drawBorder(gfx, box, s, illo->sFrameWidth, uint32_t(illo->lColor));
        // Hidden pictures were skipped above, so their animation stands still.
        illo->animate(frameMs);
    }
}

}  // namespace zq
