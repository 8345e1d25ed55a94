// The nine party records and their fog-of-war maps.
#include "behaviour/party/party.h"

#include "objects/records/typeprops.h"
#include "zqgen_lib/geometry/saturate.h"

#include <algorithm>
#include <cstdint>

namespace zq {

_PARTY g_parties[kPartyRecordCount];

namespace {

struct LevelSize {
    int32_t width = 0;
    int32_t height = 0;
};

// Remembered so that enableParty can make a map for a party that becomes active later. While
// either side is 0, it makes none.
LevelSize g_levelSize;

}  // namespace

_PARTY* partyRecord(int32_t party)
{
    if (party < 0 || party >= kPartyRecordCount)
        return nullptr;
    return &g_parties[party];
}

// The party record owns the map. The pointer goes stale when ResetParty, enableParty or
// createFowMaps replaces or drops it, so fetch it again after those calls.
CFOWMap* partyFowMap(int32_t party)
{
    const _PARTY* record = partyRecord(party);
    return record ? record->pFowMap.get() : nullptr;
}

// Leaves bActive alone, so a reset does not switch the party on or off. The fog map is dropped and
// not rebuilt here.
void ResetParty(_PARTY& party)
{
    party.bRevealAll = 0;
    party.bControlled = 0;
    party.lPartyFlags = 0;
    party.lDamageTaken = 0;
    party.siloData = {};
    party.upgradeQueue.fill(0);
    party.rateTicker = _ticker{};
    party.alertTicker = _ticker{};
    party.pFowMap.reset();
    party.unitsForFree.clear();
    party.sSupplyBound = 0;
    party.sSupply = 0;
    party.sRace = 0;
    party.sMainNetwork = -1;
    party.sMainBuilding = -1;
    party.opsIdList.clear();
    // Both tables are filled in place and keep their size: states go to 0 and every item counts as
    // enabled.
    std::fill(party.itemStates.begin(), party.itemStates.end(), int16_t(0));
    std::fill(party.itemEnabled.begin(), party.itemEnabled.end(), true);
}

void enableParty(int32_t party, bool active)
{
    _PARTY* record = partyRecord(party);
    if (!record)
        return;
    // Dropped even if the party was already active, so enabling it again starts with a fresh map.
    record->pFowMap.reset();
    record->bActive = active ? 1 : 0;
    // Party 0, the world, never gets a map.
    if (active && party != 0 && g_levelSize.width > 0 && g_levelSize.height > 0)
        record->pFowMap = std::make_unique<CFOWMap>(g_levelSize.width, g_levelSize.height);
}

void setFowMapSize(int32_t mapWidth, int32_t mapHeight)
{
    g_levelSize = {mapWidth, mapHeight};
}

void createFowMaps(int32_t mapWidth, int32_t mapHeight)
{
    setFowMapSize(mapWidth, mapHeight);
    // Starts at 1 to leave out the world. Inactive parties lose an old map and get no new one.
    for (int32_t party = 1; party < kPartyRecordCount; ++party) {
        _PARTY& record = g_parties[party];
        record.pFowMap.reset();
        if (record.bActive)
            record.pFowMap = std::make_unique<CFOWMap>(mapWidth, mapHeight);
    }
}

int32_t do_obj_getScaledDurationMs(const _OBJECT* object)
{
    if (!object)
        return 0;
    constexpr int16_t kColDuration = 4;
    constexpr int32_t kColDurationFactor = 431;
    constexpr int32_t kColDurationFactorBit9 = 432;
    constexpr uint32_t kAttr2ScaledByBit9 = 1u << 9;
    const _PARTY* party = partyRecord(object->sParty);
    // A duration of 30 with a factor of 1.5 gives 30 * 1000 / 1.5 = 20000 ms. The factor's column
    // depends on bit 9 of the object's attributes.
    if (party && party->bScaleDurations) {
        const int32_t column =
            (object->lObjAttribs2 & kAttr2ScaledByBit9) ? kColDurationFactorBit9 : kColDurationFactor;
        const float factor = settingsFloat(column);
        // Guards the division: a factor that is zero, negative or NaN falls through to the
        // unscaled duration.
        if (factor > 0.0f)
            return truncateToLong(double(typeFloat(object->sGroup, kColDuration) * 1000.0f / factor));
    }
    // Multiplied in 64 bits and then clamped: 3000000 seconds would be 3000000000 ms, which does
    // not fit, and comes back as 2147483647.
    const int64_t ms = int64_t(typeLong(object->sGroup, kColDuration)) * 1000;
    return int32_t(std::clamp<int64_t>(ms, INT32_MIN, INT32_MAX));
}

}  // namespace zq
