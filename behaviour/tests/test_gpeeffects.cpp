// The timed state's periodic hit: damage from the entry's value and the object's defence against
// kind 3, decaying by the settings factor each period.
#include "behaviour/combat/damage.h"
#include "behaviour/combat/energy.h"
#include "behaviour/combat/gpeeffects.h"
#include "objects/records/typeprops.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectworld.h"

#include <gtest/gtest.h>

using namespace zq;
using namespace zq::test;

namespace {

// Runs the periodic hit of a timed state against one object of energy 1000, reading back the
// energy lost and the value left in the entry. The fixture loads a small type table, registers its
// own world and returns the object. Each hit changes both object and entry, so the second call in
// a test starts from the decayed value.
constexpr int16_t kUnit = 1;
constexpr int16_t kArmour = 2;

class TimedStateTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        world.deleteAllObjects();
        // The world is a member of the fixture, so the global pointer must not outlast it.
        setObjectWorld(nullptr);
        g_itemDb.clear();
    }
    _OBJECT* unit(float decay)
    {
        TypeTable table;
        table.set(kUnit, 98, {3}).set(kUnit, kColEnergy, {1000}).set(kUnit, 144, {kArmour});
        table.setFloat(kArmour, 525, 2.0f).setFloats(kSettingsRow, kColEnergyFactorUnits, {1.0f});
        // With a decay of 0 the cell stays unset, which the second test relies on.
        if (decay > 0.0f)
            table.setFloats(kSettingsRow, 531, {5000.0f, decay});
        table.load();
        setObjectWorld(&world);
        world.setUpPools();
        _OBJECT* o = world.mainObject(4);
        o->sGroup = kUnit;
        o->sEnergy = 1000;
        o->lObjAttribs2 |= kAttr2CanBeDamaged;
        return o;
    }
    CObjectWorld world;
};

TEST_F(TimedStateTest, HitsWithTheValueTimesTheDefenceAndDecays)
{
    _OBJECT* o = unit(0.5f);
    _GPEENTRY entry{5000, 0, 30, 4, 0, 500};
    do_obj_gpePeriodic(o, entry);
    EXPECT_EQ(o->sEnergy, 1000 - 60);
    EXPECT_EQ(entry.lValue, 15);
    do_obj_gpePeriodic(o, entry);
    EXPECT_EQ(o->sEnergy, 1000 - 60 - 30);
    // 15 times 0.5 is 7.5, and the fraction is dropped.
    EXPECT_EQ(entry.lValue, 7);
}

TEST_F(TimedStateTest, OtherKeysAndAMissingDecayCell)
{
    _OBJECT* o = unit(0.0f);
    _GPEENTRY other{5000, 0, 30, 5, 0, 500};
    do_obj_gpePeriodic(o, other);
    EXPECT_EQ(o->sEnergy, 1000);
    EXPECT_EQ(other.lValue, 30);
    _GPEENTRY entry{5000, 0, 30, 4, 0, 500};
    do_obj_tickTimedStateEntry(entry, o);
    EXPECT_EQ(o->sEnergy, 1000 - 60);
    // The missing factor counts as 0, so the entry hits once in full and is then worth nothing.
    EXPECT_EQ(entry.lValue, 0);
    do_obj_tickTimedStateEntry(entry, nullptr);
}

}  // namespace
