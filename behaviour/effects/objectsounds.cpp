// Object sounds as event lists read them (first form: silent).
#include "behaviour/effects/objectsounds.h"

namespace zq {

bool isObjectSoundLooping(const _OBJECT*, int32_t)
{
    return false;
}

}  // namespace zq
