// Tests of regeneration, the state-41 step, the build and squad progress ratios and the link lines
// between network buildings.
#include "behaviour/combat/regeneration.h"

#include "behaviour/combat/energy.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/handlers/defaulthandlers.h"
#include "behaviour/state/objectflags.h"
#include "commands/gameshell.h"
#include "objects/drawing/linklines.h"
#include "objects/orders/cmdgroups.h"
#include "objects/records/gpetable.h"
#include "objects/tests/grouptestworld.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kRester = 50;     // regains 5 per second of rest
constexpr int16_t kArmoured = 51;   // the same with armour class 1: never regains
constexpr int16_t kBuilding = 52;   // 60 s to build
constexpr int16_t kHeavy = 53;      // supply 4
constexpr int16_t kNetBuilding = 54;// a network member, link point (8, -16), link style 2
constexpr int16_t kLight = 55;      // supply 2
constexpr int16_t kPylon = 20;      // shows links only while its special counter 8 is set

// Fixture for the energy, progress and link line tests. It adds its own types to the group world,
// runs steps through tick() with a chosen length, and collects the drawn link lines in a vector
// instead of looking at pixels.
class Regeneration : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        // Column 1 is the full energy, 28 the step regained per second, 468 the armour class, 4
        // the build time in seconds and 29 the supply. For networks, 96 marks a member, 46 is the
        // offset of the link point and 355 the line style.
        TypeTable()
            .set(kRester, 98, {3})
            .set(kRester, 1, {100})
            .set(kRester, 28, {5})
            .set(kArmoured, 98, {3})
            .set(kArmoured, 1, {100})
            .set(kArmoured, 28, {5})
            .set(kArmoured, 468, {1})
            .set(kBuilding, 98, {4})
            .set(kBuilding, 1, {500})
            .set(kBuilding, 4, {60})
            .set(kHeavy, 98, {3})
            .set(kHeavy, 1, {100})
            .set(kHeavy, 29, {4})
            .set(kLight, 98, {3})
            .set(kLight, 1, {100})
            .set(kLight, 29, {2})
            .set(kNetBuilding, 98, {4})
            .set(kNetBuilding, 1, {500})
            .set(kNetBuilding, 96, {1})
            .set(kNetBuilding, 46, {8, -16})
            .set(kNetBuilding, 355, {2})
            .set(kPylon, 98, {4})
            .set(kPylon, 1, {500})
            .set(kPylon, 96, {1})
            .set(kMainStore, 96, {1})
            .set(kMainStore, 107, {1})
            .set(kMainStore, 117, {1000})
            .setFloat(kSettingsRow, 412, 1.0f)
            .setFloat(kSettingsRow, 413, 1.0f)
            .load();
        // The view covers x 2500 to 3524 and y 2500 to 3268, so the main store at (3000, 3000) and
        // a neighbour at y 3100 are visible.
        shell.gameView = {2500, 2500, 1024, 768};
        installGameShell(&shell);
        // The recorder captures this fixture, so TearDown must remove it before the fixture is
        // gone.
        setLinkLineRecorder([this](const LinkLine& line) { lines.push_back(line); });
    }
    void TearDown() override
    {
        setLinkLineRecorder(nullptr);
        installGameShell(nullptr);
        resNetworks().deleteAll();
        GroupWorldTest::TearDown();
    }
    // Runs fn as one tick of the given length.
    template <typename Fn>
    void tick(int32_t elapsed, Fn&& fn)
    {
        // The game time is passed on unchanged and just the elapsed time is replaced, for the
        // duration of the call. A tick of 0 therefore runs a step in which no time passes.
        const GameTimeLoan loan = lendGameTime(getGameTime(), elapsed);
        fn();
        restoreGameTime(loan);
    }
    // Creates an object of party 1 and enters it into the resource networks; creation alone is not
    // followed by a network index that the link line tests could check.
    _OBJECT* member(int16_t type, int16_t x, int16_t y)
    {
        _OBJECT* object = create(type, 1, x, y);
        resNetworks().addObject(object);
        return object;
    }

    std::vector<LinkLine> lines;
};

TEST_F(Regeneration, ARestingUnitRegainsOneStepPerSecondAndKeepsTheRest)
{
    _OBJECT* unit = create(kRester);
    unit->sEnergy = 50;
    // 2500 ms hold two full seconds, but one step of 5 is given and 2500 mod 1000 = 500 is kept.
    // Then 500 + 400 = 900 is not enough, and 100 more make 1000: a second step, with 0 left.
    tick(2500, [&] { do_obj_regenerate(unit); });
    EXPECT_EQ(unit->sEnergy, 55) << "one step, however long the tick";
    EXPECT_EQ(do_obj_getRegenAccumulator(unit), 500);
    tick(400, [&] { do_obj_regenerate(unit); });
    EXPECT_EQ(unit->sEnergy, 55);
    EXPECT_EQ(do_obj_getRegenAccumulator(unit), 900);
    tick(100, [&] { do_obj_regenerate(unit); });
    EXPECT_EQ(unit->sEnergy, 60);
    EXPECT_EQ(do_obj_getRegenAccumulator(unit), 0);
}

TEST_F(Regeneration, FractionalEnergyChangesKeepTheirWholePart)
{
    _OBJECT* unit = create(kRester);
    unit->sEnergy = 50;
    struct Case {
        float delta;
        int32_t energy;
    };
    // The change is truncated towards zero before it is added: 50 + 2 = 52, then 52 - 1 = 51,
    // where truncating the sum 50.5 would give 50. 0.7 and -0.9 become 0, and 1e12, which does not
    // fit an int32_t, changes nothing.
    for (const Case& c : {Case{2.9f, 52}, Case{-1.5f, 51}, Case{0.7f, 51}, Case{-0.9f, 51}, Case{1e12f, 51}}) {
        do_obj_addEnergyF(unit, c.delta);
        EXPECT_EQ(unit->sEnergy, c.energy) << c.delta;
    }
}

TEST_F(Regeneration, NothingRegeneratesAtFullEnergyMovingOrArmoured)
{
    _OBJECT* full = create(kRester);
    _OBJECT* busy = create(kRester);
    _OBJECT* armoured = create(kArmoured);
    // Both are below full energy, so what holds them back can be just the state of the one and the
    // armour class of the other.
    busy->sEnergy = armoured->sEnergy = 50;
    busy->sState = 1;  // entering: takes no orders
    tick(2500, [&] {
        for (_OBJECT* unit : {full, busy, armoured})
            do_obj_regenerate(unit);
    });
    EXPECT_EQ(full->sEnergy, 100);
    EXPECT_EQ(do_obj_getRegenAccumulator(full), 0) << "the accumulator is left alone";
    EXPECT_EQ(busy->sEnergy, 50);
    EXPECT_EQ(armoured->sEnergy, 50);
    EXPECT_EQ(do_obj_getRegenAccumulator(armoured), 0);
}

TEST_F(Regeneration, EnteringAndLeavingState41FireOnceAndItsTickerDrawsTwice)
{
    _OBJECT* building = create(kBuilding);
    firedEvents().clear();
    // The state is written directly; the step itself notices the change. The first call fires the
    // event and sets the word to 1, and that word keeps the second call from firing again. Ticks
    // of length 0 leave the ticker where it is.
    building->sState = 41;
    tick(0, [&] { do_obj_stepState41(building); });
    tick(0, [&] { do_obj_stepState41(building); });
    EXPECT_EQ(eventsOf(building), std::vector<int32_t>{kEventEnteredState41});
    EXPECT_EQ(do_obj_getState41Word(building), 1);

    // Every passed period draws two numbers from the game's generator.
    CRandom expected = m_random;
    // The period is 500 ms: after 499 the generator is untouched, and one more millisecond brings
    // the draws. Two next() calls on the copy must lead to the same state, so a changed number of
    // draws would fail here.
    tick(499, [&] { do_obj_stepState41(building); });
    EXPECT_EQ(m_random.state(), expected.state());
    tick(1, [&] { do_obj_stepState41(building); });
    expected.next();
    expected.next();
    EXPECT_EQ(m_random.state(), expected.state());

    // Leaving works the same way: the first step outside state 41 fires the event and clears the
    // word, the second finds it 0 and stays silent.
    building->sState = 2;
    firedEvents().clear();
    tick(500, [&] { do_obj_stepState41(building); });
    tick(500, [&] { do_obj_stepState41(building); });
    EXPECT_EQ(eventsOf(building), std::vector<int32_t>{kEventLeftState41});
    EXPECT_EQ(do_obj_getState41Word(building), 0);
    EXPECT_EQ(m_random.state(), expected.state()) << "no draws outside state 41";
}

TEST_F(Regeneration, TheBuildRatioFollowsTheBuildPointsOrTheSource)
{
    _OBJECT* building = create(kBuilding);
    EXPECT_EQ(do_obj_getBuildRatio(building), 1.0f) << "built";
    // This attribute marks the building as unfinished for the ratio; without it the points are not
    // looked at and the ratio is 1.
    building->lObjAttribs3 |= kAttr3Carried;
    struct Case {
        int32_t points;
        float ratio;
    };
    // The build time of 60 s equals 60000 points, so 30000 give 0.5. 90000 would be 1.5 and is
    // capped at 1.
    for (const Case& c : {Case{0, 0.0f}, Case{30000, 0.5f}, Case{60000, 1.0f}, Case{90000, 1.0f}}) {
        building->lBuildPointsReceived = c.points;
        EXPECT_EQ(do_obj_getBuildRatio(building), c.ratio) << c.points;
    }
    // Rebuilt from another object: that object's progress.
    _OBJECT* source = create(kBuilding);
    source->fProgress = 0.75f;
    // While guardRef leads to a usable object, that object's fProgress takes precedence over the
    // points, which stand at 90000 from the last case.
    setRefFromObject(building->guardRef, source);
    EXPECT_EQ(do_obj_getBuildRatio(building), 0.75f);
    source->bDestroyed = 1;
    EXPECT_EQ(do_obj_getBuildRatio(building), 1.0f) << "back to the points (90000 of 60000)";
    // A type without a build time is complete.
    _OBJECT* instant = create(kRester);
    instant->lObjAttribs3 |= kAttr3Carried;
    EXPECT_EQ(do_obj_getBuildRatio(instant), 1.0f);
}

TEST_F(Regeneration, RatioAIsTheProgressKeyInTenThousandths)
{
    _OBJECT* unit = create(kHeavy);
    EXPECT_EQ(do_obj_getExtRatioA(unit), 0.0f) << "no extension record";
    // 2500 / 10000 = 0.25. The value 25000 would be 2.5 and is capped at 1; bit 28 of the fourth
    // attributes gives 1 even when the key holds 0.
    ASSERT_TRUE(gpeAdd(unit, kGpeKeyProgress, kGpePermanent, 2500, 0));
    EXPECT_EQ(do_obj_getExtRatioA(unit), 0.25f);
    gpeSetValue(unit, kGpeKeyProgress, 25000);
    EXPECT_EQ(do_obj_getExtRatioA(unit), 1.0f);
    gpeSetValue(unit, kGpeKeyProgress, 0);
    EXPECT_EQ(do_obj_getExtRatioA(unit), 0.0f);
    unit->lObjAttribs4 |= kAttr4Bit28;
    EXPECT_EQ(do_obj_getExtRatioA(unit), 1.0f);
}

TEST_F(Regeneration, RatioBAndTheOverflowOfAConversion)
{
    _OBJECT* heavy = create(kHeavy);
    EXPECT_EQ(do_obj_getExtRatioB(heavy), 0.0f);
    EXPECT_EQ(do_obj_getExtOverflow(heavy), 0.0f);
    // Bits 24..31 (party and kind) are no part of the amount.
    ASSERT_TRUE(gpeAdd(heavy, kGpeKeyConversion, kGpePermanent, 512 | (3 << 24) | (1 << 28), 0));
    // Supply 4 corresponds to an amount of 400. 512 / 400 = 1.28, which splits into a ratio capped
    // at 1 and an overflow of 0.28.
    EXPECT_EQ(do_obj_getExtRatioB(heavy), 1.0f);
    EXPECT_NEAR(do_obj_getExtOverflow(heavy), 0.28f, 1e-5f);

    // A squad's supply adds up over its members: 2 + 2 = 4 as well.
    _OBJECT* first = create(kLight);
    _OBJECT* second = create(kLight);
    appendToCmdGroup(second, first, false, false, false);
    // The key sits on the first member, but asking the second gives the same answer for the squad:
    // 200 / 400 = 0.5. With 1000 the quotient is 2.5, cut to 2, so the overflow is 1.
    ASSERT_TRUE(gpeAdd(first, kGpeKeyConversion, kGpePermanent, 200, 0));
    EXPECT_EQ(do_obj_getExtRatioB(second), 0.5f);
    EXPECT_EQ(do_obj_getExtOverflow(second), 0.0f);
    gpeSetValue(first, kGpeKeyConversion, 1000);
    EXPECT_EQ(do_obj_getExtOverflow(first), 1.0f) << "capped at 2";
}

TEST_F(Regeneration, TheNearestMemberAndTheLinkOrder)
{
    _OBJECT* a = create(kLight, 1, 100, 100);
    _OBJECT* b = create(kLight, 1, 200, 100);
    _OBJECT* c = create(kLight, 1, 300, 100);
    appendToCmdGroup(b, a, false, false, false);
    appendToCmdGroup(c, a, false, false, false);
    // The x distances to 190 are 90, 10 and 110, so b wins although the search was started from a.
    // Any member may be passed in.
    EXPECT_EQ(do_squad_nearestMember(a, 190.0f, 100.0f), b);
    EXPECT_EQ(do_squad_nearestMember(c, 290.0f, 100.0f), c);
    // b and c are both 50 away, and the tie goes to the one appended later. An object without a
    // squad, further down, is its own nearest member.
    EXPECT_EQ(do_squad_nearestMember(a, 250.0f, 100.0f), c) << "equally near: the later one";
    // Height lifts the point.
    c->fHeight = 1176.0f;
    EXPECT_EQ(do_squad_nearestMember(a, 300.0f, -900.0f), c);
    _OBJECT* alone = create(kRester, 1, 900, 900);
    EXPECT_EQ(do_squad_nearestMember(alone, 0.0f, 0.0f), alone);

    _OBJECT* low = create(kBuilding, 1, 500, 100);
    _OBJECT* high = create(kBuilding, 1, 500, 300);
    // The order goes by y first, 100 before 300. At equal y the object number decides, so exactly
    // one direction of a pair is true and the line between two neighbours is drawn once.
    EXPECT_TRUE(do_link_compare(low, high));
    EXPECT_FALSE(do_link_compare(high, low));
    _OBJECT* twin = create(kBuilding, 1, 700, 100);
    EXPECT_EQ(do_link_compare(low, twin), low->sObjNr < twin->sObjNr);
    EXPECT_EQ(do_link_compare(twin, low), twin->sObjNr < low->sObjNr);
}

TEST_F(Regeneration, NetworkNeighboursDrawOneLineFromOneSide)
{
    _OBJECT* store = mainStore(1);  // (3000, 3000)
    _OBJECT* building = member(kNetBuilding, 3000, 3100);
    // Lines need both objects in the party's main network, so this is checked first; otherwise the
    // empty result for the store would prove nothing.
    ASSERT_EQ(building->sResNetIndex, g_parties[1].sMainNetwork);
    do_obj_drawLinkLines(store);
    EXPECT_TRUE(lines.empty()) << "the pair is drawn from the lower side";
    // Goes through the default draw handler instead of calling the line function, which shows that
    // ordinary drawing produces the link lines.
    DrawDefault(building);
    ASSERT_EQ(lines.size(), 1u);
    const LinkLine& line = lines[0];
    EXPECT_EQ(line.colour, 1);
    EXPECT_EQ(line.style, 2);
    // The near end is the building's position plus its link point: 3000 + 8 = 3008 and 3100 - 16 =
    // 3084. The far end is the store's position.
    EXPECT_EQ(line.x1, 3008);
    EXPECT_EQ(line.y1, 3084);
    EXPECT_EQ(line.x2, 3000);
    EXPECT_EQ(line.y2, 3000);
    // The strength is not a fixed number, so the test checks its range, from 0.75 up to but not
    // including 1.25.
    EXPECT_GE(line.strength, 0.75f);
    EXPECT_LT(line.strength, 1.25f);

    // Out of view nothing is drawn.
    lines.clear();
    // This view ends at (1024, 768), far from both buildings. The call that drew a line before
    // must now record none.
    shell.gameView = {0, 0, 1024, 768};
    do_obj_drawLinkLines(building);
    EXPECT_TRUE(lines.empty());
}

TEST_F(Regeneration, LinkLinesNeedTheMainNetworkAndAShowingPylon)
{
    _OBJECT* store = mainStore(1);
    _OBJECT* pylon = member(kPylon, 3000, 3100);
    ASSERT_EQ(pylon->sResNetIndex, g_parties[1].sMainNetwork);
    do_obj_drawLinkLines(pylon);
    EXPECT_TRUE(lines.empty()) << "its special counter 8 is 0";
    // The special counters are numbered from 1, so counter 8 is at index 7.
    pylon->sSpecialCounters[7] = 1;
    do_obj_drawLinkLines(pylon);
    EXPECT_EQ(lines.size(), 1u);

    // Off the party's main network: no lines.
    lines.clear();
    // The pylon keeps its own network index and its counter; just the party's main network
    // changes, so the two no longer match.
    g_parties[1].sMainNetwork = -1;
    do_obj_drawLinkLines(pylon);
    EXPECT_TRUE(lines.empty());
    (void)store;
}

}  // namespace
