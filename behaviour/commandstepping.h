#pragma once
// Stepping through an object's command list each tick. Until the command interpreter lands the
// step does nothing.

#include "objects/object.h"

namespace zq {

void do_obj_stepCommands(_OBJECT* object);

}  // namespace zq
