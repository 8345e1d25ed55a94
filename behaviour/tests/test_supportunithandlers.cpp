// Tests of the first race's supporting handlers on small worlds: the supply building and the
// troopers' boost answers it feeds, the wall's shield lines, and the gunship that hovers at the
// cost of its own energy until it must land.
#include "behaviour/handlers/handlers.h"
#include "behaviour/state/objecttimers.h"
#include "objects/processing/modeswitch.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/direction32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kHar = 2;
constexpr int16_t kTrooper = 13;
constexpr int16_t kHeavyTrooper = 14;
constexpr int16_t kSupply = 32;
constexpr int16_t kGunship = 472;
constexpr int16_t kWall = 852;
constexpr int16_t kShot = 21;  // a plain unit standing in for a shot: the tests set its path
constexpr int32_t kSupplyReach = 200;
constexpr int32_t kSupplyValue = 5;
constexpr int32_t kGpeSupply = 7;
constexpr uint32_t kSupplied = 1u << 24;  // lObjAttribs4
constexpr uint32_t kShield = 1u << 17;    // lObjAttribs3
constexpr uint32_t kVulnerable = 1u << 19;  // lObjAttribs2

class SupportHandlerTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        TypeTable()
            .set(kHar, 98, {3})
            .set(kTrooper, 98, {3})
            .set(kHeavyTrooper, 98, {3})
            .set(kShot, 98, {3})
            .set(kSupply, 98, {4})
            .set(kSupply, 346, {kSupplyReach, kSupplyValue})
            .set(kGunship, 98, {3})
            .set(kGunship, 1, {1000})
            .set(kGunship, 346, {100, 50})
            .set(kWall, 98, {4})
            .setFloats(kWall, 348, {40.0f})
            .setFloat(kSettingsRow, 413, 1.0f)  // units' energy at 100 %
            .load();
        fillDirectionTables();
        g_partyRelations.reset();
        g_partyRelations.set(1, 2, CPartyRelations::kHostile);
        g_partyRelations.set(2, 1, CPartyRelations::kHostile);
    }
    void TearDown() override
    {
        g_partyRelations.reset();
        GroupWorldTest::TearDown();
    }
    int32_t count(int32_t event, const _OBJECT* object)
    {
        return int32_t(std::count_if(firedEvents().begin(), firedEvents().end(),
                                     [&](const auto& e) { return e.second == event && e.first == object->sObjNr; }));
    }
    // A shot flying from (x1, y1) to (x2, y2) in its last step.
    static void setPath(_OBJECT* shot, float x1, float y1, float x2, float y2)
    {
        const float values[4] = {x1, x2, y1, y2};
        std::memcpy(shot->line.fValues, values, sizeof values);
        shot->fSubX = x2;
        shot->fSubY = y2;
    }
};

// Each second the supply building hands key 7 to its own party's troopers in reach, and marks and
// tells each of them once.
TEST_F(SupportHandlerTest, TheSupplyBuildingSuppliesItsPartysTroopersInReachOnceEach)
{
    _OBJECT* supply = create(kSupply, 1, 1000, 1000);
    struct Case {
        const char* what;
        int16_t type;
        int16_t party;
        int16_t x;
        bool supplied;
    };
    const Case cases[] = {
        {"a trooper in reach", kTrooper, 1, 1150, true},
        {"a heavy trooper in reach", kHeavyTrooper, 1, 880, true},
        {"a Har in reach", kHar, 1, 1050, false},
        {"an enemy trooper in reach", kTrooper, 2, 950, false},
        {"a trooper beyond the reach", kTrooper, 1, 1300, false},
    };
    std::vector<_OBJECT*> units;
    for (const Case& c : cases)
        units.push_back(create(c.type, c.party, c.x, 1000));

    evtHuSupply(supply, 299);
    EXPECT_TRUE(do_timer_isRunning(supply, 0));
    EXPECT_EQ(supply->timers[0].period, 1000);
    firedEvents().clear();
    evtHuSupply(supply, 328);
    evtHuSupply(supply, 328);
    for (size_t i = 0; i < units.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(gpeHasKey(units[i], kGpeSupply), c.supplied) << c.what;
        if (c.supplied) {
            EXPECT_EQ(gpeGetValue(units[i], kGpeSupply), kSupplyValue) << c.what;
        }
        EXPECT_EQ((units[i]->lObjAttribs4 & kSupplied) != 0, c.supplied) << c.what;
        EXPECT_EQ(count(486, units[i]), c.supplied ? 1 : 0) << c.what << ": told once over two steps";
    }
}

// The troopers' boost answer (request 40) for their current mode: the extension's boost flag in bit
// 0, the supply mark in bit 24; their weapons answer 1 while their carrier is boosted either way.
TEST_F(SupportHandlerTest, TroopersAnswerTheirBoostFromTheFlagOrTheSupplyAndTheirWeaponsFollow)
{
    struct Case {
        const char* what;
        bool flag;
        bool supplied;
        int32_t answer;
    };
    const Case cases[] = {
        {"neither", false, false, 0},
        {"the boost flag", true, false, 1},
        {"supplied", false, true, int32_t(kSupplied)},
        {"both", true, true, int32_t(kSupplied | 1u)},
    };
    for (const Case& c : cases) {
        _OBJECT* trooper = create(kTrooper, 1, 1000, 1000);
        _OBJECT* weapon = create(kShot, 1, 1000, 1000);
        setRefFromObject(weapon->parentRef, trooper);
        if (c.flag)
            getObjExt(trooper)->lFlags |= 1u << 3;
        if (c.supplied)
            trooper->lObjAttribs4 |= kSupplied;
        EXPECT_EQ(reqHuTrooper(trooper, nullptr, 40, trooper->sOperatingMode).asInteger(), c.answer) << c.what;
        EXPECT_EQ(reqHuHTrooper(trooper, nullptr, 40, trooper->sOperatingMode).asInteger(), c.answer) << c.what;
        EXPECT_EQ(reqHuTrooper(trooper, nullptr, 40, trooper->sOperatingMode + 1).asInteger(), 0)
            << c.what << ": another mode";
        EXPECT_EQ(reqHuTrooperW1(weapon, nullptr, 40, 7).asInteger(), c.answer != 0 ? 1 : 0) << c.what;
        EXPECT_EQ(reqHuHTrooperW1(weapon, nullptr, 40, 0).asInteger(), c.answer != 0 ? 1 : 0) << c.what;
        EXPECT_EQ(reqHuHTrooperW1(weapon, nullptr, 40, 1).asInteger(), 0) << c.what << ": parameter 0 only";
    }
}

// A built wall is a shield: a hostile shot crossing one of its two lines (directions 4 and 12,
// 40 each way) is stopped; its own party's shots and the second pass never are.
TEST_F(SupportHandlerTest, AWallStopsHostileShotsThatCrossItsLines)
{
    _OBJECT* wall = create(kWall, 1, 1000, 1000);
    evtHuWall(wall, 307);
    EXPECT_TRUE(wall->lObjAttribs3 & kShield);
    _OBJECT* shot = create(kShot, 2, 1000, 1000);
    // The line runs 40 each way along direction 4, its y halved as the map's diamonds are.
    const float along4x = 40.0f * dirX32[4];
    const float along4y = 40.0f * dirY32[4] * 0.5f;
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        int32_t stopped;
    };
    // A path across the direction-4 line at its middle and near its end, and one that passes by.
    const float length = std::hypot(along4x, along4y);
    const float nx = -along4y / length;
    const float ny = along4x / length;
    const Case cases[] = {
        {"across the middle", 1000 - 30 * nx, 1000 - 30 * ny, 1000 + 30 * nx, 1000 + 30 * ny, 1},
        {"across near the end", 1000 + 0.9f * along4x - 30 * nx, 1000 + 0.9f * along4y - 30 * ny,
         1000 + 0.9f * along4x + 30 * nx, 1000 + 0.9f * along4y + 30 * ny, 1},
        {"beyond the end", 1000 + 1.5f * along4x - 30 * nx, 1000 + 1.5f * along4y - 30 * ny,
         1000 + 1.5f * along4x + 30 * nx, 1000 + 1.5f * along4y + 30 * ny, 0},
    };
    for (const Case& c : cases) {
        setPath(shot, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(reqHuWall(wall, shot, 60, 0).asInteger(), c.stopped) << c.what;
    }
    setPath(shot, cases[0].x1, cases[0].y1, cases[0].x2, cases[0].y2);
    EXPECT_EQ(reqHuWall(wall, shot, 60, 1).asInteger(), 0) << "the second pass";
    _OBJECT* ownShot = create(kShot, 1, 1000, 1000);
    setPath(ownShot, cases[0].x1, cases[0].y1, cases[0].x2, cases[0].y2);
    EXPECT_EQ(reqHuWall(wall, ownShot, 60, 0).asInteger(), 0) << "its own party's shot";
}

// Hovering (mode 1) the gunship is not vulnerable and pays 100 energy a second; at half its energy
// it starts landing at once. On the ground it is vulnerable and pays nothing.
TEST_F(SupportHandlerTest, AHoveringGunshipPaysEnergyEachSecondAndLandsAtHalf)
{
    _OBJECT* gunship = create(kGunship, 1, 1000, 1000);
    gunship->sEnergy = 1000;
    gunship->sMaxEnergy = 1000;
    gunship->sOperatingMode = 1;
    evtHuGunship(gunship, 308);
    EXPECT_TRUE(do_timer_isRunning(gunship, 0));
    EXPECT_EQ(gunship->timers[0].period, 1000);
    EXPECT_FALSE(gunship->lObjAttribs2 & kVulnerable);
    std::vector<int32_t> energy;
    for (int32_t second = 0; second < 8 && modeSwitchStep(*gunship) == 0; ++second) {
        evtHuGunship(gunship, 328);
        energy.push_back(gunship->sEnergy);
    }
    ASSERT_FALSE(energy.empty());
    EXPECT_LT(energy.front(), 1000) << "the first second costs energy";
    EXPECT_LE(energy.back(), 500) << "it goes on until half its energy";
    EXPECT_FALSE(gunship->bDestroyed);
    EXPECT_EQ(energy, (std::vector<int32_t>{900, 800, 700, 600, 500})) << ::testing::PrintToString(energy);
    EXPECT_GE(modeSwitchStep(*gunship), 1) << "at half it starts landing at once";

    evtHuGunship(gunship, 304);
    EXPECT_FALSE(do_timer_isRunning(gunship, 0)) << "a mode switch stops the clock";
    gunship->sOperatingMode = 0;
    evtHuGunship(gunship, 308);
    EXPECT_TRUE(gunship->lObjAttribs2 & kVulnerable);
    EXPECT_FALSE(do_timer_isRunning(gunship, 0));
}

}  // namespace
