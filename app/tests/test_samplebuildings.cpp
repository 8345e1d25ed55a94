// End to end on the dedicated server's path: party 1's placed barrack enters the building grid
// through its complex's insertion sequence, as its complex's variant; the placed lab, put back under construction and fed
// builders' work, is built and becomes selectable, then researches the armour upgrade; the barrack
// makes a queued unit that leaves for the rally point and, destroyed, plays its removal, which
// takes it out of the grid; two runs agree.
#include "app/frame/mainloop.h"
#include "app/level/levelstart.h"
#include "app/scripts/gamescripts.h"
#include "app/startup/commandline.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "behaviour/buildings/buildingupdate.h"
#include "behaviour/combat/damage.h"
#include "behaviour/economy/itemenablestates.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/economy/upgradequeue.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "commands/orders/groupcmdutils.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/levelcalls.h"
#include "objects/orders/buildlist.h"
#include "objects/processing/objectentry.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace zq {
namespace {

constexpr int16_t kBarrack = 16;
constexpr int16_t kLab = 21;
constexpr int16_t kExtractorStation = 19;  // a building of another complex
constexpr int16_t kHarvester = 2;
constexpr int16_t kArmourUpgrade = 1003;  // researched in 8 s
constexpr int16_t kStateDestroyedBuilding = 110;
constexpr int32_t kTick = 40;
constexpr int32_t kHashEvery = 100;
// Three builders' work a second (k = 3): 1750 build points a second.
constexpr int16_t kBuildersWork = 300;

// A factory's unit: the build-list step starts the entry, whose type the barrack makes when it
// deploys; the unit leaves for the rally point.
constexpr bool kFactoryReleasesItsUnit = true;

struct BuildingsRun {
    std::vector<std::string> failures;
    bool labSelectableBefore = true;  // under construction
    bool labBuilt = false;
    bool labSelectable = false;
    int16_t labState = 0;
    int32_t labEnergy = 0;
    bool researched = false;
    int16_t upgradeState = 0;
    int16_t labActivity = -1;
    std::vector<int16_t> barrackActivities;  // as they changed while it made its unit
    bool unitMade = false;
    float unitStartDistance = 0.0f;  // from the new unit to the rally point
    float unitEndDistance = 0.0f;
    bool barrackDestroyed = false;
    bool removalPlayed = false;
    // The building-grid cell holding the barrack's point and the complex variant standing there:
    // once it stands ready, and after its removal.
    int16_t barrackNumber = -2;
    int16_t gridReady = -1;
    std::string variantReady;
    bool otherComplexThere = true;
    int16_t gridAfterRemoval = 0;
    bool variantAfterRemoval = true;
    std::vector<uint64_t> hashes;
};

std::set<_OBJECT*> objectsOfType(CObjectWorld& world, int16_t type, int16_t party)
{
    std::set<_OBJECT*> found;
    forEachObjectPtr(&world.mainUsed, [&found, type, party](_OBJECT* o) {
        if (o->sGroup == type && o->sParty == party && !o->bDeleted)
            found.insert(o);
        return 0;
    });
    return found;
}

class SampleBuildingsTest : public test::SampleServerTest {
protected:
    // One frame; every 100 frames the hash of all the world's objects.
    void frame(CObjectWorld& world, BuildingsRun& r)
    {
        test::AdvanceGameFrame(kTick);
        RunGameScripts();
        if (++m_frames % kHashEvery == 0) {
            uint64_t h = 0;
            forEachObjectPtr(&world.mainUsed, [&h](_OBJECT* o) {
                if (test::hashedRecord(*o))
                    h = h * 31 + test::recordHash(*o);
                return 0;
            });
            r.hashes.push_back(h);
        }
    }

    // Frames until the condition holds (at most the given count); false when it never did.
    bool runUntil(CObjectWorld& world, int32_t frames, const std::function<bool()>& done, BuildingsRun& r,
                  const std::function<void()>& each = {})
    {
        for (int32_t i = 0; i < frames; ++i) {
            if (done())
                return true;
            if (each)
                each();
            frame(world, r);
        }
        return done();
    }

    BuildingsRun run()
    {
        BuildingsRun r;
        m_frames = 0;
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        if (g_gameState != 30)
            r.failures.push_back("level not started");
        _OBJECT* lab = test::firstOfType(world, kLab, 1);
        _OBJECT* barrack = test::firstOfType(world, kBarrack, 1);
        if (!lab || !barrack) {
            r.failures.push_back(std::string("objects missing:") + (lab ? "" : " lab") + (barrack ? "" : " barrack"));
            sample.end();
            return r;
        }
        // The building-grid insertion of the placed barrack (its complex's insertion sequence)
        // takes it into the building grid and its party's network, ready.
        const int32_t bx = int32_t(objectMapX(*barrack));
        const int32_t by = int32_t(objectMapY(*barrack));
        std::string variant;
        r.barrackNumber = barrack->sObjNr;
        if (!runUntil(world, 64, [barrack] { return barrack->sActivity == kActivityReady; }, r))
            r.failures.push_back("the barrack is never ready: state " + std::to_string(barrack->sState) + " activity " + std::to_string(barrack->sActivity) + " net " + std::to_string(barrack->sResNetIndex));
        r.gridReady = buildingGrid().cellAt(bx, by);
        if (CGroupCmdUtils::getComplexVariantAt(kBarrack, bx, by, variant))
            r.variantReady = variant;
        r.otherComplexThere = CGroupCmdUtils::getComplexVariantAt(kExtractorStation, bx, by, variant);
        // An idle building is updated every 32nd tick: the lab may not have had its first update.
        for (_OBJECT* building : {lab, barrack})
            if (building->sState == kStateEntering)
                runEntryStep(*building);
        // The lab researches for its party's main network.
        CResNetwork* network = resNetworks().mainOfParty(1);
        if (!network || lab->sResNetIndex != network->sNr)
            r.failures.push_back("the lab is not in party 1's main network");

        // The lab under construction, as a builder starts it: no build points, one energy point,
        // not selectable; three builders feed it their work until it stands.
        lab->sState = kStateActiveAgain;
        lab->sNextState = kStateActiveUnit;
        lab->sEnergy = 1;
        lab->lBuildPointsReceived = 0;
        lab->lBuildPointsApplied = 0;
        do_obj_setSelectable(lab, 0);
        r.labSelectableBefore = do_obj_isSelectable(lab);
        r.labBuilt = runUntil(
            world, 500, [lab] { return lab->sState != kStateActiveAgain; }, r,
            [lab] {
                if (lab->sBuildWork == 0)
                    lab->sBuildWork = kBuildersWork;
            });
        r.labState = lab->sState;
        r.labSelectable = do_obj_isSelectable(lab);
        r.labEnergy = lab->sEnergy;

        // The lab researches the upgrade party 1 queued: 100 periods of 80 ms.
        AddUpgradeToQueue(g_parties[1], kArmourUpgrade);
        r.researched = runUntil(
            world, 400, [] { return getItemEnableState(kArmourUpgrade, 1) == kItemStateEnabled; }, r);
        r.upgradeState = getItemEnableState(kArmourUpgrade, 1);
        r.labActivity = lab->sActivity;

        // The barrack makes a harvester queued on its build list and lets it out towards its rally
        // point, 300 units to the east.
        const std::set<_OBJECT*> before = objectsOfType(world, kHarvester, 1);
        barrack->sRallyX = int16_t(objectMapX(*barrack) + 300);
        barrack->sRallyY = int16_t(objectMapY(*barrack));
        barrack->lObjAttribs2 |= kAttr2ProducesFromList;
        if (!addUnit2BuildList(kHarvester, barrack, 0, 1))
            r.failures.push_back("the barrack's build list takes no harvester");
        _OBJECT* unit = nullptr;
        const auto distance = [barrack, &unit] {
            return std::hypot(objectMapX(*unit) - float(barrack->sRallyX), objectMapY(*unit) - float(barrack->sRallyY));
        };
        const auto noteActivity = [&r, barrack] {
            if (r.barrackActivities.empty() || r.barrackActivities.back() != barrack->sActivity)
                r.barrackActivities.push_back(barrack->sActivity);
        };
        runUntil(
            world, 300,
            [&] {
                noteActivity();
                for (_OBJECT* o : objectsOfType(world, kHarvester, 1))
                    if (!before.count(o) && !unit) {
                        unit = o;
                        r.unitMade = true;
                        r.unitStartDistance = distance();
                    }
                return (unit || !kFactoryReleasesItsUnit) && barrack->sActivity == kActivityIdle;
            },
            r);
        if (unit) {
            runUntil(world, 300, [&distance] { return distance() < 32.0f; }, r, noteActivity);
            r.unitEndDistance = distance();
            // Ten seconds after the unit left the barrack closes and stands ready again.
            runUntil(world, 400, [barrack] { return barrack->sActivity == kActivityReady; }, r, noteActivity);
            noteActivity();
        }

        // Destroyed, the barrack plays its removal and stays down.
        do_obj_applyDamage(int16_t(32767), nullptr, barrack, 1.0f);
        do_obj_checkDestroyed(barrack);
        r.barrackDestroyed = barrack->bDestroyed && barrack->sState == kStateDestroyedBuilding;
        r.removalPlayed = runUntil(world, 200, [barrack] { return barrack->sState != kStateDestroyedBuilding; }, r);
        r.removalPlayed = r.removalPlayed && barrack->bDestroyed && !do_obj_isSelectable(barrack);
        r.gridAfterRemoval = buildingGrid().cellAt(bx, by);
        r.variantAfterRemoval = CGroupCmdUtils::getComplexVariantAt(kBarrack, bx, by, variant);
        // To a whole number of hashes.
        while (m_frames % kHashEvery != 0)
            frame(world, r);
        sample.end();
        return r;
    }

    int32_t m_frames = 0;
};

TEST_F(SampleBuildingsTest, TheLabIsBuiltAndResearchesTheBarrackMakesAUnitAndFallsAlikeTwice)
{
    const BuildingsRun first = run();
    EXPECT_EQ(first.failures, std::vector<std::string>{});
    EXPECT_FALSE(first.labSelectableBefore);
    EXPECT_TRUE(first.labBuilt);
    EXPECT_EQ(first.labState, kStateActiveUnit);
    EXPECT_TRUE(first.labSelectable);
    EXPECT_GT(first.labEnergy, 1);
    EXPECT_TRUE(first.researched);
    EXPECT_EQ(first.upgradeState, kItemStateEnabled);
    EXPECT_EQ(first.labActivity, kActivityIdle);
    // Ready, it deploys for its build list, opens when its products are finished, lets them out,
    // waits idle, closes and stands ready again.
    std::vector<int16_t> cycle = {kActivityReady, kActivityDeploying, kActivityDeployed};
    if (kFactoryReleasesItsUnit) {
        cycle.insert(cycle.end(),
                     {kActivityOpening, kActivityReleasing, kActivityIdle, kActivityClosing, kActivityReady});
    }
    std::vector<int16_t> seen;
    for (int16_t activity : first.barrackActivities)
        if (seen.size() < cycle.size() && activity == cycle[seen.size()])
            seen.push_back(activity);
    EXPECT_EQ(seen, cycle) << testing::PrintToString(first.barrackActivities);
    if (kFactoryReleasesItsUnit) {
        EXPECT_TRUE(first.unitMade);
        EXPECT_GT(first.unitStartDistance, 200.0f);
        EXPECT_LT(first.unitEndDistance, 32.0f);
    }
    EXPECT_TRUE(first.barrackDestroyed);
    EXPECT_TRUE(first.removalPlayed);
    // The placed barrack stands in the building grid as the variant it was placed as, and its
    // removal takes it out.
    EXPECT_EQ(first.gridReady, first.barrackNumber);
    EXPECT_EQ(first.variantReady, "01");
    EXPECT_FALSE(first.otherComplexThere) << "the extractor station's complex does not stand there";
    EXPECT_EQ(first.gridAfterRemoval, kBuildGridFree);
    EXPECT_FALSE(first.variantAfterRemoval);

    const BuildingsRun second = run();
    EXPECT_EQ(second.failures, std::vector<std::string>{});
    EXPECT_FALSE(first.hashes.empty());
    EXPECT_EQ(second.hashes, first.hashes);
}

}  // namespace
}  // namespace zq
