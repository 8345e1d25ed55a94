// Tests of the patterns the type handlers share: the search list's reservation and release, the
// explosion on death, the self-destruct, the shield line against a shot's path and the phased
// start timers.
#include "behaviour/events/events.h"
#include "behaviour/handlers/handlerpatterns.h"
#include "behaviour/state/objecttimers.h"
#include "map/level/currentlevel.h"
#include "objects/world/objectcreation.h"
#include "objects/world/partyrelations.h"
#include "objects/records/typeprops.h"
#include "objects/tests/objecttestworld.h"
#include "zqgen_lib/geometry/direction32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace zq;
using zq::test::ObjectWorldTest;
using zq::test::TypeTable;

namespace {

// Drives the shared handler helpers on real objects in a small world, then checks energies, fired
// events, search lists and timers. The type rows give each object its class, energy and blast
// parameters, while parties 1 and 2 are made hostile so that searches and blasts can tell friend
// from foe. Events, party relations and the ground grid are global state, which the fixture sets
// up before each test; the relations and the grid are put back afterwards.
constexpr int16_t kUnit = 1;       // class 3, energy 300, vulnerable
constexpr int16_t kBomb = 2;       // class 3, explosion radius 200, damage 50
constexpr int16_t kDud = 3;        // class 3 without parameters
constexpr int16_t kShieldRow = 4;  // class 4
constexpr int16_t kColVulnerable = 106;
constexpr int16_t kColUnitEnergyFactor = 413;

class HandlerPatternTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        TypeTable()
            .set(kUnit, 98, {3})
            .set(kUnit, 1, {300})
            .set(kUnit, kColVulnerable, {1})
            .set(kBomb, 98, {3})
            .set(kBomb, 1, {100})
            .set(kBomb, kColHandlerParams, {200, 50})
            .set(kDud, 98, {3})
            .set(kDud, 1, {100})
            .set(kShieldRow, 98, {4})
            .setFloat(kSettingsRow, kColUnitEnergyFactor, 1.0f)
            .load();
        world().createSectorGrids(4096, 4096);
        // Flat ground: blasts reach everything over it.
        m_ground.create32(256, 256);
        setCurrentAttributeGrid(&m_ground);
        fillDirectionTables();
        g_partyRelations.reset();
        // Hostility is stored per direction, so both entries are set.
        g_partyRelations.set(1, 2, CPartyRelations::kHostile);
        g_partyRelations.set(2, 1, CPartyRelations::kHostile);
        firedEvents().clear();
    }
    void TearDown() override
    {
        // Objects go first, while the ground grid and the world they were created in are still in
        // place.
        world().deleteAllObjects();
        g_partyRelations.reset();
        // The grid belongs to the fixture, so the global pointer must be cleared before it is
        // destroyed.
        setCurrentAttributeGrid(nullptr);
        ObjectWorldTest::TearDown();
    }
    CMemRectBuffer m_ground;
    _OBJECT* create(int16_t type, int16_t party, int16_t x, int16_t y)
    {
        _OBJECT* object = createMainObject(world(), party, type, x, y);
        EXPECT_NE(object, nullptr);
        return object;
    }
    // Tells whether this object fired the event at least once since the list was cleared in SetUp;
    // order and repeats are ignored.
    bool fired(const _OBJECT* object, int32_t event)
    {
        for (const auto& [number, fired] : firedEvents())
            if (number == object->sObjNr && fired == event)
                return true;
        return false;
    }
};

TEST_F(HandlerPatternTest, ASearchListIsReservedUnderItsSourceLineAndReleasedOnLeaving)
{
    // Declared outside the block so that the list's flag can still be read after the search that
    // held it has been destroyed.
    _OBJECTPTRS* held = nullptr;
    {
        // The reservation text carries the source line on which the search is constructed, so the
        // declaration must stay directly below this line. Anything inserted between the two makes
        // the expected text wrong.
        const int line = __LINE__ + 1;
        CHandlerSearch search;
        held = search.list();
        ASSERT_NE(held, nullptr);
        EXPECT_TRUE(held->flags & kObjectPtrsInUse);
        EXPECT_EQ(std::string(held->reservation), "op_newUnits(" + std::to_string(line) + ")");
        CHandlerSearch nested;
        // The outer search still holds its list, so a second one must be given another.
        EXPECT_NE(nested.list(), held);
    }
    EXPECT_FALSE(held->flags & kObjectPtrsInUse);
}

TEST_F(HandlerPatternTest, ASearchFindsObjectsWithinTheRadiusAndHostileOnesByParty)
{
    _OBJECT* centre = create(kUnit, 1, 1000, 1000);
    _OBJECT* friendNear = create(kUnit, 1, 1100, 1000);
    _OBJECT* foeNear = create(kUnit, 2, 1000, 1150);
    create(kUnit, 2, 1000, 1250);  // outside 200
    CHandlerSearch all;
    all.collectAround(*centre, 200);
    // The centre object is part of its own result; the foe at distance 150 is in, the one at 250
    // is out.
    EXPECT_EQ(objectPtrsMembers(all.list()), (std::vector<_OBJECT*>{centre, friendNear, foeNear}));
    CHandlerSearch foes;
    foes.collectHostileAround(*centre, 200, 1);
    EXPECT_EQ(objectPtrsMembers(foes.list()), (std::vector<_OBJECT*>{foeNear}));
    CHandlerSearch seen;
    // Same search with the last argument set: the foe found just above is now left out.
    seen.collectHostileAround(*centre, 200, 1, true);
    EXPECT_EQ(seen.list()->lObjectCnt, 0);
    CHandlerSearch none;
    none.collectAround(*centre, 0);  // a radius of 0 finds nothing
    EXPECT_EQ(none.list()->lObjectCnt, 0);
}

TEST_F(HandlerPatternTest, AnExplosionHurtsFoesWithinItsRadiusThenFiresItsInactivePart)
{
    _OBJECT* bomb = create(kBomb, 1, 1000, 1000);
    _OBJECT* foeNear = create(kUnit, 2, 1150, 1000);
    _OBJECT* foeFar = create(kUnit, 2, 1250, 1000);
    _OBJECT* friendNear = create(kUnit, 1, 1050, 1000);
    // Noted before the blast; getting the same list back afterwards shows that none stayed
    // reserved.
    _OBJECTPTRS* firstFree = GetNextFreeObjectPtrs();
    explodeOnDeath(bomb);
    EXPECT_EQ(GetNextFreeObjectPtrs(), firstFree);  // the search list was released
    // The foe stands 150 away and loses the full 50 of 300, so the damage does not shrink with
    // distance here.
    EXPECT_EQ(foeNear->sEnergy, 250);
    EXPECT_EQ(foeFar->sEnergy, 300);
    EXPECT_EQ(friendNear->sEnergy, 300);
    EXPECT_TRUE(fired(bomb, kEventInactivePart));
}

TEST_F(HandlerPatternTest, WithoutParametersAnExplosionHurtsNobody)
{
    _OBJECT* dud = create(kDud, 1, 1000, 1000);
    // Placed on the very same point, so distance cannot be what spares it.
    _OBJECT* foe = create(kUnit, 2, 1000, 1000);
    explodeOnDeath(dud);
    EXPECT_EQ(foe->sEnergy, 300);
    EXPECT_TRUE(fired(dud, kEventInactivePart));
}

TEST_F(HandlerPatternTest, SelfDestructEmptiesTheEnergyAndStartsTheDestruction)
{
    _OBJECT* unit = create(kUnit, 1, 1000, 1000);
    selfDestruct(unit);
    EXPECT_EQ(unit->sEnergy, 0);
    EXPECT_TRUE(fired(unit, 557));
}

// A length of 100 along a diagonal reaches 100 x 0.707 = 70.7 in x, and half of that, 35.4, in y.
// A level shot at y 1030 is 30 off the centre and is stopped, while one at 1040 passes.
TEST_F(HandlerPatternTest, TheShieldLineStopsShotsWhosePathCrossesItInTheDiamondProjection)
{
    _OBJECT* shield = create(kShieldRow, 1, 1000, 1000);
    _OBJECT* shot = create(kUnit, 2, 1000, 900);
    struct Case {
        float x1, y1, x2, y2;
        int32_t direction;
        bool stopped;
    };
    const Case cases[] = {
        {1000, 950, 1000, 1050, 4, true},    // straight through the centre
        {1100, 950, 1100, 1050, 4, false},   // beside the line's end (x reach 70.7)
        {1000, 900, 1000, 980, 4, false},    // stops short of the line
        {900, 1040, 1100, 1040, 4, false},   // the y reach is halved to 35.4
        {900, 1030, 1100, 1030, 4, true},
        {960, 950, 960, 1050, 12, true},     // the other diagonal
        {960, 950, 960, 1050, 4 + 32, true}, // directions wrap at 32
    };
    for (const Case& c : cases) {
        // The shot's line keeps both x values first and then both y values, unlike the order in
        // the case table.
        const float values[4] = {c.x1, c.x2, c.y1, c.y2};
        std::memcpy(shot->line.fValues, values, sizeof values);
        EXPECT_EQ(shieldLineStopsShot(shield, shot, c.direction, 100.0f), c.stopped)
            << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2 << " direction " << c.direction;
    }
    EXPECT_FALSE(shieldLineStopsShot(shield, nullptr, 4, 100.0f));
}

// The caller's phase moves on by 100 per unit and wraps at 1000, so the eleventh unit starts at 0
// again and leaves 100 behind.
TEST_F(HandlerPatternTest, PhasedTimersSpreadTheStartsOverASecond)
{
    int32_t phase = 0;
    std::vector<int32_t> counters;
    for (int32_t i = 0; i < 11; ++i) {
        _OBJECT* unit = create(kUnit, 1, int16_t(100 + 10 * i), 100);
        do_timer_start(unit, 1000, true, 0, false);
        do_timer_start(unit, 500, true, 1, false);
        applyTimerPhase(unit, phase);
        counters.push_back(unit->timers[0].elapsed);
        // The head start scales with the period: at phase 300 the 1000 ms timer starts at 300 and
        // the 500 ms one at 150.
        EXPECT_EQ(unit->timers[1].elapsed, unit->timers[0].elapsed / 2);
    }
    EXPECT_EQ(counters, (std::vector<int32_t>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 0}));
    EXPECT_EQ(phase, 100);
}

}  // namespace
