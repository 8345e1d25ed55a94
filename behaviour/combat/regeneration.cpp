// The regeneration step (first form: nothing).
#include "behaviour/combat/regeneration.h"

namespace zq {

void do_obj_regenerate(_OBJECT*) {}

}  // namespace zq
