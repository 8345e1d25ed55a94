#pragma once
// The target search of armed objects: the candidates around the object (hostile ones, those of a
// key, or the probes of the probe grid), filtered, scored and ranked; the answer is one of the
// best-scored candidates the object can attack.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Score parts.
inline constexpr int32_t kScoreDistanceBase = 4096;
inline constexpr int32_t kScoreDefenceUnit = 8192;
inline constexpr uint32_t kScorePreferredKey = 0x4000000;
inline constexpr uint32_t kScoreLastPursuedType = 0x2000000;
inline constexpr uint32_t kScoreSweepable = 0x800000;
inline constexpr uint32_t kScoreArmourTest = 0x400000;
inline constexpr uint32_t kScoreCol467 = 0x200000;
inline constexpr uint32_t kScoreProbe = 0x10000000;
inline constexpr uint32_t kScoreCurrentTarget = 0x8000000;
// The candidates gathered from the best score tier (bits 20..27).
inline constexpr int32_t kTierCandidates = 10;

// The score of a candidate for the object's weapon (also stored in the candidate's target-score
// word): 4096 - distance, (1 + defence) x 8192, and the bonus bits; the sum saturates at 32 bits.
int32_t scoreTarget(const _OBJECT& object, const _OBJECT& candidate, int32_t preferredKey);

// The best target: key -1 searches hostile objects (and those of the extension's preferred key),
// another key the objects of that key; an object to avoid drops it and ignores the key;
// useProbeGrid searches the probe grid around the end of the object's path. Probe candidates of
// the best tier get the object's threat registered in them instead. Null when none.
_OBJECT* findTarget(_OBJECT* object, int32_t key, const _OBJECT* avoid, bool useProbeGrid);

}  // namespace zq
