// Sprite effects of the game's engine: outlines, tints and glows, and an object's flashes, fades,
// shield aura and party-coloured copies, drawn over the sprite by the engine's effect callback.
#include "gfx/gameengine/gfxenginebrimel.h"

#include <cstring>

#include "gfx/engine/partycolors.h"
#include "gfx/gameengine/objectgfxeffect.h"
#include "platform/threads/clock.h"
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/containers/fastmem.h"
#include "zqgen_lib/time/transfunc.h"

namespace zq {

namespace {

// Draws a sprite's effects by painting the sprite repeatedly with changed blend, colour, offset or
// scale. applyObjectGfxEffect hands an object's flags and words to the engine as mode and
// parameter; drawPureGfxEffect later receives such a pair for a sprite and picks an outline, a
// plain mode or the object's effects. EffectPainter does the painting and lives for one such call.
// It pops the scales and inflations it pushes, but leaves blend and colour as last set.
constexpr uint32_t kModeOutline = 0x7000000;
constexpr uint32_t kModeGlow = 0xFF;
constexpr int16_t kCurveLinear = 0;
constexpr int16_t kCurveLate = 1;
constexpr int16_t kCurveWave = 2;
constexpr uint32_t kLightGreen = 0xFFBFFFBF;

// Keeps the low byte of each channel, so a value above 255 wraps instead of saturating.
uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

// Draws the sprite again and again in the engine's current or a given state.
class EffectPainter {
public:
    // The const_cast only serves drawPureGfx, which is passed a non-const sprite.
    EffectPainter(CGfxEngine& engine, const PUREGFX* sprite, int32_t x, int32_t y)
        : m_engine(engine), m_sprite(const_cast<PUREGFX*>(sprite)), m_x(x), m_y(y)
    {
    }
    void drawAt(int32_t dx, int32_t dy) { m_engine.drawPureGfx(m_sprite, float(m_x + dx), float(m_y + dy), 0); }
    void draw() { drawAt(0, 0); }
    void draw(int16_t blend, uint32_t colour)
    {
        m_engine.setBlendFx(blend);
        m_engine.setColor(colour);
        draw();
    }

    // Paints eight copies around the position, p pixels away on each axis, in the engine's current
    // blend and colour. The middle is not painted.
    void outline(int32_t p)
    {
        const int32_t offsets[8][2] = {{-p, -p}, {0, -p}, {p, -p}, {-p, 0}, {p, 0}, {-p, p}, {0, p}, {p, p}};
        for (const auto& o : offsets)
            drawAt(o[0], o[1]);
    }
    // Four copies in a diamond of radius r. The phase restarts after 200 ms: now = 1250 gives 50 /
    // 200 = 0.25.
    void glow(uint32_t now)
    {
        const auto r = int32_t(CTransFunc::calc(kCurveWave, 1, 5, float(now % 200) / 200.0f));
        m_engine.setBlendFx(1);
        m_engine.setColor(0xFF404040);
        drawAt(r, 0);
        drawAt(0, -r);
        drawAt(-r, 0);
        drawAt(0, r);
    }
    // Mode 0 with parameter 0, which applyObjectGfxEffect sets for null, lands in the default
    // case.
    void modeTint(uint32_t mode)
    {
        switch (mode) {
            case 0x1000000: draw(); break;
            case 0x2000000: draw(0, 0xFF00FF00); break;
            case 0x3000000: draw(0, 0xFF808080); break;
            case 0x4000000: draw(1, 0xFF008000); break;
            case 0x5000000: draw(2, 0xFF808080); break;
            case 0x6000000: draw(1, 0xFF404040); break;
            default: break;  // other modes draw nothing
        }
    }
    // Expects s in 0 to 255; object masks it to a byte.
    void shield(uint32_t s, uint32_t now)
    {
        // Above 128 a white layer is added whose alpha climbs from 2 at s = 129 to 254 at s = 255.
        if (s > 128)
            draw(6, 0x00FFFFFF | ((2 * s) % 256) << 24);
        const float a = CTransFunc::calc(kCurveWave, -2, 2, float(now % 1000) / 1000.0f);
        const float b = CTransFunc::calc(kCurveLinear, 20, 0, float(s) / 255.0f);
        const auto g = uint32_t(int32_t(CTransFunc::calc(kCurveLate, 127, 0, float(s) / 255.0f)));
        const uint32_t colour = argb(255, 0, g, 0);
        m_engine.setBlendFx(1);
        // Moves on after 50 ms: step 0 has no white corner, steps 1 to 4 whiten corner white - 1.
        // At now = 1130, 22 % 5 = 2 picks corners[1].
        const uint32_t white = (now / 50) % 5;
        if (white == 0) {
            m_engine.setColor(colour);
        } else {
            uint32_t corners[4] = {colour, colour, colour, colour};
            corners[white - 1] = 0xFFFFFFFF;
            m_engine.setColors4(corners[0], corners[1], corners[2], corners[3]);
        }
        // a and b are percentages: a sum of 20 gives k = 1.2 and copies at 1.2, 1.14 and 1.08.
        const float k = (a + b) / 100.0f + 1.0f;
        for (const float factor : {1.0f, 0.95f, 0.9f}) {
            m_engine.pushScale(k * factor, -1, false);
            draw();
            m_engine.popScale();
        }
    }
    // The flags are tested independently, so several effects can stack; later ones paint over
    // earlier ones, which makes the order matter. w must reach at least index 8.
    void object(uint32_t flags, const uint32_t* w, uint32_t now)
    {
        if (flags & OGFX_HITFLASH) {
            draw(0, kLightGreen);
            const uint32_t c = w[0] & 0xFF;
            // The bound keeps 255 - 8 * c from going below zero and wrapping in argb: c = 29 still
            // gives 23, c = 32 would give -1.
            if (c < 30) {
                m_engine.setBlendFx(1);
                m_engine.pushInflate(-2, -2);
                m_engine.setColor(argb(255, 255 - 8 * c, 255 - 8 * c, 255 - 8 * c));
                draw();
                m_engine.popInflate();
            }
        }
        if (flags & OGFX_HIGHLIGHT)
            draw(0, kLightGreen);
        // The low byte of w[6] sets green and blue: 255 gives white, 0 pure red.
        if (flags & OGFX_DAMAGE)
            draw(0, argb(255, 255, w[6], w[6]));
        if (flags & OGFX_SHIELD)
            shield(w[8] & 0xFF, now);
        if (flags & (OGFX_FADEIN | OGFX_FADEOUT)) {
            const uint32_t f = w[2] & 0xFF;
            draw(1, argb(255, 255 - f, 255 - f, 255 - f));
            // Keeps blend 1 from the draw before. For f = 100 the first copy is grey 155, this one
            // has green 155 and blue 78.
            m_engine.setColor(argb(255, 0, 255 - f, 128 - f / 2));
            m_engine.pushInflate(3, int32_t(f / 10));
            draw();
            m_engine.popInflate();
        }
        const uint32_t party = partyColour();
        if (flags & OGFX_PARTYFADE) {
            const uint32_t c = w[0] & 0xFF;
            draw(4, blendARGB(0xFFFFFFFF, party, 0.3f));
            draw(4, argb(255, 255 - c, 255 - c, 255 - c));
        }
        if (flags & OGFX_PARTYSTRONG)
            draw(4, blendARGB(0xFF808080, party, 0.5f));
        if (flags & OGFX_DARKCOPY)
            draw(4, 0xFF303030);
    }

private:
    static uint32_t partyColour()
    {
        const int32_t n = g_gfxPartyColors.localParty;
        // A local party outside the table counts as opaque white.
        return n >= 0 && n < kGfxPartyCount ? g_gfxPartyColors.colors[n] : 0xFFFFFFFF;
    }

    CGfxEngine& m_engine;
    PUREGFX* m_sprite;
    int32_t m_x, m_y;
};

}  // namespace

void CGfxEngineBrimel::applyObjectGfxEffect(const ObjectGfxEffect* effect)
{
    m_effectObject = effect;
    if (!effect) {
        setPureGfxEffect(0, 0);
        return;
    }
    const uint32_t* words = effect->words;
    if (isRecording()) {
        // The recorded command runs later, so it gets its own copy of the words in the arena. When
        // not recording, the parameter points into the effect itself, which must then outlive the
        // drawing.
        auto* copy = static_cast<uint32_t*>(m_pArena->alloc(int32_t(sizeof effect->words)));
        std::memcpy(copy, effect->words, sizeof effect->words);
        words = copy;
    }
    setPureGfxEffect(effect->flags, CGfxPipeCmd::fromPtr(words));
}

void CGfxEngineBrimel::drawPureGfxEffect(CGfxEngine* engine, const PUREGFX* sprite, int32_t x, int32_t y,
                                         uint32_t mode, uintptr_t parameter)
{
    if (!engine || !sprite)
        return;
    EffectPainter painter(*engine, sprite, x, y);
    const uint32_t now = platform::monotonicMs();
    // Tested before the zero check because here the parameter is a distance, which may be 0, and
    // not a pointer.
    if (mode == kModeOutline) {
        painter.outline(int32_t(parameter));
        return;
    }
    if (parameter == 0) {
        if (mode == kModeGlow)
            painter.glow(now);
        else
            painter.modeTint(mode);
        return;
    }
    painter.object(mode, CGfxPipeCmd::asPtr<const uint32_t>(parameter), now);
}

}  // namespace zq
