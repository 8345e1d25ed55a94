// Map-layer state put in order before any level is loaded: the tile-set slots and party records.
#include "map/level/levelstate.h"

#include "behaviour/party/party.h"

namespace zq {

// The tile sets and the party records are not part of this build yet: nothing to clear.
void resetTileSetSlots()
{
}

void resetAllParties()
{
    for (_PARTY& party : g_parties)
        ResetParty(party);
}

}  // namespace zq
