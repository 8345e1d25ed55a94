// End to end on the dedicated server's path: party 2 buys a rocket for its placed silo, which
// starts building it; an extractor of party 1 with loads the test fills chooses harvest and
// delivery and, full, steps aside, travelling there as any unit moves; two runs agree.
#include "app/frame/mainloop.h"
#include "app/level/levelstart.h"
#include "app/scripts/gamescripts.h"
#include "app/startup/commandline.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "behaviour/economy/extractor.h"
#include "behaviour/economy/resnetworks.h"
#include "objects/motion/pathfollowing.h"
#include "behaviour/party/partyresources.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/objecttimers.h"
#include "commands/orders/groupcmdutils.h"
#include "map/level/levelcalls.h"
#include "objects/orders/commandlists.h"
#include "objects/processing/objectentry.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace zq {
namespace {

constexpr int16_t kExtractor = 3;
constexpr int16_t kGreenField = 9;
constexpr int16_t kGreenFieldHere = 699;  // what the green field becomes on a level without earth tiles
constexpr int32_t kTick = 40;

struct EconomyRun {
    std::vector<std::string> failures;
    int16_t siloState = 0;         // before the purchase
    _PRICE stockBefore;
    _PRICE stockAfter;
    int16_t buildingState = 0;     // right after it
    int32_t rocketTimerMs = 0;     // the silo's timer 0: the rocket's build time
    bool harvested = false;
    bool delivered = false;
    bool steppedAside = false;
    int32_t goX = 0, goY = 0;      // where the step aside leads
    float startDistance = 0.0f;    // from the extractor to there when it stepped aside
    float endDistance = 0.0f;      // the same after the move
    std::vector<uint64_t> hashes;
};

const _GROUPCMD* goCommand(const _OBJECT* object)
{
    const _CMDLISTHEADER* header = cmdListOf(object);
    for (uint32_t h = header ? header->hFirst : 0; h; h = groupCmdOf(h)->hNext) {
        if (groupCmdOf(h)->sCode == GROUPCMD_GO)
            return groupCmdOf(h);
    }
    return nullptr;
}

// Whether the extractor's list holds a command of the code (the head of a harvest or delivery block).
bool hasCommand(const _OBJECT* extractor, int16_t code)
{
    const _CMDLISTHEADER* header = cmdListOf(extractor);
    for (uint32_t h = header ? header->hFirst : 0; h; h = groupCmdOf(h)->hNext) {
        if (groupCmdOf(h)->sCode == code)
            return true;
    }
    return false;
}

// Takes the object's orders and path away, so that it stands idle where it is.
void dropOrders(_OBJECT* object)
{
    freeCmdList(object);
    do_obj_clearPath(*object, false);
}

class SampleSiloExtractorTest : public test::SampleServerTest {
protected:
    // Frames until the condition holds (at most the given count); false when it never did.
    bool runUntil(int32_t frames, const std::function<bool()>& done, const std::vector<_OBJECT*>& hashed,
                  EconomyRun& r)
    {
        for (int32_t frame = 0; frame < frames; ++frame) {
            if (done())
                return true;
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
            if (++m_frames % 25 == 0) {
                uint64_t h = 0;
                for (const _OBJECT* o : hashed)
                    h = h * 31 + test::recordHash(*o);
                r.hashes.push_back(h);
            }
        }
        return done();
    }

    EconomyRun run()
    {
        EconomyRun r;
        m_frames = 0;
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        if (g_gameState != 30)
            r.failures.push_back("level not started");
        _OBJECT* silo = test::firstOfType(world, kTypeSilo, 2);
        _OBJECT* base = test::firstOfType(world, 19, 1);
        _OBJECT* field = test::firstOfType(world, kGreenField, 0);
        if (!field)
            field = test::firstOfType(world, kGreenFieldHere, 0);
        _OBJECT* extractor = createMainObject(world, 1, kExtractor, 600, 960);
        if (!silo || !base || !field || !extractor) {
            r.failures.push_back(std::string("objects missing:") + (silo ? "" : " silo") + (base ? "" : " base") +
                                 (field ? "" : " field") + (extractor ? "" : " extractor"));
            sample.end();
            return r;
        }
        const std::vector<_OBJECT*> hashed = {silo, base, field, extractor};
        // The new extractor enters the game with its next tick. The sample's buildings have no
        // complex tile groups, whose insertion sequence would enter them (and make them count in
        // their network's capacity): the silo and the bases are entered here.
        extractor->sState = kStateEntering;
        for (_OBJECT* building : {silo, base, test::firstOfType(world, 19, 2)}) {
            if (building && building->sState == kStateEntering)
                runEntryStep(*building);
        }

        // The silo: ready once it has entered the game, a rocket bought from party 2's network.
        runUntil(50, [silo] { return silo->sHandlerWord == kSiloIdle; }, hashed, r);
        r.siloState = silo->sHandlerWord;
        CResNetwork* network = resNetworks().mainOfParty(2);
        if (!network || silo->sResNetIndex != network->sNr) {
            r.failures.push_back("the silo is not in party 2's main network");
            sample.end();
            return r;
        }
        r.stockBefore = network->stock;
        do_silo_buyRocket(2);
        r.stockAfter = network->stock;
        r.buildingState = silo->sHandlerWord;

        // The extractor: nothing carried and a field: it harvests.
        setRefFromObject(extractor->extractorRefs[kExtractorLastResource], field);
        r.harvested =
            runUntil(200, [extractor] { return hasCommand(extractor, GROUPCMD_GO_TORESOURCE); }, hashed, r);
        // Some green carried, room in the network, its harvest dropped (idle again): it finds the
        // base and delivers there.
        dropOrders(extractor);
        setExtractorLoad(*extractor, 3, 50);
        r.delivered =
            runUntil(200, [extractor] { return hasCommand(extractor, GROUPCMD_GO_TOEXTRACTORSTATION); }, hashed, r);
        dropOrders(extractor);
        // Full of green, the network full of it, no station: it steps aside toward the map's middle.
        setExtractorLoad(*extractor, 3, 100);
        CResNetwork* home = resNetworks().mainOfParty(1);
        if (home)
            home->stock.fGreen = float(home->getCapacity());
        extractor->extractorRefs[kExtractorLastStation].sObjNr = -1;
        r.steppedAside = runUntil(
            200, [extractor] { return do_timer_isRunning(extractor, kExtractorStepAsideTimer); }, hashed, r);
        if (const _GROUPCMD* go = goCommand(extractor)) {
            r.goX = go->lDestX;
            r.goY = go->lDestY;
        }
        const auto distance = [&r, extractor] {
            return std::hypot(objectMapX(*extractor) - float(r.goX), objectMapY(*extractor) - float(r.goY));
        };
        r.startDistance = distance();
        // The move runs as any unit's: the extractor travels there and stops (within a route cell).
        runUntil(
            250, [extractor, &distance] { return distance() < 16.0f && do_obj_isIdle(extractor); }, hashed, r);
        r.endDistance = distance();
        runUntil(50, [] { return false; }, hashed, r);

        r.rocketTimerMs = do_timer_isRunning(silo, 0) ? silo->timers[0].period : 0;
        sample.end();
        return r;
    }

    int32_t m_frames = 0;
};

TEST_F(SampleSiloExtractorTest, ARocketIsBoughtAndStartedAndAnExtractorWorksByItselfAlikeTwice)
{
    const EconomyRun first = run();
    EXPECT_EQ(first.failures, std::vector<std::string>{});
    EXPECT_EQ(first.siloState, kSiloIdle);
    // The rocket's price (green 200, red 100) left party 2's network.
    EXPECT_EQ(first.stockAfter.fGreen, first.stockBefore.fGreen - 200.0f);
    EXPECT_EQ(first.stockAfter.fRed, first.stockBefore.fRed - 100.0f);
    EXPECT_EQ(first.buildingState, kSiloBuilding);
    EXPECT_EQ(first.rocketTimerMs, 10000);
    EXPECT_TRUE(first.harvested);
    EXPECT_TRUE(first.delivered);
    EXPECT_TRUE(first.steppedAside);
    // 128 units from (600, 960) toward the map's middle (1024, 1024).
    EXPECT_EQ(first.goX, 726);
    EXPECT_EQ(first.goY, 979);
    EXPECT_GT(first.startDistance, 100.0f);
    EXPECT_LT(first.endDistance, 16.0f);  // arrived within a route cell

    const EconomyRun second = run();
    EXPECT_EQ(second.failures, std::vector<std::string>{});
    EXPECT_EQ(second.hashes, first.hashes);
    EXPECT_FALSE(first.hashes.empty());
}

}  // namespace
}  // namespace zq
