// Tests of the party records: the research queue, building restrictions, the damage rate and
// storage alerts, the reset, and the item enable states with the types they enable.
#include "behaviour/party/partyrecords.h"

#include "behaviour/buildings/complexes.h"
#include "behaviour/economy/itemenablestates.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/economy/upgradequeue.h"
#include "behaviour/orders/objectactions.h"
#include "objects/tests/grouptestworld.h"

#include <gtest/gtest.h>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kAlways = 20;   // column 154 bit 9
constexpr int16_t kByItem = 21;   // enabled by item 30
// Its column 154 holds 0x100, which is bit 8. The column is not zero, so a check for any value
// instead of bit 9 would be caught.
constexpr int16_t kNever = 22;    // neither
constexpr int16_t kPastList = 23; // names an item beyond the list
constexpr int16_t kItem = 30;

class PartyRecordsTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        TypeTable()
            .set(kMainStore, 96, {1})
            .set(kMainStore, 107, {1})
            .set(kMainStore, 117, {1000})
            .set(kAlways, 154, {0x200})
            .set(kByItem, 94, {kItem})
            .set(kNever, 154, {0x100})
            .set(kPastList, 94, {5000})
            .set(kItem, 80, {1})
            .set(kSettingsRow, 563, {10, 3, 1})
            .load();
        // The item list gets its length from the load above, so the state lists can be sized only
        // after it. Every item starts in state 0.
        for (_PARTY& party : g_parties)
            party.itemStates.assign(g_itemDb.items.size(), 0);
    }
};

TEST_F(PartyRecordsTest, TheQueueKeepsOrderAndRecordsOnlyChanges)
{
    // The opcodes counted below are recorded on the host.
    beHost();
    _PARTY& party = g_parties[2];
    for (int16_t item : {5, 7, 9})
        AddUpgradeToQueue(party, item);
    // Taken after the three additions, so the difference of one belongs to the removal alone.
    const size_t before = opcodes().size();
    EXPECT_EQ(RemoveUpgradeFromQueue(party, 7), 0);
    EXPECT_EQ(party.upgradeQueue[0], 5);
    // The entries behind the removed one move up: 5, 7, 9 becomes 5, 9, 0, where 0 is a free slot.
    // The order of research stays the same.
    EXPECT_EQ(party.upgradeQueue[1], 9);
    EXPECT_EQ(party.upgradeQueue[2], 0);
    EXPECT_EQ(opcodes().size(), before + 1);
    EXPECT_EQ(AddUpgradeToQueue(party, 9), 1);
    EXPECT_EQ(opcodes().size(), before + 1) << "an item queued already records nothing";
    EXPECT_EQ(nextUpgrade(party), 5);
    // Item 7 has already gone. The queue size, one past the last index, says that it was not
    // found, while 0 above stood for a removal.
    EXPECT_EQ(RemoveUpgradeFromQueue(party, 7), kUpgradeQueueSize);
}

TEST_F(PartyRecordsTest, RestrictionsAllowOnlyTheListedSnappedPlaces)
{
    _PARTY& party = g_parties[1];
    EXPECT_TRUE(isBuildingPlaceAllowed(333, 777, 20, party.buildingRestrictions)) << "no restriction: anywhere";
    int32_t sx = 0, sy = 0;
    // The list holds snapped positions, while the check takes raw ones and snaps them itself.
    // Storing the raw 100, 200 could make the comparison fail.
    complexSnapPosition(20, 100, 200, sx, sy);
    AddBuildingRestriction(party, 20, int16_t(sx), int16_t(sy));
    AddBuildingRestriction(party, 20, int16_t(sx), int16_t(sy));
    // A restriction takes three numbers in the flat list: type, x and y.
    EXPECT_EQ(party.buildingRestrictions.size(), 3u) << "added twice, listed once";
    EXPECT_TRUE(isBuildingPlaceAllowed(100, 200, 20, party.buildingRestrictions));
    EXPECT_FALSE(isBuildingPlaceAllowed(900, 200, 20, party.buildingRestrictions));
    EXPECT_FALSE(isBuildingPlaceAllowed(100, 200, 21, party.buildingRestrictions)) << "no other type anywhere";
    DeleteBuildingRestriction(party, 20, int16_t(sx), int16_t(sy));
    // Removing the last restriction empties the list, which again means that building is allowed
    // anywhere.
    EXPECT_TRUE(party.buildingRestrictions.empty());
}

TEST_F(PartyRecordsTest, TheDamageRateSetsAndClearsHeavyAttack)
{
    struct Case {
        int32_t damage;
        bool heavyBefore;
        bool heavyAfter;
    };
    // With the settings 10, 3 and 1 the damage of ten seconds becomes a whole rate. 40 gives 4,
    // above 3, and sets the bit; 35 gives 3 and does not. 20 gives 2, between the limits, and
    // keeps what was there; 15 gives 1 and clears it.
    const Case cases[] = {{40, false, true}, {35, false, false}, {20, true, true}, {20, false, false}, {15, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        _PARTY& party = g_parties[3];
        // Stops the alert ticker and clears the flags of the case before, so that each case starts
        // its own period.
        ResetParty(party);
        updatePartyAlerts(party, 0, 1);  // starts the tickers
        party.lPartyFlags = (c.heavyBefore ? kPartyFlagHeavyAttack : 0) | kPartyFlagAttacked;
        party.lDamageTaken = c.damage;
        // The 10000 ms complete one period, at whose end the damage is judged and set back to 0.
        updatePartyAlerts(party, 10000, 1);
        EXPECT_EQ((party.lPartyFlags & kPartyFlagHeavyAttack) != 0, c.heavyAfter);
        EXPECT_EQ(party.lDamageTaken, 0);
        EXPECT_TRUE(party.lPartyFlags & kPartyFlagAttacked);
    }
    // A period without damage clears the attacked bit.
    _PARTY& party = g_parties[3];
    // The last case left the damage at 0, so this second period passes without any.
    updatePartyAlerts(party, 10000, 1);
    EXPECT_FALSE(party.lPartyFlags & kPartyFlagAttacked);
}

TEST_F(PartyRecordsTest, StorageNearlyFullNeedsAStockWithin200OfTheCapacity)
{
    _OBJECT* store = create(kMainStore, 1, 1000, 1000);
    // The store has to join the networks before its party has a main one.
    resNetworks().addObject(store);
    CResNetwork* main = resNetworks().mainOfParty(1);
    ASSERT_NE(main, nullptr);
    // The capacity is 1000, so 800 is exactly 200 below it. The limit itself counts, and one
    // resource is enough.
    main->stock = _PRICE(0, 0, 0, 800);
    updatePartyAlerts(g_parties[1], 0, 2);
    EXPECT_TRUE(g_parties[1].lPartyFlags & kPartyFlagStorageFull);
    // One below the limit in all four resources, and their sum does not matter: the flag goes
    // again.
    main->stock = _PRICE(799, 799, 799, 799);
    updatePartyAlerts(g_parties[1], 0, 2);
    EXPECT_FALSE(g_parties[1].lPartyFlags & kPartyFlagStorageFull);
    updatePartyAlerts(g_parties[2], 0, 2);  // no main network: never
    EXPECT_FALSE(g_parties[2].lPartyFlags & kPartyFlagStorageFull);
    EXPECT_EQ(GetPartyMaxSupplyPoints(g_parties[2]), 0);
}

TEST_F(PartyRecordsTest, TheResetClearsStatesAndSetsEveryEnabledBitButKeepsRestrictions)
{
    _PARTY& party = g_parties[4];
    party.itemStates[3] = 2;
    // Filled with false so that the reset's true shows. The list keeps its length of 4; only its
    // values change.
    party.itemEnabled.assign(4, false);
    party.upgradeQueue[0] = 9;
    party.sMainNetwork = 3;
    party.sSupplyInUse = 12;
    party.lPartyFlags = kPartyFlagHeavyAttack;
    party.alertTicker.start(4000, true);
    AddBuildingRestriction(party, 1, 2, 3);
    ResetParty(party);
    EXPECT_EQ(party.itemStates[3], 0);
    EXPECT_EQ(party.itemEnabled, std::vector<bool>(4, true));
    EXPECT_EQ(party.upgradeQueue[0], 0);
    EXPECT_EQ(party.sMainNetwork, -1);
    EXPECT_EQ(party.lPartyFlags, 0u);
    EXPECT_FALSE(party.alertTicker.isRunning());
    // The supply in use survives the reset, as the restrictions do.
    EXPECT_EQ(party.sSupplyInUse, 12);
    EXPECT_EQ(party.buildingRestrictions.size(), 3u);
}

TEST_F(PartyRecordsTest, TypesAreEnabledByTheirFlagOrTheirItemsState)
{
    EXPECT_TRUE(isTypeItemEnabled(kAlways, 1)) << "bit 9 with every state 0";
    EXPECT_FALSE(isTypeItemEnabled(kByItem, 1));
    EXPECT_FALSE(isTypeItemEnabled(kNever, 1));
    EXPECT_FALSE(isTypeItemEnabled(kPastList, 1)) << "an item outside the list is never read";
    EXPECT_FALSE(isTypeItemEnabled(30000, 1)) << "a row outside the table";
    setItemEnableState(kItem, 1, kItemStateAvailable);
    // The available state is not enough; the type waits for the enabled one.
    EXPECT_FALSE(isTypeItemEnabled(kByItem, 1));
    setItemEnableState(kItem, 1, kItemStateEnabled);
    EXPECT_TRUE(isTypeItemEnabled(kByItem, 1));
    // States are kept per party: enabling the item for party 1 leaves party 2 as it was.
    EXPECT_FALSE(isTypeItemEnabled(kByItem, 2));

    beHost();
    const size_t before = opcodes().size();
    setItemEnableState(kItem, 9, 2);
    setItemEnableState(5000, 2, 2);
    setItemEnableState(-1, 2, 2);
    EXPECT_EQ(opcodes().size(), before) << "party 9 or an item beyond the list: nothing";
    setItemEnableState(kItem, 2, 1);
    // Behind two leading bytes come party 2, item 30 and state 1, each as two bytes with the low
    // one first.
    EXPECT_EQ(tail(8), (std::vector<uint8_t>{1, 1, 2, 0, kItem, 0, 1, 0}));
    EXPECT_EQ(getItemEnableState(kItem, 2), 1);
}

}  // namespace
