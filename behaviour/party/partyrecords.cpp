// The party records' queue head, building restrictions, supply limits and per-tick alerts.
#include "behaviour/party/partyrecords.h"

#include "behaviour/buildings/complexes.h"
#include "behaviour/drawing/screengeometry.h"
#include "behaviour/economy/resnetworks.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/gametime.h"

#include <array>

namespace zq {

namespace {

// Answers placement and supply questions for a party record and keeps its alert flags current. On
// each tick updateAllPartyAlerts passes the records to updatePartyAlerts, which derives the
// storage flag from the main network's stock, posts alerts for the local party and turns the
// gathered damage into the heavy-attack flag. The damage sum and the attacked bit are only read
// and cleared here. The building restrictions are a flat list of triples that is searched from the
// front.
constexpr int16_t kColSupplyCap = 375;
constexpr int16_t kColSupplyLimit = 533;
constexpr int16_t kColDamageRate = 563;
constexpr int16_t kColRecentlyHit = 414;
constexpr int16_t kHubType = 684;
constexpr int32_t kClassUnit = 3;

// The number is the record's position in g_parties, so a copy of a record must not be passed in.
int16_t partyNumber(const _PARTY& party)
{
    return int16_t(&party - g_parties);
}

bool sameTriple(const std::vector<uint16_t>& r, size_t i, int16_t type, int32_t x, int32_t y)
{
    // Coordinates are stored as unsigned words and compared as signed ones: -1 is kept as 65535
    // and still matches -1.
    return int16_t(r[i]) == type && int16_t(r[i + 1]) == int16_t(x) && int16_t(r[i + 2]) == int16_t(y);
}

void eraseTriples(std::vector<uint16_t>& r, int16_t type, int16_t x, int16_t y)
{
    for (size_t i = 0; i + 2 < r.size();) {
        // Erasing moves the next triple to index i, so i advances only when nothing was removed.
        if (sameTriple(r, i, type, x, y))
            r.erase(r.begin() + long(i), r.begin() + long(i) + 3);
        else
            i += 3;
    }
}

// The alert kind of a recently hit object, 0 for none.
int32_t alertKind(const _OBJECT* object)
{
    // The special types come before the class test, so a main store or a hub is not reported under
    // its class.
    if (isMainStoreType(object->sGroup))
        return kAlertMainStoreHit;
    if (object->sGroup == kHubType)
        return kAlertHubHit;
    const int32_t cls = getTypeClass(object->sGroup);
    if (cls == kClassUnit)
        return kAlertUnitHit;
    if (cls == 4 || cls == 5)
        return kAlertBuildingHit;
    return 0;
}

void postAlerts(const _PARTY& party)
{
    const int16_t number = partyNumber(party);
    // One flag per kind, so many hit objects give one message. Slot 0 takes the objects without a
    // kind and is not posted.
    std::array<bool, 6> raised{};
    forEachObjectPtr(&objectWorld().mainUsed, [&](_OBJECT* object) {
        if (object->sParty == number && object->lUniqueId >= 0 && !object->bDeleted && !object->bDestroyed &&
            do_obj_isRecentlyHit(object) && !do_obj_isOnScreen(object, kAlertScreenMargin))
            raised[size_t(alertKind(object))] = true;
        return 0;
    });
    for (int32_t kind : {kAlertHubHit, kAlertBuildingHit, kAlertUnitHit, kAlertMainStoreHit})
        if (raised[size_t(kind)])
            _message::getInstance().postValues(kAlertChannel, kind, number);
    if (party.lPartyFlags & kPartyFlagStorageFull)
        _message::getInstance().postValues(kAlertChannel, kAlertStorageFull, number);
}

}  // namespace

int16_t nextUpgrade(const _PARTY& party)
{
    return party.upgradeQueue[0];
}

void AddBuildingRestriction(_PARTY& party, int16_t type, int16_t x, int16_t y)
{
    eraseTriples(party.buildingRestrictions, type, x, y);
    party.buildingRestrictions.insert(party.buildingRestrictions.end(), {uint16_t(type), uint16_t(x), uint16_t(y)});
}

void DeleteBuildingRestriction(_PARTY& party, int16_t type, int16_t x, int16_t y)
{
    eraseTriples(party.buildingRestrictions, type, x, y);
}

bool isBuildingPlaceAllowed(int32_t x, int32_t y, int16_t type, const std::vector<uint16_t>& restrictions)
{
    if (restrictions.empty())
        return true;
    int32_t sx = 0, sy = 0;
    // The snapped position is what gets compared, so a restriction matches only if its stored
    // coordinates are snapped ones.
    complexSnapPosition(type, x, y, sx, sy);
    for (size_t i = 0; i + 2 < restrictions.size(); i += 3)
        if (sameTriple(restrictions, i, type, sx, sy))
            return true;
    return false;
}

int32_t GetPartyMaxSupplyPoints(const _PARTY& party)
{
    const CResNetwork* main = resNetworks().mainOfParty(partyNumber(party));
    if (!main)
        return 0;
    return std::min(main->getSupplyPoints(), typeLong(kSettingsRow, kColSupplyCap));
}

int32_t getSupplyPointsLimit()
{
    return typeLong(kSettingsRow, kColSupplyLimit);
}

bool do_obj_isRecentlyHit(const _OBJECT* object)
{
    if (!object)
        return false;
    // The comparison is strict: a hit exactly as old as the setting no longer counts.
    return getGameTime() - object->lLastDamageTick < typeLong(kSettingsRow, kColRecentlyHit);
}

void updatePartyAlerts(_PARTY& party, int32_t ms, int16_t localParty)
{
    bool full = false;
    if (const CResNetwork* main = resNetworks().mainOfParty(partyNumber(party))) {
        const float capacity = float(main->getCapacity());
        const _PRICE& s = main->stock;
        // One resource is enough: with a capacity of 1000 the flag is set from a stock of 800.
        // Without a main network the flag is cleared.
        for (float amount : {s.fGreen, s.fRed, s.fBlue, s.fYellow})
            full = full || capacity <= amount + float(kStorageAlertMargin);
    }
    party.lPartyFlags = full ? party.lPartyFlags | kPartyFlagStorageFull : party.lPartyFlags & ~kPartyFlagStorageFull;

    if (!party.alertTicker.isRunning())
        party.alertTicker.start(kAlertPeriodMs, true);
    const int32_t ratePeriod = typeLong(kSettingsRow, kColDamageRate, 0);
    // The call that starts the rate ticker ends here, so neither ticker advances before the next
    // tick. The storage flag is already up to date by then.
    if (!party.rateTicker.isRunning()) {
        party.rateTicker.start(ratePeriod * 1000, true);
        return;
    }
    // The ticker is advanced before the party is compared, so it keeps time for the other parties
    // as well.
    if (party.alertTicker.advance(ms) > 0 && partyNumber(party) == localParty)
        postAlerts(party);
    if (party.rateTicker.advance(ms) > 0) {
        // Whole damage points per second, rounded down: 95 points in 10 seconds give 9. A period
        // of 0 gives rate 0 instead of a division by zero.
        const int32_t rate = ratePeriod > 0 ? party.lDamageTaken / ratePeriod : 0;
        // Two thresholds keep the flag from flickering. With 20 and 10, a rate of 21 sets it, 10
        // clears it and 15 leaves it as it was.
        if (rate > typeLong(kSettingsRow, kColDamageRate, 1))
            party.lPartyFlags |= kPartyFlagHeavyAttack;
        if (rate <= typeLong(kSettingsRow, kColDamageRate, 2))
            party.lPartyFlags &= ~kPartyFlagHeavyAttack;
        // Tests the sum and not the rate, because a little damage can round down to rate 0 and
        // still be an attack.
        if (party.lDamageTaken == 0)
            party.lPartyFlags &= ~kPartyFlagAttacked;
        party.lDamageTaken = 0;
    }
}

bool updateAllPartyAlerts(int32_t ms, int16_t localParty, bool& battle)
{
    const _PARTY* local = partyRecord(localParty);
    // Must be read before the loop, which may change the bit. Without a local record both states
    // are false and no change is reported.
    const bool before = local && (local->lPartyFlags & kPartyFlagHeavyAttack);
    for (_PARTY& party : g_parties)
        updatePartyAlerts(party, ms, localParty);
    battle = local && (local->lPartyFlags & kPartyFlagHeavyAttack);
    return battle != before;
}

namespace {
bool g_warningsOn = true;
}  // namespace

void do_party_enableWarnings(bool on)
{
    g_warningsOn = on;
}

bool do_party_isWarningsOn()
{
    return g_warningsOn;
}

}  // namespace zq
