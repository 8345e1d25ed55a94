// The visibility refresh of one object.
#include "behaviour/party/partynotify.h"

#include "behaviour/party/party.h"
#include "commands/session/localparty.h"
#include "objects/messages/objectmessages.h"
#include "objects/processing/visibility.h"

namespace zq {

// Updates the object's visibility with one call per party concerned. A client without a local
// party updates nothing, and elsewhere party 0 is left out because the loop starts at 1.
void do_party_forEachNotify(_OBJECT* object)
{
    if (!object)
        return;
    if (objectsOnClient()) {
        if (const int16_t local = getLocalParty(); local != kNoLocalParty)
            updateObjectVisibility(object, local);
        return;
    }
    for (int32_t party = 1; party < kPartyRecordCount; ++party) {
        if (g_parties[party].bActive)
            updateObjectVisibility(object, party);
    }
}

}  // namespace zq
