// Tests of object references: resolution against slot reuse, removal and destruction.
#include "objects/world/objectworld.h"
#include "objecttestworld.h"

#include <gtest/gtest.h>

using namespace zq;
using zq::test::ObjectWorldTest;

namespace {

// Objects of type 0 without handlers are enough here, since references look only at slot, id and
// the removal flags.
class RefObjTest : public ObjectWorldTest {
protected:
    _OBJECT* alloc() { return world().allocObject(1, 0, 10, 10, 0, 0, &world().mainUsed, &world().mainFree); }
};

TEST_F(RefObjTest, AReusedSlotNoLongerResolves)
{
    _OBJECT* a = alloc();
    _REFOBJ ref;
    setRefFromObject(ref, a);
    EXPECT_EQ(getRefObject(ref), a);
    // Changing the id in place stands for freeing and reallocating: the slot number still matches,
    // but the remembered id does not.
    a->lUniqueId = 999;  // a new object in the slot
    EXPECT_EQ(getRefObject(ref), nullptr);
    EXPECT_EQ(getRefObjectLive(ref), nullptr);
    EXPECT_FALSE(ref.isLiveActive());
}

// getRefObject compares slot and id only, getRefObjectValid also turns down bDeleted, and
// getRefObjectLive turns down bDestroyed. isRefObjectGoing works the other way round and returns
// the object when either flag is set.
TEST_F(RefObjTest, RemovedOrDestroyedObjectsResolveOnlyWithoutTheStricterTests)
{
    _OBJECT* removed = alloc();
    _OBJECT* destroyed = alloc();
    _OBJECT* live = alloc();
    _REFOBJ ref;
    setRefFromObjNr(ref, removed->sObjNr);
    removed->bDeleted = 1;
    EXPECT_EQ(getRefObject(ref), removed);
    EXPECT_EQ(getRefObjectValid(ref), nullptr);
    EXPECT_FALSE(ref.isLiveActive());
    EXPECT_EQ(isRefObjectGoing(ref), removed);

    setRefFromObjNr(ref, destroyed->sObjNr);
    destroyed->bDestroyed = 1;
    EXPECT_EQ(getRefObject(ref), destroyed);
    EXPECT_EQ(getRefObjectLive(ref), nullptr);
    EXPECT_FALSE(ref.isLiveActive());
    EXPECT_EQ(isRefObjectGoing(ref), destroyed);

    setRefFromObjNr(ref, live->sObjNr);
    EXPECT_EQ(isRefObjectGoing(ref), nullptr);
    EXPECT_TRUE(ref.isLiveActive());
}

TEST_F(RefObjTest, TheDefaultReferenceResolvesToNothing)
{
    _OBJECT* a = alloc();
    _REFOBJ ref;
    EXPECT_FALSE(ref.isSet());
    EXPECT_EQ(getRefObject(ref), nullptr);
    EXPECT_EQ(getRefObjectLive(ref), nullptr);
    EXPECT_EQ(isRefObjectGoing(ref), nullptr);
    EXPECT_FALSE(ref.isLiveActive());

    ref = {a->sObjNr, 0, 0};  // a bare object number
    // Looks up the object in the numbered slot and takes over its id, which turns a bare number
    // into a full reference.
    ref.fillUniqueId();
    EXPECT_EQ(ref.lUniqueId, a->lUniqueId);
    ref.clear();
    EXPECT_FALSE(ref.isSet());
    // The sum is kMainPoolSize itself, 8192, one past the last slot, so the reference is left
    // unset.
    setRefFromObjNr(ref, int16_t(kMainPoolSize - 1 + 1));  // outside the pool
    EXPECT_FALSE(ref.isSet());
}

}  // namespace
