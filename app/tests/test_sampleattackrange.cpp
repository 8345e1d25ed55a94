// The sample level's computer player sends party 2's squad at party 1's (an attack order through
// "array.object.cmdListAddNewTargets"), run on the dedicated server's path: the attackers close in
// until their targets are in their guns' range, stop there and fire; they do not drive on into the
// squad they attack.
#include "app/scripts/gamescripts.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "behaviour/developer/devvariables.h"
#include "objects/motion/aiming.h"
#include "objects/orders/targetlinks.h"
#include "objects/world/objectworld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace zq;

namespace {

constexpr int32_t kTick = 40;
constexpr int32_t kTicks = 1000;
constexpr int16_t kTypeHar = 2;

std::vector<_OBJECT*> harsOf(CObjectWorld& world, int16_t party)
{
    std::vector<_OBJECT*> found;
    forEachObjectPtr(&world.mainUsed, [&](_OBJECT* o) {
        if (!o->bDeleted && o->sGroup == kTypeHar && o->sParty == party)
            found.push_back(o);
        return 0;
    });
    return found;
}

float distance(const _OBJECT& a, const _OBJECT& b)
{
    return std::hypot(a.fSubX - b.fSubX, a.fSubY - b.fSubY);
}

class SampleAttackRangeTest : public test::SampleServerTest {
protected:
    void TearDown() override
    {
        SetDevVariable(kDbgComputerPlayer, 0);
        test::SampleServerTest::TearDown();
    }
};

TEST_F(SampleAttackRangeTest, AttackersStopWithinRangeInsteadOfDrivingOntoTheirTargets)
{
    SetDevVariable(kDbgComputerPlayer, 1);
    CObjectWorld world;
    test::SampleRun sample(world);
    test::StartAsDedicatedServer();
    ASSERT_EQ(g_gameState, 30);
    test::AdvanceGameFrame(kTick);
    RunGameScripts();
    const std::vector<_OBJECT*> attackers = harsOf(world, 2);
    const std::vector<_OBJECT*> attacked = harsOf(world, 1);
    ASSERT_EQ(attackers.size(), 3u);
    ASSERT_EQ(attacked.size(), 3u);
    float closest = 1e9f;
    int32_t standingInRange = 0;  // attacker ticks standing with a live target in range
    for (int32_t tick = 1; tick <= kTicks; ++tick) {
        test::AdvanceGameFrame(kTick);
        RunGameScripts();
        for (const _OBJECT* a : attackers) {
            if (a->bDestroyed)
                continue;
            for (const _OBJECT* t : attacked)
                if (!t->bDestroyed)
                    closest = std::min(closest, distance(*a, *t));
            const _OBJECT* target = getTargetObject(a);
            if (target && !target->bDestroyed && isInWeaponRange(target, a) && a->fSpeed == 0.0f)
                ++standingInRange;
        }
    }
    sample.end();
    // The Hars' guns reach 300; the attackers stop within nine tenths of that.
    EXPECT_GT(closest, 200.0f) << "the attackers keep their distance";
    EXPECT_GT(standingInRange, 0) << "and stand in range of their targets";
}

}  // namespace
