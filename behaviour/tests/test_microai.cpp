// Tests of the micro-AI step of the once-a-second checks: a squad moves against its target to the
// range its battle estimate asks for, waits while it drives away from it, stops when the target is
// gone and does nothing while its reaction delay runs.
#include "behaviour/units/microai.h"
#include "behaviour/units/objectupdate.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/tests/cmdlistview.h"
#include "objects/orders/cmdgroups.h"
#include "objects/processing/objectentry.h"
#include "objects/records/objext.h"
#include "objects/tests/grouptestworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/direction32.h"

#include <string>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kOwnWeapon = 10;    // ranges 100 to 300
constexpr int16_t kTargetWeapon = 11; // ranges 0 to 200, 50 damage a second
constexpr int16_t kArmourRow = 12;
constexpr int32_t kDefensive = 3000;
constexpr int32_t kOffensive = 1200;

std::string g_log;

void collectLog(const char* text)
{
    g_log += text;
}

class MicroAiTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        fillDirectionTables();
        TypeTable()
            .set(kTank, 98, {3})
            .set(kTank, 108, {1})
            .set(kOwnWeapon, 98, {2})
            .set(kOwnWeapon, 129, {100, 300})
            .set(kTargetWeapon, 98, {2})
            .set(kTargetWeapon, 129, {0, 200})
            .set(kTargetWeapon, 128, {50, 1000, 1})
            .set(kTank, 144, {kArmourRow})
            .setFloat(kArmourRow, 145, 1.0f)
            .load();
        g_log.clear();
        setLogOutputHook(&collectLog);
        for (int16_t i = 0; i < 2; ++i) {
            _OBJECT* unit = create(kTank, 1, int16_t(300 + 40 * i), 400);
            unit->sWeaponType = kOwnWeapon;
            squad.push_back(unit);
        }
        appendToCmdGroup(squad[1], squad[0], false, false, false);
        target = create(kTank, 2, 1320, 400);
        target->sWeaponType = kTargetWeapon;
        do_obj_enableMicroAi(squad[0], kDefensive, kOffensive);
        ext = objExtOf(squad[0]);
        ext->lWord124 = target->sOpsId;
    }
    void TearDown() override
    {
        setLogOutputHook(nullptr);
        GroupWorldTest::TearDown();
    }
    // One second of checks of the squad's leader.
    void checks()
    {
        squad[0]->timers[kSecondCheckTimer].start(1000, true);
        advanceGameTime(1000);
        do_obj_tickChecks(squad[0]);
    }
    std::vector<_GROUPCMD*> gos()
    {
        std::vector<_GROUPCMD*> out;
        for (_GROUPCMD* c : listedCommands(squad[0])) {
            if (c->sCode == GROUPCMD_GO)
                out.push_back(c);
        }
        return out;
    }

    std::vector<_OBJECT*> squad;
    _OBJECT* target = nullptr;
    _OBJEXT* ext = nullptr;
};

TEST_F(MicroAiTest, ALostBattleKeepsOneAndAHalfTimesTheTargetsRangeAndStaysDefensive)
{
    // The target's gun outlasts the squad, whose own gun deals no damage.
    for (_OBJECT* member : squad)
        member->sEnergy = 100;
    target->sEnergy = 900;
    ext->microAiTicker.start(kOffensive, true);
    for (_OBJECT* member : squad)
        member->sDriveDirection = int16_t(CDirection32::vectorToDir32(1.0f, 0.0f));
    squad[0]->sPathIndex = 1;  // engaged: the offensive delay is kept until the step decides
    checks();
    EXPECT_FALSE(ext->lFlags & kObjExtMicroAiDue);
    const std::vector<_GROUPCMD*> moves = gos();
    ASSERT_EQ(moves.size(), 1u);
    // The squad's centre (320, 400) looks along +x at the target: 1.5 x 200 short of it.
    EXPECT_EQ(moves[0]->lDestX, 1320 - 300);
    EXPECT_EQ(moves[0]->lDestY, 400);
    EXPECT_EQ(moves[0]->sParams[1], kDestJoinable);
    EXPECT_EQ(do_obj_getMicroAiMode(squad[0]), kMicroAiDefensive);
    EXPECT_EQ(ext->microAiTicker.elapsed, 0);
    EXPECT_EQ(ext->sWord120, 0);
}

TEST_F(MicroAiTest, AnOffensiveSquadWithNothingToFightFallsBackToTheDefensiveDelay)
{
    ext->microAiTicker.start(kOffensive, true);
    ext->lFlags &= ~kObjExtMicroAiDue;
    checks();
    EXPECT_EQ(do_obj_getMicroAiMode(squad[0]), kMicroAiDefensive);
    EXPECT_EQ(ext->microAiTicker.period, kDefensive);
    EXPECT_EQ(ext->microAiTicker.elapsed, 1000) << "restarted, then advanced by the second";
    EXPECT_FALSE(ext->lFlags & kObjExtMicroAiDue);
    EXPECT_TRUE(gos().empty());
}

TEST_F(MicroAiTest, ASquadDrivingAwayFromItsTargetWaitsForTheNextTurn)
{
    for (_OBJECT* member : squad) {
        member->sPathIndex = 2;
        member->sDriveDirection = int16_t(CDirection32::vectorToDir32(-1.0f, 0.0f));
    }
    ext->lTime = 0;
    checks();
    EXPECT_TRUE(gos().empty());
    EXPECT_EQ(ext->lTime, 0);
    EXPECT_FALSE(ext->lFlags & kObjExtMicroAiDue);
    // Turned toward the target it moves.
    for (_OBJECT* member : squad)
        member->sDriveDirection = int16_t(CDirection32::vectorToDir32(1.0f, 0.0f));
    ext->lFlags |= kObjExtMicroAiDue;
    checks();
    EXPECT_EQ(gos().size(), 1u);
}

TEST_F(MicroAiTest, AGoneTargetStopsTheSquadAndARunningReactionDelayDoesNothing)
{
    ext->lTime = getGameTime() + 5000;
    ext->lSettleTime = -1;
    checks();
    EXPECT_TRUE(gos().empty());
    EXPECT_EQ(ext->lSettleTime, -1);
    EXPECT_FALSE(ext->lFlags & kObjExtMicroAiDue);

    ext->lTime = 0;
    ext->lWord124 = -1;
    ext->lFlags |= kObjExtMicroAiDue;
    checks();
    EXPECT_TRUE(gos().empty());
    EXPECT_EQ(ext->lSettleTime, getGameTime());  // the squad stopped
    EXPECT_FALSE(ext->lFlags & kObjExtMicroAiDue);
}

}  // namespace
