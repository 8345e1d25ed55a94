// End to end, headless: a unit of the sample types on the generated sample level patrols between
// two points through its command list (move, wait for the path and the distance, wait, mark, jump
// back), stepped by the game tick's 40-ms command steps; two rounds, and a second run agrees.
#include "app/tests/recordhash.h"
#include "app/tests/samplemovement.h"
#include "behaviour/commandinterpreter.h"
#include "behaviour/commandstepping.h"
#include "behaviour/events.h"
#include "commands/groupcmdutils.h"
#include "objects/commandlists.h"
#include "objects/objectcreation.h"
#include "objects/pathfollowing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace zq {
namespace {

constexpr int32_t kTicks = 2500;
constexpr int32_t kEventAtA = 7001;
constexpr int32_t kEventAtB = 7002;
constexpr int16_t U = kCmdParamUnset;
constexpr int16_t kAx = 300, kAy = 300, kBx = 700, kBy = 600;

struct Mark {
    int32_t tick;
    int32_t event;
    int32_t x;
    int32_t y;
    bool operator==(const Mark&) const = default;
};

struct RunResult {
    std::vector<Mark> marks;
    std::vector<uint64_t> hashes;
    std::string failure;
};

void addCmd(_OBJECT* unit, int16_t code, std::array<int16_t, 4> params, uint32_t flags, int32_t x = -1,
            int32_t y = -1)
{
    _GROUPCMD* cmd = CGroupCmdUtils::addCmd(code, unit);
    for (size_t i = 0; i < 4; ++i)
        cmd->sParams[i] = params[i];
    cmd->lFlags |= flags;
    cmd->lDestX = x;
    cmd->lDestY = y;
    CGroupCmdUtils::finishCmd(unit);
}

// Go to the point, wait until the path is done and near, wait 500 ms, mark.
void addLeg(_OBJECT* unit, int16_t x, int16_t y, int32_t event)
{
    addCmd(unit, GROUPCMD_GO, {0, 0, 0, 90}, kCmdMain, x, y);
    addCmd(unit, GROUPCMD_WAITFORPATHCOMPLETE, {0, 0, 0, 90}, kCmdLasting);
    addCmd(unit, GROUPCMD_WAITFORDISTANCE, {0, U, U, U}, kCmdLasting);
    addCmd(unit, GROUPCMD_WAIT, {500, U, U, U}, kCmdLasting);
    addCmd(unit, GROUPCMD_CASTEVENT, {int16_t(event), U, U, U}, 0);
}

class CommandListPatrol : public test::SampleLevelTest {
protected:
    RunResult run()
    {
        RunResult result;
        test::SampleMovementWorld sample{5};
        if (!sample.failure.empty()) {
            result.failure = sample.failure;
            return result;
        }
        clearJumpCycleReports();
        _OBJECT* unit = createMainObject(sample.world, 1, 1, kAx, kAy);
        if (!unit || !sample.level.walkable(kAx, kAy) || !sample.level.walkable(kBx, kBy)) {
            result.failure = "bad start";
            return result;
        }
        unit->fGpeSpeedFactor = 1.0f;
        addLeg(unit, kBx, kBy, kEventAtB);
        addLeg(unit, kAx, kAy, kEventAtA);
        addCmd(unit, GROUPCMD_JMP, {-10, U, U, U}, 0);

        for (int32_t tick = 1; tick <= kTicks; ++tick) {
            // The in-game frame's 40-ms ticker ends one period per 40-ms frame.
            g_animTicks = 1;
            firedEvents().clear();
            sample.tick(kCmdStepMs);
            for (const auto& [number, event] : firedEvents()) {
                if (number == unit->sObjNr && (event == kEventAtA || event == kEventAtB))
                    result.marks.push_back({tick, event, int32_t(unit->fSubX), int32_t(unit->fSubY)});
            }
            if (tick % 100 == 0)
                result.hashes.push_back(test::recordHash(*unit));
        }
        g_animTicks = 0;
        freeCmdList(unit, false);
        freeObjectPath(*unit);
        return result;
    }
};

TEST_F(CommandListPatrol, TheUnitWalksTheLoopWithItsWaitsTwiceAndTwoRunsAgree)
{
    const RunResult first = run();
    ASSERT_EQ(first.failure, "");
    ASSERT_GE(first.marks.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const Mark& mark = first.marks[i];
        const bool atB = i % 2 == 0;
        EXPECT_EQ(mark.event, atB ? kEventAtB : kEventAtA) << i;
        EXPECT_LE(std::hypot(mark.x - (atB ? kBx : kAx), mark.y - (atB ? kBy : kAy)), 32.0) << i;
        if (i > 0)
            EXPECT_GE(mark.tick - first.marks[i - 1].tick, 500 / kCmdStepMs) << i;  // the wait at least
    }
    const RunResult second = run();
    EXPECT_EQ(first.marks, second.marks);
    EXPECT_EQ(first.hashes, second.hashes);
}

}  // namespace
}  // namespace zq
