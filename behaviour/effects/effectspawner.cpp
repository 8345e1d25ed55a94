// The effect layer: the spawner's context and text table, the debug palette, mirroring of calls,
// and the effect objects of the built-in codes and of configurable effect rows.
#include "behaviour/effects/effectspawner.h"

#include "behaviour/party/party.h"
#include "commands/gameshell.h"
#include "commands/session/localparty.h"
#include "gfx/sprites/puregfxlist.h"
#include "objects/drawing/animcounter.h"
#include "objects/effects/effectfields.h"
#include "objects/effects/effecthandlers.h"
#include "objects/messages/groupmessages.h"
#include "objects/world/objectptrs.h"
#include "objects/world/effectrecords.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/idbcell.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/resources/resstring.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace zq {

namespace {

struct OtaoContext {
    _OBJECT* parent = nullptr;
    uint32_t tag = 0;
    bool broadcast = true;
    bool mirroring = false;
    int16_t paramRow = 0;
    int16_t angleOffset = 0;
    float offset[3] = {};
    bool cullToView = false;
    bool attach = true;
    int32_t startDelay = 0;
};

OtaoContext g_otao;
// Texts of 0x8005 waiting for their effect: the effect's parameter is the index.
std::vector<std::optional<std::string>> g_otaoTexts;

constexpr uint16_t kCodeText = 0x8005;
constexpr uint16_t kCodeExplosionBig = 0x8009;
constexpr int32_t kCullMargin = 256;
constexpr int32_t kDefaultLifetime = 500;
constexpr int32_t kTickerLifetime = 750;
constexpr int16_t kDebugKind = 111;
constexpr int32_t kDefaultMark = 0x0708;  // white (palette 7), 8 x 8
constexpr int16_t kDefaultSize = 8;
constexpr int32_t kDefaultConfigurableLife = 1000;
constexpr int16_t kDebugBias = 1024;
constexpr int32_t kTextLifetime = 2000;
constexpr float kTextRise = -30.0f;
constexpr int16_t kGraphicColumn = 170;
constexpr int32_t kValuesPerVariant = 18;

constexpr uint32_t kPalette[24] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF,
                                   0xFFFFFFFF, 0xFFFFFFFF, 0xFF800000, 0xFF008000, 0xFF000080, 0xFF808000,
                                   0xFF800080, 0xFF008080, 0xFFFFFFFF, 0xFF808080, 0xFF400000, 0xFF004000,
                                   0xFF000040, 0xFF404000, 0xFF400040, 0xFF004040, 0xFFFFFFFF, 0xFF404040};

using Handler = void(_OBJECT*);

int32_t vrand(int32_t n)
{
    return n > 0 ? int32_t(visualRandom().next() % uint32_t(n)) : 0;
}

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
    case kFxGlow:
    case kFxShockwave: return &drawMeshParticle;
    case kFxQuad:
    case kFxDebris: return &drawQuadParticle;
    case kFxCircle: return &drawCircleEffect;
    default: return nullptr;
    }
}

// The record of a new effect, or null (no record free). The allocation draws from the presentation
// generator and announces nothing.
_OBJECT* allocEffect(int16_t x, int16_t y, uint16_t code, Handler* draw, Handler* process)
{
    CObjectWorld& world = objectWorld();
    // Effects take the records of their own range: a dedicated server makes none, and the world's
    // objects must get the same numbers and unique ids there as in a window game.
    reserveEffectRecords(world);
    if (!getFirstObjectPtr(&effectFreeRecords(world)))
        return nullptr;
    const int32_t announce = world.announce;
    world.announce = 0;
    // The record's random word is drawn from the game's generator: its state is put back and the
    // word drawn again from the presentation generator.
    CRandom& game = currentRandom();
    const uint32_t state = game.state();
    const auto drawHandle = uint32_t(handlerTable().add(HandlerKind::Draw, draw, "effect"));
    const auto processHandle =
        process ? uint32_t(handlerTable().add(HandlerKind::Process, process, "effect")) : 0u;
    _OBJECT* e = world.allocObject(0, 0, x, y, processHandle, drawHandle, &world.mainUsed, &effectFreeRecords(world));
    game.seed(state);
    world.announce = announce;
    if (!e)
        return nullptr;
    e->wRandom = uint16_t(visualRandom().next());
    e->sGfxRow = int16_t(code);
    e->sState = 1;
    e->sHostObjNr = -1;
    e->lLongValue = int32_t(g_otao.tag);
    e->parentRef.clear();
    if (g_otao.parent && g_otao.parent->lUniqueId != -1) {
        e->parentRef.sObjNr = g_otao.parent->sObjNr;
        e->parentRef.lUniqueId = g_otao.parent->lUniqueId;
    }
    e->animChannels[0].sMode = kAnimNeverStarted;
    e->timers[0].period = 0;
    return e;
}

void setMesh(_OBJECT& e, const char* name)
{
    e.hGfx[2] = effectGfxHandle(name);
}

void setSprites(_OBJECT& e, const char* name)
{
    e.hGfx[0] = effectGfxHandle(name);
}

int32_t spriteCount(const _OBJECT& e)
{
    CResString* res = effectGfx(e.hGfx[0]);
    auto* list = res ? dynamic_cast<CPureGfxList*>(res->getGfx(true)) : nullptr;
    return list ? int32_t(list->size()) : 0;
}

void startLifeTimer(_OBJECT& e, int32_t ms)
{
    e.timers[0].start(ms, false);
    e.timers[0].elapsed = 0;
}

// Dust puffs (0x8001, 0x800B): jittered by one unit, ten frames.
void fillDust(_OBJECT& e)
{
    e.fSubX += float(vrand(3) - 1);
    e.fSubY += float(vrand(3) - 1);
    setAnimationRange(e.animChannels[0], 0, 9, int16_t(40 + vrand(15)), 0);
    e.sDrawBias = 20;
}

void fillSmoke(_OBJECT& e, int32_t param)
{
    const int32_t variant = param & 0xFF;
    setFxColors(e, 0xFF404080, 0xFF000000);
    writeRecordView<int16_t>(e, kEffectBlendMode, 1);
    setAnimationRange(e.animChannels[0], 0, 31, 46, 0);
    setFxWord(e, kEffectRotationTo, int16_t(param >> 16));
    setFxWord(e, kEffectScalePercent, 100);
    e.sDrawBias = 256;
    float* v = fxVelocity(e);
    v[0] = v[1] = v[2] = 0.0f;
    static const char* const kTurning[3] = {"Gen_SmokeTurning1", "Gen_SmokeTurning2", "Gen_SmokeTurning3"};
    e.hGfx[2] = 0;
    switch (variant) {
    case 0:
    case 1:
    case 2: setMesh(e, kTurning[variant]); break;
    case 3:
        setMesh(e, "Gen_SmokeStatic");
        writeRecordView<int16_t>(e, kEffectBlendMode, 2);
        setFxColors(e, 0xFF808080, 0xFF000000);
        v[1] = -20.0f - float(vrand(30)) / 2.5f;
        setAnimationRange(e.animChannels[0], 0, 31, int16_t((1000 + vrand(1000)) / 32), 0);
        break;
    case 4:
        setMesh(e, "Gen_BurnParticle");
        v[1] = -15.0f;
        setFxColors(e, 0xFFFFFFFF, 0xFF808080);
        setAnimationRange(e.animChannels[0], 0, 31, 62, 0);
        break;
    case 5:
        setMesh(e, "Gen_SmokeTurning3");
        setFxColors(e, 0xFF101020, 0xFF000000);
        v[1] = -3.0f - float(vrand(61)) / 10.0f;
        v[0] = -3.0f - float(vrand(61)) / 10.0f;
        break;
    case 6:
        setMesh(e, "Gen_SmokeTurning3");
        setAnimationRange(e.animChannels[0], 0, 31, 5, 0);
        break;
    case 100:
    case 101:
    case 102: {
        setMesh(e, kTurning[variant - 100]);
        v[1] = -2.0f - float(vrand(10)) / 10.0f;
        const uint32_t g = uint32_t(param >> 8) & 0xFF;
        setFxColors(e, g ? 0xFF000000u | g << 16 | g << 8 | g : 0xFF404040u, 0xFF000000);
        setAnimationRange(e.animChannels[0], 0, 31, 31, 0);
        break;
    }
    default: break;  // no shape
    }
    setFxWord(e, kEffectRotation, int16_t(vrand(360)));
}

void fillExplosion(_OBJECT& e, uint16_t code, int32_t param)
{
    setMesh(e, "Gen_rect10x10");
    setSprites(e, code == kCodeExplosionBig ? "WAD_BigExplosion" : "WAD_LittleExplosion");
    setFxColors(e, 0xFFFFFFFF, 0xFFFFFFFF);
    writeRecordView<int16_t>(e, kEffectBlendMode, 1);
    setFxWord(e, kEffectFrameFrom, 0);
    setFxWord(e, kEffectFrameTo, int16_t(std::max(spriteCount(e) - 1, 0)));
    // The first time word ((param >> 16) x 100 ms) is how long the pictures run (a second when
    // 0); the second, 3 s later, ends the fade the draw routine keeps to the same clock.
    const int32_t shown = std::clamp(int32_t(int16_t(param >> 16)) * 100, 0, 0xFFFF - 3000);
    fxStartDelay(e) = 0;
    setFxLifetime(e, shown > 0 ? shown : 1000);
    setFxWord(e, kEffectSizeFrom, 100);
    setFxWord(e, kEffectSizeTo, 100);
    const int16_t angle = int16_t(vrand(360));
    setFxWord(e, kEffectRotation, angle);
    setFxWord(e, kEffectRotationTo, int16_t(angle + vrand(18) - 9));
    setFxWord(e, kEffectSizeCurve, int16_t(param & 0xFFFF));
    e.sDrawBias = 500;
}

// The built-in code's words (the draw routines' views of them).
void fillBuiltIn(_OBJECT& e, uint16_t code, int32_t param)
{
    switch (code) {
    case kFxSpark:
        fillDust(e);
        if (param >= 0 && param <= 3) {
            static constexpr uint32_t kTints[4] = {0xFF282828, 0xFF806428, 0xFF646428, 0xFF3C3C28};
            setFxColors(e, kTints[param], kTints[param]);
        } else {
            setFxColors(e, 0xFFFFFFFF, 0xFFFFFFFF);
        }
        fxScale(e) = 1.0f;
        setFxWord(e, kEffectRotation, int16_t(vrand(360)));
        setMesh(e, "G3D_spark");
        break;
    case kFxSparkRing: {
        fillDust(e);
        const bool small = (param >> 16) == 1;
        const uint32_t tint = small ? 0xFF141414 : 0xFF282828;
        setFxColors(e, tint, tint);
        fxScale(e) = small ? 0.6f : 1.0f + float(vrand(6)) / 15.0f;
        setFxWord(e, kEffectRotation, int16_t(param & 0xFFFF));
        setMesh(e, "G3D_spark");
        break;
    }
    case kFxRect:
    case kFxFrame: {
        // Centred on the point: the size is param & 0xFF (without a parameter a white 8 x 8).
        if (param == kOtaoNoParam)
            param = kDefaultMark;
        const int32_t half = (param >> 1) & 0x7F;
        e.fSubX -= float(half);
        e.fSubY -= float(half);
        const uint32_t tint = fxPaletteColor((param >> 8) & 0xFF);
        setFxColors(e, tint, tint);
        writeRecordView<int16_t>(e, kEffectBlendMode, kDebugKind);
        e.sBoxWidth = e.sBoxHeight = int16_t(param & 0xFF);
        e.sDrawBias = kDebugBias;
        // The high word is the display time (0: the default half second).
        const int32_t shown = param >> 16;
        setFxWord(e, kEffectRotation, int16_t(shown));
        setFxLifetime(e, shown > 0 ? shown : kDefaultLifetime);
        break;
    }
    case kFxFrameTimed:
        // A path marker: an 8 x 8 frame from the point; the parameter's words are kept.
        setFxColors(e, 0xFFFFFFFF, 0);
        setFxWord(e, kEffectSecondX, int16_t(e.fSubX + kDefaultSize));
        setFxWord(e, kEffectSecondY, int16_t(e.fSubY + kDefaultSize));
        if (param != kOtaoNoParam) {
            setFxWord(e, kEffectRotationTo, int16_t(param & 0xFFFF));
            setFxWord(e, kEffectRotation, int16_t(param >> 16));
        }
        startLifeTimer(e, kTickerLifetime);
        break;
    case kFxText:
        setFxWord(e, kEffectRotation, 2500);
        e.sDrawBias = kDebugBias;
        setFxLifetime(e, kTextLifetime);
        fxVelocity(e)[1] = kTextRise;
        // The text waits in the table under the parameter; the effect takes it over.
        if (param >= 0 && size_t(param) < g_otaoTexts.size() && g_otaoTexts[size_t(param)]) {
            setFxText(e, g_otaoTexts[size_t(param)]->c_str());
        } else {
            setFxText(e, "");
        }
        break;
    case kFxLine:
        // Without a parameter a white line 8 units down and right.
        if (param == kOtaoNoParam) {
            setFxColors(e, 0xFFFFFFFF, 0);
            setFxWord(e, kEffectSecondX, int16_t(e.fSubX + kDefaultSize));
            setFxWord(e, kEffectSecondY, int16_t(e.fSubY + kDefaultSize));
        } else {
            setFxColors(e, fxPaletteColor(param & 0xF), 0);
            setFxWord(e, kEffectSecondX, int16_t((param >> 18) & 0x3FFF));
            setFxWord(e, kEffectSecondY, int16_t((param >> 4) & 0x3FFF));
        }
        startLifeTimer(e, kTickerLifetime);
        break;
    case kFxCircle:
        // Without a parameter a white outline of radius 8.
        if (param == kOtaoNoParam) {
            setFxColors(e, 0xFFFFFFFF, 0);
            setFxWord(e, kEffectSecondX, kDefaultSize);
            setFxWord(e, kEffectSecondY, 0);
        } else {
            setFxColors(e, fxPaletteColor((param >> 4) & 0x3FFF), 0);
            setFxWord(e, kEffectSecondX, int16_t((param >> 18) & 0x3FFF));
            setFxWord(e, kEffectSecondY, int16_t(param & 0xF));
        }
        startLifeTimer(e, kTickerLifetime);
        break;
    case kFxSmoke: fillSmoke(e, param == kOtaoNoParam ? 0 : param); break;
    case kFxQuad:
    case kFxDebris: fillExplosion(e, code, param); break;
    case kFxGlow:
        setMesh(e, "Gen_WhiteCircle_Smooth");
        setFxColors(e, fxPaletteColor((param >> 8) & 0xFF), 0xFF000000);
        writeRecordView<int16_t>(e, kEffectBlendMode, 1);
        // One frame, shown for (param >> 16) ms.
        setAnimationRange(e.animChannels[0], 0, 0, int16_t(std::clamp(param >> 16, 1, 0x7FFF)), 0);
        setFxWord(e, kEffectScalePercent, int16_t((param & 0xFF) * 100));
        setFxWord(e, kEffectRotation, 0);
        e.sDrawBias = 512;
        break;
    case kFxShockwave:
        setMesh(e, "fx_shockwave01");
        setFxColors(e, 0xFFFFFFFF, 0xFF000000);
        writeRecordView<int16_t>(e, kEffectBlendMode, 4);
        setAnimationRange(e.animChannels[0], 0, 32, 35, 0);
        setFxWord(e, kEffectRotationTo, int16_t(param & 0xFFFF));
        setFxWord(e, kEffectRotation, int16_t(param >> 16));
        setFxWord(e, kEffectScalePercent, 100);
        e.sDrawBias = 512;
        fxPlaceByShape(e);
        break;
    default: break;
    }
}

// One value of the configurable effect's group: value index 18v + k of the multi-value cell (an
// index outside the cell reads 0); a range [a; b] is drawn from a..b.
class EffectValues {
public:
    EffectValues(const CIDbCell* cell, int32_t variant) : m_cell(cell), m_base(variant * kValuesPerVariant) {}
    const CIDbCell* at(int32_t k) const
    {
        if (!m_cell)
            return nullptr;
        const auto index = int16_t(m_base + k);
        if (!m_cell->isMultiValue())
            return index == 0 ? m_cell : nullptr;
        return m_cell->getCell(index);
    }
    int32_t count(int32_t k) const
    {
        const CIDbCell* c = at(k);
        return c ? c->getCount() : 0;
    }
    int32_t longAt(int32_t k, int32_t n = 0) const
    {
        const CIDbCell* c = at(k);
        return c ? c->getLong(int16_t(n)) : 0;
    }
    float floatAt(int32_t k, int32_t n = 0) const
    {
        const CIDbCell* c = at(k);
        return c ? c->getFloat(int16_t(n)) : 0.0f;
    }
    float range(int32_t k) const
    {
        const CIDbCell* c = at(k);
        if (!c)
            return 0.0f;
        const float a = c->getFloat(0);
        if (c->getCount() < 2)
            return a;
        const float b = c->getFloat(1);
        return a + float(vrand(1000)) * (b - a) / 999.0f;
    }

private:
    const CIDbCell* m_cell;
    int32_t m_base;
};

// The colour pattern (value 5: one to three colour words, a fourth value the middle point; value
// 6 the sub-mode) and the size pattern (value 7: one to three sizes and the middle point; value 8
// the sub-mode). Three values imply a middle point of 0.5. A random pick is drawn once.
// A pattern whose only value is 0 (an entry's unset value) counts as none: white, scale 1.
int32_t patternCount(const EffectValues& values, int32_t k)
{
    const int32_t n = std::clamp(values.count(k), 0, 4);
    return n == 1 && values.floatAt(k) == 0.0f ? 0 : n;
}

void fillPatterns(_OBJECT& e, const EffectValues& values)
{
    const int32_t colours = patternCount(values, 5);
    uint32_t c[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    for (int32_t i = 0; i < std::min(colours, 3); ++i)
        c[i] = uint32_t(values.longAt(5, i));
    if (colours == 1)
        c[1] = c[2] = c[0];
    else if (colours == 2)
        c[2] = c[1];
    setFxColors(e, c[0], c[1]);
    writeRecordView<uint32_t>(e, kParticleColor3, c[2]);
    writeRecordView<float>(e, kParticleColorMid, colours == 4 ? values.floatAt(5, 3) : 0.5f);
    writeRecordView<uint8_t>(e, kParticleColorMode, uint8_t(colours));
    writeRecordView<uint8_t>(e, kParticleColorSub, uint8_t(values.longAt(6)));
    writeRecordView<uint8_t>(e, kParticleColorPick, uint8_t(vrand(colours >= 3 ? 3 : 2)));
    const int32_t sizes = patternCount(values, 7);
    float z[3] = {1.0f, 1.0f, 1.0f};
    for (int32_t i = 0; i < std::min(sizes, 3); ++i)
        z[i] = values.floatAt(7, i);
    if (sizes == 1)
        z[1] = z[2] = z[0];
    else if (sizes == 2)
        z[2] = z[1];
    for (int32_t i = 0; i < 3; ++i)
        writeRecordView<float>(e, kParticleSize1 + size_t(4 * i), z[i]);
    writeRecordView<float>(e, kParticleSizeMid, sizes == 4 ? values.floatAt(7, 3) : 0.5f);
    writeRecordView<uint8_t>(e, kParticleSizeMode, uint8_t(sizes));
    writeRecordView<uint8_t>(e, kParticleSizeSub, uint8_t(values.longAt(8)));
    writeRecordView<uint8_t>(e, kParticleSizePick, uint8_t(vrand(sizes >= 3 ? 3 : 2)));
}

// Attachment to the parent by mode: a follower starts at the parent's fraction of a map unit and
// its height (modes 4 and 5 on the ground; mode 10 at the parent's group's point) and, staying
// attached, goes on following it; the
// direction of travel turns the effect to the parent's drive direction (its angle in degrees, the
// direction itself the second word); the direction of speed to the parent's movement vector.
void attachToParent(_OBJECT& e, _OBJECT& parent, int32_t mode)
{
    switch (particleAttachKind(mode)) {
    case ParticleAttach::Follow: {
        const float px = objectMapX(parent);
        const float py = objectMapY(parent);
        e.fSubX += px - std::trunc(px);
        e.fSubY += py - std::trunc(py);
        e.fHeight = mode == 4 || mode == 5 ? 0.0f : parent.fHeight;
        writeRecordView<float>(e, kParticleParentX, px);
        writeRecordView<float>(e, kParticleParentX + 4, py);
        writeRecordView<float>(e, kParticleParentX + 8, parent.fHeight);
        placeAttachedParticle(e, parent);
        break;
    }
    case ParticleAttach::Travel:
        setFxWord(e, kEffectRotation, int16_t(CDirection32::dirToAngle(parent.sDriveDirection)));
        setFxWord(e, kEffectRotationTo, parent.sDriveDirection);
        break;
    case ParticleAttach::Speed: {
        const float vx = readRecordView<float>(parent, kMovementVectorX);
        const float vy = readRecordView<float>(parent, kMovementVectorY);
        setFxWord(e, kEffectRotation, int16_t(vx != 0.0f || vy != 0.0f ? CDirection32::vectorToAngle(vx, vy) : 0.0f));
        setFxWord(e, kEffectRotationTo, 0);
        break;
    }
    case ParticleAttach::None: break;
    }
}

// A configurable effect: the code is the item-database row of the effect type. Nothing is made
// when the row names no graphic.
_OBJECT* makeConfigurable(int16_t x, int16_t y, uint16_t code, int32_t param)
{
    const auto row = int16_t(code);
    const char* graphic = row >= 0 ? g_itemDb.getString(row, kGraphicColumn, 0) : nullptr;
    if (!graphic || !*graphic)
        return nullptr;
    _OBJECT* e = allocEffect(x, y, code, &drawAttachedParticle, &processAttachedParticle);
    if (!e)
        return nullptr;
    resolveEffectGfx(*e);
    const int32_t column = param == kOtaoNoParam ? 0 : int32_t(uint32_t(param) >> 16);
    const int32_t variant = int16_t(param == kOtaoNoParam ? 0 : param & 0xFFFF);
    const CIDbCell* cell = column > 0 && column <= 0x7FFF ? g_itemDb.getCell(g_otao.paramRow, int16_t(column)) : nullptr;
    const EffectValues values(cell, variant);
    setFxWord(*e, kEffectRotationTo, int16_t(column));
    e->sDrawBias = int16_t(values.longAt(2));
    writeRecordView<int16_t>(*e, kEffectBlendMode, int16_t(values.longAt(4)));
    fillPatterns(*e, values);
    float speed = 1.0f;
    if (values.floatAt(17) > 0.0f)
        speed = values.floatAt(17);
    const float total = values.range(9) / speed;
    const float perFrame = values.range(10) / speed;
    const bool stay = values.longAt(11) != 0;
    float* v = fxVelocity(*e);
    v[0] = values.range(12) * speed;
    v[1] = values.range(13) * speed;
    v[2] = values.range(14) * speed;
    setFxWord(*e, kEffectRotation, int16_t(int32_t(values.range(15)) + g_otao.angleOffset));
    int32_t life = int32_t(values.range(16));
    // Animation over the graphic's frames.
    const int32_t frames = effectMeshFrames(*e);
    if (perFrame > 0.0f)
        setAnimationRange(e->animChannels[0], 0, int16_t(frames - 1), int16_t(std::max(perFrame, 1.0f)), 1);
    else if (total > 0.0f)
        setAnimationRange(e->animChannels[0], 0, int16_t(frames - 1),
                          int16_t(std::max(total / float(frames), 1.0f)), stay ? 1 : 0);
    if (life <= 0)
        life = int32_t(total);
    // An effect started without values (an emitter's entry) lives a second.
    if (life <= 0 && !cell)
        life = kDefaultConfigurableLife;
    setFxLifetime(*e, std::clamp(life, 0, 0xFFFF));
    // Attachment to the parent, unless the caller switched the attachment step off.
    const int32_t mode = values.longAt(3);
    _OBJECT* parent = g_otao.attach ? g_otao.parent : nullptr;
    if (parent && particleAttachKind(mode) != ParticleAttach::None) {
        writeRecordView<int16_t>(*e, kParticleAttach, int16_t(mode));
        attachToParent(*e, *parent, mode);
    }
    // Only a follower that stays attached keeps its parent (its owner's effect list).
    if (!stay || !parent || particleAttachKind(mode) != ParticleAttach::Follow) {
        e->parentRef.clear();
        writeRecordView<int16_t>(*e, kParticleAttach, 0);
    }
    e->fSubX += g_otao.offset[0];
    e->fSubY += g_otao.offset[1];
    e->fHeight += g_otao.offset[2];
    e->sHeight = int16_t(e->fHeight);
    fxPlaceByShape(*e);
    // Hidden in the local player's fog with nothing to follow: gone at once.
    if (!g_otao.parent) {
        CFOWMap* fog = partyFowMap(getLocalParty());
        if (fog && fog->isDarkAt(int32_t(e->fSubX), int32_t(e->fSubY - e->fHeight / 1.176f)))
            e->bDeleted = 1;
    }
    return e;
}

// A start delay: mesh particles and configurable effects wait for their ticker's period, the
// textured squares count their start delay down; the other kinds start at once.
void delayStart(_OBJECT& e, uint16_t code)
{
    Handler* const draw = drawHandlerOf(code);
    if (!draw || draw == &drawMeshParticle)
        e.timers[0].period = g_otao.startDelay;
    else if (draw == &drawQuadParticle)
        fxStartDelay(e) = g_otao.startDelay;
}

bool outsideView(int16_t x, int16_t y)
{
    const GameView view = gameShell().view();
    return x < view.left - kCullMargin || y < view.top - kCullMargin || x > view.left + view.width + kCullMargin ||
           y > view.top + view.height + kCullMargin;
}

void mirror(int16_t x, int16_t y, uint16_t code, int32_t param)
{
    if (!g_otao.mirroring || !g_otao.broadcast || code == kCodeText)
        return;
    if (param == kOtaoNoParam)
        writeHostMessage(NetMsg<NETMSG_ADDOTAO>{x, y, code});
    else
        writeHostMessage(NetMsg<NETMSG_ADDOTAO_PARAM>{x, y, code, param});
}

}  // namespace

uint32_t fxPaletteColor(int32_t index)
{
    return index >= 0 && index < int32_t(std::size(kPalette)) ? kPalette[index] : 0xFFFFFFFF;
}

namespace {

bool spawn(int16_t x, int16_t y, uint16_t code, int32_t param)
{
    mirror(x, y, code, param);
    const bool dedicated = gameShell().isDedicatedServer();
    if (dedicated || (g_otao.cullToView && outsideView(x, y)) ||
        objectWorld().mainUsed.lObjectCnt > kEffectPoolLimit) {
        if (code == kCodeText && param >= 0 && size_t(param) < g_otaoTexts.size())
            g_otaoTexts[size_t(param)].reset();
        return false;
    }
    _OBJECT* made = nullptr;
    if (Handler* draw = drawHandlerOf(code)) {
        if ((made = allocEffect(x, y, code, draw, nullptr))) {
            resolveEffectGfx(*made);
            fillBuiltIn(*made, code, param);
        }
    } else {
        made = makeConfigurable(x, y, code, param);
    }
    if (made && g_otao.startDelay > 0)
        delayStart(*made, code);
    if (code == kCodeText && param >= 0 && size_t(param) < g_otaoTexts.size())
        g_otaoTexts[size_t(param)].reset();
    return true;
}

}  // namespace

bool addOtao(int16_t x, int16_t y, uint16_t code, int32_t param)
{
    dbgLog("addOtao 0x%04X %d %d %d\n", unsigned(code), int(x), int(y), int(param));
    return spawn(x, y, code, param);
}

bool addOtaoText(int16_t x, int16_t y, const char* text)
{
    dbgLog("addOtao 0x%04X %d %d %s\n", unsigned(kFxText), int(x), int(y), text ? text : "");
    size_t slot = 0;
    while (slot < g_otaoTexts.size() && g_otaoTexts[slot])
        ++slot;
    if (slot == g_otaoTexts.size())
        g_otaoTexts.emplace_back();
    g_otaoTexts[slot] = std::string(text ? text : "");
    return spawn(x, y, kCodeText, int32_t(slot));
}

int32_t pendingOtaoTexts()
{
    return int32_t(std::count_if(g_otaoTexts.begin(), g_otaoTexts.end(), [](const auto& t) { return t.has_value(); }));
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

void setOtaoParent(_OBJECT* parent)
{
    g_otao.parent = parent;
    if (g_otao.mirroring && g_otao.broadcast)
        writeHostMessage(NetMsg<NETMSG_SETOTAOPARENT>{parent ? parent->sObjNr : int16_t(-1)});
}

_OBJECT* otaoParent()
{
    return g_otao.parent;
}

void setOtaoTag(uint32_t tag)
{
    g_otao.tag = tag;
}

uint32_t otaoTag()
{
    return g_otao.tag;
}

void setOtaoBroadcast(bool on)
{
    g_otao.broadcast = on;
}

bool otaoBroadcast()
{
    return g_otao.broadcast;
}

void setOtaoMirroring(bool on)
{
    g_otao.mirroring = on;
}

bool otaoMirroring()
{
    return g_otao.mirroring;
}

void setOtaoParamRow(int16_t row)
{
    g_otao.paramRow = row;
}

int16_t otaoParamRow()
{
    return g_otao.paramRow;
}

void setOtaoAngleOffset(int16_t degrees)
{
    g_otao.angleOffset = degrees;
}

void setOtaoPosOffset(float x, float y, float z)
{
    g_otao.offset[0] = x;
    g_otao.offset[1] = y;
    g_otao.offset[2] = z;
}

void clearOtaoPosOffset()
{
    setOtaoPosOffset(0.0f, 0.0f, 0.0f);
}

void setOtaoCullToView(bool on)
{
    g_otao.cullToView = on;
}

void setOtaoAttach(bool on)
{
    g_otao.attach = on;
}

bool otaoAttach()
{
    return g_otao.attach;
}

void setOtaoStartDelay(int32_t ms)
{
    g_otao.startDelay = std::max(ms, 0);
}

int32_t otaoStartDelay()
{
    return g_otao.startDelay;
}

bool isConfigurableOtaoCode(uint16_t code)
{
    return drawHandlerOf(code) == nullptr;
}

void resetOtaoContext()
{
    g_otao = OtaoContext{};
    g_otaoTexts.clear();
}

void do_obj_showLaserImpact(int32_t value, _OBJECT* object, int32_t jitter)
{
    if (!object)
        return;
    // A spark at the object's map point, lifted by the jitter (the value picks the spark's shade).
    dbgLog("showLaserImpact %d %d %d %d\n", int(value), int(object->fSubX), int(object->fSubY), int(jitter));
    const LocalOtaoScope local;
    addOtao(int16_t(objectMapX(*object)), int16_t(objectMapY(*object) + float(jitter)), kFxSpark, value & 0x3);
}

}  // namespace zq
