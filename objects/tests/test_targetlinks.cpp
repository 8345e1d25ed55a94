// Tests of order targets and target links: counts on the linked object, re-linking, slot reuse.
#include "objects/orders/targetlinks.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objecttestworld.h"

#include <gtest/gtest.h>

using namespace zq;
using zq::test::ObjectWorldTest;

namespace {

// Checks the two references an object can hold to another: a target link, which is counted on the
// linked object, and an order target, which is not. A link from party 1 to an enemy raises
// sLocalLinkCount there, and re-linking, dropping or deleting the linking object must lower it
// again. Records come from one pool whose slots are reused, so a link must also tell the object it
// was made to from a later occupant of the same slot.
constexpr int16_t kLocal = 1;
constexpr int16_t kEnemy = 2;

class TargetLinkTest : public ObjectWorldTest {
protected:
    // Uses the same used and free lists that the tests pass to sweepDeletedObjects, so the sweep
    // finds the objects flagged here.
    _OBJECT* alloc(int16_t party, int16_t type = 7)
    {
        return world().allocObject(party, type, 10, 10, 0, 0, &world().mainUsed, &world().mainFree);
    }
};

TEST_F(TargetLinkTest, LinkingTwiceCountsOnceAndReLinkingMovesTheCount)
{
    _OBJECT* unit = alloc(kLocal);
    _OBJECT* a = alloc(kEnemy, 40);
    _OBJECT* b = alloc(kEnemy, 41);
    setLinkedObject(unit, a);
    // Were the repeat counted, a would be left at 1 after the unit had moved on to b.
    setLinkedObject(unit, a);
    EXPECT_EQ(a->sLocalLinkCount, 1);
    EXPECT_EQ(unit->sTargetType, 40);
    EXPECT_EQ(getLinkedObject(unit), a);
    EXPECT_FALSE(unit->lObjAttribs3 & kAttr3LinkedToLocal);

    setLinkedObject(unit, b);
    EXPECT_EQ(a->sLocalLinkCount, 0);
    EXPECT_EQ(b->sLocalLinkCount, 1);
    EXPECT_EQ(unit->sTargetType, 41);

    setLinkedObject(unit, nullptr);
    EXPECT_EQ(b->sLocalLinkCount, 0);
    EXPECT_FALSE(hasLinkedObject(unit));
    EXPECT_EQ(getLinkedObject(unit), nullptr);
}

TEST_F(TargetLinkTest, AnEnemyLinkedToALocalObjectMarksItselfAndCountsNothing)
{
    _OBJECT* local = alloc(kLocal);
    _OBJECT* enemy = alloc(kEnemy);
    setLinkedObject(enemy, local);
    EXPECT_TRUE(enemy->lObjAttribs3 & kAttr3LinkedToLocal);
    EXPECT_EQ(local->sLocalLinkCount, 0);
    // Dropping must undo the mark on the linking side, as there is no count on the local object to
    // lower.
    dropLinkedObject(enemy);
    EXPECT_FALSE(enemy->lObjAttribs3 & kAttr3LinkedToLocal);
}

TEST_F(TargetLinkTest, AfterSlotReuseTheLinkResolvesToNullAndDroppingLeavesTheNewOccupant)
{
    _OBJECT* unit = alloc(kLocal);
    _OBJECT* target = alloc(kEnemy);
    setLinkedObject(unit, target);
    const int16_t slot = target->sObjNr;
    target->bDeleted = 1;
    // The flag alone ends the link's liveness, before the sweep has freed the slot.
    EXPECT_FALSE(isLinkedObjectLive(unit));
    sweepDeletedObjects(world(), &world().mainUsed, &world().mainFree);
    // The freed slot goes to the end of the free list: take records until it comes back.
    _OBJECT* reused = nullptr;
    while (!reused) {
        _OBJECT* next = alloc(kEnemy);
        ASSERT_NE(next, nullptr);
        if (next->sObjNr == slot)
            reused = next;
    }
    // A marker value: a drop that went by slot number alone would lower it to 4.
    reused->sLocalLinkCount = 5;
    EXPECT_EQ(getLinkedObject(unit), nullptr);
    dropLinkedObject(unit);
    EXPECT_EQ(reused->sLocalLinkCount, 5);
    EXPECT_FALSE(hasLinkedObject(unit));
}

TEST_F(TargetLinkTest, DeletingALinkedObjectReleasesItsCount)
{
    _OBJECT* unit = alloc(kLocal);
    _OBJECT* target = alloc(kEnemy);
    setLinkedObject(unit, target);
    // The unit never drops its link itself; the sweep that removes it has to give the count back,
    // from 1 to 0.
    unit->bDeleted = 1;
    sweepDeletedObjects(world(), &world().mainUsed, &world().mainFree);
    EXPECT_EQ(target->sLocalLinkCount, 0);
}

TEST_F(TargetLinkTest, TheOrderTargetResolvesUntilDestroyed)
{
    _OBJECT* unit = alloc(kLocal);
    _OBJECT* target = alloc(kEnemy);
    setTargetObjNr(unit, target->sObjNr);
    EXPECT_EQ(getTargetObject(unit), target);
    EXPECT_EQ(getTargetObjNr(unit), target->sObjNr);
    EXPECT_TRUE(isTargetObjectLive(unit));
    target->bDeleted = 1;
    // A target flagged as deleted is still returned, though no longer live; only bDestroyed makes
    // the lookup answer null.
    EXPECT_EQ(getTargetObject(unit), target);
    EXPECT_FALSE(isTargetObjectLive(unit));
    target->bDestroyed = 1;
    EXPECT_EQ(getTargetObject(unit), nullptr);
    setTargetObject(unit, nullptr);
    EXPECT_EQ(getTargetObjNr(unit), -1);
}

}  // namespace
