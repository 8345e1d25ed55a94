// The party set-up of a level start.
#include "app/level/partysetup.h"

#include "behaviour/economy/itemenablestates.h"
#include "behaviour/party/party.h"
#include "map/level/levelcalls.h"
#include "objects/world/partyrelations.h"

#include <algorithm>
#include <limits>

namespace zq {

namespace {

void applyMapSize()
{
    // Has to run before enableParty, which makes a party's map in the size set here.
    setFowMapSize(FowMapUnits(g_mapSize.width), FowMapUnits(g_mapSize.height));
}

void resetLevelState(_PARTY& party)
{
    ResetParty(party);
    party.pObjects = std::make_unique<CLongVector>();
    party.sSpare = 0;
}

}  // namespace

int32_t FowMapUnits(int32_t tiles)
{
    // Checked before multiplying, because a signed overflow is undefined. The largest side
    // accepted is 134217727 tiles; a side of 64 tiles gives 64 * 16 + 1 = 1025.
    if (tiles <= 0 || tiles > (std::numeric_limits<int32_t>::max() - 1) / kFowUnitsPerTile)
        return 0;
    return tiles * kFowUnitsPerTile + 1;
}

void EnableParty(int32_t party, bool enabled)
{
    applyMapSize();
    enableParty(party, enabled);
}

void CreateFowMaps()
{
    g_partyRelations.reset();
    // Party 0 is neutral towards every party both ways; a host tells the clients.
    {
        // Recording lasts for this block only, so just the neutral relations set in the loop are
        // recorded.
        const CPartyRelationRecording recording(g_partyRelations);
        for (int32_t party = 0; party < kPartyRecordCount; ++party)
            g_partyRelations.setRelation(CPartyRelations::kNeutral, 0, party);
    }
    for (int32_t party = 1; party < kPartyRecordCount; ++party)
        resetLevelState(g_parties[party]);
    resetItemEnableStates();
    applyMapSize();
    // bActive is read after resetLevelState, so whatever that leaves in it decides which parties
    // get a map.
    for (int32_t party = 1; party < kPartyRecordCount; ++party)
        if (g_parties[party].bActive)
            enableParty(party, true);
    // Party 0 is set by hand, as neither loop above touches it.
    g_parties[0].pFowMap.reset();
    g_parties[0].bActive = 1;
}

}  // namespace zq
