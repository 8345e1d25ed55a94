// The party set-up of a level start.
#include "app/partysetup.h"

#include "behaviour/party.h"
#include "commands/netmsg.h"
#include "commands/netmsgcodec.h"
#include "commands/netmsgrecords.h"
#include "commands/sessions.h"
#include "map/levelcalls.h"
#include "objects/partyrelations.h"

#include <algorithm>
#include <limits>

namespace zq {

namespace {

// Passes the level's size, converted from tiles, on to the FOW maps. EnableParty and CreateFowMaps
// both run it ahead of enableParty, so a party is enabled with the current map's size in place.
void applyMapSize()
{
    setFowMapSize(FowMapUnits(g_mapSize.width), FowMapUnits(g_mapSize.height));
}

// Party 0 is neutral towards the party and the party towards it; a host tells the clients.
void makeNeutralTowardsWorld(int32_t party)
{
    g_partyRelations.set(0, party, CPartyRelations::kNeutral);
    g_partyRelations.set(party, 0, CPartyRelations::kNeutral);
    if (!css_isHost())
        return;
    NetMsg<NETMSG_SETPARTYRELATION> msg;
    msg.partyA = 0;
    msg.partyB = int16_t(party);
    msg.relation = CPartyRelations::kNeutral;
    netmsgWrite(netmsgLayer(), NetStream::Scheduled, msg);
}

// Overwrites the existing elements of typeCounters and typeBits without resizing them, so tables
// that have no size yet stay empty. bActive is left alone, because CreateFowMaps still reads it
// afterwards.
void resetLevelState(_PARTY& party)
{
    party.pObjects = std::make_unique<CLongVector>();
    party.sRace = 0;
    party.sMainNetwork = -1;
    party.sSpare = 0;
    party.upgradeQueue.fill(0);
    std::fill(party.typeCounters.begin(), party.typeCounters.end(), uint16_t(0));
    std::fill(party.typeBits.begin(), party.typeBits.end(), true);
}

}  // namespace

int32_t FowMapUnits(int32_t tiles)
{
    // Taking 1 off before the division leaves room for the + 1 below, so the largest accepted
    // count still fits int32_t. Zero, negative and larger counts give 0.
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
    // The reset comes first so that the neutral relations set by the loop stand on top of it.
    g_partyRelations.reset();
    for (int32_t party = 0; party < kPartyRecordCount; ++party)
        makeNeutralTowardsWorld(party);
    for (int32_t party = 1; party < kPartyRecordCount; ++party)
        resetLevelState(g_parties[party]);
    applyMapSize();
    for (int32_t party = 1; party < kPartyRecordCount; ++party)
        if (g_parties[party].bActive)
            enableParty(party, true);
    // The loops above start at 1, so party 0 is handled here: it is active but holds no FOW map.
    g_parties[0].pFowMap.reset();
    g_parties[0].bActive = 1;
}

}  // namespace zq
