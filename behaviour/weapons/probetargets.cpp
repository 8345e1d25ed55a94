// Probe targets of the target search (nothing to do yet).
#include "behaviour/weapons/probetargets.h"

namespace zq {

void do_obj_registerProbeTarget(_OBJECT*, _OBJECT*) {}

}  // namespace zq
