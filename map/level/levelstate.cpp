// Map-layer state put in order before any level is loaded: the tile-set slots and party records.
#include "map/level/levelstate.h"

#include "behaviour/party/party.h"

namespace zq {

// The tile-set slots (g_tileGroupTables) are containers that start empty and that the level load
// fills and empties; before the first level there is nothing in them to put in order.
void resetTileSetSlots()
{
}

void resetAllParties()
{
    for (_PARTY& party : g_parties)
        ResetParty(party);
}

}  // namespace zq
