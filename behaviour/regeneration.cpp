// The regeneration step (first form: nothing).
#include "behaviour/regeneration.h"

namespace zq {

void do_obj_regenerate(_OBJECT*) {}

}  // namespace zq
