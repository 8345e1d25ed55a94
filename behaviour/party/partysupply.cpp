// Party supply counters and the party change of an object (first forms).
#include "behaviour/party/partysupply.h"

#include "behaviour/party/party.h"

namespace zq {

void changePartySupply(int32_t party, int32_t delta, bool bound)
{
    _PARTY* record = party > 0 ? partyRecord(party) : nullptr;
    if (!record)
        return;
    int16_t& counter = bound ? record->sSupplyBound : record->sSupply;
    counter = int16_t(counter + delta);
}

void do_obj_setParty(_OBJECT* object, int32_t party, int32_t)
{
    if (object && party >= 0 && party < kPartyRecordCount)
        object->sParty = int16_t(party);
}

}  // namespace zq
