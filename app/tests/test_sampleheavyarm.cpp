// The first race's heavy arm on the sample level, run as the dedicated server runs it: the level
// places party 1's war factory, heavy tank, heavy trooper squad, gunship, supply depot, pylon,
// transmitter and wall; the war factory makes a heavy tank from its build list and lets it out; the
// supply depot supplies the troopers beside it; the heavy tank and the troopers destroy an enemy
// squad sent against them; the transmitter is active, the pylon in service and the wall a shield;
// the hovering gunship pays energy for it and comes down at a quarter. Two runs end alike.
#include "app/scripts/gamescripts.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "behaviour/buildings/buildingupdate.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/state/objectpredicates.h"
#include "objects/orders/buildlist.h"
#include "objects/orders/cmdgroups.h"
#include "objects/placed/opsobjects.h"
#include "objects/processing/modeswitch.h"
#include "objects/processing/objectentry.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace zq {
namespace {

constexpr int32_t kTick = 40;
constexpr int16_t kHar = 2;
constexpr int16_t kLineShot = 31;
constexpr int16_t kCannonShell = 35;
constexpr int16_t kHeavyTrooper = 14;
constexpr int16_t kWarFactory = 18;
constexpr int16_t kTransmitter = 20;
constexpr int16_t kSupply = 32;
constexpr int16_t kPylon = 33;
constexpr int16_t kHeavyTank = 100;
constexpr int16_t kGunship = 472;
constexpr int16_t kWall = 852;
constexpr uint8_t kGpeSupplied = 7;
constexpr uint32_t kAttr3Shield = 1u << 17;
constexpr uint32_t kAttr4Supplied = 1u << 24;
constexpr int32_t kCounterPylonDown = 1;        // sCnt[1]
constexpr int32_t kCounterTransmitterActive = 9;  // sCnt[9]

// The level's placed objects of the heavy arm (tools/gamedata/skirmish1_objects.txt).
struct Placed {
    int32_t opsId;
    int16_t type;
};
constexpr Placed kPlaced[] = {{41, kPylon},   {42, kTransmitter},  {43, kWall},      {44, kGunship},
                              {45, kWarFactory}, {46, kSupply}, {47, kHeavyTank}, {48, kHeavyTrooper}};
constexpr int32_t kFactoryId = 45;
constexpr int32_t kTankId = 47;
constexpr int32_t kTroopersId = 48;
constexpr int32_t kGunshipId = 44;

struct HeavyArmRun {
    std::vector<std::string> failures;
    int32_t troopers = 0;
    std::vector<int32_t> suppliedTroopers;  // opsid order: 1 when supplied
    bool transmitterActive = false;
    bool pylonInService = false;
    bool wallShield = false;
    bool tankMade = false;
    float tankStartDistance = 0.0f;  // from the new tank to the rally point
    float tankEndDistance = 0.0f;
    int32_t enemies = 0;
    int32_t enemiesLeft = -1;
    int32_t secondsToDestroy = 0;
    int32_t tankShots = 0;     // cannon shells of the heavy tanks meanwhile
    int32_t trooperShots = 0;  // line-gun shots of the troopers
    int16_t gunshipHoverMode = -1;
    int32_t gunshipEnergyDown = 0;  // its energy when it came down
    int32_t gunshipMaxEnergy = 0;
    int16_t gunshipEndMode = -1;
    std::vector<uint64_t> hashes;
};

std::set<_OBJECT*> liveOfType(CObjectWorld& world, int16_t type, int16_t party)
{
    std::set<_OBJECT*> found;
    forEachObjectPtr(&world.mainUsed, [&found, type, party](_OBJECT* o) {
        if (o->sGroup == type && o->sParty == party && !o->bDeleted && !o->bDestroyed)
            found.insert(o);
        return 0;
    });
    return found;
}

class SampleHeavyArmTest : public test::SampleServerTest {
protected:
    void frame(CObjectWorld& world, HeavyArmRun& r)
    {
        test::AdvanceGameFrame(kTick);
        RunGameScripts();
        if (++m_frames % 100 == 0)
            r.hashes.push_back(worldHash(world));
    }
    bool runUntil(CObjectWorld& world, int32_t frames, const std::function<bool()>& done, HeavyArmRun& r)
    {
        for (int32_t i = 0; i < frames; ++i) {
            if (done())
                return true;
            frame(world, r);
        }
        return done();
    }

    HeavyArmRun run()
    {
        HeavyArmRun r;
        m_frames = 0;
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        if (g_gameState != 30)
            r.failures.push_back("level not started");
        for (const Placed& p : kPlaced) {
            const _OBJECT* o = findObjectByOpsId(p.opsId);
            if (!o || o->sGroup != p.type || o->sParty != 1)
                r.failures.push_back("opsid " + std::to_string(p.opsId) + " missing or misplaced");
        }
        _OBJECT* factory = findObjectByOpsId(kFactoryId);
        _OBJECT* tank = findObjectByOpsId(kTankId);
        _OBJECT* gunship = findObjectByOpsId(kGunshipId);
        const std::vector<_OBJECT*> troopers = squadMembersOrSelf(findObjectByOpsId(kTroopersId));
        r.troopers = int32_t(troopers.size());
        if (!factory || !tank || !gunship || troopers.empty()) {
            sample.end();
            return r;
        }

        // Three seconds: the buildings enter, the supply depot's first rounds, the pylon's check.
        for (int32_t i = 0; i < 75; ++i)
            frame(world, r);
        for (const _OBJECT* t : troopers)
            r.suppliedTroopers.push_back(gpeHasKey(t, kGpeSupplied) && (t->lObjAttribs4 & kAttr4Supplied) ? 1 : 0);

        // The war factory makes a heavy tank queued on its build list and lets it out towards its
        // rally point, 256 units to the east.
        if (!runUntil(world, 64, [factory] { return factory->sActivity == kActivityReady; }, r))
            r.failures.push_back("the war factory is never ready: state " + std::to_string(factory->sState) +
                                 " activity " + std::to_string(factory->sActivity));
        if (factory->sState == kStateEntering)
            runEntryStep(*factory);
        const std::set<_OBJECT*> before = liveOfType(world, kHeavyTank, 1);
        factory->sRallyX = int16_t(objectMapX(*factory) + 256);
        factory->sRallyY = int16_t(objectMapY(*factory));
        factory->lObjAttribs2 |= kAttr2ProducesFromList;
        if (!addUnit2BuildList(kHeavyTank, factory, 0, 1))
            r.failures.push_back("the war factory's build list takes no heavy tank");
        _OBJECT* made = nullptr;
        const auto distance = [factory, &made] {
            return std::hypot(objectMapX(*made) - float(factory->sRallyX), objectMapY(*made) - float(factory->sRallyY));
        };
        runUntil(
            world, 750,
            [&] {
                for (_OBJECT* o : liveOfType(world, kHeavyTank, 1))
                    if (!before.count(o) && !made) {
                        made = o;
                        r.tankMade = true;
                        r.tankStartDistance = distance();
                    }
                return made != nullptr;
            },
            r);
        if (made) {
            runUntil(world, 500, [&distance] { return distance() < 32.0f; }, r);
            r.tankEndDistance = distance();
        }

        // By now the buildings have run their checks a few times.
        const _OBJECT* transmitter = findObjectByOpsId(42);
        const _OBJECT* pylon = findObjectByOpsId(41);
        const _OBJECT* wall = findObjectByOpsId(43);
        r.transmitterActive = transmitter && transmitter->sSpecialCounters[kCounterTransmitterActive - 1] == 1;
        r.pylonInService = pylon && pylon->sSpecialCounters[kCounterPylonDown - 1] == 1;
        r.wallShield = wall && (wall->lObjAttribs3 & kAttr3Shield);

        // An enemy squad of three Hars comes up south of the heavy tank and the troopers, within
        // their guns' reach; they destroy it.
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        std::vector<_OBJECT*> enemies;
        for (int16_t i = 0; i < 3; ++i)
            if (_OBJECT* har = createMainObject(world, 2, kHar, int16_t(320 + 48 * i), 1640))
                enemies.push_back(har);
        for (size_t i = 1; i < enemies.size(); ++i)
            appendToCmdGroup(enemies[i], enemies[0], false, false, false);
        r.enemies = int32_t(enemies.size());
        std::vector<_REFOBJ> refs(enemies.size());
        for (size_t i = 0; i < enemies.size(); ++i)
            setRefFromObject(refs[i], enemies[i]);
        const auto left = [&refs] {
            int32_t n = 0;
            for (const _REFOBJ& ref : refs) {
                const _OBJECT* o = getRefObjectLive(ref);
                n += o && !o->bDestroyed;
            }
            return n;
        };
        // The shots made in each frame, by the kind of their shooter.
        const auto countShots = [&] {
            forEachObjectPtr(&world.mainUsed, [&](_OBJECT* o) {
                if (o->sParty != 1 || o->lPlacedTime != getGameTime())
                    return 0;
                const _OBJECT* shooter = getRefObjectLive(o->parentRef);
                r.tankShots += o->sGroup == kCannonShell && shooter && shooter->sGroup == kHeavyTank;
                r.trooperShots += o->sGroup == kLineShot && shooter && shooter->sGroup == kHeavyTrooper;
                return 0;
            });
        };
        int32_t frames = 0;
        runUntil(world, 90 * 25, [&] { ++frames; countShots(); return left() == 0; }, r);
        r.enemiesLeft = left();
        r.secondsToDestroy = frames * kTick / 1000;

        // The gunship hovers: it pays 10 energy a second and comes down at a quarter of its energy.
        setOperatingMode(1, gunship);
        runUntil(world, 100, [gunship] { return gunship->sOperatingMode == 1 && modeSwitchStep(*gunship) == 0; }, r);
        r.gunshipHoverMode = gunship->sOperatingMode;
        r.gunshipMaxEnergy = gunship->sMaxEnergy;
        runUntil(world, 60 * 25, [gunship] { return gunship->sOperatingMode == 0; }, r);
        r.gunshipEnergyDown = gunship->sEnergy;
        runUntil(world, 100, [gunship] { return modeSwitchStep(*gunship) == 0; }, r);
        r.gunshipEndMode = gunship->sOperatingMode;

        while (m_frames % 100 != 0)
            frame(world, r);
        sample.end();
        return r;
    }

    int32_t m_frames = 0;
};

TEST_F(SampleHeavyArmTest, TheWarFactoryMakesAHeavyTankTheHeavyArmDestroysAnEnemySquadAlikeTwice)
{
    const HeavyArmRun first = run();
    EXPECT_EQ(first.failures, std::vector<std::string>{});
    EXPECT_EQ(first.troopers, 3) << "a squad of three heavy troopers";
    EXPECT_EQ(first.suppliedTroopers, (std::vector<int32_t>{1, 1, 1})) << "the supply depot beside them";
    EXPECT_TRUE(first.transmitterActive);
    EXPECT_TRUE(first.pylonInService);
    EXPECT_TRUE(first.wallShield);
    EXPECT_TRUE(first.tankMade) << "the war factory makes the heavy tank of its build list";
    EXPECT_GT(first.tankStartDistance, 150.0f);
    EXPECT_LT(first.tankEndDistance, 32.0f) << "and lets it out to its rally point";
    EXPECT_EQ(first.enemies, 3);
    EXPECT_EQ(first.enemiesLeft, 0) << "the heavy tank and the troopers destroy the enemy squad";
    EXPECT_GT(first.tankShots, 0) << "the heavy tanks fire their cannons";
    EXPECT_GT(first.trooperShots, 0) << "the troopers fire their line guns";
    EXPECT_EQ(first.gunshipHoverMode, 1);
    EXPECT_EQ(first.gunshipEndMode, 0) << "it came down";
    EXPECT_LE(first.gunshipEnergyDown * 4, first.gunshipMaxEnergy) << "at a quarter of its energy";
    EXPECT_GT(first.gunshipEnergyDown * 4, first.gunshipMaxEnergy - 4 * 10) << "not a second later";

    const HeavyArmRun second = run();
    EXPECT_EQ(second.failures, std::vector<std::string>{});
    EXPECT_EQ(second.secondsToDestroy, first.secondsToDestroy);
    ASSERT_FALSE(first.hashes.empty());
    EXPECT_EQ(second.hashes, first.hashes);
}

}  // namespace
}  // namespace zq
