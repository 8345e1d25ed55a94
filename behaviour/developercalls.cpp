// The developer keys' object and party actions: logged until damage, party changes and resource
// networks are part of the build.
#include "behaviour/developercalls.h"

#include "zqgen_lib/dbglog.h"

namespace zq {

float do_obj_getMaxEnergy(const _OBJECT* object)
{
    return object ? float(object->sMaxEnergy) : 0.0f;
}

void do_obj_applyDamage(_OBJECT* object, float amount)
{
    if (object)
        dbgLog("(call) do_obj_applyDamage %d %.2f\n", int(object->sObjNr), double(amount));
}

void do_obj_checkDestroyed(_OBJECT* object)
{
    if (object)
        dbgLog("(call) do_obj_checkDestroyed %d\n", int(object->sObjNr));
}

void do_obj_changeParty(_OBJECT* object, int16_t party)
{
    if (object)
        dbgLog("(call) do_obj_changeParty %d %d\n", int(object->sObjNr), int(party));
}

void do_party_setResources(int16_t party, const _PRICE& resources)
{
    dbgLog("(call) do_party_setResources %d %.0f %.0f %.0f %.0f\n", int(party), double(resources.fGreen),
           double(resources.fRed), double(resources.fBlue), double(resources.fYellow));
}

}  // namespace zq
