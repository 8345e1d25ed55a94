#pragma once
// What the party records answer beyond their fields: the next queued upgrade, the building
// restrictions and the placement test that reads them, the supply limits, and the per-tick alert
// update (storage nearly full, objects under attack off screen, the damage rate behind the
// battle music).

#include "behaviour/party/party.h"

#include <cstdint>

namespace zq {

inline constexpr uint32_t kPartyFlagStorageFull = 1u << 29;
inline constexpr uint32_t kPartyFlagHeavyAttack = 1u << 30;
inline constexpr uint32_t kPartyFlagAttacked = 1u << 31;
inline constexpr int32_t kAlertPeriodMs = 4000;
inline constexpr int32_t kAlertScreenMargin = 128;
inline constexpr int32_t kStorageAlertMargin = 200;
inline constexpr int16_t kAlertChannel = 40;
// The alert kinds posted on the alert channel with the party.
inline constexpr int32_t kAlertMainStoreHit = 1;
inline constexpr int32_t kAlertBuildingHit = 2;
inline constexpr int32_t kAlertUnitHit = 3;
inline constexpr int32_t kAlertHubHit = 4;
inline constexpr int32_t kAlertStorageFull = 5;

// The first queued upgrade; 0 for none.
int16_t nextUpgrade(const _PARTY& party);

// Removes every equal triple, then appends (type, x, y).
void AddBuildingRestriction(_PARTY& party, int16_t type, int16_t x, int16_t y);
void DeleteBuildingRestriction(_PARTY& party, int16_t type, int16_t x, int16_t y);
// True without restrictions; otherwise only when (type, snapped position of (x, y)) is listed.
bool isBuildingPlaceAllowed(int32_t x, int32_t y, int16_t type, const std::vector<uint16_t>& restrictions);

// The main network's supply points capped by the settings (0 without main network).
int32_t GetPartyMaxSupplyPoints(const _PARTY& party);
// The supply limit the interface shows (settings row 524, column 533).
int32_t getSupplyPointsLimit();

// Whether the object was hit within the settings' recently-hit time (row 524, column 414).
bool do_obj_isRecentlyHit(const _OBJECT* object);

// One record's update for a tick of ms; localParty is the local player's party.
void updatePartyAlerts(_PARTY& party, int32_t ms, int16_t localParty);
// The nine records in party order: true when the local party's heavy-attack bit changed, with
// battle telling whether it is now set.
bool updateAllPartyAlerts(int32_t ms, int16_t localParty, bool& battle);

// The voice warnings of the alerts (script function parties::enableWarnings; on by default and
// again at every level start). Alerts are posted either way; only the spoken warnings stop.
void do_party_enableWarnings(bool on);
bool do_party_isWarningsOn();

}  // namespace zq
