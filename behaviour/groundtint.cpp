// The ground tint under a map point (none yet).
#include "behaviour/groundtint.h"

namespace zq {

bool getGroundTint(int32_t, int32_t, uint32_t&)
{
    return false;
}

}  // namespace zq
