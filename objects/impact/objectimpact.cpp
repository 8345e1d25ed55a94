// The impact of a shot.
#include "objects/impact/objectimpact.h"

namespace zq {

void objectImpact(_OBJECT* /*shot*/, int32_t /*x*/, int32_t /*y3*/, int32_t /*z*/, bool /*hitTarget*/,
                  bool /*hitGround*/) {}

bool hitTargetObject(_OBJECT* /*shot*/, int16_t* damageOut, int32_t /*x*/, int32_t /*y*/,
                     _OBJECT* /*target*/, bool /*splash*/) {
  if (damageOut != nullptr) *damageOut = 0;
  return false;
}

}  // namespace zq
