// The default Process and Draw handlers (so far only the death delay of units and buildings).
#include "behaviour/defaulthandlers.h"

#include "behaviour/damage.h"
#include "zqgen_lib/gametime.h"

namespace zq {

void ProcessDefault(_OBJECT* object)
{
    do_obj_stepDeathDelay(object, getGameTimeElapsed());
}

void ProcessDefaultClass2(_OBJECT*) {}

void ProcessDefaultClass3(_OBJECT* object)
{
    do_obj_stepDeathDelay(object, getGameTimeElapsed());
}

void ProcessDefaultClass6(_OBJECT*) {}
void DrawDefault(_OBJECT*) {}
void DrawDefaultClass2(_OBJECT*) {}
void DrawDefaultClass3(_OBJECT*) {}
void DrawDefaultClass6(_OBJECT*) {}
void destroyYourself(_OBJECT*) {}

}  // namespace zq
