// The selection's accessors: the preferred target object, the marks of the objects selection sets
// hold, and the unset map point.
#include "commands/input/selectioncalls.h"
#include "commands/input/selectionsets.h"

#include "objects/tests/grouptestworld.h"
#include "zqgen_lib/geometry/point2d.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

// Drives the selection calls against a private selection state and reads the outcome from pool
// objects. The fixture builds the object world, then points the calls at its own state; the tests
// fill in the marker reference or the selection sets, run a call and compare the returned object
// or the mark bit. A reference pairs an object number with a unique id, so a reused slot can be
// told from the object once stored. The map point check at the end needs neither world nor state.
class SelectionAccessorsTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        setSelectionState(&state);
    }
    void TearDown() override
    {
        // The calls hold a pointer to a member of this fixture, so it is taken out before the
        // world and the fixture go.
        setSelectionState(nullptr);
        GroupWorldTest::TearDown();
    }
    static _REFOBJ refOf(const _OBJECT* object)
    {
        _REFOBJ ref;
        setRefFromObject(ref, object);
        return ref;
    }
    static bool marked(const _OBJECT* object) { return (object->lObjAttribs4 & kAttr4InSelectionSet) != 0; }

    CSelectionState state;
};

TEST_F(SelectionAccessorsTest, PreferredTargetFollowsTheStoredReference)
{
    _OBJECT* target = create();
    struct Case {
        const char* name;
        int16_t objNr;
        int32_t uniqueId;
        bool found;
    };
    // The third row keeps the object number and changes only the id: a match on the slot alone
    // must not return the target.
    const Case cases[] = {
        {"the live target", target->sObjNr, target->lUniqueId, true},
        {"no target (-1)", -1, target->lUniqueId, false},
        {"the slot holds another object now", target->sObjNr, target->lUniqueId + 1, false},
        {"an object number outside the pool", 9000, target->lUniqueId, false},
    };
    for (const Case& c : cases) {
        state.markerRef.sObjNr = c.objNr;
        state.markerRef.lUniqueId = c.uniqueId;
        EXPECT_EQ(cui_getPreferredTargetObject(), c.found ? target : nullptr) << c.name;
    }
}

TEST_F(SelectionAccessorsTest, MarksWhatTheSetsHoldAndKeepsOtherBits)
{
    _OBJECT* a = create();
    _OBJECT* b = create();
    _OBJECT* gone = create();
    _OBJECT* untouched = create();
    const _REFOBJ goneRef = refOf(gone);
    // The slot of "gone" now holds another object: the old reference must not mark it.
    gone->lUniqueId += 100;
    // A bit outside the mark, set beforehand, must survive the marking.
    a->lObjAttribs4 = 0x100;
    _REFOBJ none;
    state.sets.push_back({{refOf(a), none, goneRef}, 1});
    state.sets.push_back({{refOf(b)}, 2});
    cui_markSelectionSetObjects();
    EXPECT_EQ(a->lObjAttribs4, 0x100u | kAttr4InSelectionSet);
    EXPECT_TRUE(marked(b));
    EXPECT_FALSE(marked(gone));
    EXPECT_FALSE(marked(untouched));
}

TEST_F(SelectionAccessorsTest, DroppingASetKeepsTheMarkOfObjectsAnotherSetHolds)
{
    _OBJECT* shared = create();
    _OBJECT* only = create();
    // Set 1 holds both objects and set 2 just the shared one, so dropping number 1 leaves shared
    // one holder and only none.
    state.sets.push_back({{refOf(shared), refOf(only)}, 1});
    state.sets.push_back({{refOf(shared)}, 2});
    cui_markSelectionSetObjects();
    ASSERT_TRUE(marked(shared) && marked(only));
    cui_dropSelectionSet(1);
    EXPECT_TRUE(marked(shared));
    EXPECT_FALSE(marked(only));
    ASSERT_EQ(state.sets.size(), 1u);
}

TEST(Point2DTest, OnlyBothCoordinatesAtTheLargestValueAreUnset)
{
    struct Case {
        int32_t x;
        int32_t y;
        bool set;
    };
    // One coordinate at 0x7FFFFFFF is still a position, and so is a negative pair; it takes both
    // at that value to mean unset.
    const Case cases[] = {
        {0x7FFFFFFF, 0x7FFFFFFF, false},
        {0x7FFFFFFF, 0, true},
        {0, 0x7FFFFFFF, true},
        {0, 0, true},
        {-1, -1, true},
    };
    for (const Case& c : cases) {
        _point2D p{c.x, c.y};
        EXPECT_EQ(p.isSet(), c.set) << c.x << "," << c.y;
    }
    _point2D p{5, 6};
    p.reset();
    EXPECT_FALSE(p.isSet());
    EXPECT_FALSE(_point2D{}.isSet());
}

}  // namespace
