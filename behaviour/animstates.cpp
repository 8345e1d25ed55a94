// Setting an object's animation state (first form: the state word only).
#include "behaviour/animstates.h"

namespace zq {

void do_obj_setAnimState(_OBJECT* object, uint16_t state, bool)
{
    if (object)
        object->sAnimState = state;
}

}  // namespace zq
