#pragma once
// The party records of the game: party 0 (the world) and the eight player parties. The item
// database's loading sizes their per-type tables, the level start fills them and gives each
// active player party its fog-of-war map.

#include "map/fog/fowmap.h"
#include "objects/records/object.h"
#include "zqgen_lib/containers/longvector.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace zq {

struct _PARTY {
    uint8_t bRevealAll = 0;    // the party sees everything
    uint8_t bActive = 0;
    uint8_t bControlled = 0;   // a player controls the party: its move orders are planned sooner
    // Type durations of the party's objects are divided by the settings factor (columns 431, 432).
    uint8_t bScaleDurations = 0;
    int16_t sSupply = 0;       // supply points in use
    int16_t sSupplyBound = 0;  // supply points bound by objects that charge bound supply
    // The party's objects; a new empty list at each level start.
    std::unique_ptr<CLongVector> pObjects;
    // The race word (0: not yet known); set to 0 at each level start.
    int16_t sRace = 0;
    int16_t sPowerSupply = 0;
    // Unit types the party gets for free, in the order they were granted.
    std::vector<int16_t> unitsForFree;
    // Bit 29: storage nearly full; bit 30: under heavy attack; bit 31: attacked in the current
    // damage-rate period.
    uint32_t lPartyFlags = 0;
    int16_t sMainNetwork = -1;  // the main resource network, -1 none; reset at each level start
    int16_t sMainBuilding = -1; // the party's main building (column 107), -1 none; reset likewise
    int16_t sSpare = 0;         // set to 0 at each level start
    int32_t lDamageTaken = 0;   // damage the party's objects took since the last rate period
    _ticker rateTicker;         // the damage-rate period
    _ticker alertTicker;        // the 4-second alert period
    int16_t sSupplyInUse = 0;   // shown by the supply display; the reset keeps it
    // One enable state per item (0 off, 1 being acquired, 2 enabled), saved as the "upgrades" list.
    std::vector<int16_t> itemStates;
    // The fog-of-war map; none for party 0 and inactive parties (such a party sees everything).
    std::unique_ptr<CFOWMap> pFowMap;
    // Items waiting for research, in order; 0 is an empty slot and the filled slots come first.
    std::array<int16_t, 16> upgradeQueue{};
    std::array<int32_t, 2> siloData{};
    std::vector<int32_t> opsIdList;
    // The units and upgrades the party may build, one bit per item.
    std::vector<bool> itemEnabled;
    // Triples (type, x, y): while there is one the party may place buildings only as listed.
    std::vector<uint16_t> buildingRestrictions;
};

inline constexpr int32_t kPartyRecordCount = 9;

extern _PARTY g_parties[kPartyRecordCount];

// The record of a party number; null outside 0..8.
_PARTY* partyRecord(int32_t party);
// The party's fog-of-war map; null when it has none or outside 0..8.
CFOWMap* partyFowMap(int32_t party);

// The reset of a record: flags, damage, tickers, queue, supply and race cleared, no main
// network, every item state 0 and every enabled-item bit set; the restrictions and the supply in
// use stay.
void ResetParty(_PARTY& party);

// Destroys the party's fog map, stores the active flag and, for an active party other than 0,
// creates a fog map for the level's size (the size of the last createFowMaps; none before one).
void enableParty(int32_t party, bool active);
// Remembers the level's size and creates the fog maps of the active parties 1..8 for it.
void createFowMaps(int32_t mapWidth, int32_t mapHeight);
// Remembers the level's size for the fog maps that enableParty creates from now on.
void setFowMapSize(int32_t mapWidth, int32_t mapHeight);

// The duration of the object's type (column 4, seconds) in ms for the object's party: column 4 x
// 1000, or, for a party that scales durations, column 4 (float) x 1000 divided by settings column
// 432 (lObjAttribs2 bit 9) or 431 (the plain duration while that factor is 0 or less).
int32_t do_obj_getScaledDurationMs(const _OBJECT* object);

}  // namespace zq
