// The effect objects' handlers, their colours, floating texts and graphics handles.
#include "objects/effects/effecthandlers.h"

#include "behaviour/drawing/attachpoint.h"
#include "behaviour/drawing/parttable.h"
#include "behaviour/drawing/screengeometry.h"
#include "gfx/draw/drawutils.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/meshes/meshes.h"
#include "gfx/sprites/puregfxlist.h"
#include "objects/drawing/animcounter.h"
#include "objects/drawing/objectanimation.h"
#include "objects/effects/effectfields.h"
#include "objects/records/objext.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/resources/resstring.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/time/transfunc.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace zq {

namespace {

// Runs the effect objects: each handler advances an effect's clock, marks the record deleted when
// its time is up, and draws it with the engine and view of an EffectFrame. The draw functions at
// the end build that frame and pass it to the matching run function. Attached particles are split
// in two: stepAttachedParticle keeps the time and follows the parent, runAttachedParticle draws
// and applies the particle's own speed, and placeAttachedParticle must have set the starting
// offset before the first step. Graphics are held in the records as handles into a shared name
// list, and floating texts in a shared map keyed by object number.
constexpr int16_t kTickerBlend = 111;
constexpr int16_t kSparkBlend = 111;
constexpr int16_t kTickerBias = 2048;
constexpr int32_t kCircleStep = 10;
constexpr int32_t kQuadMargin = 100;
constexpr int16_t kColGraphic = 170;
constexpr int16_t kColGraphicValue = 184;
constexpr int16_t kSettingsRow = 524;
constexpr int16_t kColShadowLift = 436;
constexpr const char* kSparkMesh = "G3D_spark";
constexpr const char* kQuadMesh = "Gen_rect10x10";
constexpr const char* kGlowMesh = "Gen_WhiteCircle_Smooth";
constexpr const char* kShockwaveMesh = "fx_shockwave01";
constexpr const char* kBigExplosion = "WAD_BigExplosion";
constexpr const char* kLittleExplosion = "WAD_LittleExplosion";
// Slots of the record's handle array. Slot 1 is no handle: for attached particles it holds a plain
// value from the database row.
constexpr size_t kSpriteHandle = 0;
constexpr size_t kMeshHandle = 2;

// The screen point of the effect: its position plus its draw offsets (the anchor words).
int32_t screenX(const _OBJECT& e, const GameView& view)
{
    // The position is cut to a whole number before the offsets are added, so the anchor shifts the
    // effect by whole pixels.
    return int32_t(e.fSubX) + e.sAnchorX - view.left;
}

int32_t screenY(const _OBJECT& e, const GameView& view)
{
    return int32_t(e.fSubY) + e.sAnchorY - view.top;
}

CMeshes* meshOf(const _OBJECT& e)
{
    CResString* res = effectGfx(e.hGfx[kMeshHandle]);
    // The cast yields null when the resource is missing or is another kind of mesh object, so
    // callers must be ready for an effect without a mesh.
    return res ? dynamic_cast<CMeshes*>(res->getMesh(true)) : nullptr;
}

CPureGfxList* spritesOf(const _OBJECT& e)
{
    CResString* res = effectGfx(e.hGfx[kSpriteHandle]);
    return res ? dynamic_cast<CPureGfxList*>(res->getGfx(true)) : nullptr;
}

// The names of the resources effects use; a handle is an index + 1.
std::vector<std::unique_ptr<CResString>>& gfxNames()
{
    // Names are added and not removed, which keeps issued handles valid. The pointers to the
    // entries also survive growth of the vector, as it holds them through unique_ptr.
    static std::vector<std::unique_ptr<CResString>> names;
    return names;
}

// Maps an object number to the unique id of the effect that set the text and the text itself. The
// id tells a current owner from an earlier object with the same number.
std::unordered_map<int16_t, std::pair<int32_t, std::string>>& texts()
{
    static std::unordered_map<int16_t, std::pair<int32_t, std::string>> store;
    return store;
}

// Rounds a pair interpolated along curve 0 the way the squares' angles and frames are: the upper
// end raised by 0.999, then truncated.
int32_t pairAt(int16_t from, int16_t to, float t)
{
    // For a pair from 0 to 3 the upper end is 3.999, so 3 gets a share of the progress instead of
    // just its final instant, while 4 stays out of reach.
    return int32_t(CTransFunc::calc(0, float(from), float(to) + 0.999f, t));
}

}  // namespace

namespace {

// Fades along three values: the first to the second until the middle point of the progress, the
// second to the third after it.
template <typename T, typename Fade>
T threeWay(const T (&v)[3], float mid, float t, Fade fade)
{
    // A middle at or below 0 leaves out the first leg and spreads the second over the whole
    // progress, which also avoids a division by zero. With a middle of 0.25, progress 0.5 is (0.5
    // - 0.25) / 0.75, a third of the way from the second value to the third. A middle of 1 or more
    // has no second leg and ends on the second value.
    if (!(mid > 0.0f) || t < mid)
        return mid > 0.0f ? fade(v[0], v[1], t / mid) : fade(v[1], v[2], t);
    return mid < 1.0f ? fade(v[1], v[2], (t - mid) / (1.0f - mid)) : v[1];
}

}  // namespace

// The mode byte picks how many colours take part and the sub byte how they are used. A random pick
// is not drawn here but read from the record, so the particle keeps one colour for its whole life.
uint32_t particleColorAt(const _OBJECT& e, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    const uint32_t colours[3] = {fxStartColor(e), fxEndColor(e), readRecordView<uint32_t>(e, kParticleColor3)};
    const int32_t mode = readRecordView<uint8_t>(e, kParticleColorMode);
    const int32_t sub = readRecordView<uint8_t>(e, kParticleColorSub);
    const int32_t pick = readRecordView<uint8_t>(e, kParticleColorPick);
    switch (mode) {
    case 0: return 0xFFFFFFFF;
    case 1: return colours[0];
    case 2:
        // The stored pick is limited to the colours of this mode, so a larger byte cannot read
        // past them.
        if (sub == 1)
            return colours[std::min(pick, 1)];
        return fxColorAt(sub == 2 ? 2 : 0, colours[0], colours[1], t);
    // Modes of 3 and above land here. Apart from the random pick, the sub byte has no effect with
    // three colours: both legs use curve 0.
    default:
        if (sub == 1)
            return colours[std::min(pick, 2)];
        return threeWay(colours, readRecordView<float>(e, kParticleColorMid), t,
                        [](uint32_t a, uint32_t b, float u) { return fxColorAt(0, a, b, u); });
    }
}

// Works like particleColorAt on the three size floats, with its own mode, sub, pick and middle.
// Mode 0 gives 1, which leaves the mesh at its own size.
float particleSizeAt(const _OBJECT& e, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    const float sizes[3] = {readRecordView<float>(e, kParticleSize1), readRecordView<float>(e, kParticleSize1 + 4),
                            readRecordView<float>(e, kParticleSize1 + 8)};
    const int32_t mode = readRecordView<uint8_t>(e, kParticleSizeMode);
    const int32_t sub = readRecordView<uint8_t>(e, kParticleSizeSub);
    const int32_t pick = readRecordView<uint8_t>(e, kParticleSizePick);
    switch (mode) {
    case 0: return 1.0f;
    case 1: return sizes[0];
    case 2:
        if (sub == 1)
            return sizes[std::min(pick, 1)];
        return CTransFunc::calc(sub == 2 ? 2 : 0, sizes[0], sizes[1], t);
    default:
        if (sub == 1)
            return sizes[std::min(pick, 2)];
        return threeWay(sizes, readRecordView<float>(e, kParticleSizeMid), t,
                        [](float a, float b, float u) { return CTransFunc::calc(0, a, b, u); });
    }
}

uint32_t fxColorAt(int16_t curve, uint32_t from, uint32_t to, float t)
{
    // Equal colours return unchanged, without passing through floats.
    if (from == to)
        return from;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = float((from >> shift) & 0xFF), b = float((to >> shift) & 0xFF);
        // Each byte is interpolated on its own and cut to a whole number. The clamp keeps a curve
        // value outside 0 to 255 from spilling into the neighbouring channel.
        const auto v = int32_t(CTransFunc::calc(curve, a, b, t));
        out |= uint32_t(std::clamp(v, 0, 255)) << shift;
    }
    return out;
}

void setFxText(const _OBJECT& e, const char* text)
{
    // Replaces whatever entry the object number had, including one left by an earlier object. A
    // null text is stored as an empty one, so fxText still finds an entry.
    texts()[e.sObjNr] = {e.lUniqueId, text ? text : ""};
}

const std::string* fxText(const _OBJECT& e)
{
    const auto found = texts().find(e.sObjNr);
    // An entry under the same number but with another unique id counts as no text, so a reused
    // object number does not show the old one. The returned pointer holds until the entry is
    // freed, and its contents change when the text is set again.
    return found != texts().end() && found->second.first == e.lUniqueId ? &found->second.second : nullptr;
}

void freeFxText(const _OBJECT& e)
{
    const auto found = texts().find(e.sObjNr);
    // The id check keeps a late call for an old effect from erasing the text of a newer object
    // with the same number.
    if (found != texts().end() && found->second.first == e.lUniqueId)
        texts().erase(found);
}

// Finds or adds the name and answers its place plus 1, leaving 0 to mean no graphic. The third
// distinct name gets 3, and asking for it again gives 3 again. The comparison is case-sensitive.
uint32_t effectGfxHandle(const char* name)
{
    if (!name || !*name)
        return 0;
    auto& names = gfxNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (std::strcmp(names[i]->getName(), name) == 0)
            return uint32_t(i + 1);
    names.push_back(std::make_unique<CResString>(name));
    return uint32_t(names.size());
}

CResString* effectGfx(uint32_t handle)
{
    auto& names = gfxNames();
    // Handle 0 and handles past the list give null; without the lower check, 0 would index before
    // the first name.
    return handle >= 1 && handle <= names.size() ? names[handle - 1].get() : nullptr;
}

int32_t effectMeshFrames(const _OBJECT& e)
{
    const CMeshes* meshes = meshOf(e);
    // Never below 1, also when the mesh is missing or empty.
    return meshes && !meshes->meshes.empty() ? int32_t(meshes->meshes.size()) : 1;
}

void fxPlaceByShape(_OBJECT& e)
{
    const CMeshes* meshes = meshOf(e);
    const CMesh* part = meshes && !meshes->meshes.empty() ? meshes->meshes.front().get() : nullptr;
    if (!part) {
        e.sAnchorX = e.sAnchorY = 0;
        return;
    }
    const float x = part->fCenterX;
    // Height is doubled here because the sum is halved below, so it ends up divided by 1.176 alone
    // while depth counts half. With centre x 55, y 45 and z 58.8, y becomes 145 and the anchor is
    // 5, -7 after truncation.
    const float y = part->fCenterY + part->fCenterZ * 2.0f / 1.176f;
    e.sAnchorX = int16_t(x / 10.0f);
    e.sAnchorY = int16_t(-(y / 2.0f) / 10.0f);
}

void resolveEffectGfx(_OBJECT& e)
{
    // Clearing first matters when a record is reused: codes that set one slot or none would
    // otherwise keep graphics of an earlier effect.
    std::fill(std::begin(e.hGfx), std::end(e.hGfx), 0u);
    switch (effectCode(e)) {
    case kFxSpark:
    case kFxSparkRing:
        e.hGfx[kMeshHandle] = effectGfxHandle(kSparkMesh);
        break;
    case kFxQuad:
        e.hGfx[kMeshHandle] = effectGfxHandle(kQuadMesh);
        e.hGfx[kSpriteHandle] = effectGfxHandle(kBigExplosion);
        break;
    case kFxDebris:
        e.hGfx[kMeshHandle] = effectGfxHandle(kQuadMesh);
        e.hGfx[kSpriteHandle] = effectGfxHandle(kLittleExplosion);
        break;
    case kFxGlow:
        e.hGfx[kMeshHandle] = effectGfxHandle(kGlowMesh);
        break;
    case kFxShockwave:
        e.hGfx[kMeshHandle] = effectGfxHandle(kShockwaveMesh);
        break;
    case kFxSmoke:
        e.hGfx[kMeshHandle] = effectGfxHandle("Gen_SmokeTurning1");
        break;
    default:
        // Built-in codes have the top bit set, so a clear bit means the code is a database row.
        // Built-in codes without a case above end up with no graphics.
        if (!(effectCode(e) & 0x8000)) {
            // An attached particle: the row's graphic (column 170), the value beside it (184).
            const auto row = int16_t(effectCode(e));
            e.hGfx[kMeshHandle] = effectGfxHandle(g_itemDb.getString(row, kColGraphic, 0));
            e.hGfx[1] = uint32_t(g_itemDb.getLong(row, kColGraphicValue, 0));
        }
        break;
    }
}

namespace {

// Replaces the program's engine for the effects while set. It is not owned here, so it must
// outlive its use or be reset to null.
CGfxEngineBrimel* g_effectEngine = nullptr;

}  // namespace

void setEffectEngine(CGfxEngineBrimel* engine)
{
    g_effectEngine = engine;
}

// Collects engine, view, elapsed game time and the server flag once per handler call, so the run
// functions work on a frame passed in and can be driven with any engine or time step.
EffectFrame currentEffectFrame()
{
    return EffectFrame{g_effectEngine ? *g_effectEngine : g_gfxEngine, gameShell().view(), getGameTimeElapsed(),
                       gameShell().isDedicatedServer()};
}

void runTimedRectEffect(_OBJECT& e, const EffectFrame& frame, bool filled)
{
    int32_t& elapsed = fxElapsed(e);
    elapsed += frame.ms;
    const int32_t lifetime = fxLifetime(e);
    // A lifetime of 0 counts as finished at once, without a division. Otherwise 250 ms of a 500 ms
    // lifetime give 0.5.
    const float t = elapsed == 0 || lifetime == 0 ? (lifetime == 0 ? 1.0f : 0.0f) : float(elapsed) / float(lifetime);
    const uint32_t color = fxColorAt(fxWord(e, kEffectColorCurve), fxStartColor(e), fxEndColor(e), std::min(t, 1.0f));
    if (t >= 1.0f || lifetime == 0)
        e.bDeleted = 1;
    // The return comes after the clock and the deletion, so the effect also expires on a dedicated
    // server, which draws nothing. A client still draws the expiring frame, in the end colour.
    if (frame.dedicated)
        return;
    CGfxEngineBrimel& gfx = frame.gfx;
    gfx.setBlendFx(fxWord(e, kEffectBlendMode));
    gfx.setColor(color);
    gfx.setLineWidth(1);
    const int32_t x = screenX(e, frame.view), y = screenY(e, frame.view);
    // The far corner is inclusive: a box 20 wide at x 100 ends at 119.
    const int32_t x2 = x + e.sBoxWidth - 1, y2 = y + e.sBoxHeight - 1;
    if (filled)
        gfx.drawRect(x, y, x2, y2);
    else
        gfx.drawFrame(x, y, x2, y2, 0);
}

// Timed by the record's first ticker instead of the effect's elapsed and lifetime words. On a
// dedicated server the handler does nothing, clock included.
void runTickerEffect(_OBJECT& e, const EffectFrame& frame, TickerShape shape)
{
    if (frame.dedicated)
        return;
    _ticker& ticker = e.timers[0];
    ticker.advance(frame.ms);
    // A repeating ticker or one without a period does not end the effect here; without a period it
    // is drawn in the end colour throughout.
    if (!ticker.repeat && ticker.period > 0 && ticker.elapsed >= ticker.period)
        e.bDeleted = 1;
    CGfxEngineBrimel& gfx = frame.gfx;
    setObjectDrawLayer(e, gfx);
    const float t = ticker.period > 0 ? std::min(float(ticker.elapsed) / float(ticker.period), 1.0f) : 1.0f;
    gfx.setBlendFx(kTickerBlend);
    gfx.setLineWidth(1);
    gfx.setColor(fxColorAt(0, fxStartColor(e), fxEndColor(e), t));
    const int32_t x = screenX(e, frame.view), y = screenY(e, frame.view);
    // The same two words mean different things by shape: for a line or frame they are the map
    // position of the far end, from which the view origin is taken; for a circle they are the
    // radius and a flag that fills it when not 0.
    const int16_t sx = fxWord(e, kEffectSecondX), sy = fxWord(e, kEffectSecondY);
    switch (shape) {
    case TickerShape::Line:
        gfx.drawLine(x, y, sx - frame.view.left, sy - frame.view.top, 0);
        break;
    case TickerShape::Frame:
        gfx.drawFrame(x, y, sx - frame.view.left, sy - frame.view.top, 0);
        break;
    case TickerShape::Circle:
        if (sy)
            gfx.drawCircleFilled(x, y, sx, kCircleStep, 1.0f);
        else
            gfx.drawCircle(x, y, sx, kCircleStep, 1.0f);
        break;
    }
    e.sDrawBias = kTickerBias;
}

// Draws first and counts afterwards, so the text still shows in the frame in which it expires.
// Clock and motion also run on a dedicated server.
void runTextEffect(_OBJECT& e, const EffectFrame& frame)
{
    if (!frame.dedicated) {
        setObjectDrawLayer(e, frame.gfx);
        if (const std::string* text = fxText(e))
            drawTextBox(screenX(e, frame.view), screenY(e, frame.view), text->c_str(), 0);
    }
    const int32_t lifetime = fxLifetime(e);
    // A lifetime of 0 means that the text does not expire here and stays until something else
    // removes it.
    if (lifetime > 0) {
        int32_t& elapsed = fxElapsed(e);
        elapsed += frame.ms;
        if (elapsed >= lifetime) {
            elapsed %= lifetime;
            e.bDeleted = 1;
            // The text lives outside the record, so it has to be released along with the effect or
            // its entry would stay in the map.
            freeFxText(e);
        }
    }
    // Speed is per second: -20 over a 50 ms frame moves the text 1 map unit up the screen.
    e.fSubY += float(frame.ms) / 1000.0f * fxVelocity(e)[1];
}

void runSparkEffect(_OBJECT& e, const EffectFrame& frame)
{
    if (frame.dedicated)
        return;
    _ANIMCNT& channel = e.animChannels[0];
    // The animation is the spark's clock. It is stepped before the mesh is looked up, so a spark
    // without a mesh still runs to its end and is deleted.
    stepAnimationCounter(channel, frame.ms);
    if (channel.sMode == kAnimStopped || channel.sMode == kAnimFinished) {
        e.bDeleted = 1;
        return;
    }
    CMeshes* meshes = meshOf(e);
    if (!meshes)
        return;
    CGfxEngineBrimel& gfx = frame.gfx;
    setObjectDrawLayer(e, gfx);
    gfx.setBlendFx(kSparkBlend);
    gfx.setMeshOffset(nullptr);
    gfx.setAngles(float(fxWord(e, kEffectRotation)), 0.0f);
    gfx.setMeshScale(fxScale(e));
    gfx.setColor(fxStartColor(e));
    gfx.drawMesh(*meshes, channel.sAnimCnt, screenX(e, frame.view), screenY(e, frame.view));
    // The scale stays set in the engine, so it goes back to 1 to keep later meshes at their own
    // size.
    gfx.setMeshScale(1.0f);
}

// Runs in two states: in state 1 it waits for the delay in the first ticker, in state 3 it plays
// its animation once. The duration comes from the animation channel and not from the lifetime
// word.
void runMeshParticle(_OBJECT& e, const EffectFrame& frame)
{
    int32_t& elapsed = fxElapsed(e);
    _ticker& delay = e.timers[0];
    _ANIMCNT& channel = e.animChannels[0];
    if (e.sState == 1) {
        if (elapsed < delay.period) {
            elapsed += frame.ms;
            return;
        }
        const bool set = channel.sMode != kAnimNeverStarted;
        // The absolute value lets an animation run backwards. Frames 0 to 7 at 40 ms make 8 * 40 =
        // 320 ms.
        const int32_t frames = std::abs(channel.sLast - channel.sFirst) + 1;
        // A channel that was never started gets duration 0, which makes t 2 below and deletes the
        // particle in the same call.
        e.lActivityPeriod = set ? std::max<int32_t>(channel.sFrameTime, 1) * frames : 0;
        e.sState = 3;
        // Time beyond the delay counts towards the animation: 110 ms against a delay of 100 starts
        // it at 10. A negative delay is treated as 0 so that it adds no time.
        elapsed -= std::max(delay.period, 0);
    }
    const int32_t duration = e.lActivityPeriod;
    if (e.sState == 3) {
        if (!frame.dedicated)
            setObjectDrawLayer(e, frame.gfx);
        stepAnimationCounter(channel, frame.ms);
        const float t = duration > 0 ? float(elapsed) / float(duration) : 2.0f;
        // The comparison is strict, so the frame at exactly the full duration is still drawn. A
        // dedicated server drops the particle on its first running pass.
        if (t > 1.0f || frame.dedicated) {
            elapsed += frame.ms;
            e.bDeleted = 1;
            return;
        }
        if (CMeshes* meshes = meshOf(e)) {
            // Repeated on each drawn frame before screenX and screenY, which read the anchor it
            // sets.
            fxPlaceByShape(e);
            CGfxEngineBrimel& gfx = frame.gfx;
            gfx.setBlendFx(fxWord(e, kEffectBlendMode));
            gfx.setColor(fxColorAt(0, fxStartColor(e), fxEndColor(e), t));
            gfx.setAngles(float(fxWord(e, kEffectRotation)), 0.0f);
            gfx.setMeshScale(float(fxWord(e, kEffectScalePercent)) / 100.0f);
            gfx.drawMesh(*meshes, channel.sAnimCnt, screenX(e, frame.view), screenY(e, frame.view));
            gfx.setMeshScale(1.0f);
        }
        e.fSubX += float(frame.ms) / 1000.0f * fxVelocity(e)[0];
        e.fSubY += float(frame.ms) / 1000.0f * fxVelocity(e)[1];
        if (fxWord(e, kEffectOneFrame))
            e.bDeleted = 1;
    }
    // Added after drawing, so the first drawn frame uses just the time left over from the delay.
    elapsed += frame.ms;
}

void runQuadParticle(_OBJECT& e, const EffectFrame& frame)
{
    int32_t& delay = fxStartDelay(e);
    // Counts the delay down in the record. Overshoot is not carried over: a delay of 30 after a 40
    // ms frame is -10, and the lifetime starts at 0 on the next call.
    if (delay >= 1) {
        delay -= frame.ms;
        return;
    }
    int32_t& elapsed = fxElapsed(e);
    elapsed += frame.ms;
    const int32_t lifetime = fxLifetime(e);
    // A lifetime of 0 gives 1, which deletes the particle on its first pass after the delay.
    const float t = lifetime > 0 ? std::max(float(elapsed) / float(lifetime), 0.0f) : 1.0f;
    const uint32_t color = fxColorAt(fxWord(e, kEffectColorCurve), fxStartColor(e), fxEndColor(e), std::min(t, 1.0f));
    const int16_t sizeFrom = fxWord(e, kEffectSizeFrom), sizeTo = fxWord(e, kEffectSizeTo);
    const float size =
        (sizeFrom == sizeTo ? float(sizeFrom) : CTransFunc::calc(fxWord(e, kEffectSizeCurve), sizeFrom, sizeTo, t)) /
        100.0f;
    // Tested before drawing, so unlike the timed rectangle the particle is not shown at its end
    // values.
    if (t >= 1.0f) {
        e.bDeleted = 1;
        return;
    }
    if (frame.dedicated)
        return;
    const int32_t x = screenX(e, frame.view), y = screenY(e, frame.view);
    const int32_t w = frame.gfx.screenWidth(), h = frame.gfx.screenHeight();
    CMeshes* square = meshOf(e);
    // Particles more than 100 pixels outside the screen are not drawn. Their clock has already
    // moved on above, so they age and expire out of sight.
    if (!square || x < -kQuadMargin || y < -kQuadMargin || x > w + kQuadMargin || y > h + kQuadMargin)
        return;
    CGfxEngineBrimel& gfx = frame.gfx;
    setObjectDrawLayer(e, gfx);
    gfx.setBlendFx(fxWord(e, kEffectBlendMode));
    gfx.setMeshOffset(nullptr);
    gfx.setAngles(float(pairAt(fxWord(e, kEffectRotation), fxWord(e, kEffectRotationTo), t)),
                  fxWord(e, kEffectTilt) ? 60.0f : 0.0f);
    gfx.setMeshScale(size);
    gfx.setColor(color);
    // The sprite list supplies the moving picture on the square; the lower limit of 0 is needed
    // because a negative frame would turn into a huge index in the cast to size_t.
    if (CPureGfxList* sprites = spritesOf(e))
        gfx.setMeshTexture(sprites->getAt(size_t(std::max(0, pairAt(fxWord(e, kEffectFrameFrom),
                                                                         fxWord(e, kEffectFrameTo), t)))));
    gfx.drawMesh(*square, 0, x, y);
    // Texture and scale are engine state and would carry over to the next mesh if they were not
    // reset.
    gfx.setMeshTexture(nullptr);
    gfx.setMeshScale(1.0f);
}

namespace {

// The angle an attached particle takes from its parent by its attachment mode: the drive
// direction (2, 4), the aim direction (3, 5), either rounded down to an even step of the 32
// (11, 12), the movement vector (6, 7); -1: the particle keeps its own.
int32_t attachedAngle(const _OBJECT& parent, int32_t mode)
{
    switch (mode) {
    case 2:
    case 4: return int32_t(CDirection32::dirToAngle(parent.sDriveDirection));
    case 3:
    case 5: return int32_t(CDirection32::dirToAngle(parent.sAimDirection));
    case 11: return int32_t(CDirection32::dirToAngle(parent.sDriveDirection & ~1));
    case 12: return int32_t(CDirection32::dirToAngle(parent.sAimDirection & ~1));
    case 6:
    case 7: {
        const float vx = readRecordView<float>(parent, kMovementVectorX);
        const float vy = readRecordView<float>(parent, kMovementVectorY);
        // A parent that stands still has no direction of movement, so -1 makes the particle keep
        // the angle it had.
        return vx != 0.0f || vy != 0.0f ? int32_t(CDirection32::vectorToAngle(vx, vy)) : -1;
    }
    default: return -1;
    }
}

// The offset of the parent's turret or weapon position that turns with the particle's direction:
// the drive direction's part for modes 2, 4 and 11, the aim direction's for 3, 5 and 12 (11 and 12
// rounded down to an even step, as the particle turns); none for other modes or a parent whose
// part table has no part turned by that direction.
AttachPoint placedOffsetFor(const _OBJECT& parent, int32_t mode)
{
    int32_t kind = -1;
    int32_t direction = 0;
    switch (mode) {
    case 2:
    case 4: kind = kDirectionDrive, direction = parent.sDriveDirection; break;
    case 11: kind = kDirectionDrive, direction = parent.sDriveDirection & ~1; break;
    case 3:
    case 5: kind = kDirectionAim, direction = parent.sAimDirection; break;
    case 12: kind = kDirectionAim, direction = parent.sAimDirection & ~1; break;
    default: return {};
    }
    // A negative channel means the parent has no matching part; the zero offset then adds nothing
    // that turns with the parent.
    const int32_t channel = do_obj_findAttachChannel(&parent, kind);
    return channel < 0 ? AttachPoint{} : do_obj_getAttachPoint(channel, direction, &parent);
}

// Mode 10: the point of the parent's command group (the group's last position), or the parent's
// own map point outside a group.
void groupPoint(const _OBJECT& parent, float& x, float& y)
{
    // The extension record is looked up for parents with a squad list; a null result falls back to
    // the parent's own map point.
    const _OBJEXT* ext = squadListOf(&parent) ? objExtOf(&parent) : nullptr;
    x = ext ? float(ext->lLastPosX) : objectMapX(parent);
    y = ext ? float(ext->lLastPosY) : objectMapY(parent);
}

// The particle goes with the position it was placed by as the parent turns: by the difference
// between the offset of now and the one it was last placed by (the height part lifts it up the
// screen, as the emitters place their effects).
void followPlacedOffset(_OBJECT& e, const _OBJECT& parent, int32_t mode)
{
    const AttachPoint at = placedOffsetFor(parent, mode);
    float* placed = particlePlacedOffset(e);
    // Moving by the difference keeps the shift the particle has gained from its own speed. If the
    // offset was (10, 4, 0) and is now (6, 8, 0), the particle goes 4 left and 4 down.
    e.fSubX += at.x - placed[0];
    e.fSubY += at.y - placed[1] - (at.z - placed[2]) / kHeightToScreen;
    // The new offset becomes the reference; without this the same difference would be added again
    // on each step.
    placed[0] = at.x;
    placed[1] = at.y;
    placed[2] = at.z;
}

// A particle that follows its parent moves by as much as the parent moved since it last looked
// (x, y and height; modes 4 and 5 stay on the ground), or to its group's point in mode 10; it
// turns with it and then goes with the turret or weapon position it was placed by.
void followParent(_OBJECT& e, const _OBJECT& parent)
{
    const int32_t mode = readRecordView<int16_t>(e, kParticleAttach);
    if (particleAttachKind(mode) != ParticleAttach::Follow)
        return;
    const float px = objectMapX(parent);
    const float py = objectMapY(parent);
    if (mode == 10) {
        groupPoint(parent, e.fSubX, e.fSubY);
    } else {
        // Moves by the parent's change since the last step: a parent going from 100 to 103 adds 3.
        // The stored point must therefore hold the parent's place before the first step, or the
        // particle would jump by the whole gap.
        e.fSubX += px - readRecordView<float>(e, kParticleParentX);
        e.fSubY += py - readRecordView<float>(e, kParticleParentX + 4);
    }
    if (mode == 4 || mode == 5)
        e.fHeight = 0.0f;
    else
        e.fHeight += parent.fHeight - readRecordView<float>(e, kParticleParentX + 8);
    e.sHeight = int16_t(e.fHeight);
    // Saved in mode 10 as well, though that mode takes its x and y from the group's point; its
    // height still follows by difference.
    writeRecordView<float>(e, kParticleParentX, px);
    writeRecordView<float>(e, kParticleParentX + 4, py);
    writeRecordView<float>(e, kParticleParentX + 8, parent.fHeight);
    const int32_t angle = attachedAngle(parent, mode);
    if (angle >= 0)
        setFxWord(e, kEffectRotation, int16_t(angle));
    // Comes after the move in x and y, because mode 10 assigns the position outright and would
    // overwrite a shift made earlier.
    followPlacedOffset(e, parent, mode);
}

}  // namespace

// Waits in state 1 until the first ticker's period has passed, then runs in state 3 and sets the
// progress that runAttachedParticle draws by. A waiting particle does not follow its parent; the
// first running step makes up the movement in one go.
void stepAttachedParticle(_OBJECT& e, int32_t ms)
{
    int32_t& elapsed = fxElapsed(e);
    if (e.sState == 1) {
        elapsed += ms;
        if (elapsed < e.timers[0].period)
            return;
        e.sState = 3;
        // Time beyond the delay is dropped, but this call's ms are added again below, so a
        // lifetime of 400 with 20 ms steps starts at progress 0.05.
        elapsed = 0;
        // At least 1 ms, so that a lifetime of 0 does not lead to a division by zero.
        e.lActivityPeriod = std::max(fxLifetime(e), 1);
    }
    elapsed += ms;
    e.fProgress = float(elapsed) / float(std::max(e.lActivityPeriod, 1));
    stepAnimationCounter(e.animChannels[0], ms);
    if (e.parentRef.isSet()) {
        _OBJECT* parent = getRefObject(e.parentRef);
        // The parent is dereferenced after this check. A particle whose parent is gone is deleted,
        // while one that never had a parent runs on by itself.
        if (!e.parentRef.isLiveActive()) {
            e.bDeleted = 1;
            return;
        }
        followParent(e, *parent);
    }
    if (e.fProgress >= 1.0f)
        e.bDeleted = 1;
}

// Records the offset the parent has now as the reference for followPlacedOffset, without moving
// the particle except in mode 10. If it were left out, the first step would add the whole
// difference from whatever the words held.
void placeAttachedParticle(_OBJECT& e, const _OBJECT& parent)
{
    const int32_t mode = readRecordView<int16_t>(e, kParticleAttach);
    if (mode == 10)
        groupPoint(parent, e.fSubX, e.fSubY);
    const AttachPoint at = placedOffsetFor(parent, mode);
    float* placed = particlePlacedOffset(e);
    placed[0] = at.x;
    placed[1] = at.y;
    placed[2] = at.z;
}

void runAttachedParticle(_OBJECT& e, const EffectFrame& frame)
{
    // Drawing needs state 3, but the motion below runs in any state and on a dedicated server too.
    if (!frame.dedicated && e.sState == 3) {
        if (CMeshes* meshes = meshOf(e)) {
            const float t = std::min(e.fProgress, 1.0f);
            CGfxEngineBrimel& gfx = frame.gfx;
            // Above the settings' shadow height the particle also takes the shadow's offset.
            int32_t layer = objectDrawLayer(e);
            if (e.fHeight >= float(g_itemDb.getLong(kSettingsRow, kColShadowLift, 0)))
                layer += g_itemDb.getLong(kSettingsRow, kColShadowLift, 1);
            gfx.setLayer(int16_t(layer));
            gfx.setBlendFx(fxWord(e, kEffectBlendMode));
            gfx.setColor(particleColorAt(e, t));
            gfx.setMeshOffset(nullptr);
            gfx.setAngles(float(fxWord(e, kEffectRotation)), 0.0f);
            gfx.setMeshScale(particleSizeAt(e, t));
            // The y is worked out here and not by screenY, so that the height is taken off before
            // the position is cut to a whole number.
            gfx.drawMesh(*meshes, e.animChannels[0].sAnimCnt, screenX(e, frame.view),
                         int32_t(e.fSubY - e.fHeight / 1.176f) + e.sAnchorY - frame.view.top);
            gfx.setMeshScale(1.0f);
        }
    }
    const float s = float(frame.ms) / 1000.0f;
    e.fSubX += s * fxVelocity(e)[0];
    e.fSubY += s * fxVelocity(e)[1];
    e.fHeight += s * fxVelocity(e)[2];
    // The whole-number height is a copy for readers of that field and must follow each change of
    // the float.
    e.sHeight = int16_t(e.fHeight);
}

// The handlers from here on accept null and do nothing for it; otherwise they run the effect on
// the frame of the moment.
void drawRectEffect(_OBJECT* e)
{
    if (e)
        runTimedRectEffect(*e, currentEffectFrame(), true);
}

void drawFrameEffect(_OBJECT* e)
{
    if (e)
        runTimedRectEffect(*e, currentEffectFrame(), false);
}

void drawFrameEffectTimed(_OBJECT* e)
{
    if (e)
        runTickerEffect(*e, currentEffectFrame(), TickerShape::Frame);
}

void drawLineEffect(_OBJECT* e)
{
    if (e)
        runTickerEffect(*e, currentEffectFrame(), TickerShape::Line);
}

void drawCircleEffect(_OBJECT* e)
{
    if (e)
        runTickerEffect(*e, currentEffectFrame(), TickerShape::Circle);
}

void drawTextEffect(_OBJECT* e)
{
    if (e)
        runTextEffect(*e, currentEffectFrame());
}

void drawSparkEffect(_OBJECT* e)
{
    if (e)
        runSparkEffect(*e, currentEffectFrame());
}

void drawMeshParticle(_OBJECT* e)
{
    if (e)
        runMeshParticle(*e, currentEffectFrame());
}

void drawQuadParticle(_OBJECT* e)
{
    if (e)
        runQuadParticle(*e, currentEffectFrame());
}

// Takes the elapsed game time directly and needs no engine or view, as this half of the particle
// draws nothing.
void processAttachedParticle(_OBJECT* e)
{
    if (e)
        stepAttachedParticle(*e, getGameTimeElapsed());
}

// Moves the particle by its own speed as well as drawing it, so a second call in the same frame
// would move it twice.
void drawAttachedParticle(_OBJECT* e)
{
    if (e)
        runAttachedParticle(*e, currentEffectFrame());
}

}  // namespace zq
