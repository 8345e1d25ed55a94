// Tests of build lists: capacity, counting the same entry, bound supply, removal with shifting,
// refused types, the refund on deletion and the host's messages.
#include "behaviour/party/party.h"
#include "behaviour/economy/resnetworks.h"
#include "grouptestworld.h"
#include "behaviour/input/markers.h"
#include "hud/screenfader.h"
#include "objects/orders/buildlist.h"
#include "objects/processing/objectentry.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

// Adds nothing to GroupWorldTest; the class exists to give these tests a suite name of their own.
class BuildListTest : public GroupWorldTest {};

TEST_F(BuildListTest, SixteenEntriesFitAndTheSeventeenthIsRefused)
{
    _OBJECT* factory = create();
    // The tag is part of an entry's key, so one type with sixteen different tags fills sixteen
    // slots.
    for (int32_t tag = 0; tag < kBuildListEntries; ++tag)
        ASSERT_TRUE(addUnit2BuildList(kSoldier, factory, tag, int16_t(tag))) << tag;
    EXPECT_FALSE(addUnit2BuildList(kSoldier, factory, 99, 0));
    EXPECT_TRUE(addUnit2BuildList(kSoldier, factory, 3, 0));  // an existing entry still counts up
    const _BUILDLIST* list = buildListOf(factory);
    EXPECT_EQ(list->sCounts[3], 2);
    EXPECT_EQ(buildListFirstFree(list), -1);
    // The count by type adds up units, not slots: fifteen entries of one and one entry of two make
    // 17.
    EXPECT_EQ(buildListCountOfType(list, kSoldier), 17);
}

TEST_F(BuildListTest, TheSameEntryCountsTwiceAndReservesSupplyTwice)
{
    _OBJECT* factory = create(kSoldier, 2);
    ASSERT_TRUE(addUnit2BuildList(kTank, factory, 7, 40));
    // The second call differs only in its value, which is not part of the key: the count rises to
    // 2 and the value 40 is replaced by 41.
    ASSERT_TRUE(addUnit2BuildList(kTank, factory, 7, 41));
    const _BUILDLIST* list = buildListOf(factory);
    EXPECT_EQ(buildListFind(list, kTank, 7), 0);
    EXPECT_EQ(buildListFind(list, kTank, 8), -1);
    EXPECT_EQ(list->sCounts[0], 2);
    EXPECT_EQ(list->sValues[0], 41);
    // Each queued tank binds 12, so two units in one slot bind 24.
    EXPECT_EQ(g_parties[2].sSupplyBound, 2 * 4 * 3);
}

TEST_F(BuildListTest, RemovingTheMiddleEntryShiftsTheThirdWithAllItsFields)
{
    _OBJECT* factory = create();
    addUnit2BuildList(kSoldier, factory, 1, 10);
    addUnit2BuildList(kMedic, factory, 2, 20);
    addUnit2BuildList(kTank, factory, 3, 30);
    // The repeated tank makes the third entry differ in count and value as well, so a shift that
    // forgot a field would show below.
    addUnit2BuildList(kTank, factory, 3, 31);
    subUnitFromBuildList(kMedic, 2, factory);
    const _BUILDLIST* list = buildListOf(factory);
    EXPECT_EQ(list->sTypes[1], kTank);
    EXPECT_EQ(list->sCounts[1], 2);
    EXPECT_EQ(list->sValues[1], 31);
    EXPECT_EQ(list->lTags[1], 3);
    // The slot left free at the end is cleared, or the tank would be listed twice.
    EXPECT_EQ(list->sTypes[2], 0);
    EXPECT_EQ(list->lTags[2], 0);
    // Type and tag must both match: the medic is gone already, and no tank is queued under tag 4,
    // so neither call changes anything.
    subUnitFromBuildList(kMedic, 2, factory);  // not in the list: nothing
    subUnitFromBuildList(kTank, 4, factory);
    EXPECT_EQ(list->sCounts[1], 2);

    int16_t type = 0, value = 0;
    int32_t tag = 0;
    // The result is the slot index; type, tag and value come back through the references.
    EXPECT_EQ(buildListFirstQueued(list, type, tag, value), 0);
    EXPECT_EQ(type, kSoldier);
    // Rotation moves the first entry to the end of the used slots: soldier, tank becomes tank,
    // soldier, and the tag travels along.
    buildListRotate(buildListOf(factory));
    EXPECT_EQ(list->sTypes[0], kTank);
    EXPECT_EQ(list->sTypes[1], kSoldier);
    EXPECT_EQ(list->lTags[1], 1);

    subUnitFromBuildList(kSoldier, 1, factory);
    subUnitFromBuildList(kTank, 3, factory);
    // The tank entry holds two units, so it takes two removals to empty it.
    subUnitFromBuildList(kTank, 3, factory);
    // The list is fetched again because the old pointer refers to a freed list by now.
    EXPECT_EQ(buildListOf(factory), nullptr);  // nothing left: freed
    EXPECT_EQ(factory->hBuildList, 0u);
}

TEST_F(BuildListTest, TypesThatAreNoItemRowsAreRefused)
{
    _OBJECT* factory = create();
    EXPECT_FALSE(addUnit2BuildList(0, factory, 0, 0));
    EXPECT_FALSE(addUnit2BuildList(30000, factory, 0, 0));  // past the database
    EXPECT_FALSE(addUnit2BuildList(-3, factory, 0, 0));
    // The type is refused before a list is made, so a failed first add leaves none behind.
    EXPECT_EQ(buildListOf(factory), nullptr);
}

TEST_F(BuildListTest, DeletionRefundsEveryQueuedEntry)
{
    // The refund is read from the party's resource network, so party 4 needs a main store.
    mainStore(4);
    _OBJECT* factory = create(kSoldier, 4);
    addUnit2BuildList(kTank, factory, 1, 0);
    addUnit2BuildList(kTank, factory, 1, 0);
    addUnit2BuildList(kTank, factory, 2, 0);
    // The flag only marks the object; the list is refunded and freed by the time sweep() returns.
    factory->bDeleted = 1;
    sweep();
    // Units are refunded, not slots: two tanks under tag 1 and one under tag 2, at 20 and 10 each,
    // give 60 and 30.
    EXPECT_EQ(resNetworks().getPriceOfParty(4), _PRICE(60.0f, 0.0f, 30.0f, 0.0f));
    EXPECT_EQ(world().buildLists.liveCount(), 0u);
}

TEST_F(BuildListTest, TheHostWritesAddAndRemove)
{
    beHost();
    _OBJECT* factory = create();
    // Numbers travel with the low byte first.
    const uint8_t lo = uint8_t(factory->sObjNr);
    const uint8_t hi = uint8_t(factory->sObjNr >> 8);
    // An added unit binds supply: the party's new bound supply follows (42: party, value).
    addUnit2BuildList(kTank, factory, 1, 0);
    EXPECT_EQ(tail(12), (std::vector<uint8_t>{250, 0, lo, hi, kTank, 0, 42, 0, 1, 0, 12, 0}));
    subUnitFromBuildList(kTank, 1, factory);
    // The removal message is the last thing written, so no supply message follows it as one does
    // after adding.
    EXPECT_EQ(tail(6), (std::vector<uint8_t>{251, 0, lo, hi, kTank, 0}));
}

TEST_F(BuildListTest, TheBuildListStepProducesTheFirstQueuedEntry)
{
    _OBJECT* factory = create();
    addUnit2BuildList(kMedic, factory, 2, 20);
    // The tag needs more than 16 bits, which shows what the record keeps of it below.
    addUnit2BuildList(kTank, factory, 70003, 30);
    addUnit2BuildList(kTank, factory, 70003, 31);
    subUnitFromBuildList(kMedic, 2, factory);  // taken off again: the tanks come first
    EXPECT_FALSE(do_obj_buildListStep(factory)) << "only objects with bit 29 produce";

    factory->lObjAttribs2 |= kAttr2ProducesFromList;
    factory->bSelected = 1;
    g_interfaceRefresh = 0;
    ASSERT_TRUE(do_obj_buildListStep(factory));
    EXPECT_EQ(factory->sState, kStateProducing);
    EXPECT_EQ(readRecordView<int16_t>(*factory, kProducedType), kTank);
    EXPECT_EQ(readRecordView<int16_t>(*factory, kProducedValue), 31);
    // The record stores the tag as 16 bits: 70003 - 65536 = 4467.
    EXPECT_EQ(readRecordView<int16_t>(*factory, kProducedTag), int16_t(70003));
    // Each step takes one unit off the entry, not the whole entry, so one of the two tanks stays
    // queued.
    EXPECT_EQ(buildListCountOfType(buildListOf(factory), kTank), 1);
    EXPECT_EQ(g_interfaceRefresh & kMouseRefreshBit, kMouseRefreshBit);

    // The interface is refreshed only for a selected object, so the same step now leaves the
    // refresh bits at 0.
    factory->bSelected = 0;
    g_interfaceRefresh = 0;
    EXPECT_TRUE(do_obj_buildListStep(factory));
    EXPECT_EQ(g_interfaceRefresh, 0u);
    EXPECT_EQ(buildListOf(factory), nullptr) << "the last unit frees the list";
    // With no list left the step returns false and must leave a state it did not set alone.
    factory->sState = 2;
    EXPECT_FALSE(do_obj_buildListStep(factory));
    EXPECT_EQ(factory->sState, 2);
}

// Cancelling one queued unit: refused outside a network or for a type not queued; the host takes
// it off, refunds it and frees its bound supply; a client only asks the host.
TEST_F(BuildListTest, CancellingAUnitRefundsItOnTheHostAndAsksTheHostOnAClient)
{
    mainStore(3);  // network 0
    _OBJECT* factory = create(kSoldier, 3);
    addUnit2BuildList(kTank, factory, 5, 0);
    addUnit2BuildList(kTank, factory, 5, 0);
    ASSERT_EQ(g_parties[3].sSupplyBound, 24);
    // Without a network there is nowhere to put the refund, so the call returns 0 and the queue
    // stays as it is.
    factory->sResNetIndex = -1;
    EXPECT_EQ(cancelBuildListUnit(factory, kTank), 0);
    factory->sResNetIndex = 0;
    EXPECT_EQ(cancelBuildListUnit(factory, kMedic), 0);
    EXPECT_EQ(buildListCountOfType(buildListOf(factory), kTank), 2);
    EXPECT_EQ(resNetworks().getPriceOfParty(3), _PRICE());

    EXPECT_EQ(cancelBuildListUnit(factory, kTank), 1);
    EXPECT_EQ(buildListCountOfType(buildListOf(factory), kTank), 1);
    // One tank's price comes back, 20 and 10, and the bound supply falls from 24 to 12.
    EXPECT_EQ(resNetworks().getPriceOfParty(3), _PRICE(20.0f, 0.0f, 10.0f, 0.0f));
    EXPECT_EQ(g_parties[3].sSupplyBound, 12);

    factory->lObjAttribs4 |= kAttr4NoSupply;
    beClient();
    // On a client 1 means that the request was sent; the local queue and the bound supply stay
    // unchanged.
    EXPECT_EQ(cancelBuildListUnit(factory, kTank), 1);
    // The request goes out on the immediate stream and names the object by its host number, not by
    // the local one.
    EXPECT_EQ(tail(6, NetStream::Immediate),
              (std::vector<uint8_t>{251, 0, uint8_t(factory->sHostObjNr), uint8_t(factory->sHostObjNr >> 8), kTank, 0}));
    EXPECT_EQ(buildListCountOfType(buildListOf(factory), kTank), 1) << "the host takes it off";
    EXPECT_EQ(g_parties[3].sSupplyBound, 12);
}

}  // namespace
