// The emitter and particle-emitter steps of an object, their slot columns and the particle bursts.
#include "behaviour/effects/emitters.h"

#include "behaviour/developer/devvariables.h"
#include "behaviour/drawing/attachpoint.h"
#include "behaviour/effects/effectspawner.h"
#include "behaviour/effects/fxswitches.h"
#include "behaviour/weapons/shotflight.h"
#include "commands/session/localparty.h"
#include "objects/drawing/objectgfx.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace zq {

namespace {

// The index is the slot number that also picks the object's lEmitterRun and emitterTimers entries
// and the left-over line distance, so reordering the columns would tie running emitters to other
// cells. The order is not ascending: 291 is slot 1, 282 is slot 9.
constexpr int32_t kEffectSlotColumns[kEmitters] = {283, 291, 290, 289, 288, 287, 286, 285, 284, 282, 461, 462};
// The first column of a slot holds the way, period or spacing, gfx point list, offset, attachment
// kind and spread; the second the ring and count, the third the variants, the fourth the bias.
// Slots 3 and 4 break the number order, so the other columns cannot be worked out from the first.
constexpr int32_t kParticleSlotColumns[kParticleEmitters][4] = {
    {511, 512, 513, 514}, {515, 516, 517, 518}, {519, 520, 521, 522}, {543, 547, 546, 545}, {544, 548, 549, 550}};
// lObjAttribs3 bit 23: the emitters obey the party relations.
constexpr uint32_t kAttr3EmittersObeyRelations = 1u << 23;
// The most points a line way places in one frame.
constexpr int32_t kMaxLinePoints = 170;
// Values of a particle variant in the third column.
constexpr int32_t kVariantValues = 8;
// A run value counts the milliseconds left, with 0 for off and -1 for no end; -2 asks a particle
// slot for one burst at its next step, which then turns it off.
constexpr int32_t kStrobe = -2;

// The distance left over on the movement line, per slot number (effect slot n and particle slot n
// share one).
float g_lineLeftOver[kEmitters] = {};

ParticleSink g_particleSink = nullptr;

const CIDbCell* typeCell(const _OBJECT& object, int32_t column)
{
    return column > 0 ? g_itemDb.getCell(object.sGroup, int16_t(column)) : nullptr;
}

const CIDbCell* subCell(const CIDbCell* cell, int32_t n)
{
    return cell ? cell->getCell(int16_t(n)) : nullptr;
}

int32_t subLong(const CIDbCell* cell, int32_t n, int32_t m = 0)
{
    const CIDbCell* sub = subCell(cell, n);
    return sub ? sub->getLong(int16_t(m)) : 0;
}

float subFloat(const CIDbCell* cell, int32_t n, int32_t m = 0)
{
    const CIDbCell* sub = subCell(cell, n);
    return sub ? sub->getFloat(int16_t(m)) : 0.0f;
}

int32_t visualNext()
{
    return visualRandom().next();
}

// A drawn value: one from the sub-cell's range a..b (a single value as it is).
int32_t drawnLong(const CIDbCell* cell)
{
    if (!cell || cell->getCount() <= 0)
        return 0;
    const int32_t a = cell->getLong(0);
    if (cell->getCount() < 2)
        return a;
    // The upper value itself is not drawn: 10 and 20 give 10 to 19. The difference is taken in 64
    // bits because two 32-bit values can lie further apart than 32 bits hold, and equal values are
    // answered first since a modulo by 0 is undefined.
    const int64_t range = int64_t(cell->getLong(1)) - a;
    return range == 0 ? a : int32_t(a + int64_t(visualNext()) % range);
}

float drawnFloat(const CIDbCell* cell)
{
    if (!cell || cell->getCount() <= 0)
        return 0.0f;
    const float a = cell->getFloat(0);
    if (cell->getCount() < 2)
        return a;
    return a + (cell->getFloat(1) - a) * float(visualNext()) / float(CRandom::kMax);
}

// rand() mod a × 2 - a; 0 for an amplitude of 0.
int32_t jitter(int32_t amplitude)
{
    // The results lie two apart and stop short of +a: an amplitude of 5 gives -5, -3, -1, 1 or 3.
    return amplitude != 0 ? visualNext() % amplitude * 2 - amplitude : 0;
}

// -c + rand() mod (2c + 1).
int32_t spreadOffset(int32_t half)
{
    half = std::abs(half);
    return -half + visualNext() % (2 * half + 1);
}

float sinDeg(int32_t degrees)
{
    // The remainder of a negative angle is negative in C++, so 360 is added before the second
    // modulo: -30 becomes index 330.
    return dirX360[((degrees % 360) + 360) % 360];
}

float cosDeg(int32_t degrees)
{
    return dirY360[((degrees % 360) + 360) % 360];
}

// The attachment by kind: 1 the drive direction's point, 2 the aim direction's; the direction's
// angle in degrees.
AttachPoint attachment(const _OBJECT& object, int32_t kind, int32_t& angle)
{
    angle = 0;
    if (kind != 1 && kind != 2)
        return {};
    const int32_t direction = kind == 1 ? object.sDriveDirection : object.sAimDirection;
    const int32_t channel = kind == 1 ? do_obj_getDriveAttachChannel(&object) : do_obj_getAimAttachChannel(&object);
    angle = int32_t(CDirection32::dirToAngle(direction));
    return do_obj_getAttachPoint(channel, direction, &object);
}

// Points along the object's movement line of this frame at the spacing, after the distance left
// over from the last frame (way 1 counts y half, way 2 measures in plain 3-D); x, doubled y, height.
std::vector<ParticleVec> linePoints(const _OBJECT& object, int32_t slot, float spacing, int32_t way)
{
    std::vector<ParticleVec> points;
    const float* f = object.line3D.fValues;
    const float dx = f[1] - f[0];
    const float dy = f[3] - f[2];
    const float dz = f[7] - f[6];
    const float length = way == 1 ? std::sqrt(dx * dx + dy * dy * 0.25f + dz * dz) : std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written as negated tests so that NaN is turned away as well. A density of 0 makes the
    // callers' spacing infinite or NaN; that, like an object that did not move, yields no points
    // and leaves the left-over distance as it was.
    if (!(length > 0.0f) || !(spacing > 0.0f) || !std::isfinite(spacing))
        return points;
    float& leftOver = g_lineLeftOver[slot];
    // Spacing 10, 4 left over and a line of 25 put points at 6 and 16; 26 lies past the end. The
    // new left-over is 4 + 25 - 2 * 10 = 9, the stretch from 16 to 25, so the next frame's first
    // point comes after 1 more unit and the spacing holds across frames.
    float t = std::max(0.0f, spacing - leftOver);
    while (t <= length && int32_t(points.size()) < kMaxLinePoints) {
        const float r = t / length;
        points.push_back({f[0] + dx * r, f[2] + dy * r, f[6] + dz * r});
        t += spacing;
    }
    // The fmod matters when the cap on points ended the loop early: the distance not served is cut
    // to less than one spacing instead of piling up for the next frame.
    leftOver = std::fmod(std::max(0.0f, leftOver + length - float(points.size()) * spacing), spacing);
    return points;
}

// The gfx point of the object's sprite list in map units (y up the screen); zero without one.
ParticleVec gfxPoint(const _OBJECT& object, int32_t index)
{
    const TypePoints points = objectGfxPoints(object);
    if (index < 0 || index >= points.count || points.empty())
        return {};
    const MeshVertex& p = points.points[index];
    return {p.x / 10.0f, p.y / -10.0f, p.z / 10.0f};
}

// Starts the effect once per entry of the frame list, last first, each with its own jitter.
void startEffectFrames(_OBJECT& object, const CIDbCell* cell, const AttachPoint& at, int32_t angle, bool perEntryJitter,
                       float lineZ)
{
    const CIDbCell* frames = subCell(cell, 2);
    const int32_t effect = cell->getLong(5);
    const int32_t ax = subLong(cell, 4, 0);
    const int32_t ay = subLong(cell, 4, 1);
    int32_t sx = 0;
    int32_t sy = 0;
    if (!perEntryJitter) {
        sy = jitter(ay);
        sx = jitter(ax);
    }
    for (int32_t i = frames ? frames->getCount() - 1 : -1; i >= 0; --i) {
        if (perEntryJitter) {
            sy = jitter(ay);
            sx = jitter(ax);
        }
        // The offset set here outlives the call, while the forced frame is reset after each start,
        // so the callers end with clearFxContext. A list entry of -1 forces no frame, and then the
        // attachment angle is not passed either.
        setFxSpawnOffset(float(sx) + at.x, float(sy) + at.y, lineZ + at.z);
        const int32_t frame = frames->getLong(int16_t(i));
        setFxForcedFrame(frame != -1 ? int16_t(frame) : int16_t(-1), frame != -1 ? int16_t(angle) : int16_t(0));
        do_fx_start(&object, effect, false);
        setFxForcedFrame(-1, 0);
    }
}

// Cell values: 0 the way, 1 the period or spacing, 2 the frame list, 3 the attachment kind, 4 the
// jitter amplitudes, 5 the column of the effect to start. A way other than 0, 1 or 2 emits
// nothing, but its run time still counts down.
void stepEmitter(_OBJECT& object, int32_t slot, int32_t ms)
{
    const CIDbCell* cell = typeCell(object, kEffectSlotColumns[slot]);
    const int32_t way = cell ? cell->getLong(0) : 0;
    const float density = particleDensity();
    if (cell && (way == 1 || way == 2)) {
        const std::vector<ParticleVec> points = linePoints(object, slot, cell->getFloat(1) / density, way);
        if (!points.empty()) {
            int32_t angle = 0;
            const AttachPoint at = attachment(object, cell->getLong(3), angle);
            const float endHeight = object.line3D.fValues[7];
            // The effects of the points are spread over the next frame in the order the points
            // were passed: the k-th from the end waits ms - (u k + u / 2) (u = ms / points).
            const auto count = int32_t(points.size());
            // With 40 ms and 4 points u is 10: the first point passed has k = 3 and waits 40 - 35
            // = 5 ms, the last has k = 0 and waits 35 ms.
            const int32_t u = ms / count;
            for (int32_t i = 0; i < count; ++i) {
                const ParticleVec& p = points[size_t(i)];
                const int32_t k = count - 1 - i;
                setOtaoStartDelay(ms - (u * k + u / 2));
                // The y on the line is doubled, so it is halved back to map scale. The height goes
                // in as the difference from the line's end: a point at 20 on a line ending at 30
                // gets -10.
                setFxPositionOverride(true, p.x, p.y / 2.0f);
                startEffectFrames(object, cell, at, angle, false, p.z - endHeight);
            }
            // The delay and the context are shared by later effect starts; left set, they would
            // delay and displace unrelated effects.
            setOtaoStartDelay(0);
            clearFxContext();
        }
    } else if (cell && way == 0) {
        // The density stretches time here: 20 ms at 0.5 advance the timer by 10 ms. Several
        // periods can end in one long frame, and each gets its own start.
        const int32_t periods = object.emitterTimers[slot].advance(int32_t(float(ms) * density));
        for (int32_t n = 0; n < periods; ++n) {
            int32_t angle = 0;
            const AttachPoint at = attachment(object, cell->getLong(3), angle);
            startEffectFrames(object, cell, at, angle, true, 0.0f);
            clearFxContext();
        }
    }
    // The countdown comes after the effects, so the last frame still emits, and it uses the real
    // ms whatever the density. Clamping to 0 is essential: 5 left minus 6 ms is -1, which the next
    // step would read as endless.
    int32_t& run = object.lEmitterRun[slot];
    if (run != -1) {
        run -= ms;
        if (run <= 0) {
            run = 0;
            object.emitterTimers[slot].reset();
        }
    }
}

void particleBurst(_OBJECT& object, int32_t slot, const ParticleVec& base, const ParticleVec& offset, int32_t b,
                   int32_t c)
{
    const CIDbCell* first = typeCell(object, kParticleSlotColumns[slot][0]);
    int32_t angle = 0;
    const AttachPoint at = attachment(object, subLong(first, 4), angle);
    do_obj_spawnParticles(&object, base, offset, angle, b, c, {at.x, at.y, at.z}, subCell(first, 2),
                          typeCell(object, kParticleSlotColumns[slot][1]), typeCell(object, kParticleSlotColumns[slot][2]),
                          typeCell(object, kParticleSlotColumns[slot][3]));
}

void stepParticleEmitter(_OBJECT& object, int32_t slot, int32_t ms)
{
    const CIDbCell* first = typeCell(object, kParticleSlotColumns[slot][0]);
    const int32_t b = subLong(first, 5, 0);
    const int32_t c = subLong(first, 5, 1);
    const ParticleVec base{objectMapX(object), 2.0f * objectMapY(object), object.fHeight};
    const ParticleVec offset{subFloat(first, 3, 0), subFloat(first, 3, 1), subFloat(first, 3, 2)};
    int32_t& run = object.lParticleEmitterRun[slot];
    _ticker& ticker = object.particleEmitterTimers[slot];
    if (run == kStrobe) {
        particleBurst(object, slot, base, offset, b, c);
        run = 0;
        ticker.reset();
        return;
    }
    const int32_t way = first ? first->getLong(0) : 0;
    const float density = particleDensity();
    if (first && (way == 1 || way == 2)) {
        const std::vector<ParticleVec> points = linePoints(object, slot, first->getFloat(1) / density, way);
        if (!points.empty()) {
            int32_t angle = 0;
            const AttachPoint at = attachment(object, subLong(first, 4), angle);
            // The line points are already absolute, so base stays zero here; adding the object's
            // position too would count it twice.
            for (const ParticleVec& p : points)
                do_obj_spawnParticles(&object, {}, offset, angle, b, c, {p.x + at.x, p.y + at.y, p.z + at.z},
                                      subCell(first, 2), typeCell(object, kParticleSlotColumns[slot][1]),
                                      typeCell(object, kParticleSlotColumns[slot][2]),
                                      typeCell(object, kParticleSlotColumns[slot][3]));
        }
    } else if (first && way == 0) {
        const int32_t periods = ticker.advance(int32_t(float(ms) * density));
        for (int32_t n = 0; n < periods; ++n)
            particleBurst(object, slot, base, offset, b, c);
    }
    if (run != -1) {
        run -= ms;
        if (run <= 0) {
            run = 0;
            ticker.reset();
        }
    }
}

}  // namespace

int32_t emitterColumnOf(int32_t slot)
{
    return slot >= 1 && slot < kEmitters ? kEffectSlotColumns[slot] : kEffectSlotColumns[0];
}

int32_t emitterSlotOf(int32_t column)
{
    for (int32_t slot = 0; slot < kEmitters; ++slot)
        if (kEffectSlotColumns[slot] == column)
            return slot;
    return -1;
}

int32_t particleEmitterSlotOf(int32_t column)
{
    for (int32_t slot = 0; slot < kParticleEmitters; ++slot)
        if (kParticleSlotColumns[slot][0] == column)
            return slot;
    return -1;
}

int32_t particleColumnOf(int32_t slot, int32_t n)
{
    return slot >= 0 && slot < kParticleEmitters && n >= 0 && n < 4 ? kParticleSlotColumns[slot][n] : 0;
}

float particleDensity()
{
    // A negative setting counts as 0, at which lines give no points, timers do not advance and
    // particle counts come out as 0.
    return std::max(0.0f, float(g_devVars.particleDensity) / 100.0f);
}

bool emittersSilenced(const _OBJECT& object)
{
    if (!(object.lObjAttribs3 & kAttr3EmittersObeyRelations))
        return false;
    const int16_t local = getLocalParty();
    if (object.sParty < 1 || local < 1)
        return false;
    const uint8_t relation = getPartyRelation(object.sParty, local);
    return relation == 0 || relation == 32 || relation == 33;
}

// While the object is silenced nothing is stepped, so run times and timers stand still and go on
// from there once the relation changes.
void do_obj_stepEmitters(_OBJECT* object, int32_t ms)
{
    if (!object || emittersSilenced(*object))
        return;
    for (int32_t slot = 0; slot < kEmitters; ++slot)
        if (object->lEmitterRun[slot] != 0)
            stepEmitter(*object, slot, ms);
}

void do_obj_stepParticleEmitters(_OBJECT* object, int32_t ms)
{
    if (!object || emittersSilenced(*object))
        return;
    for (int32_t slot = 0; slot < kParticleEmitters; ++slot)
        if (object->lParticleEmitterRun[slot] != 0)
            stepParticleEmitter(*object, slot, ms);
}

void do_obj_spawnParticles(_OBJECT* object, const ParticleVec& base, const ParticleVec& offset, int32_t angle,
                           int32_t spreadX, int32_t spreadY, const ParticleVec& attach, const CIDbCell* points,
                           const CIDbCell* second, const CIDbCell* third, const CIDbCell* fourth)
{
    // Eight values make one variant: 0 weight, 1 type, 2 speed, 3 speed change rate, 4 target
    // speed, 5 vz, 6 tilt, 7 turn distance. A tail shorter than eight is ignored: 20 values hold 2
    // variants.
    const int32_t variants = third ? third->getCount() / kVariantValues : 0;
    if (!object || !points || !second || variants <= 0)
        return;
    const auto variantValue = [third](int32_t v, int32_t k) { return third->getCell(int16_t(v * kVariantValues + k)); };
    int32_t weights = 0;
    if (variants > 1)
        for (int32_t v = 0; v < variants; ++v)
            weights += std::max(0, third->getLong(int16_t(v * kVariantValues)));
    const ParticleSink create = g_particleSink ? g_particleSink : &do_debris_create;
    const float density = particleDensity();
    for (int32_t i = points->getCount() - 1; i >= 0; --i) {
        ParticleVec p = gfxPoint(*object, points->getLong(int16_t(i)));
        p.x += offset.x;
        p.y += offset.y;
        p.z += offset.z;
        float xr = p.x;
        float yr = p.y;
        if (const int32_t turn = 360 - angle; turn % 360 != 0) {
            const float s = sinDeg(turn);
            const float co = cosDeg(turn);
            xr = p.x * co - p.y * s;
            yr = p.y * co + p.x * s;
        }
        // The product is cut to a whole number: 5 at a density of 0.5 makes 2. A count of 0 must
        // leave here because the step below divides by it.
        const int16_t count = int16_t(int32_t(float(second->getLong(3)) * density));
        if (count <= 0)
            continue;
        const float radius = float(subLong(second, 0));
        const int32_t pattern = subLong(second, 1);
        int32_t from = subLong(second, 2, 0);
        int32_t to = subLong(second, 2, 1);
        const bool fullCircle = from == 0 && to == 0;
        if (fullCircle)
            to = 360;
        // An arc puts particles on both ends: -30 to 30 with 4 gives 60 / 3 = 20, so -30, -10, 10
        // and 30. A full circle (written 0, 0) divides by the count instead, 360 / 8 = 45, since
        // 360 would fall on 0 again. A single particle also divides by the count, as count - 1
        // would be 0.
        const int32_t step = fullCircle || count < 2 ? (to - from) / count : (to - from) / (count - 1);
        int32_t theta = from;
        const float bias = fourth ? fourth->getFloat(0) : 0.0f;
        for (int32_t n = 0; n < count; ++n) {
            int32_t v = 0;
            if (variants > 1 && weights > 0) {
                // Weights 3, 1, 2 sum to 6. A draw of 3 loses 3 and stops at the second variant,
                // as 1 > 0; a draw of 4 loses 3, then 1, and ends on the last, which needs no test
                // because what is left must be its share.
                int32_t q = visualNext() % weights;
                for (v = 0; v < variants - 1; ++v) {
                    const int32_t w = std::max(0, third->getLong(int16_t(v * kVariantValues)));
                    if (w > q)
                        break;
                    q -= w;
                }
            }
            const int16_t type = int16_t(third->getLong(int16_t(v * kVariantValues + 1)));
            int32_t phi = drawnLong(subCell(second, 4)) + theta + angle;
            float ux = sinDeg(phi);
            float uy = cosDeg(phi);
            // The bias direction is blended in and the result normalised, but only the flight
            // angle phi takes it. The place on the ring keeps its direction and shrinks to 1 -
            // bias: at 0.25, a radius of 20 on a round ring puts the particle 15 out.
            if (bias > 0.0f) {
                const int32_t beta = int32_t(drawnFloat(subCell(fourth, 1)));
                ux *= 1.0f - bias;
                uy *= 1.0f - bias;
                float mx = ux + bias * sinDeg(beta);
                float my = uy + bias * cosDeg(beta);
                const float length = std::sqrt(mx * mx + my * my);
                if (length > 0.0f) {
                    mx /= length;
                    my /= length;
                }
                phi = int32_t(CDirection32::vectorToAngle(mx, my));
            }
            // Without bias, both parts at 45 degrees are about 0.707 and l1 about 1.414: pattern 1
            // gives (0.5, 0.5), a point on a diamond, while pattern 2 gives (1, 1), pushing the
            // diagonals outwards. On the axes l1 is 1 and nothing changes.
            if (const float l1 = std::fabs(ux) + std::fabs(uy); pattern == 1 && l1 > 0.0f) {
                ux /= l1;
                uy /= l1;
            } else if (pattern == 2) {
                ux *= l1;
                uy *= l1;
            }
            const int32_t oy = spreadOffset(spreadY);
            const int32_t ox = spreadOffset(spreadX);
            const float speed = drawnFloat(variantValue(v, 2));
            const float rate = drawnFloat(variantValue(v, 3));
            const int16_t target = int16_t(third->getLong(int16_t(v * kVariantValues + 4)));
            const int32_t turnDistance = third->getLong(int16_t(v * kVariantValues + 7));
            if (pattern == 3) {
                const CIDbCell* tiltCell = variantValue(v, 6);
                float dx, dy, dz;
                // With a tilt cell the direction is a random heading at the drawn tilt; without
                // one it is a random vector whose height part is never negative, so the particles
                // leave into the upper half.
                if (tiltCell && tiltCell->getCount() > 0) {
                    const int32_t t = drawnLong(tiltCell);
                    const int32_t g = visualNext() % 360;
                    dx = -cosDeg(t) * sinDeg(g);
                    dy = cosDeg(t) * cosDeg(g);
                    dz = sinDeg(t);
                } else {
                    dx = float(visualNext() % 2001 - 1000) / 1000.0f;
                    dy = float(visualNext() % 2001 - 1000) / 1000.0f;
                    dz = float(visualNext() % 1001) / 1000.0f;
                    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
                    if (length > 0.0f) {
                        dx /= length;
                        dy /= length;
                        dz /= length;
                    }
                }
                _OBJECT* particle =
                    create(attach.x + base.x + xr + radius * dx + float(ox), attach.y + base.y + yr + radius * dy + float(oy),
                           attach.z + base.z + p.z + radius * dz, type, 1, 0.0f, 1, speed, rate, target, turnDistance, 1);
                // The angle and tilt passed above are a fixed 1; the drawn direction reaches the
                // particle only through these flight values, written when a record came back.
                if (particle) {
                    particle->fFlight[kFlightDirX] = speed * dx;
                    particle->fFlight[kFlightDirX + 1] = speed * dy;
                    particle->fFlight[kFlightDirX + 2] = speed * dz;
                }
                continue;
            }
            const int32_t tilt = drawnLong(variantValue(v, 6));
            create(attach.x + base.x + xr + radius * ux + float(ox), attach.y + base.y + yr + radius * uy + float(oy),
                   attach.z + base.z + p.z, type, phi, drawnFloat(variantValue(v, 5)), tilt, speed, rate, target,
                   turnDistance, tilt != 0 ? 1 : 0);
            theta += step;
        }
    }
}

void setParticleSink(ParticleSink sink)
{
    g_particleSink = sink;
}

void resetEmitterLineDistances()
{
    std::fill(std::begin(g_lineLeftOver), std::end(g_lineLeftOver), 0.0f);
}

}  // namespace zq
