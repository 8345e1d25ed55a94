// Shot and debris flight.
#include "behaviour/weapons/shotflight.h"

namespace zq {

void do_shot_init(_OBJECT* /*shot*/) {}

}  // namespace zq
