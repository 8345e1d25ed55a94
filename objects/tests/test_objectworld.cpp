// Tests of the object world: pool set-up, allocation, unique ids, references and the reset.
#include "objects/messages/objectmessages.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objecttestworld.h"
#include "raisedtexts.h"

#include <gtest/gtest.h>

using namespace zq;
using zq::test::ObjectWorldTest;
using zq::test::RaisedTexts;
using zq::test::TypeTable;

namespace {

constexpr int16_t kUnit = 1;
constexpr int16_t kEffect = 3;

// Two types are enough: column 98 separates the ordinary unit (3) from the light effect (6), and
// column 2 supplies the unit's 120 that allocation copies to sSinkLimit.
class AllocTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        TypeTable().set(kUnit, 98, {3}).set(kUnit, 2, {120}).set(kEffect, 98, {6}).load();
    }
    _OBJECT* alloc(int16_t party, int16_t type)
    {
        return world().allocObject(party, type, 100, 200, 0, 0, &world().mainUsed, &world().mainFree);
    }
};

TEST_F(AllocTest, PoolSetUpNumbersEverySlotAndFreeRecordsCarryNoId)
{
    EXPECT_EQ(world().mainFree.lObjectCnt, kMainPoolSize);
    EXPECT_EQ(world().pool2Free.lObjectCnt, kPool2Size);
    EXPECT_EQ(world().markerFree.lObjectCnt, kMarkerPoolSize);
    EXPECT_EQ(world().mainObject(4711)->sObjNr, 4711);
    EXPECT_EQ(world().pool2Object(255)->sObjNr, 255);
    // Slots run from 0 to 8191, so 8192 is the first number past the end.
    EXPECT_EQ(world().mainObject(8192), nullptr);
    EXPECT_EQ(world().mainObject(-1), nullptr);
    // A never-used slot is not reachable through a reference with id 0 or -1.
    EXPECT_EQ(getRefObject({17, 0, 0}), nullptr);
    // Records without an id hold -1, so comparing ids alone would let this reference match a free
    // slot; -1 has to be refused in its own right.
    EXPECT_EQ(getRefObject({17, 0, -1}), nullptr);
    EXPECT_EQ(getRefObject({-1, 0, 0}), nullptr);
    EXPECT_EQ(getRefObject({9000, 0, 66000}), nullptr);
}

TEST_F(AllocTest, MainAllocationFillsTheRecordAndItsLists)
{
    _OBJECT* a = alloc(2, kUnit);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->sObjNr, 0);
    EXPECT_EQ(a->sHostObjNr, 0);
    EXPECT_EQ(a->lUniqueId, 66000);
    EXPECT_EQ(a->sParty, 2);
    EXPECT_EQ(a->sGroup, kUnit);
    EXPECT_EQ(a->sSinkLimit, 120);
    EXPECT_EQ(a->sLockParty, -1);
    EXPECT_EQ(a->sWord134, -1);
    EXPECT_EQ(a->sAnimFrames[5], -1);
    EXPECT_EQ(a->mainAnim.sMode, 4);
    EXPECT_EQ(a->sNextState, 2);
    EXPECT_EQ(a->sOpsId, -1);
    EXPECT_EQ(a->sResNetIndex, -1);
    EXPECT_EQ(a->orderTarget.sObjNr, -1);
    EXPECT_FLOAT_EQ(a->fSubX, 100.0f);
    // One allocation moves the record from the free list to the used list and also puts it on the
    // drawing, processing and party lists.
    for (const _OBJECTPTRS* list : {&world().mainUsed, &world().drawList, &world().cvpList, &world().partyList})
        EXPECT_TRUE(isInObjectPtrs(list, a));
    EXPECT_FALSE(isInObjectPtrs(&world().mainFree, a));

    _OBJECT* b = alloc(0, kUnit);  // neutral without column 116: not on the party list
    EXPECT_EQ(b->lUniqueId, 66001);
    EXPECT_FALSE(isInObjectPtrs(&world().partyList, b));
    EXPECT_EQ(getRefObject({a->sObjNr, 0, 66000}), a);
}

// The light type ignores the party passed in, 3, and stays at 0. A record of the second pool gets
// id -1 and joins none of the world's shared lists, only its own used list.
TEST_F(AllocTest, LightRecordsKeepPartyZeroAndPool2RecordsGetNoId)
{
    _OBJECT* effect = alloc(3, kEffect);
    EXPECT_EQ(effect->sParty, 0);
    EXPECT_EQ(effect->sLockParty, 0);
    EXPECT_EQ(effect->sSinkLimit, 0);
    EXPECT_FALSE(isInObjectPtrs(&world().partyList, effect));

    _OBJECT* shortLived = world().allocObject(2, kUnit, 0, 0, 0, 0, &world().pool2Used, &world().pool2Free);
    ASSERT_NE(shortLived, nullptr);
    EXPECT_EQ(shortLived->lUniqueId, -1);
    for (const _OBJECTPTRS* list : {&world().drawList, &world().cvpList, &world().ncvpList, &world().partyList})
        EXPECT_FALSE(isInObjectPtrs(list, shortLived));
    EXPECT_EQ(world().drawList.lObjectCnt, 1);  // only the light main-pool record
    EXPECT_TRUE(isInObjectPtrs(&world().pool2Used, shortLived));
}

TEST_F(AllocTest, PresetUniqueIdsAboveAndBelowTheCounter)
{
    // A preset above the counter is used as it is and moves the counter to one past it, so later
    // ids cannot collide with it.
    world().presetUniqueId = 70000;
    EXPECT_EQ(alloc(1, kUnit)->lUniqueId, 70000);
    EXPECT_EQ(world().uniqueIdCounter, 70001);
    // A preset below the counter is used as well, but the counter still advances by one, from
    // 70001 to 70002. The id 70001 is therefore never given out here.
    world().presetUniqueId = 500;
    EXPECT_EQ(alloc(1, kUnit)->lUniqueId, 500);
    EXPECT_EQ(world().uniqueIdCounter, 70002);
    // -1 means no preset, so the next id comes from the counter again.
    world().presetUniqueId = -1;
    EXPECT_EQ(alloc(1, kUnit)->lUniqueId, 70002);
}

TEST_F(AllocTest, The8193rdAllocationFailsWithTheCountsAndChangesNothing)
{
    RaisedTexts raised;
    for (int i = 0; i < kMainPoolSize; ++i)
        ASSERT_NE(alloc(i % 2 ? 1 : 0, kUnit), nullptr) << i;
    EXPECT_EQ(world().mainFree.lObjectCnt, 0);
    const int32_t counter = world().uniqueIdCounter;
    EXPECT_EQ(alloc(1, kUnit), nullptr);
    ASSERT_EQ(raised.texts().size(), 1u);
    EXPECT_EQ(raised.texts()[0], "object count exceeded: Party: 4096, Total: 8192, CVP: 8192, NCVP: 0");
    // The failed call must not use up an id, so the counter is compared with its value from
    // before.
    EXPECT_EQ(world().uniqueIdCounter, counter);
    EXPECT_EQ(world().mainUsed.lObjectCnt, kMainPoolSize);
}

TEST_F(AllocTest, OutOfRangePartiesAndForeignListsAreRefused)
{
    EXPECT_EQ(alloc(9, kUnit), nullptr);
    EXPECT_EQ(alloc(-1, kUnit), nullptr);
    // The used list is of the main pool and the free list of the second. Such a pair is refused
    // before a record is taken, as the unchanged free counts show.
    EXPECT_EQ(world().allocObject(1, kUnit, 0, 0, 0, 0, &world().mainUsed, &world().pool2Free), nullptr);
    EXPECT_EQ(world().mainFree.lObjectCnt, kMainPoolSize);
    EXPECT_EQ(world().pool2Free.lObjectCnt, kPool2Size);
}

TEST_F(AllocTest, ReferencesToFreedAndReusedSlotsDoNotResolve)
{
    _OBJECT* a = alloc(1, kUnit);
    _REFOBJ ref;
    setRefFromObject(ref, a);
    EXPECT_EQ(getRefObjectLive(ref), a);
    // The destroyed flag alone does not break the plain reference; that happens when deleteObject
    // sets the id to -1.
    a->bDestroyed = 1;
    EXPECT_EQ(getRefObject(ref), a);
    EXPECT_EQ(getRefObjectLive(ref), nullptr);

    deleteObject(world(), a->sObjNr, &world().mainUsed, &world().mainFree);
    EXPECT_EQ(a->lUniqueId, -1);
    EXPECT_EQ(getRefObject(ref), nullptr);  // freed

    // The freed slot goes to the end of the free list; take every other slot to reach it again.
    _OBJECT* again = nullptr;
    // The freed slot is last of the 8192 free ones, so the loop may need its full length to reach
    // it.
    for (int i = 0; i < kMainPoolSize && again != a; ++i)
        again = alloc(1, kUnit);
    ASSERT_EQ(again, a);
    EXPECT_EQ(getRefObject(ref), nullptr);  // reused with another id
}

TEST_F(AllocTest, ResetDeletesEveryObjectAndRestartsTheCounters)
{
    for (int i = 0; i < 10; ++i)
        alloc(1, kUnit);
    // Moved away from its start value so that the reset has something to restore.
    world().keyCounter = 66100;
    world().deleteAllObjects();
    EXPECT_EQ(world().mainUsed.lObjectCnt, 0);
    EXPECT_EQ(world().drawList.lObjectCnt, 0);
    EXPECT_EQ(world().partyList.lObjectCnt, 0);
    EXPECT_EQ(world().cvpList.lObjectCnt, 0);
    EXPECT_EQ(world().mainFree.lObjectCnt, kMainPoolSize);
    EXPECT_EQ(world().uniqueIdCounter, 66000);
    EXPECT_EQ(world().keyCounter, 66000);
    EXPECT_EQ(alloc(1, kUnit)->lUniqueId, 66000);
}

// Ids and lists belong to each world, so both first objects get the same id. Only the pool tells
// them apart, and that is why the first world's list refuses b.
TEST(ObjectWorld, TwoWorldsLiveSideBySide)
{
    CObjectWorld first;
    CObjectWorld second;
    _OBJECT* a = first.allocObject(0, 0, 0, 0, 0, 0, &first.mainUsed, &first.mainFree);
    _OBJECT* b = second.allocObject(0, 0, 0, 0, 0, 0, &second.mainUsed, &second.mainFree);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->lUniqueId, b->lUniqueId);
    EXPECT_FALSE(addToObjectPtrs(b, &first.drawList));  // another pool's record
    EXPECT_EQ(first.drawList.lObjectCnt, 1);
}

}  // namespace
