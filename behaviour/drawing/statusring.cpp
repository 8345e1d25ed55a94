// The status ring drawn above objects whose type has column 107.
#include "behaviour/drawing/statusring.h"

#include "behaviour/drawing/colorscale.h"
#include "behaviour/drawing/objectdraw.h"
#include "behaviour/party/partycolors.h"
#include "commands/gameshell.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/puregfxlist.h"
#include "platform/threads/clock.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/random/randompool.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resstring.h"
#include "zqgen_lib/time/gametime.h"

#include <cmath>
#include <iterator>
#include <unordered_map>

namespace zq {

namespace {

// Draws a turning, pulsing ring for an object and keeps the height it reached, by object number,
// for statusRingHeight to hand out later. do_obj_drawStatusRing takes the sprite, the style and
// the game time, stores the height, then sets the engine's drawing state and issues one base ring
// followed by further rings for styles 1 and 2. The height is stored before the sprite is tested,
// so it stays current even when nothing can be drawn. Each ring uses the engine settings made just
// before it, so the order of the set calls matters.
constexpr const char* kRingSprites = "tmline";
constexpr int16_t kColRace = 355;
constexpr int32_t kRingLift = 175;
constexpr int32_t kRingSegments = 5;
constexpr float kRingVertical = 0.5f;
constexpr int16_t kRingBlend = 1;
constexpr int16_t kHiddenRingHeight = 24;
constexpr uint32_t kGrey = 0xFF808080u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

RingClock g_ringClock = nullptr;
// The ring heights by object number.
std::unordered_map<int32_t, int16_t> g_ringHeights;

uint32_t systemMs()
{
    // The clock is asked again on each drawing, so a newly installed one takes effect at once.
    return g_ringClock ? g_ringClock() : platform::monotonicMs();
}

float fraction(double value)
{
    return float(value - std::floor(value));
}

// The "tmline" sprites: resolved on first use; a name that does not resolve is not looked up again
// (until the graphics are unloaded, which forgets every resolution).
CResString& ringSprites()
{
    static CResString name{kRingSprites};
    return name;
}

PUREGFX* ringSprite()
{
    // The cast gives null both for an unresolved name and for a resource of another class; the
    // caller then draws no ring.
    auto* list = dynamic_cast<CPureGfxList*>(ringSprites().getGfx(true));
    return list ? list->getAt(0) : nullptr;
}

}  // namespace

void forgetStatusRingSprites()
{
    // The owner is read and told to drop the name first, while the name still knows it.
    CResString& name = ringSprites();
    if (CResFinder* owner = name.owner())
        owner->remove(&name);
    name.reset();
}

int16_t statusRingHeight(const _OBJECT& object)
{
    // find leaves the map unchanged, where operator[] would add an entry for each object merely
    // asked about.
    const auto found = g_ringHeights.find(object.sObjNr);
    return found == g_ringHeights.end() ? int16_t(0) : found->second;
}

void setStatusRingClock(RingClock clock)
{
    g_ringClock = clock;
}

void do_obj_drawStatusRing(_OBJECT* object)
{
    CGfxEngineBrimel& gfx = objectDrawEngine();
    if (!object || !gfx.isRecording())
        return;
    // For a draw of 0 to 24 this gives 0.50 to 0.74, so the doubled factor below brightens the
    // colour by 1.0 to 1.48, a flicker. The number is drawn even for the hidden style.
    const float j = float(visualRandom().next() % 25 + 50) / 100.0f;
    PUREGFX* sprite = ringSprite();
    const int32_t style = g_itemDb.getLong(object->sGroup, kColRace, 0);
    if (style == kRingStyleHidden) {
        g_ringHeights[object->sObjNr] = kHiddenRingHeight;
        return;
    }
    const int32_t clock = getGameTime();
    // The angle moves one step per 40 clock units. A dirX of 0 gives scale 1.0 and height 125; a
    // dirX of 1 gives 1.12 and 140.
    const float pulse = CDirection32::dirX(float((clock / 40) % 360)) * 15.0f / float(kRingRadius) + 1.0f;
    g_ringHeights[object->sObjNr] = int16_t(pulse * float(kRingRadius));
    // An empty or missing sprite list: the ring draws nothing.
    if (!sprite)
        return;

    static const float kNoOffset[3] = {0.0f, 0.0f, 0.0f};
    gfx.setBlendFx(kRingBlend);
    gfx.setMeshOffset(kNoOffset);
    gfx.setAngles(float((clock / 200) % 360), 0.0f);
    const int32_t party = object->sParty;
    // A party outside the colour table keeps colour 0.
    uint32_t colour = 0;
    if (party >= 0 && party < int32_t(std::size(g_partyColors)))
        colour = colorScaleRGB(colorScaleRGB(g_partyColors[party], g_partyColorFactor2[party]), 2.0f * j);
    gfx.setColor(colour);
    gfx.setLineWidth(48);
    gfx.setMeshScale(pulse);

    const GameView view = gameShell().view();
    const int32_t x = int32_t(objectMapX(*object)) - view.left;
    const int32_t y = int32_t(objectMapY(*object)) - view.top - kRingLift;
    const auto ring = [&](float u0, float v0, float u1, float repeat) {
        gfx.drawPureGfxRing(sprite, x, y, kRingRadius, kRingSegments, kRingVertical, GfxBandUV{u0, v0, u1, repeat});
    };
    ring(0.875f, 0.0f, 1.0f, 1.0f);
    gfx.setLineWidth(32);
    if (style == 1) {
        // The cast to uint16_t keeps the remainder within 0 to 99, so the texture offset lies
        // between 0 and 0.99.
        const float f1 = float(uint16_t(randomPoolGet(0)) % 100) / 100.0f;
        const float f2 = float(uint16_t(randomPoolGet(1)) % 100) / 100.0f;
        gfx.setColor(kGrey);
        gfx.setMeshScale(pulse);
        ring(0.0f, f1, 0.125f, 1.0f);
        gfx.setColor(kGrey);
        gfx.setMeshScale(pulse);
        ring(0.0f, f2, 0.125f, 1.0f);
    } else if (style == 2) {
        // The division is done in double because float no longer holds every millisecond above
        // 16777216, under five hours.
        const double t = double(systemMs());
        gfx.setColor(kWhite);
        gfx.setLineWidth(10);
        // Subtracting from 1 makes this band run against the others: at t = 750 the offset is
        // 0.75, at 1500 it is 0.5.
        ring(0.625f, 1.0f - fraction(t / 3000.0), 0.75f, 20.0f);
        gfx.setColor(kWhite);
        gfx.setLineWidth(5);
        ring(0.625f, 1.0f - fraction(t / 3000.0), 0.75f, 20.0f);
        gfx.setColor(kGrey);
        gfx.setLineWidth(16);
        ring(0.25f, fraction(t / 1000.0), 0.375f, 1.0f);
        gfx.setColor(kGrey);
        gfx.setLineWidth(24);
        ring(0.25f, fraction(t / 4500.0), 0.375f, 2.0f);
        gfx.setColor(kGrey);
        gfx.setLineWidth(24);
        ring(0.25f, fraction(t / 4500.0), 0.375f, 2.0f);
    }
    gfx.setLineWidth(1);
}

}  // namespace zq
