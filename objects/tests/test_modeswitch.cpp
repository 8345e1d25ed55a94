// Tests of the operating-mode switch: requests, delays, standstill, the transformation's wait, the
// squad's common release, the swapped type properties and what the host tells its clients.
#include "behaviour/units/objectupdate.h"
#include "commands/protocol/netmsgids.h"
#include "objects/orders/cmdgroups.h"
#include "objects/processing/modeswitch.h"
#include "objects/tests/grouptestworld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

namespace zq {
namespace {

// Drives a deployable unit through its operating-mode switch one tick at a time and checks the
// step it has reached, the mode and the fields that change with it. A request only sets a bit in
// lObjAttribs3; the next tick turns it into step 2, where the delay and the standstill are waited
// for. Then come the turn (3), the transformation (4) and the wait for the squad (5), until the
// step is 0 again. Each test loads the type table before it creates its units, because they are of
// a type defined there.
constexpr int16_t kDeployer = 11;
constexpr int16_t kGunMode0 = 12;
constexpr int16_t kGunMode1 = 13;
constexpr int32_t kTick = 10;

class ModeSwitchTest : public test::GroupWorldTest {
protected:
    // The deployable type with its mode flags and delays; `edit` adds or changes cells.
    void loadDeployer(int32_t flags, std::vector<int32_t> delay = {0, 0},
                      const std::function<void(test::TypeTable&)>& edit = nullptr)
    {
        test::TypeTable table;
        // Mode 0 and mode 1 keep the same properties in different columns, and the swap test
        // checks the pairs: sink limit 2 and 156, weapon 3 and 153, drive turning 5 and 157, aim
        // turning 6 and 158. The delay goes into both 151 and 152, so a unit waits alike in either
        // direction.
        table.set(kDeployer, 98, {3})
            .set(kDeployer, 1, {300})
            .set(kDeployer, 2, {90})
            .set(kDeployer, 3, {kGunMode0})
            .set(kDeployer, 5, {60})
            .set(kDeployer, 6, {40})
            .set(kDeployer, 22, {200})
            .set(kDeployer, 94, {kDeployer})
            .set(kDeployer, 150, {300, 24, 0})
            .set(kDeployer, 151, delay)
            .set(kDeployer, 152, delay)
            .set(kDeployer, 153, {kGunMode1})
            .set(kDeployer, 154, {flags})
            .set(kDeployer, 156, {0})
            .set(kDeployer, 157, {30})
            .set(kDeployer, 158, {20})
            .set(kGunMode0, 128, {0, 300})
            .set(kGunMode1, 128, {0, 600});
        // Runs after the defaults and before the load, so a cell set here replaces the default.
        if (edit)
            edit(table);
        table.load();
        for (_PARTY& party : g_parties) {
            // Sized from the item database, so this has to follow the load.
            party.itemStates.assign(g_itemDb.items.size(), 0);
            party.itemStates[kDeployer] = 2;
        }
    }
    _OBJECT* deployer(int16_t x = 300)
    {
        _OBJECT* unit = create(kDeployer, 1, x, 400);
        // Mode 0's weapon and sink limit are put in by hand, giving the swap something to change
        // and to restore.
        unit->sWeaponType = kGunMode0;
        unit->sSinkLimit = 90;
        return unit;
    }
    // One tick of the switch for each object, in order.
    void tick(std::initializer_list<_OBJECT*> objects, int32_t ms = kTick)
    {
        // The clock moves once per call, not once per object, so all squad members see the same
        // time.
        advanceGameTime(ms);
        for (_OBJECT* object : objects)
            do_obj_tickAnimRequests(object);
    }
    // Ticks until the operating mode differs from `from`; answers the ticks it took (at most `limit`).
    int32_t ticksUntilModeLeaves(_OBJECT* unit, int32_t from, int32_t limit = 1000)
    {
        // Counting starts at 1: a mode that changes on the first tick gives 1, and -1 means it
        // held for the whole limit.
        for (int32_t n = 1; n <= limit; ++n) {
            tick({unit});
            if (unit->sOperatingMode != from)
                return n;
        }
        return -1;
    }
    // Runs a whole switch (at most `limit` ticks) until the step is 0 again.
    void switchFully(_OBJECT* unit, int32_t limit = 1000)
    {
        requestModeSwitch(unit, 0);
        // This tick picks up the request. Without it the step would still be 0 and the loop below
        // would end at once.
        tick({unit});
        for (int32_t n = 0; n < limit && modeSwitchStep(*unit) != 0; ++n)
            tick({unit});
    }
};

TEST_F(ModeSwitchTest, RequestsSetTheirBitUnlessColumn102Refuses)
{
    struct Case {
        int32_t col102;
        int32_t stop;
        uint32_t bits;
    } const cases[] = {{0, 0, kAttr3SwitchRequest}, {0, 1, kAttr3SwitchRequestStop}, {1, 0, 0}, {1, 1, 0}};
    for (const Case& c : cases) {
        loadDeployer(0, {0, 0}, [&](test::TypeTable& t) { t.set(kDeployer, 102, {c.col102}); });
        _OBJECT* unit = deployer();
        // The call answers 0 whether or not the request is refused, so only the bits show a
        // refusal.
        EXPECT_EQ(requestModeSwitch(unit, c.stop), 0);
        EXPECT_EQ(unit->lObjAttribs3 & (kAttr3SwitchRequest | kAttr3SwitchRequestStop), c.bits) << c.col102 << c.stop;
        tick({unit});
        EXPECT_EQ(modeSwitchStep(*unit), c.bits ? 2 : 0) << c.col102 << c.stop;
        world().deleteAllObjects();
    }
}

TEST_F(ModeSwitchTest, Flag8KeepsAUnitInMode1)
{
    loadDeployer(kModeFlagStaysInMode1);
    _OBJECT* unit = deployer();
    unit->sOperatingMode = 1;
    requestModeSwitch(unit, 0);
    tick({unit});
    EXPECT_EQ(modeSwitchStep(*unit), 0);
    EXPECT_EQ(ticksUntilModeLeaves(unit, 1, 100), -1);
    // In mode 0 the flag does not hold the unit back.
    unit->sOperatingMode = 0;
    switchFully(unit);
    EXPECT_EQ(unit->sOperatingMode, 1);
}

TEST_F(ModeSwitchTest, TheDelayOfTheCurrentModeRunsBeforeTheTransformation)
{
    // (lo, hi) == (300, 300): twice lo; (300, 500): lo + rand() mod 200.
    struct Case {
        std::vector<int32_t> delay;
        int32_t lowest;
        int32_t highest;
    } const cases[] = {{{300, 300}, 600, 600}, {{300, 500}, 300, 499}, {{0, 0}, 0, 0}, {{500, 300}, 1000, 1000}};
    for (const Case& c : cases) {
        loadDeployer(0, c.delay);
        std::set<int32_t> periods;
        // The delay is drawn anew for each unit, so 60 units show its spread; {300, 500} can give
        // 200 different values and must give more than 10.
        for (int32_t run = 0; run < 60; ++run) {
            _OBJECT* unit = deployer();
            requestModeSwitch(unit, 0);
            tick({unit});
            const int32_t period = unit->timers[kModeSwitchTimer].period;
            EXPECT_GE(period, c.lowest) << c.delay[0] << "," << c.delay[1];
            EXPECT_LE(period, c.highest) << c.delay[0] << "," << c.delay[1];
            periods.insert(period);
            if (run == 0) {
                // The mode flips on the tick that completes the delay.
                EXPECT_EQ(ticksUntilModeLeaves(unit, 0), std::max(1, (period + kTick - 1) / kTick)) << period;
            }
            world().deleteAllObjects();
        }
        if (c.highest > c.lowest) {
            EXPECT_GT(periods.size(), 10u) << "the generator draws each delay";
        }
    }
}

TEST_F(ModeSwitchTest, Flag0WaitsForStandstill)
{
    loadDeployer(kModeFlagStop, {100, 100});
    _OBJECT* unit = deployer();
    unit->fSpeed = 3.0f;
    unit->fWantedSpeed = 3.0f;
    unit->sPathIndex = 2;
    requestModeSwitch(unit, 1);
    tick({unit});
    EXPECT_EQ(unit->fWantedSpeed, 0.0f);
    EXPECT_NE(unit->lObjAttribs3 & kAttr3ModeLock28, 0u);
    // These 50 ticks are 500 ms, well past the 200 ms that a delay of (100, 100) comes to, so only
    // the movement still holds the unit in step 2.
    for (int32_t n = 0; n < 50; ++n)
        tick({unit});
    EXPECT_EQ(modeSwitchStep(*unit), 2) << "still moving";
    unit->fSpeed = 0.0f;
    tick({unit});
    EXPECT_EQ(modeSwitchStep(*unit), 2) << "a path point is still ahead";
    unit->sPathIndex = 0;
    tick({unit});
    EXPECT_EQ(unit->sOperatingMode, 1);
    tick({unit});
    EXPECT_EQ(unit->lObjAttribs3 & kAttr3ModeLock28, 0u) << "mode 1 lets the unit drive again";
}

TEST_F(ModeSwitchTest, TurningFlagsTurnBeforeTheTransformation)
{
    struct Case {
        int32_t flag;
        int16_t drive;
        int16_t aim;
        int16_t wantedDrive;
        int16_t wantedAim;
    } const cases[] = {{kModeFlagTurnDiagonal, 11, 3, 12, 12}, {kModeFlagTurnTo4, 20, 9, 4, 9}};
    for (const Case& c : cases) {
        loadDeployer(c.flag);
        _OBJECT* unit = deployer();
        // Current and wanted directions start equal, so a difference seen later comes from the
        // switch.
        unit->sDriveDirection = unit->sDriveDirectionWanted = c.drive;
        unit->sAimDirection = unit->sAimDirectionWanted = c.aim;
        requestModeSwitch(unit, 0);
        tick({unit});
        // The first tick enters step 2; with a delay of 0 the second goes straight on to the turn.
        tick({unit});
        EXPECT_EQ(modeSwitchStep(*unit), 3) << c.flag;
        EXPECT_EQ(unit->sDriveDirectionWanted, c.wantedDrive) << c.flag;
        EXPECT_EQ(unit->sAimDirectionWanted, c.wantedAim) << c.flag;
        tick({unit});
        EXPECT_EQ(unit->sOperatingMode, 0) << "waits for the turn";
        // The test finishes the turn itself by setting the directions that are waited for.
        unit->sDriveDirection = c.wantedDrive;
        unit->sAimDirection = c.wantedAim;
        tick({unit});
        EXPECT_EQ(unit->sOperatingMode, 1) << c.flag;
        world().deleteAllObjects();
    }
}

TEST_F(ModeSwitchTest, Step4WaitsForTheAnimationOrTheWordAt700)
{
    // Without column 155 no animation starts and the word at offset 700 holds step 4.
    loadDeployer(0);
    _OBJECT* unit = deployer();
    unit->sSwitchWait = 1;
    requestModeSwitch(unit, 0);
    tick({unit});
    tick({unit});
    // The mode changes on entering step 4, before the transformation has finished.
    EXPECT_EQ(unit->sOperatingMode, 1);
    EXPECT_EQ(unit->animChannels[4].sMode, -1) << "no transformation animation";
    for (int32_t n = 0; n < 20; ++n)
        tick({unit});
    EXPECT_EQ(modeSwitchStep(*unit), 4);
    unit->sSwitchWait = 0;
    tick({unit});
    EXPECT_EQ(modeSwitchStep(*unit), 5);
    world().deleteAllObjects();

    // Column 155 (4 frames in 400 ms): the counter at offset 648 plays 0..3, and 3..0 going back.
    loadDeployer(0, {0, 0}, [](test::TypeTable& t) { t.set(kDeployer, 155, {4, 400}); });
    unit = deployer();
    unit->sSwitchWait = 1;  // not asked with the animation
    requestModeSwitch(unit, 0);
    tick({unit});
    tick({unit});
    // Held by reference, so the checks after the switch back read the counter's new, reversed
    // range.
    const _ANIMCNT& counter = unit->animChannels[4];
    EXPECT_EQ(counter.sFirst, 0);
    EXPECT_EQ(counter.sLast, 3);
    EXPECT_EQ(counter.sFrameTime, 100);
    int32_t waited = 0;
    // The limit of 100 keeps a stuck step from looping forever.
    while (modeSwitchStep(*unit) == 4 && waited < 100) {
        tick({unit});
        ++waited;
    }
    EXPECT_EQ(waited, 40) << "four frames of 100 ms at 10 ms a tick";
    for (int32_t n = 0; n < 3; ++n)
        tick({unit});
    ASSERT_EQ(modeSwitchStep(*unit), 0);
    requestModeSwitch(unit, 0);
    tick({unit});
    tick({unit});
    EXPECT_EQ(unit->sOperatingMode, 0);
    EXPECT_EQ(counter.sFirst, 3);
    EXPECT_EQ(counter.sLast, 0);
}

TEST_F(ModeSwitchTest, ASquadOfThreeLeavesStep5Together)
{
    // Each unit draws its own delay of 100 to 899 ms, so the three normally reach step 5 at
    // different ticks and have to wait there.
    loadDeployer(0, {100, 900});
    _OBJECT* a = deployer(300);
    _OBJECT* b = deployer(340);
    _OBJECT* c = deployer(380);
    appendToCmdGroup(b, a, false, false, false);
    appendToCmdGroup(c, a, false, false, false);
    for (_OBJECT* unit : {a, b, c})
        requestModeSwitch(unit, 0);
    // Members that are not the leader tick first and last, so either order is seen.
    const auto order = {b, a, c};
    bool released = false;
    std::set<int32_t> arrivals;
    for (int32_t n = 0; n < 200 && !released; ++n) {
        tick(order);
        for (_OBJECT* unit : order) {
            const int32_t step = modeSwitchStep(*unit);
            // Remembering who reached step 5 lets a later 0 count as a finished switch rather than
            // one that has not begun.
            if (step == 5)
                arrivals.insert(unit->sObjNr);
            // Once one unit is past step 5, the others must at least have reached it: no unit may
            // be released while a member is still transforming.
            if (step == 6 || (step == 0 && arrivals.count(unit->sObjNr))) {
                released = true;
                for (_OBJECT* other : order)
                    EXPECT_TRUE(modeSwitchStep(*other) >= 5 || modeSwitchStep(*other) == 0) << n;
            }
        }
    }
    EXPECT_TRUE(released);
    for (_OBJECT* unit : order)
        EXPECT_EQ(unit->sOperatingMode, 1);
    tick(order);
    for (_OBJECT* unit : order)
        EXPECT_EQ(modeSwitchStep(*unit), 0);
}

TEST_F(ModeSwitchTest, TheModesColumnsSwapInAndBackAndClientsHearTheMode)
{
    beHost();
    loadDeployer(kModeFlagBit10 | kModeFlagLock30);
    _OBJECT* unit = deployer();
    // Emptied before each switch, so the counts below cover the messages of that switch alone.
    layer.reset(NetStream::Scheduled);
    firedEvents().clear();
    switchFully(unit);
    EXPECT_EQ(unit->sOperatingMode, 1);
    EXPECT_EQ(unit->sSinkLimit, 0);
    EXPECT_EQ(unit->sWeaponType, kGunMode1);
    EXPECT_EQ(unit->sDriveTurnPeriod, 30);
    EXPECT_EQ(unit->sAimTurnPeriod, 20);
    // The 24 is the second value of column 150; mode 0 has 0 here.
    EXPECT_EQ(unit->sSightWord, 24);
    EXPECT_EQ(unit->lSinceLastShot, kModeSwitchReadyCounter);
    EXPECT_NE(unit->lObjAttribs3 & kAttr3ModeFlag7, 0u);
    EXPECT_NE(unit->lObjAttribs3 & kAttr3ModeLock30, 0u) << "flag 2 keeps lock 30";
    EXPECT_EQ(eventsOf(unit), (std::vector<int32_t>{292, 304, 308}));
    std::vector<uint16_t> sent = opcodes();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), NETMSG_SETOPERATINGMODE), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), NETMSG_SETCURRENTWEAPON), 1);

    layer.reset(NetStream::Scheduled);
    switchFully(unit);
    EXPECT_EQ(unit->sOperatingMode, 0);
    EXPECT_EQ(unit->sSinkLimit, 90);
    EXPECT_EQ(unit->sWeaponType, kGunMode0);
    EXPECT_EQ(unit->sDriveTurnPeriod, 60);
    EXPECT_EQ(unit->sAimTurnPeriod, 40);
    EXPECT_EQ(unit->sSightWord, 0);
    // Back in mode 0 the flag and the locks are gone, lock 30 included.
    EXPECT_EQ(unit->lObjAttribs3 & (kAttr3ModeFlag7 | kAttr3ModeLocks), 0u);
    sent = opcodes();
    ASSERT_EQ(std::count(sent.begin(), sent.end(), NETMSG_SETOPERATINGMODE), 1);
}

TEST_F(ModeSwitchTest, TheGroupSwitchHaltsAndAsksEveryMember)
{
    loadDeployer(0);
    _OBJECT* a = deployer(300);
    _OBJECT* b = deployer(340);
    appendToCmdGroup(b, a, false, false, false);
    // Called for the leader alone; the request has to reach b through the command group.
    setOperatingMode(1, a);
    for (_OBJECT* unit : {a, b})
        EXPECT_NE(unit->lObjAttribs3 & kAttr3SwitchRequestStop, 0u);
    // The delays are 0 and nothing has to turn or be animated, so five ticks are enough for both
    // units.
    for (int32_t n = 0; n < 5; ++n)
        tick({a, b});
    EXPECT_EQ(a->sOperatingMode, 1);
    EXPECT_EQ(b->sOperatingMode, 1);
}

}  // namespace
}  // namespace zq
