// The launch delay of shots.
#include "behaviour/weapons/shotlaunch.h"

#include "objects/records/typeprops.h"
#include "zqgen_lib/time/gametime.h"

namespace zq {

// Holds a shot back by adding frame milliseconds to lCounter, capped at the delay: from 90 with
// delay 100, a 20 ms frame ends at 100 and answers true.
bool do_shot_tickLaunchDelay(_OBJECT* object, bool advance)
{
    if (!object)
        return false;
    const int32_t delay = typeLong(object->sGroup, kColLaunchDelay);
    if (delay == 0 || object->lCounter >= delay)
        return true;
    if (!advance || delay < 1)
        return false;
    object->lCounter += getGameTimeElapsed();
    if (object->lCounter < delay)
        return false;
    object->lCounter = delay;
    return true;
}

}  // namespace zq
