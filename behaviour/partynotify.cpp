// The visibility refresh of one object.
#include "behaviour/partynotify.h"

#include "behaviour/party.h"
#include "commands/localparty.h"
#include "objects/objectmessages.h"
#include "objects/visibility.h"

namespace zq {

// Refreshes an object's visibility for the local party alone on a client, and otherwise for each
// active party from 1 upwards, so record 0 is skipped; null does nothing.
void do_party_forEachNotify(_OBJECT* object)
{
    if (!object)
        return;
    if (objectsOnClient()) {
        updateObjectVisibility(object, getLocalParty());
        return;
    }
    for (int32_t party = 1; party < kPartyRecordCount; ++party) {
        if (g_parties[party].bActive)
            updateObjectVisibility(object, party);
    }
}

}  // namespace zq
