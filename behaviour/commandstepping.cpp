// The per-tick command-list step (first form: nothing).
#include "behaviour/commandstepping.h"

namespace zq {

void do_obj_stepCommands(_OBJECT*) {}

}  // namespace zq
