// The micro-AI switch of a squad.
#include "behaviour/units/microai.h"

#include "objects/records/objext.h"

namespace zq {

// Switches a squad's micro-AI on and off and tells its mode, all through the extension record.
// Enabling starts the ticker on the defensive delay and marks a step due at once; the mode is read
// back from the ticker's period.
void do_obj_enableMicroAi(_OBJECT* object, int32_t defensiveMs, int32_t offensiveMs)
{
    _OBJEXT* ext = getObjExt(object);
    if (!ext)
        return;
    ext->lDefensiveDelay = defensiveMs;
    ext->lOffensiveDelay = offensiveMs;
    ext->microAiTicker.start(defensiveMs, true);
    ext->lFlags |= kObjExtMicroAiDue;
    ext->lTime = 0;
}

void do_obj_disableMicroAi(_OBJECT* object)
{
    _OBJEXT* ext = objExtOf(object);
    if (!ext)
        return;
    ext->microAiTicker.reset();
    ext->lFlags &= ~kObjExtMicroAiDue;
}

int32_t do_obj_getMicroAiMode(const _OBJECT* object)
{
    const _OBJEXT* ext = objExtOf(object);
    if (!ext || !ext->microAiTicker.isRunning())
        return kMicroAiOff;
    // Equal delays read as defensive.
    return ext->microAiTicker.period == ext->lDefensiveDelay ? kMicroAiDefensive : kMicroAiOffensive;
}

}  // namespace zq
