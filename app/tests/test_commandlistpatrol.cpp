// End to end, headless: a unit of the sample types on the generated sample level patrols between
// two points through its command list (move, wait for the path and the distance, wait, mark, jump
// back), stepped by the game tick's 40-ms command steps; two rounds, and a second run agrees. A
// squad given the group order's patrol program walks its loop the same way.
#include "app/tests/recordhash.h"
#include "app/tests/samplemovement.h"
#include "behaviour/orders/commandinterpreter.h"
#include "behaviour/orders/commandstepping.h"
#include "behaviour/events/events.h"
#include "commands/orders/groupcmdutils.h"
#include "behaviour/orders/squadorders.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/world/objectcreation.h"
#include "objects/motion/pathfollowing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>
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

struct Fired {
    int32_t tick;
    int32_t objNr;
    int32_t event;
    bool operator==(const Fired&) const = default;
};

struct RunResult {
    std::vector<Mark> marks;
    std::vector<Fired> fired;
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

// Whether the sample world stands (else the result carries its failure); the jump-cycle reports
// start afresh.
bool sampleReady(const test::SampleMovementWorld& sample, RunResult& result)
{
    clearJumpCycleReports();
    result.failure = sample.failure;
    return sample.failure.empty();
}

class CommandListPatrol : public test::SampleLevelTest {
protected:
    RunResult run()
    {
        RunResult result;
        test::SampleMovementWorld sample{5};
        if (!sampleReady(sample, result))
            return result;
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

// A squad of three test units near B whose list takes it to A with B as its patrol point; the group
// order to move to B makes it patrol: it waits for the others, goes to B, and the patrol jump takes
// it back to the list's start. Marks: the tick at which every member first stands near a point.
RunResult runSquadPatrol()
{
    RunResult result;
    test::SampleMovementWorld sample{9};
    if (!sampleReady(sample, result))
        return result;
    std::vector<_OBJECT*> members;
    for (int16_t i = 0; i < 3; ++i) {
        _OBJECT* unit = createMainObject(sample.world, 1, 1, int16_t(kBx - 40 + 40 * i), kBy);
        if (!unit) {
            result.failure = "no unit";
            return result;
        }
        unit->fGpeSpeedFactor = 1.0f;
        unit->lObjAttribs2 |= kAttr2Patrolling;
        members.push_back(unit);
    }
    for (size_t i = 1; i < members.size(); ++i)
        appendToCmdGroup(members[i], members[0], false, false, false);
    CGroupCmdUtils::addCmd(GROUPCMD_GO, members[0]);
    CGroupCmdUtils::setCmdFlags(kCmdMain | kCmdHasDest);
    CGroupCmdUtils::setCmdDest(kAx, kAy);
    CGroupCmdUtils::setCmdPatrolPoint(kBx, kBy);
    CGroupCmdUtils::finishCmd(members[0]);
    addCmd(members[0], GROUPCMD_WAITFORDISTANCE, {0, U, U, U}, kCmdLasting);
    addCmd(members[0], GROUPCMD_WAIT, {500, U, U, U}, kCmdLasting);
    if (!do_group_orderMoveTo(kBx, kBy, members[0])) {
        result.failure = "no patrol order";
        return result;
    }

    const auto allNear = [&](int32_t x, int32_t y) {
        return std::all_of(members.begin(), members.end(),
                           [&](const _OBJECT* m) { return std::hypot(m->fSubX - x, m->fSubY - y) <= 64.0f; });
    };
    int32_t last = 2;  // the point of the last mark, 1 A or 2 B: the squad starts at B
    for (int32_t tick = 1; tick <= 2 * kTicks; ++tick) {
        g_animTicks = 1;
        firedEvents().clear();
        sample.tick(kCmdStepMs);
        for (const auto& [number, event] : firedEvents())
            result.fired.push_back({tick, number, event});
        for (const auto& [point, x, y] : {std::tuple{1, kAx, kAy}, std::tuple{2, kBx, kBy}}) {
            if (last != point && allNear(x, y)) {
                result.marks.push_back({tick, point, int32_t(members[0]->fSubX), int32_t(members[0]->fSubY)});
                last = point;
            }
        }
        if (tick % 100 == 0) {
            uint64_t h = 0;
            for (const _OBJECT* m : members)
                h = h * 31 + test::recordHash(*m);
            result.hashes.push_back(h);
        }
    }
    g_animTicks = 0;
    freeCmdList(members[0], false);
    for (_OBJECT* m : members)
        freeObjectPath(*m);
    sample.world.deleteAllObjects();  // with the squad's member list
    return result;
}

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
        if (i > 0) {
            EXPECT_GE(mark.tick - first.marks[i - 1].tick, 500 / kCmdStepMs) << i;  // the wait at least
        }
    }
    const RunResult second = run();
    EXPECT_EQ(first.marks, second.marks);
    EXPECT_EQ(first.hashes, second.hashes);
}

TEST_F(CommandListPatrol, ASquadGivenThePatrolOrderWalksItTwiceAndTwoRunsAgree)
{
    const RunResult first = runSquadPatrol();
    ASSERT_EQ(first.failure, "");
    // A, B, A, B, A: two rounds from A back to A.
    ASSERT_GE(first.marks.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(first.marks[i].event, i % 2 == 0 ? 1 : 2) << i;
        if (i > 1) {
            EXPECT_GE(first.marks[i].tick - first.marks[i - 1].tick, 500 / kCmdStepMs) << i;
        }
    }
    const RunResult second = runSquadPatrol();
    EXPECT_EQ(first.marks, second.marks);
    EXPECT_EQ(first.fired, second.fired);
    EXPECT_EQ(first.hashes, second.hashes);
}

}  // namespace
}  // namespace zq
