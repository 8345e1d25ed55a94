// The sample level's computer player on the dedicated server's path: with developer variable 544
// set the level script estimates the squads' fight, where party 1's units bunch and the way west
// (the same choices in every run), orders party 2's squad to attack party 1's (targets taken, closing
// in, both squads firing, as the level makes the two parties hostile), its extractor to the green
// field (which it harvests) and its build bots to a barrack site (which they raise), through the
// command-list methods of "array.object"; party 1's artillery calls a rocket strike from its silo on
// the attackers; two runs agree every 100 ticks.
#include "app/scripts/gamescripts.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "behaviour/developer/devvariables.h"
#include "behaviour/economy/extractor.h"
#include "behaviour/events/events.h"
#include "behaviour/weapons/shotflight.h"
#include "behaviour/weapons/weapons.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/groupcmd.h"
#include "objects/orders/targetlinks.h"
#include "objects/placed/opsobjects.h"
#include "objects/world/objectworld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace zq;

namespace {

constexpr int32_t kTick = 40;
constexpr int32_t kTicks = 1000;
constexpr int32_t kHashEvery = 100;
constexpr int16_t kTypeBuildbot = 1;
constexpr int16_t kTypeHar = 2;
constexpr int16_t kTypeExtractor = 3;
constexpr int16_t kTypeBarrack = 16;
constexpr int16_t kTypeRocket = 30;
constexpr int32_t kGreen = 3;  // the extractor's load kind of a green field

bool hasCommand(const _OBJECT* object, int16_t code)
{
    const _CMDLISTHEADER* header = cmdListOf(object);
    for (uint32_t h = header ? header->hFirst : 0; h; h = groupCmdOf(h)->hNext) {
        if (groupCmdOf(h)->sCode == code)
            return true;
    }
    return false;
}

float distance(const _OBJECT& a, const _OBJECT& b)
{
    return std::hypot(a.fSubX - b.fSubX, a.fSubY - b.fSubY);
}

// The objects of the party and type, in pool order.
std::vector<_OBJECT*> objectsOf(CObjectWorld& world, int16_t type, int16_t party)
{
    std::vector<_OBJECT*> found;
    forEachObjectPtr(&world.mainUsed, [&](_OBJECT* o) {
        if (!o->bDeleted && o->sGroup == type && o->sParty == party)
            found.push_back(o);
        return 0;
    });
    return found;
}

// The least distance between a member of one list and one of the other.
float closest(const std::vector<_OBJECT*>& a, const std::vector<_OBJECT*>& b)
{
    float d = 1e9f;
    for (const _OBJECT* x : a)
        for (const _OBJECT* y : b)
            d = std::min(d, distance(*x, *y));
    return d;
}

// The lines of the script's estimates, in order.
std::string estimateLines(const std::string& output)
{
    std::istringstream in(output);
    std::string line, lines;
    while (std::getline(in, line)) {
        if (line.find("skirmish1: party 2 estimates") != std::string::npos ||
            line.find("skirmish1: party 1 bunches at") != std::string::npos ||
            line.find("skirmish1: party 2's way west") != std::string::npos)
            lines += line + "\n";
    }
    return lines;
}

// The record hash with the holding thread's id read as held or not: the script engine numbers its
// threads across the level starts of one process, so a second run's thread has another id.
uint64_t lockedRecordHash(const _OBJECT& o)
{
    _OBJECT copy = o;
    copy.lLockedForThreadId = o.lLockedForThreadId != 0;
    return test::recordHash(copy);
}

struct PlayerRun {
    std::string output;
    std::vector<uint64_t> hashes;
    bool targetTaken = false;       // a member of party 2's squad held a party-1 target
    float squadsApartAtStart = 0;   // squad to squad, after the orders
    float squadsApartLeast = 1e9f;
    bool extractorToResource = false;  // the extractor's list leads it to the field
    float extractorFromFieldAtStart = 0;
    float extractorFromFieldLeast = 1e9f;
    int32_t siteWork = 0;        // build points of party 2's barrack site at the end (-1: no site)
    int32_t carried = 0;         // what the extractor holds at the end
    int32_t shotsFired[3] = {};  // shot events of the Hars by party
    int32_t energyLost = 0;      // of both squads
    float rocketTop = 0.0f;      // the highest a rocket of party 1 climbed
    bool rocketTurned = false;   // it turned above its target
    bool rocketLanded = false;   // and hit the ground there
};

class ComputerPlayerTest : public test::SampleServerTest {
protected:
    void TearDown() override
    {
        SetDevVariable(kDbgComputerPlayer, 0);
        test::SampleServerTest::TearDown();
    }

    PlayerRun run()
    {
        PlayerRun r;
        SetDevVariable(kDbgComputerPlayer, 1);
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        EXPECT_EQ(g_gameState, 30);
        // The level script runs its main thread with the first frame.
        test::AdvanceGameFrame(kTick);
        RunGameScripts();
        const std::vector<_OBJECT*> mine = objectsOf(world, kTypeHar, 2);
        const std::vector<_OBJECT*> theirs = objectsOf(world, kTypeHar, 1);
        const std::vector<_OBJECT*> builders = objectsOf(world, kTypeBuildbot, 2);
        _OBJECT* field = findObjectByOpsId(21);
        // Party 2's extractor, placed by the level beside its base.
        _OBJECT* extractor = findObjectByOpsId(18);
        if (extractor && field)
            r.extractorFromFieldAtStart = distance(*extractor, *field);
        r.squadsApartAtStart = closest(mine, theirs);
        int32_t energyBefore = 0;
        for (const std::vector<_OBJECT*>& squad : {mine, theirs})
            for (const _OBJECT* o : squad)
                energyBefore += o->sEnergy;
        std::vector<int16_t> rockets;
        shotImpactRecords().clear();
        for (int32_t tick = 1; tick <= kTicks; ++tick) {
            firedEvents().clear();
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
            for (const auto& [number, event] : firedEvents()) {
                const _OBJECT* o = world.mainObject(number);
                if (event == kEventShotFired && o && o->sGroup == kTypeHar && o->sParty >= 1 && o->sParty <= 2)
                    ++r.shotsFired[o->sParty];
            }
            for (const _OBJECT* m : mine) {
                const _OBJECT* t = getTargetObject(m);
                if (t && t->sParty == 1)
                    r.targetTaken = true;
            }
            r.squadsApartLeast = std::min(r.squadsApartLeast, closest(mine, theirs));
            // The script's thread gives its orders after the level's test units are done.
            if (extractor)
                r.extractorToResource = r.extractorToResource || hasCommand(extractor, GROUPCMD_GO_TORESOURCE);
            if (extractor && field)
                r.extractorFromFieldLeast = std::min(r.extractorFromFieldLeast, distance(*extractor, *field));
            // Party 1's strike: its rocket climbs from the silo, turns and lands.
            forEachObjectPtr(&world.mainUsed, [&](_OBJECT* o) {
                if (o->sGroup == kTypeRocket && o->sParty == 1 && !o->bDeleted) {
                    r.rocketTop = std::max(r.rocketTop, o->fFlight[kFlightZ]);
                    if (std::find(rockets.begin(), rockets.end(), o->sObjNr) == rockets.end())
                        rockets.push_back(o->sObjNr);
                    r.rocketTurned = r.rocketTurned || shotRocketFalling(*o) != 0;
                }
                return 0;
            });
            if (tick % kHashEvery != 0)
                continue;
            uint64_t h = 0;
            for (const std::vector<_OBJECT*>& objects : {mine, theirs, builders})
                for (const _OBJECT* o : objects)
                    h = h * 31 + lockedRecordHash(*o);
            if (extractor)
                h = h * 31 + lockedRecordHash(*extractor);
            r.hashes.push_back(h);
        }
        int32_t energyAfter = 0;
        for (const std::vector<_OBJECT*>& squad : {mine, theirs})
            for (const _OBJECT* o : squad)
                energyAfter += o->sEnergy;
        r.energyLost = energyBefore - energyAfter;
        for (const ShotImpactRecord& impact : shotImpactRecords()) {
            if (impact.hitGround && std::find(rockets.begin(), rockets.end(), impact.shot) != rockets.end())
                r.rocketLanded = true;
        }
        r.carried = extractor ? extractorLoad(*extractor, kGreen) : 0;
        const std::vector<_OBJECT*> sites = objectsOf(world, kTypeBarrack, 2);
        r.siteWork = sites.empty() ? -1 : sites.front()->lBuildPointsReceived;
        r.output = sample.end();
        return r;
    }
};

TEST_F(ComputerPlayerTest, PartyTwoAttacksBuildsAndHarvestsAndTwoRunsAgree)
{
    const PlayerRun first = run();
    EXPECT_NE(first.output.find("skirmish1: party 2 attacks 1 \n"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("skirmish1: party 2 harvests 1 \n"), std::string::npos) << first.output;
    EXPECT_TRUE(first.targetTaken);
    EXPECT_GT(first.shotsFired[2], 0) << "the attackers fire";
    EXPECT_GT(first.shotsFired[1], 0) << "the attacked fire back";
    EXPECT_GT(first.energyLost, 0);
    // Party 1 buys a rocket, its artillery deploys beside its squad and calls the strike on the
    // attackers: the rocket climbs to 2048, turns and lands.
    EXPECT_NE(first.output.find("skirmish1: party 1 buys a rocket 1 \n"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("skirmish1: party 1's rocket is away\n"), std::string::npos) << first.output;
    EXPECT_GE(first.rocketTop, 2048.0f);
    EXPECT_TRUE(first.rocketTurned);
    EXPECT_TRUE(first.rocketLanded);
    EXPECT_LT(first.squadsApartLeast, first.squadsApartAtStart - 200.0f);
    EXPECT_TRUE(first.extractorToResource);
    EXPECT_LT(first.extractorFromFieldLeast, first.extractorFromFieldAtStart - 200.0f);
    EXPECT_GT(first.carried, 0) << "the extractor takes from the field";
    EXPECT_GT(first.siteWork, 0) << "a barrack site stands and its builders work on it";
    const std::string estimates = estimateLines(first.output);
    EXPECT_NE(estimates.find("skirmish1: party 2 estimates the fight "), std::string::npos) << first.output;
    EXPECT_NE(estimates.find("skirmish1: party 1 bunches at "), std::string::npos) << first.output;
    EXPECT_NE(estimates.find("skirmish1: party 2's way west 1 "), std::string::npos) << first.output;
    const PlayerRun second = run();
    ASSERT_EQ(first.hashes.size(), size_t(kTicks / kHashEvery));
    EXPECT_EQ(first.hashes, second.hashes);
    EXPECT_EQ(estimateLines(second.output), estimates);
}

}  // namespace

