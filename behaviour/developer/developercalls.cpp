// The developer keys' party actions: logged until the party change and the resource setting are
// part of the build.
#include "behaviour/developer/developercalls.h"

#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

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
