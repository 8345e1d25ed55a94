// The least ground-target setter: nothing is stored yet.
#include "behaviour/groundtargets.h"

namespace zq {

void do_obj_setGroundTarget(int32_t, _OBJECT*, int32_t, int32_t, bool) {}

}  // namespace zq
