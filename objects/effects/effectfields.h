#pragma once
// The words of an effect object's record: which fields of the game-object record an effect reads
// (its code, clock, colours, sizes, ticker, text and motion), as views of the record.

#include "objects/records/object.h"

#include <cstdint>
#include <string>

namespace zq {

// Codes of the built-in effects; every other value is an item-database row (an attached particle).
inline constexpr uint16_t kFxSpark = 0x8001;
inline constexpr uint16_t kFxRect = 0x8002;
inline constexpr uint16_t kFxFrameTimed = 0x8003;
inline constexpr uint16_t kFxFrame = 0x8004;
inline constexpr uint16_t kFxText = 0x8005;
inline constexpr uint16_t kFxLine = 0x8006;
inline constexpr uint16_t kFxSmoke = 0x8007;
inline constexpr uint16_t kFxQuad = 0x8009;
inline constexpr uint16_t kFxGlow = 0x800A;
inline constexpr uint16_t kFxSparkRing = 0x800B;
inline constexpr uint16_t kFxDebris = 0x800C;
inline constexpr uint16_t kFxCircle = 0x800D;
inline constexpr uint16_t kFxShockwave = 0x810F;

// Record offsets of the effect words (beside kEffectLifetime, kEffectBlendMode, kEffectStartColor
// and kEffectEndColor of object.h).
inline constexpr size_t kEffectColorCurve = 434;  // i16
inline constexpr size_t kEffectSecondX = 436;     // i16: line and frame end, circle radius
inline constexpr size_t kEffectSecondY = 438;     // i16: line and frame end, circle fill flag
inline constexpr size_t kEffectSizeFrom = 440;    // i16, percent
inline constexpr size_t kEffectSizeTo = 442;      // i16
inline constexpr size_t kEffectSizeCurve = 444;   // i16
inline constexpr size_t kEffectRotation = 446;    // i16: first of the rotation pair, angle word
inline constexpr size_t kEffectRotationTo = 448;  // i16
inline constexpr size_t kEffectTilt = 450;        // i16
inline constexpr size_t kEffectFrameFrom = 232;   // i16
inline constexpr size_t kEffectFrameTo = 234;     // i16
inline constexpr size_t kEffectScalePercent = 236;// i16: mesh particles
inline constexpr size_t kEffectOneFrame = 238;    // i16: mesh particles drawn once
// Attached particles (configurable effects of an item-database row) keep their colour and size
// patterns, the parent's last point and their attachment in the record's words 260-303.
inline constexpr size_t kParticleColor3 = 260;     // u32: third colour
inline constexpr size_t kParticleColorMid = 264;   // f32: progress where the second colour is reached
inline constexpr size_t kParticleColorMode = 268;  // u8: number of colours (0 white)
inline constexpr size_t kParticleColorSub = 269;   // u8: 0 fade, 1 random pick, 2 fade along curve 2
inline constexpr size_t kParticleSizeMode = 270;   // u8: number of sizes (0 scale 1)
inline constexpr size_t kParticleSizeSub = 271;    // u8: as the colour's
inline constexpr size_t kParticleSize1 = 272;      // f32 x 3: first, second, third size
inline constexpr size_t kParticleSizeMid = 284;    // f32
inline constexpr size_t kParticleParentX = 288;    // f32 x 3: the parent's map point and height last seen
inline constexpr size_t kParticleAttach = 300;     // i16: attachment mode 0-12 (0 none)
inline constexpr size_t kParticleColorPick = 302;  // u8: the colour a random pick chose
inline constexpr size_t kParticleSizePick = 303;   // u8: the size a random pick chose

// The effect's code: the record's graphics row word.
inline uint16_t effectCode(const _OBJECT& e) { return uint16_t(e.sGfxRow); }
// Whether the record is an effect object (built-in code or attached particle).
inline bool isEffectObject(const _OBJECT& e) { return e.sGroup == 0 && e.sGfxRow != 0; }

inline int16_t fxWord(const _OBJECT& e, size_t offset) { return readRecordView<int16_t>(e, offset); }
inline void setFxWord(_OBJECT& e, size_t offset, int16_t v) { writeRecordView<int16_t>(e, offset, v); }
inline uint32_t fxStartColor(const _OBJECT& e) { return readRecordView<uint32_t>(e, kEffectStartColor); }
inline uint32_t fxEndColor(const _OBJECT& e) { return readRecordView<uint32_t>(e, kEffectEndColor); }
inline void setFxColors(_OBJECT& e, uint32_t from, uint32_t to)
{
    writeRecordView<uint32_t>(e, kEffectStartColor, from);
    writeRecordView<uint32_t>(e, kEffectEndColor, to);
}
// Lifetime in ms (the word read as unsigned).
inline int32_t fxLifetime(const _OBJECT& e) { return readRecordView<uint16_t>(e, kEffectLifetime); }
inline void setFxLifetime(_OBJECT& e, int32_t ms) { writeRecordView<uint16_t>(e, kEffectLifetime, uint16_t(ms)); }
// The effect's clock: elapsed ms (the record's counter) and its start delay.
inline int32_t& fxElapsed(_OBJECT& e) { return e.lCounter; }
inline int32_t& fxStartDelay(_OBJECT& e) { return e.lRestCounter; }
// Velocity in map units per second (a floating text's rise speed is its y) and the spark scale.
inline float* fxVelocity(_OBJECT& e) { return e.fFlight; }
inline float& fxScale(_OBJECT& e) { return e.fSpeed; }
// Mesh offsets of mesh particles.
inline float* fxMeshOffset(_OBJECT& e) { return e.fAim; }
// Attached particles (which have no mesh offset): the offset (x, y, height) of the parent's turret
// or weapon position that the particle was last placed by.
inline float* particlePlacedOffset(_OBJECT& e) { return e.fAim; }

// The attachment kinds of the modes 1-12: follow the parent (1-7, 10-12), the direction of travel
// (8), the direction of speed (9); none for 0 and above 12.
enum class ParticleAttach { None, Follow, Travel, Speed };
inline ParticleAttach particleAttachKind(int32_t mode)
{
    if ((mode >= 1 && mode <= 7) || (mode >= 10 && mode <= 12))
        return ParticleAttach::Follow;
    if (mode == 8)
        return ParticleAttach::Travel;
    return mode == 9 ? ParticleAttach::Speed : ParticleAttach::None;
}

// The colour at progress t: each channel along the curve from the start to the end colour.
uint32_t fxColorAt(int16_t curve, uint32_t from, uint32_t to, float t);

// An attached particle's colour and mesh scale at progress t, by its colour and size patterns.
uint32_t particleColorAt(const _OBJECT& e, float t);
float particleSizeAt(const _OBJECT& e, float t);

// Floating texts: the text an effect shows (owned by the effect layer, freed with the effect).
void setFxText(const _OBJECT& e, const char* text);
const std::string* fxText(const _OBJECT& e);
void freeFxText(const _OBJECT& e);

}  // namespace zq
