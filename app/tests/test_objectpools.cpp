// Setting up and clearing the object pools, and the temporary objects of the game interface.
#include "app/world/objectpools.h"
#include "objects/tests/objecttestworld.h"
#include "objects/tests/raisedtexts.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"

#include <gtest/gtest.h>

using namespace zq;

namespace {

// Each helper takes an object from one pool's free list and puts it on the same pool's used list,
// so the tests can follow objects by the counts of the two lists.
class ObjectPoolsTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        // The helpers below allocate objects of type 1, so its row has to be loaded before the
        // first of them is called.
        test::TypeTable().set(1, 98, {3}).load();
    }
    void TearDown() override
    {
        // These numbers are globals outside the world that the base class takes down. Left set,
        // they would name objects of the next test's world.
        g_tempPool2ObjNr = g_tempMainObjNr = g_tempPickObjNr = -1;
        ObjectWorldTest::TearDown();
    }
    _OBJECT* allocMain() { return world().allocObject(1, 1, 10, 10, 0, 0, &world().mainUsed, &world().mainFree); }
    _OBJECT* allocPool2() { return world().allocObject(1, 1, 10, 10, 0, 0, &world().pool2Used, &world().pool2Free); }
    _OBJECT* allocMarker()
    {
        return world().allocObject(1, 1, 10, 10, 0, 0, &world().markerUsed, &world().markerFree);
    }
};

TEST_F(ObjectPoolsTest, InitObjectPoolsLeavesNoObjectOnAUsedList)
{
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(allocMain(), nullptr);
        ASSERT_NE(allocPool2(), nullptr);
        ASSERT_NE(allocMarker(), nullptr);
    }
    // Any number other than -1 will do here; the three only have to differ from the "none" value
    // that InitObjectPools must put back.
    g_tempMainObjNr = 2;
    g_tempPool2ObjNr = 1;
    g_tempPickObjNr = 4;

    InitObjectPools();

    for (const _OBJECTPTRS* used : {&world().mainUsed, &world().pool2Used, &world().markerUsed, &world().partyList,
                                    &world().cvpList, &world().ncvpList, &world().drawList, &world().stateList})
        EXPECT_EQ(used->lObjectCnt, 0);
    EXPECT_EQ(world().mainFree.lObjectCnt, kMainPoolSize);
    EXPECT_EQ(world().pool2Free.lObjectCnt, kPool2Size);
    EXPECT_EQ(world().markerFree.lObjectCnt, kMarkerPoolSize);
    // The refilled free list begins with slot 0, and an object's number is its index in the pool,
    // as slot 8191 shows.
    EXPECT_EQ(getFirstObjectPtr(&world().mainFree), world().mainObject(0));
    EXPECT_EQ(world().mainObject(8191)->sObjNr, 8191);
    EXPECT_EQ(g_tempMainObjNr, -1);
    EXPECT_EQ(g_tempPool2ObjNr, -1);
    EXPECT_EQ(g_tempPickObjNr, -1);
}

TEST_F(ObjectPoolsTest, DeleteTemporaryObjectsReturnsThemToTheirFreeLists)
{
    // This object is not registered as temporary. It must survive, which is why the used list is
    // expected to hold 1 object and not 0.
    allocMain();
    _OBJECT* tempMain = allocMain();
    _OBJECT* tempPool2 = allocPool2();
    g_tempMainObjNr = tempMain->sObjNr;
    g_tempPool2ObjNr = tempPool2->sObjNr;
    // No object is allocated for this number. The test asks only that it goes back to -1, and the
    // count of 1 below shows that no further main object went with it.
    g_tempPickObjNr = 0;

    DeleteTemporaryObjects();

    EXPECT_EQ(world().mainUsed.lObjectCnt, 1);
    EXPECT_EQ(world().pool2Used.lObjectCnt, 0);
    EXPECT_TRUE(isInObjectPtrs(&world().mainFree, tempMain));
    EXPECT_TRUE(isInObjectPtrs(&world().pool2Free, tempPool2));
    EXPECT_EQ(g_tempMainObjNr, -1);
    EXPECT_EQ(g_tempPool2ObjNr, -1);
    EXPECT_EQ(g_tempPickObjNr, -1);
    // Without temporary objects nothing else is touched.
    DeleteTemporaryObjects();
    EXPECT_EQ(world().mainUsed.lObjectCnt, 1);
}

TEST_F(ObjectPoolsTest, ResetObjectListsTakesOverAListLeftLockedAndEmptiesTheWorld)
{
    // Has to exist before the reset so that it collects what the reset raises. Taking over a
    // locked list must raise nothing.
    test::RaisedTexts raised;
    for (int i = 0; i < 3; ++i)
        allocMain();
    LockAndClearObjectPtrs(&world().cvpList);  // an interrupted user never released it
    // The locked list also gets an entry, so the reset has both a lock to release and contents to
    // drop.
    addToObjectPtrs(world().mainObject(0), &world().cvpList);

    ResetObjectLists();

    EXPECT_TRUE(raised.texts().empty());
    EXPECT_EQ(world().mainUsed.lObjectCnt, 0);
    EXPECT_EQ(world().mainFree.lObjectCnt, kMainPoolSize);
    for (const _OBJECTPTRS* list : {&world().cvpList, &world().ncvpList, &world().partyList, &world().drawList}) {
        EXPECT_EQ(list->lObjectCnt, 0);
        // An empty list is not enough: the in-use flag must be gone too, or the list would still
        // count as locked for its next user.
        EXPECT_EQ(list->flags & kObjectPtrsInUse, 0u);
    }
}

}  // namespace
