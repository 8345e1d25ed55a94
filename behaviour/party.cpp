// The nine party records.
#include "behaviour/party.h"

namespace zq {

_PARTY g_parties[kPartyRecordCount];

_PARTY* partyRecord(int32_t party)
{
    if (party < 0 || party >= kPartyRecordCount)
        return nullptr;
    return &g_parties[party];
}

}  // namespace zq
