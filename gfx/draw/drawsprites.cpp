// Sprites at fixed effects and the shadow-drawing callback.
#include "gfx/draw/drawsprites.h"

#include "gfx/draw/drawutils.h"
#include "gfx/gameengine/gfxenginebrimel.h"

namespace zq {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

ShadowDrawCallback g_shadowDrawCallback = nullptr;

CGfxEngine& engine()
{
    CGfxEngine* e = drawUtils().engine;
    return e ? *e : g_gfxEngine;
}

// White is set on each call because the engine keeps the colour of the previous draw. Effect and
// colour stay set afterwards.
bool draw(int16_t fx, PUREGFX* sprite, int32_t x, int32_t y, uint8_t flag)
{
    CGfxEngine& e = engine();
    e.setBlendFx(fx);
    e.setColor(kWhite);
    return e.drawPureGfx(sprite, float(x), float(y), flag);
}

int32_t evenX(int32_t x)
{
    // Clearing the lowest bit rounds down for negative values too: 7 becomes 6 and -3 becomes -4,
    // where dividing by 2 and doubling would give -2.
    return x & ~1;
}

}  // namespace

int32_t drawPureGfxWithFx(PUREGFX* sprite, int32_t x, int32_t y)
{
    draw(4, sprite, x, y, 0);
    return 1;
}

int32_t drawPureGfxWithFxFlag(PUREGFX* sprite, int32_t x, int32_t y)
{
    // The one wrapper of draw that passes on the engine's answer; the others answer 1 even when
    // the draw answered false.
    return draw(0, sprite, x, y, 1) ? 1 : 0;
}

int32_t drawPureGfxWithFx5(PUREGFX* sprite, int32_t x, int32_t y)
{
    draw(5, sprite, x, y, 0);
    return 1;
}

int32_t drawPureGfxWithFxEven(PUREGFX* sprite, int32_t x, int32_t y)
{
    draw(4, sprite, evenX(x), y, 0);
    return 1;
}

int32_t drawPureGfxWithFx5Even(PUREGFX* sprite, int32_t x, int32_t y)
{
    draw(5, sprite, evenX(x), y, 0);
    return 1;
}

void setShadowDrawCallback(ShadowDrawCallback callback)
{
    g_shadowDrawCallback = callback;
}

ShadowDrawCallback shadowDrawCallback()
{
    return g_shadowDrawCallback;
}

bool drawPureGfxShadowCb(PUREGFX* sprite, int32_t x, int32_t y)
{
    // Sets neither effect nor colour, unlike the sprite functions above.
    return engine().drawPureGfxShadow(sprite, x, y);
}

void installShadowCallback()
{
    setShadowDrawCallback(&drawPureGfxShadowCb);
}

}  // namespace zq
