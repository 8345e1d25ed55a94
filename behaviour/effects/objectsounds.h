#pragma once
// What event lists ask of object sounds: whether a looped sound of a sound column plays for the
// object. First form: objects are silent.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

bool isObjectSoundLooping(const _OBJECT* object, int32_t column);

}  // namespace zq
