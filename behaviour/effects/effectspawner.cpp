// The effect layer's entry point: effect objects of the built-in codes with plain defaults, bound
// to their handlers; none on a dedicated server.
#include "behaviour/effects/effectspawner.h"

#include "commands/gameshell.h"
#include "objects/drawing/animcounter.h"
#include "objects/effects/effectfields.h"
#include "objects/effects/effecthandlers.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/random/random.h"

#include <cstdio>

namespace zq {

namespace {

_OBJECT* g_otaoParent = nullptr;
uint32_t g_otaoTag = 0;
bool g_otaoBroadcast = true;

// Above this many objects in the main pool no effect is made.
constexpr int32_t kEffectPoolLimit = 7168;
// The plain defaults: half a second, white fading to clear.
constexpr int32_t kDefaultLifetime = 500;
constexpr uint32_t kDefaultFrom = 0xFFFFFFFF;
constexpr uint32_t kDefaultTo = 0x00FFFFFF;
constexpr int16_t kDebugBlend = 111;
constexpr int16_t kDefaultBox = 8;
constexpr int16_t kAnimFrames = 10;
constexpr int16_t kAnimFrameMs = kDefaultLifetime / kAnimFrames;
// Floating texts stay two seconds and climb 20 map units a second.
constexpr int32_t kTextLifetime = 2000;
constexpr float kTextRise = -20.0f;
constexpr float kSmokeRise = -20.0f;

using Handler = void(_OBJECT*);

Handler* drawHandlerOf(uint16_t code)
{
    switch (code) {
    case kFxSpark:
    case kFxSparkRing: return &drawSparkEffect;
    case kFxRect: return &drawRectEffect;
    case kFxFrameTimed: return &drawFrameEffectTimed;
    case kFxFrame: return &drawFrameEffect;
    case kFxText: return &drawTextEffect;
    case kFxLine: return &drawLineEffect;
    case kFxSmoke:
    case 0x8008:
    case kFxGlow:
    case kFxDebris:
    case kFxShockwave: return &drawMeshParticle;
    case kFxQuad: return &drawQuadParticle;
    case kFxCircle: return &drawCircleEffect;
    default: return nullptr;
    }
}

// The record of a new effect, or null (no world, no record free, too many objects). The
// allocation draws from the presentation generator and announces nothing.
_OBJECT* allocEffect(int16_t x, int16_t y, uint16_t code, Handler* draw)
{
    CObjectWorld& world = objectWorld();
    if (world.mainUsed.lObjectCnt > kEffectPoolLimit || !getFirstObjectPtr(&world.mainFree))
        return nullptr;
    const int32_t announce = world.announce;
    world.announce = 0;
    // The record's random word is drawn from the game's generator: its state is put back and the
    // word drawn again from the presentation generator.
    CRandom& game = currentRandom();
    const uint32_t state = game.state();
    const auto handle = uint32_t(handlerTable().add(HandlerKind::Draw, draw, "effect"));
    _OBJECT* e = world.allocObject(0, 0, x, y, 0, handle, &world.mainUsed, &world.mainFree);
    game.seed(state);
    world.announce = announce;
    if (!e)
        return nullptr;
    e->wRandom = uint16_t(visualRandom().next());
    e->sGfxRow = int16_t(code);
    e->sState = 1;
    e->sHostObjNr = -1;
    e->lLongValue = int32_t(g_otaoTag);
    if (g_otaoParent && g_otaoParent->lUniqueId != -1) {
        e->parentRef.sObjNr = g_otaoParent->sObjNr;
        e->parentRef.lUniqueId = g_otaoParent->lUniqueId;
    }
    setFxLifetime(*e, kDefaultLifetime);
    setFxColors(*e, kDefaultFrom, kDefaultTo);
    e->animChannels[0].sMode = kAnimNeverStarted;
    return e;
}

// The code's own words on top of the defaults.
void fillEffect(_OBJECT& e, uint16_t code, int32_t param)
{
    const bool hasParam = param != kOtaoNoParam;
    CRandom& random = visualRandom();
    switch (code) {
    case kFxSpark:
    case kFxSparkRing:
        setAnimationRange(e.animChannels[0], 0, kAnimFrames - 1, kAnimFrameMs, 0);
        setFxWord(e, kEffectRotation, int16_t(random.next() % 360));
        fxScale(e) = 1.0f;
        break;
    case kFxRect:
    case kFxFrame: {
        const int16_t size = hasParam && (param & 0xFF) ? int16_t(param & 0xFF) : kDefaultBox;
        e.sBoxWidth = e.sBoxHeight = size;
        e.fSubX -= float(size / 2);
        e.fSubY -= float(size / 2);
        writeRecordView<int16_t>(e, kEffectBlendMode, kDebugBlend);
        break;
    }
    case kFxFrameTimed:
    case kFxLine:
    case kFxCircle:
        e.timers[0].start(kDefaultLifetime, false);
        if (code == kFxLine && hasParam) {
            setFxWord(e, kEffectSecondX, int16_t((param >> 18) & 0x3FFF));
            setFxWord(e, kEffectSecondY, int16_t((param >> 4) & 0x3FFF));
        } else if (code == kFxCircle) {
            setFxWord(e, kEffectSecondX, hasParam ? int16_t((param >> 18) & 0x3FFF) : kDefaultBox);
            setFxWord(e, kEffectSecondY, hasParam ? int16_t(param & 0xF) : 0);
        } else {
            setFxWord(e, kEffectSecondX, int16_t(e.fSubX + kDefaultBox));
            setFxWord(e, kEffectSecondY, int16_t(e.fSubY + kDefaultBox));
        }
        break;
    case kFxText: {
        setFxLifetime(e, kTextLifetime);
        fxVelocity(e)[1] = kTextRise;
        char text[16];
        std::snprintf(text, sizeof text, "%d", int(param));
        setFxText(e, hasParam ? text : "");
        break;
    }
    case kFxQuad:
        setFxWord(e, kEffectSizeFrom, 100);
        setFxWord(e, kEffectSizeTo, 100);
        break;
    default:  // mesh particles
        setAnimationRange(e.animChannels[0], 0, kAnimFrames - 1, kAnimFrameMs, 0);
        e.timers[0].period = 0;
        setFxWord(e, kEffectScalePercent, 100);
        if (code == kFxSmoke)
            fxVelocity(e)[1] = kSmokeRise;
        break;
    }
    resolveEffectGfx(e);
}

_OBJECT* makeEffect(int16_t x, int16_t y, uint16_t code, int32_t param)
{
    if (gameShell().isDedicatedServer())
        return nullptr;
    Handler* draw = drawHandlerOf(code);
    if (!draw)
        return nullptr;
    _OBJECT* e = allocEffect(x, y, code, draw);
    if (e)
        fillEffect(*e, code, param);
    return e;
}

}  // namespace

bool addOtao(int16_t x, int16_t y, uint16_t code, int32_t param)
{
    dbgLog("(call) addOtao 0x%04X %d %d %d\n", unsigned(code), int(x), int(y), int(param));
    if (gameShell().isDedicatedServer())
        return false;
    makeEffect(x, y, code, param);
    return true;
}

bool addOtaoText(int16_t x, int16_t y, const char* text)
{
    dbgLog("(call) addOtao 0x%04X %d %d %s\n", unsigned(kFxText), int(x), int(y), text ? text : "");
    if (gameShell().isDedicatedServer())
        return false;
    if (_OBJECT* e = makeEffect(x, y, kFxText, kOtaoNoParam))
        setFxText(*e, text);
    return true;
}

int32_t countOwnedEffects(const _OBJECT& owner, uint32_t tag)
{
    int32_t count = 0;
    forEachObjectPtr(&objectWorld().mainUsed, [&](_OBJECT* e) {
        if (!e->bDeleted && isEffectObject(*e) && e->parentRef.sObjNr == owner.sObjNr &&
            e->parentRef.lUniqueId == owner.lUniqueId && (tag == 0 || uint32_t(e->lLongValue) == tag))
            ++count;
        return 0;
    });
    return count;
}

}  // namespace zq

namespace zq {

void setOtaoParent(_OBJECT* parent)
{
    g_otaoParent = parent;
}

_OBJECT* otaoParent()
{
    return g_otaoParent;
}

void setOtaoTag(uint32_t tag)
{
    g_otaoTag = tag;
}

uint32_t otaoTag()
{
    return g_otaoTag;
}

void setOtaoBroadcast(bool on)
{
    g_otaoBroadcast = on;
}

bool otaoBroadcast()
{
    return g_otaoBroadcast;
}

void do_obj_showLaserImpact(int32_t value, _OBJECT* object, int32_t jitter)
{
    if (!object)
        return;
    // A spark at the object's map point, lifted by the jitter (the value picks the spark's shade).
    dbgLog("(call) showLaserImpact %d %d %d %d\n", int(value), int(object->fSubX), int(object->fSubY), int(jitter));
    const bool broadcast = g_otaoBroadcast;
    g_otaoBroadcast = false;
    addOtao(int16_t(objectMapX(*object)), int16_t(objectMapY(*object) + float(jitter)), kFxSpark, value & 0x3);
    g_otaoBroadcast = broadcast;
}

}  // namespace zq
