#pragma once
// Object sounds as event lists and the object's life use them: the sound-event cells of the
// object's type played, tested and stopped for the object, and the unit voices of its type.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Bit 10 of the second attribute word: the object plays looped sounds (its looped-sound word
// counts them).
inline constexpr uint32_t kAttr2LoopedSounds = 1u << 10;

// Whether a looped sound of the sound column plays for the object.
bool isObjectSoundLooping(const _OBJECT* object, int32_t column);
void playObjectSound(const _OBJECT* object, int32_t column);
void stopObjectSound(const _OBJECT* object, int32_t column);
// The unit voice of the object's type for the event (293, 295, 306 or 536).
bool playObjectVoice(const _OBJECT* object, int16_t event);
// Fades out the object's looped sounds when it has any (its looped-sound flag and word).
void stopObjectSounds(const _OBJECT* object);

}  // namespace zq
