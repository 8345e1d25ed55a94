// The developer keys' party actions: a logged party change and a logged stock of resources.
#include "behaviour/developer/developercalls.h"

#include "behaviour/economy/resnetworks.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partysupply.h"
#include "objects/messages/objectmessages.h"
#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

namespace {

// A client changes nothing itself: the host's state reaches it.
bool actsHere(const char* call, int32_t party)
{
    if (!partyRecord(party)) {
        dbgLog("%s: party %d out of range\n", call, int(party));
        return false;
    }
    return !objectsOnClient();
}

}  // namespace

void do_obj_changeParty(_OBJECT* object, int16_t party)
{
    if (!object)
        return;
    dbgLog("do_obj_changeParty %d %d\n", int(object->sObjNr), int(party));
    if (actsHere("do_obj_changeParty", party))
        do_obj_setParty(object, party, true);
}

void do_party_setResources(int16_t party, const _PRICE& resources)
{
    dbgLog("do_party_setResources %d %.0f %.0f %.0f %.0f\n", int(party), double(resources.fGreen),
           double(resources.fRed), double(resources.fBlue), double(resources.fYellow));
    if (actsHere("do_party_setResources", party))
        setFirstNetworkStock(party, resources);
}

}  // namespace zq
