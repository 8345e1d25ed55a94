// The default Process and Draw handlers, and the end of a destroyed building.
#include "behaviour/defaulthandlers.h"

#include "behaviour/damage.h"
#include "behaviour/objectupdate.h"
#include "objects/groupmessages.h"
#include "objects/typeprops.h"
#include "zqgen_lib/gametime.h"

namespace zq {

namespace {

// Provides fallback per-tick work for objects, either a death delay or the unit tick followed by
// its behaviour, and moves buildings into their destroyed state.
constexpr int16_t kStateDestroyedBuilding = 110;

}  // namespace

void ProcessDefault(_OBJECT* object)
{
    do_obj_stepDeathDelay(object, getGameTimeElapsed());
}

void ProcessDefaultClass2(_OBJECT*) {}

void ProcessDefaultClass3(_OBJECT* object)
{
    do_obj_tick(object);
    do_obj_tickBehaviour(object);
}

void ProcessDefaultClass6(_OBJECT*) {}
void DrawDefault(_OBJECT*) {}
void DrawDefaultClass2(_OBJECT*) {}
void DrawDefaultClass3(_OBJECT*) {}
void DrawDefaultClass6(_OBJECT*) {}

void destroyYourself(_OBJECT* object)
{
    if (!object)
        return;
    object->lCounter = 0;
    const int32_t objectClass = getTypeClass(object->sGroup);
    // Other classes only have lCounter cleared; they keep their state and send no message.
    if (objectClass != 4 && objectClass != 5)
        return;
    // The animation time restarts with the new state, so time from the old one does not carry
    // over.
    object->mainAnim.lTime = 0;
    object->sState = kStateDestroyedBuilding;
    writeHostObjectMessage(*object, NetMsg<NETMSG_DESTROYYOURSELF>{});
    object->bDestroyed = 1;
}

}  // namespace zq
