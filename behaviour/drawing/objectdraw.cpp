// The drawing of units and buildings from their part tables, and the layers of their dme.
#include "behaviour/drawing/objectdraw.h"

#include "behaviour/developer/devvariables.h"
#include "behaviour/drawing/attachpoint.h"
#include "behaviour/drawing/colorscale.h"
#include "behaviour/drawing/parttable.h"
#include "behaviour/party/partycolors.h"
#include "behaviour/state/dme.h"
#include "commands/gameshell.h"
#include "commands/session/localparty.h"
#include "gfx/draw/drawsprites.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/puregfxlist.h"
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

// Draws an object sprite by sprite: drawObjectParts walks the part table, works out each part's
// direction, frame and screen position, then asks do_dme_getDrawLayers what the sprite's pass
// should look like. An answer of 0 means one plain draw; otherwise the sprite is drawn once per
// layer, in the order the layers were added. Plain and layer colours go through
// do_draw_applyLayer, which works in the object's fade value, while shadows multiply it into their
// level. One layer buffer serves all parts, so its contents hold only until the next pass query.
constexpr float kHeightToScreen = 1.176f;
constexpr float kShadowHeight = 512.0f;
constexpr int32_t kRectMargin = 10;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kClear = 0x00FFFFFFu;

// Not owned. Besides redirecting the drawing, a non-null engine makes drawObjectParts skip the
// shadow callback, so the installer must reset it to null before the engine goes away.
CGfxEngineBrimel* g_drawEngine = nullptr;

// Collects a pass's layers into the caller's buffer, never more than six.
class Layers {
public:
    explicit Layers(DrawLayer* out) : m_out(out) {}
    // Offsets are cut to whole pixels toward zero, so 7.5 becomes 7. A layer beyond the sixth is
    // dropped without notice, which keeps the writes inside a buffer of kMaxDrawLayers entries.
    void add(int16_t blend, uint32_t colour, float dx = 0.0f, float dy = 0.0f)
    {
        if (m_count < kMaxDrawLayers)
            m_out[m_count++] = {blend, colour, 0.0f, int16_t(dx), int16_t(dy)};
    }
    // With a level of 1 the result falls with height: 1 on the ground, 0.75 at height 128, 0 at
    // 512 and negative above that. The fade value is not included; drawObjectParts multiplies it
    // in.
    void shadow(float level, const _OBJECT& object)
    {
        if (m_count < kMaxDrawLayers)
            m_out[m_count++] = {0, 0, level * (kShadowHeight - object.fHeight) / kShadowHeight, 0, 0};
    }
    int32_t count() const { return m_count; }

private:
    DrawLayer* m_out;
    int32_t m_count = 0;
};

float sine(float degrees)
{
    return CDirection32::dirX(degrees);
}

bool halfTheCases()
{
    return (visualRandom().next() & 1) != 0;
}

uint32_t cellLong(int16_t row, int16_t column, int16_t value)
{
    return uint32_t(g_itemDb.getLong(row, column, value));
}

// The value out is the share already gone, so kind 1 at g 0.25 and kind 2 at g 0.75 look the same.
// Each pass gets exactly one layer; in this example the shadow keeps 0.75 of its level.
void fadeLayers(Layers& layers, int32_t kind, float g, const _OBJECT& object, int32_t pass, uint32_t own)
{
    // Kinds 1 and 3 fade out by g, kinds 2 and 4 in.
    const float out = (kind == 1 || kind == 3) ? g : 1.0f - g;
    if (pass == 0)
        layers.add(6, blendARGB(kWhite, kClear, out));
    else if (pass == 1)
        layers.shadow(1.0f - out, object);
    else
        layers.add(1, blendARGB(own, 0, out));
}

// Reached only for the normal pass; the shadow and colour passes of these kinds get no layers and
// are drawn plainly. Since layers replace the plain draw, each kind here must add a mode 0 layer,
// white or tinted, for the sprite itself. A kind without a case adds nothing and so looks as if no
// dme ran.
void normalOnlyLayers(Layers& layers, int32_t kind, float f, const _OBJECT& object)
{
    switch (kind) {
    case 7:
    case 8: {
        uint32_t c = cellLong(707, 347, 0);
        if (halfTheCases())
            c = blendARGB(c, kWhite, 0.2f);
        layers.add(4, c, -5, 0);
        layers.add(4, c, 5, 0);
        layers.add(4, c, 0, -5);
        layers.add(4, c, 0, 5);
        layers.add(0, kWhite);
        break;
    }
    case 10:
        layers.add(0, kWhite);
        layers.add(4, colorScaleRGB(cellLong(352, 348, 0), 1.0f - f));
        if (halfTheCases())
            layers.add(4, cellLong(352, 348, 1));
        break;
    case 11:
        layers.add(0, kWhite);
        layers.add(4, colorScaleRGB(0xFFFF0000u, f));
        break;
    case 12: layers.add(0, blendARGB(kWhite, 0xFF808080u, f)); break;
    case 13: layers.add(0, blendARGB(kWhite, 0xFF404040u, f)); break;
    case 14: layers.add(0, blendARGB(kWhite, 0xFF808080u, 1.0f - f)); break;
    case 15: {
        // The object number shifts the phase, so objects with different numbers need not pulse in
        // step. One degree lasts 30 units of game time, a full turn 10800.
        const float t = float((getGameTime() / 30 + object.sObjNr) % 360);
        const uint32_t p = colorScaleRGB(halfTheCases() ? 0xFFFFA000u : 0xFFFFFF00u, sine(t));
        const float k = f <= 0.1f ? 10.0f * f : 1.0f;
        const float l = f <= 0.5f ? 2.0f * f : (1.0f - f / 1.5f) * 2.0f;
        layers.add(4, p, 2, 0);
        layers.add(4, p, -2, 0);
        layers.add(4, p, 0, 2);
        layers.add(4, p, 0, -2);
        layers.add(0, blendARGB(kWhite, 0xFF404040u, k));
        layers.add(4, colorScaleRGB(0xFFFF0000u, l));
        break;
    }
    case 16: layers.add(0, blendARGB(kWhite, 0xFF404040u, 1.0f - f)); break;
    case 17: {
        const uint32_t c = colorScaleRGB(cellLong(351, 348, 0), 1.0f - f);
        const float d = g_itemDb.getFloat(351, 348, 1);
        // The copies spread along the drive direction as f grows. With d 30, f 0.5 and a direction
        // that lies wholly on X, they stand at 15, 10 and 7 pixels, the last cut from 7.5.
        const float dx = f * d * CDirection32::dirX32(object.sDriveDirection);
        const float dy = f * d * CDirection32::dirY32(object.sDriveDirection);
        layers.add(0, kWhite);
        layers.add(4, c, dx, dy);
        layers.add(4, c, dx / 1.5f, dy / 1.5f);
        layers.add(4, c, dx / 2.0f, dy / 2.0f);
        layers.add(4, colorScaleRGB(kWhite, 1.0f - f));
        break;
    }
    case 18:
    case 19:
    case 20: {
        const int16_t column = kind == 18 ? 526 : kind == 19 ? 528 : 527;
        layers.add(0, kWhite);
        layers.add(4, colorScaleRGB(cellLong(524, column, 0), 1.0f - f));
        break;
    }
    case 21:
    case 22: {
        const uint32_t c = colorScaleRGB(kind == 21 ? 0xFF808080u : kWhite, 1.0f - f);
        layers.add(0, kWhite);
        layers.add(4, c, -1, 0);
        layers.add(4, c, 1, 0);
        layers.add(4, c, 0, 1);
        layers.add(4, c, 0, -1);
        break;
    }
    default: break;
    }
}

// Where the object stands on screen for the normal and colour passes.
struct ScreenAt {
    float x = 0.0f;
    float y = 0.0f;
};

void drawPlainOrLayered(CGfxEngineBrimel& gfx, PUREGFX* sprite, const ScreenAt& at, const DrawLayer* layers,
                        int32_t count, uint32_t plainColour, int16_t plainBlend, const _OBJECT& object)
{
    if (count == 0) {
        do_draw_applyLayer(plainColour, plainBlend, &object);
        gfx.drawPureGfx(sprite, at.x, at.y, 0);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        do_draw_applyLayer(layers[i].colour, layers[i].blend, &object);
        gfx.drawPureGfx(sprite, at.x + float(layers[i].dx), at.y + float(layers[i].dy), 0);
    }
}

}  // namespace

CGfxEngineBrimel& objectDrawEngine()
{
    return g_drawEngine ? *g_drawEngine : g_gfxEngine;
}

void setObjectDrawEngine(CGfxEngineBrimel* engine)
{
    g_drawEngine = engine;
}

// The buffer must hold kMaxDrawLayers entries. Some kinds pick random shades on each call, so two
// calls in one frame can return different colours.
int32_t do_dme_getDrawLayers(DrawLayer* out, const _OBJECT* object, int32_t pass)
{
    if (!out || !object || object->sDme == 0)
        return 0;
    const int32_t kind = do_dme_getKind(object);
    const float f = do_dme_getProgress(object);
    const uint32_t own = do_obj_getPartyColor(object);
    Layers layers(out);
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4: {
        float g = f;
        // Objects of the local party stay at least half visible: kind 1 ends at g 0.5 instead of
        // 1, and kind 2 starts from 0.5. Kinds 3 and 4 fade fully for everyone.
        if (isLocalParty(object->sParty) && (kind == 1 || kind == 2))
            g = kind == 1 ? f / 2.0f : f / 2.0f + 0.5f;
        fadeLayers(layers, kind, g, *object, pass, own);
        break;
    }
    case 5:
    case 6: {
        const float e = kind == 5 ? f : 1.0f - f;
        if (pass == 0) {
            layers.add(6, blendARGB(kWhite, kClear, e));
            const uint32_t c = blendARGB(0xFF0040FFu, 0xFF000040u, e);
            // Three tinted copies swing up and down a quarter turn apart, reaching at most 5, 7
            // and 9 pixels.
            layers.add(1, c, 0, sine(360.0f * e) * 5.0f);
            layers.add(1, c, 0, sine(360.0f * e + 90.0f) * 7.0f);
            layers.add(1, c, 0, sine(360.0f * e + 180.0f) * 9.0f);
        } else if (pass == 1) {
            layers.shadow(1.0f - e, *object);
        } else {
            layers.add(1, blendARGB(own, 0, e));
        }
        break;
    }
    case 9: {
        if (pass == 0) {
            static constexpr float kShades[3][2] = {{3.0f, 1.0f}, {1.0f, 0.5f}, {0.5f, 0.25f}};
            // One of three brightness pairs is picked per call, so the tint flickers while it
            // moves from the first factor to the second, for example from 3 times the party colour
            // to 1 time.
            const float* k = kShades[visualRandom().next() % 3];
            layers.add(6, blendARGB(0x00000000u, kWhite, f));
            layers.add(4, blendARGB(colorScaleRGB(own, k[0]), colorScaleRGB(own, k[1]), f));
        } else if (pass == 1) {
            layers.shadow(f, *object);
        } else {
            layers.add(1, blendARGB(own, 0, 1.0f - f));
        }
        break;
    }
    default:
        if (pass == 0)
            normalOnlyLayers(layers, kind, f, *object);
        break;
    }
    return layers.count();
}

void do_draw_applyLayer(uint32_t colour, int16_t blend, const _OBJECT* object)
{
    // A fully shown object has exactly 1.0, because the fade steps clamp to that bound, and skips
    // the scaling. Modes above 6 keep their colour, as does a call without an object.
    if (object && object->fFade != 1.0f && blend <= 6) {
        if (blend == 2 || blend == 5)
            colour = colorScaleRGB(colour, object->fFade);
        else if (blend != 3)
            colour = colorScaleAlpha(colour, object->fFade);
    }
    CGfxEngineBrimel& gfx = objectDrawEngine();
    gfx.setBlendFx(blend);
    gfx.setColor(colour);
}

void drawObjectParts(_OBJECT* object)
{
    CGfxEngineBrimel& gfx = objectDrawEngine();
    if (!object || !gfx.isRecording())
        return;
    const CIDbCell* table = objectPartTable(*object);
    const int32_t parts = partCount(table);
    if (parts == 0)
        return;
    const GameView view = gameShell().view();
    const int32_t hidden = g_devVars.layerHideMask;
    DrawLayer layers[kMaxDrawLayers];
    // Only the first normal part that gets drawn sets the screen rectangle; later parts leave it
    // alone. If none is drawn, the object keeps its earlier rectangle.
    bool rectStored = false;
    // A direction kind outside 0..2 keeps the direction of the part before; the first part then
    // takes the drive direction.
    int32_t direction = object->sDriveDirection;
    for (int32_t i = 0; i < parts; ++i) {
        const PartEntry part = partAt(table, i);
        const bool channelled = part.channel >= 0 && part.channel <= 2;
        // A channel that has shown no frame yet (frame word -1) draws its first.
        const int32_t frame = channelled ? std::max<int32_t>(object->sAnimFrames[part.channel], 0) : 0;
        // Done before the sprite is looked up, so a part skipped below still passes its direction
        // on to a following part of unknown kind.
        if (part.directionKind == kDirectionDrive)
            direction = object->sDriveDirection;
        else if (part.directionKind == kDirectionAim)
            direction = object->sAimDirection;
        else if (part.directionKind == kDirectionNone)
            direction = 0;
        const AttachPoint offset = do_obj_getAttachPoint(part.channel, direction, object);

        SpriteDescriptor descriptor;
        if (!spriteDescriptor(object->sGroup, part.sprite, descriptor))
            continue;
        CPureGfxList* list = typeSpriteList(object->sGroup, part.sprite);
        if (!list)
            continue;
        // The remainder of a negative number is negative in C++, so 32 is added before the second
        // one: -1 becomes 31.
        const int32_t turned = ((direction % 32) + 32) % 32;
        // Each group of directions has its own block of frames: with 4 frames per block, divisor
        // 2, direction 5 and frame 3 the index is 4 * 2 + 3 = 11. A divisor of 32 puts all
        // directions in one block.
        const int32_t index = descriptor.framesPerBlock * (turned / descriptor.divisor) + frame;
        PUREGFX* sprite = index >= 0 ? list->getAt(size_t(index)) : nullptr;
        if (!sprite)
            continue;

        const ScreenAt at{object->fSubX + offset.x - float(view.left),
                          object->fSubY + offset.y - (object->fHeight + offset.z) / kHeightToScreen - float(view.top)};
        switch (descriptor.pass) {
        case kPassNormal: {
            if (hidden & kHideNormalParts)
                break;
            const int32_t count = do_dme_getDrawLayers(layers, object, kPassNormal);
            drawPlainOrLayered(gfx, sprite, at, layers, count, 0xFFFFFFFFu, 0, *object);
            // The colour is set directly rather than through do_draw_applyLayer, so the highlight
            // does not follow the object's fade.
            if (object->bBarFlag) {
                gfx.setColor(kHighlightColour);
                gfx.setBlendFx(kHighlightBlend);
                gfx.drawPureGfx(sprite, at.x, at.y, 0);
            }
            if (!rectStored) {
                rectStored = true;
                // Kept in map pixels, as the picking and the selection rectangle compare it.
                const int32_t left = int32_t(at.x) + sprite->sOffX + view.left;
                const int32_t top = int32_t(at.y) + sprite->sOffY + view.top;
                object->lScreenRect[0] = left - kRectMargin;
                object->lScreenRect[1] = top - kRectMargin;
                object->lScreenRect[2] = left + sprite->sWidth + kRectMargin;
                object->lScreenRect[3] = top + sprite->sHeight + kRectMargin;
            }
            break;
        }
        case kPassShadow: {
            if (hidden & kHideShadowParts)
                break;
            const int32_t count = do_dme_getDrawLayers(layers, object, kPassShadow);
            // On the program's engine the shadows go through the shadow-drawing callback the
            // application installs; a draw engine of its own draws them itself.
            const ShadowDrawCallback callback = g_drawEngine ? nullptr : shadowDrawCallback();
            const auto drawShadow = [&](int32_t sx, int32_t sy) {
                if (callback)
                    callback(sprite, sx, sy);
                else
                    gfx.drawPureGfxShadow(sprite, sx, sy);
            };
            // The shadow is not raised by fHeight as the sprite is; it shifts left by a quarter
            // and up by an eighth of sHeight plus the part's own height offset, so a sum of 64
            // gives 16 and 8 pixels.
            const float h = float(object->sHeight) + offset.z;
            const int32_t x = int32_t(float(int32_t(object->fSubX)) + offset.x - float(view.left) - h * 0.25f);
            const int32_t y = int32_t(float(int32_t(object->fSubY)) + offset.y - float(view.top) - h * 0.125f);
            if (count == 0) {
                gfx.setShadowLevelF((kShadowHeight - object->fHeight) / kShadowHeight * object->fFade);
                drawShadow(x, y);
                break;
            }
            for (int32_t k = 0; k < count; ++k) {
                gfx.setShadowLevelF(std::max(layers[k].shadow * object->fFade, 0.0f));
                drawShadow(x + layers[k].dx, y + layers[k].dy);
            }
            break;
        }
        case kPassColour: {
            if (hidden & kHideColourParts)
                break;
            const int32_t count = do_dme_getDrawLayers(layers, object, kPassColour);
            drawPlainOrLayered(gfx, sprite, at, layers, count, do_obj_getPartyColor(object), 1, *object);
            break;
        }
        default: break;
        }
    }
}

}  // namespace zq
