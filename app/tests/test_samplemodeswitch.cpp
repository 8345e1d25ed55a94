// On the dedicated server's path: the sample artillery deploys when its group is switched (it stops,
// waits its delay, plays its deploy frames and stands with the target laser and a wider sight), packs up
// again through its queued switch commands, and two runs give the same records.
#include "app/scripts/gamescripts.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "behaviour/units/sightradius.h"
#include "map/level/levelcalls.h"
#include "objects/orders/cmdgroups.h"
#include "objects/processing/modeswitch.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

constexpr int16_t kArtillery = 7;
constexpr int16_t kMachineGun = 26;
constexpr int16_t kTargetLaser = 36;
constexpr int32_t kTick = 40;
constexpr int32_t kSettleTicks = 50;
constexpr int32_t kSwitchTicks = 200;

struct Form {
    int16_t mode = -1;
    int16_t maxSpeed = 0;
    int16_t weapon = 0;
    int16_t sight = 0;
    int16_t sightWord = 0;
    int16_t driveTurn = 0;
    int32_t ticks = -1;  // ticks the switch took; -1 it did not end
};

struct SwitchRun {
    int16_t state = 0;
    int16_t unitState = 0;
    Form deployed;
    Form packed;
    std::vector<uint64_t> hashes;
};

class SampleModeSwitchTest : public test::SampleServerTest {
protected:
    static void frame(_OBJECT* unit, SwitchRun& r)
    {
        test::AdvanceGameFrame(kTick);
        RunGameScripts();
        r.hashes.push_back(test::recordHash(*unit));
    }

    // Frames until the unit is in `mode` with no switch running; what it then is.
    static Form switchTo(_OBJECT* unit, int16_t mode, SwitchRun& r)
    {
        Form f;
        for (int32_t n = 1; n <= kSwitchTicks; ++n) {
            frame(unit, r);
            if (unit->sOperatingMode == mode && modeSwitchStep(*unit) == 0 &&
                !(unit->lObjAttribs3 & (kAttr3SwitchRequest | kAttr3SwitchRequestStop))) {
                f.ticks = n;
                break;
            }
        }
        f.mode = unit->sOperatingMode;
        f.maxSpeed = unit->sSinkLimit;
        f.weapon = unit->sWeaponType;
        f.sight = do_obj_getSightRadius(unit);
        f.sightWord = unit->sSightWord;
        f.driveTurn = unit->sDriveTurnPeriod;
        return f;
    }

    SwitchRun run()
    {
        SwitchRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        r.state = g_gameState;
        _OBJECT* unit = createMainObject(world, 1, kArtillery, 1000, 1400);
        if (unit && r.state == 30) {
            for (int32_t n = 0; n < kSettleTicks; ++n)
                frame(unit, r);
            r.unitState = unit->sState;
            setOperatingMode(1, unit);
            r.deployed = switchTo(unit, 1, r);
            setOperatingMode(0, unit);
            r.packed = switchTo(unit, 0, r);
        }
        sample.end();
        return r;
    }
};

TEST_F(SampleModeSwitchTest, TheArtilleryDeploysAndPacksUpAndTwoRunsAgree)
{
    const SwitchRun first = run();
    ASSERT_EQ(first.state, 30) << "level not started";
    EXPECT_EQ(first.unitState, 2) << "active before it is switched";

    EXPECT_EQ(first.deployed.mode, 1);
    EXPECT_GT(first.deployed.ticks, 0);
    // The delay before deploying (500..799 ms) and the four frames of 200 ms come first.
    EXPECT_GE(first.deployed.ticks * kTick, 500 + 800);
    EXPECT_EQ(first.deployed.maxSpeed, 0);
    EXPECT_EQ(first.deployed.weapon, kTargetLaser);
    EXPECT_EQ(first.deployed.sight, 480);
    EXPECT_EQ(first.deployed.sightWord, 24);
    EXPECT_EQ(first.deployed.driveTurn, 120);

    EXPECT_EQ(first.packed.mode, 0);
    EXPECT_GT(first.packed.ticks, 0);
    EXPECT_EQ(first.packed.maxSpeed, 40);
    EXPECT_EQ(first.packed.weapon, kMachineGun);
    EXPECT_EQ(first.packed.sight, 320);
    EXPECT_EQ(first.packed.sightWord, 0);
    EXPECT_EQ(first.packed.driveTurn, 60);

    const SwitchRun second = run();
    EXPECT_EQ(second.deployed.ticks, first.deployed.ticks);
    EXPECT_EQ(second.packed.ticks, first.packed.ticks);
    ASSERT_FALSE(first.hashes.empty());
    EXPECT_EQ(first.hashes, second.hashes);
}

}  // namespace
}  // namespace zq
