// Sub-mission results and parameters, unit-type figures, weapon figures and the run-time-only
// weapon setters through the game's script engine.
#include "behaviour/weapons/weaponfigures.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "map/missions/submissions.h"
#include "objects/tests/objecttestworld.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

// Runs small scripts through the script engine and checks what they record against known table
// rows and a private sub-mission list. The fixture loads the rows and installs the list before a
// test runs. A script's record calls append to the shared record, and the test then compares that
// record with the expected values. Each recorded value takes a place in both the integer and the
// float list, so one index names the same record call in either.
constexpr int16_t kTank = 7;
constexpr int16_t kGun = 8;

// The fixture owns the sub-mission list that the script functions work on, so each test starts
// with an empty one.
class UnitTypeFunctionsTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        // Each row gives type, column and the cell's values. The figures differ from one another,
        // so a function reading a wrong column of these rows returns a visibly wrong number.
        test::TypeTable()
            .set(kTank, 20, {44})
            .set(kTank, 27, {3})
            .set(kTank, 29, {4})
            .set(kTank, 80, {10})
            .set(kTank, 81, {30})
            .set(kTank, 82, {40})
            .set(kTank, 83, {20})
            .set(kGun, 129, {50, 400})
            .set(kGun, 338, {2})
            .setFloats(kGun, 128, {12.0f, 2.0f, 1.0f})
            .load();
        setGameSubMissions(&subMissions);
        // Results are checked by position, so values left by an earlier test would shift every
        // index.
        scriptRecord().clear();
    }
    void TearDown() override
    {
        // The list is a member of the fixture, so the game's pointer to it must be cleared before
        // the fixture is destroyed.
        setGameSubMissions(nullptr);
        ObjectWorldTest::TearDown();
    }
    bool run(const std::string& text) { return runScriptText(script, text.c_str()); }
    const std::vector<int32_t>& ints() { return scriptRecord().ints; }

    CSubMissions subMissions;
    CScriptIG script;
};

TEST_F(UnitTypeFunctionsTest, SubMissionResultsAndParametersPassThroughTheirOwnLists)
{
    // The first read replaces the 9 in the array with nothing. Parameters are then set from that
    // empty array while results get 3 and 4, so a mix-up of the two lists would show in the later
    // reads. Writing an empty list makes the result read back as 0 with size 0, just like a number
    // never written.
    ASSERT_TRUE(run("int a[]; a.add(9); record(subMission::getResults(12, a)); record(a.size);"
                    "int r[]; r.add(3); r.add(4); subMission::setResults(12, r); subMission::setParameters(12, a);"
                    "record(subMission::getResults(12, a)); record(a.size); record(a[0]); record(a[1]);"
                    "record(subMission::getParameters(12, a)); record(a.size);"
                    "int none[]; subMission::setResults(12, none); record(subMission::getResults(12, a)); record(a.size);"))
        << script.getError();
    // A sub-mission never written is created and empties the array.
    EXPECT_EQ(ints(), (std::vector<int32_t>{0, 0, 1, 2, 3, 4, 0, 0, 0, 0}));
    ASSERT_NE(subMissions.getAt(12), nullptr);
}

TEST_F(UnitTypeFunctionsTest, SubMissionNumbersOutside16BitsChangeNothing)
{
    // 65536 would become 0 if cut to 16 bits. A read with a number out of range returns 0 and
    // leaves the array at size 1, whereas a valid but unwritten number empties it.
    ASSERT_TRUE(run("subMission::setCurrent(5); subMission::setCurrent(70000); subMission::setCurrent(-1);"
                    "record(subMission::getCurrent()); int a[]; a.add(1);"
                    "subMission::setResults(65536, a); record(subMission::getResults(65536, a)); record(a.size);"
                    "record(subMission::getResults(-1, a)); record(a.size);"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{5, 0, 1, 0, 1}));
    // Neither the refused write nor the refused reads may create an entry.
    EXPECT_EQ(subMissions.size(), 0u);
}

TEST_F(UnitTypeFunctionsTest, TypeAndWeaponFiguresComeFromTheirColumns)
{
    // 70000 would wrap onto row 4464 as a 16-bit number: it is no row.
    ASSERT_TRUE(run("record(unitType::getParentFactory(7)); record(unitType::getBuiltUnitsAtOnce(7));"
                    "record(unittype::getSupplyPoints(7)); record(unittype::getSupplyPoints(70000));"
                    "record(weapon::getRange(8)); record(weapon::getAimMode(8)); record(weapon::getAimMode(7));"
                    "price p; p.fRed = 99.0; record(unitType::getPrice(p, 7)); record(p.fBlue); record(p.fGreen);"
                    "record(p.fYellow); record(p.fRed);"))
        << script.getError();
    // The iterator offsets below need all twelve records, so the test stops here if the count
    // differs.
    ASSERT_EQ(ints().size(), 12u);
    // The range 400 is the second value of its cell. The seventh value is 0 because type 7 has no
    // aim mode column set.
    EXPECT_EQ(std::vector<int32_t>(ints().begin(), ints().begin() + 8), (std::vector<int32_t>{44, 3, 4, 0, 400, 2, 0, 0}));
    // Blue, green, yellow and red from columns 80, 83, 82 and 81.
    const std::vector<float>& floats = scriptRecord().floats;
    // The price members are records 8 to 11. Red reads 30, which shows that the 99 set by the
    // script was overwritten.
    EXPECT_EQ(std::vector<float>(floats.begin() + 8, floats.end()), (std::vector<float>{10.0f, 20.0f, 40.0f, 30.0f}));
}

TEST_F(UnitTypeFunctionsTest, WeaponDamageTargetingAndTheToolSetters)
{
    // The object is left unassigned, and both forms of the targeting call, with and without the
    // last two numbers, must answer 0. The four setters must answer 1.
    ASSERT_TRUE(run("record(weapon::getDamagePerSecond(8, 7)); object o; record(weapon::canTarget(8, 0, 1, 10, 10, o));"
                    "record(weapon::canTarget(8, 0, 1, 10, 10, o, 5, 5)); record(weapons::setAttribs(8, 1));"
                    "record(weapons::setGroundTargetRange(1, 2)); record(weapons::setHeightRanges(8, 1, 2));"
                    "record(gfx::setTileTransparency(40));"))
        << script.getError();
    ASSERT_EQ(scriptRecord().floats.size(), 7u);
    EXPECT_TRUE(scriptRecord().isFloat[0]);
    // Compared with the native function instead of a fixed number, so this checks that weapon and
    // target arrive in the right order.
    EXPECT_FLOAT_EQ(scriptRecord().floats[0], do_weapon_getDamagePerSecond(kGun, kTank));
    EXPECT_EQ(std::vector<int32_t>(ints().begin() + 1, ints().end()), (std::vector<int32_t>{0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(g_gfxEngine.minTileTransparency, 40);
}

}  // namespace
}  // namespace zq
