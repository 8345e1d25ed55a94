// Tests of the second race's unit and building handlers on small worlds: the worker's commands and
// dismantling, the shield module and the lab, the trooper's front shield, the heavy unit's drain,
// the droneship's jamming, the teleporter's releases, the skimmer's weapons, the enhancer's forms
// and what the host tells its clients of them.
#include "behaviour/buildings/buildingupdate.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/handlers/formmark.h"
#include "behaviour/handlers/handlerpatterns.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/handlers/secondracehandlers.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/state/referencevectors.h"
#include "commands/protocol/netmsgids.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/targetlinks.h"
#include "objects/processing/modeswitch.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/direction32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kWorker = 324;
constexpr int16_t kTrooper = 328;
constexpr int16_t kLab = 333;
constexpr int16_t kStation = 334;
constexpr int16_t kModule = 335;
constexpr int16_t kHeavy = 344;
constexpr int16_t kDroneship = 350;
constexpr int16_t kEnhancer = 351;
constexpr int16_t kSkimmer = 848;
constexpr int16_t kSkimmerShot = 849;
constexpr int16_t kTeleporter = 856;
constexpr int16_t kGateship = 579;
constexpr int16_t kHuTransporter = 4;
constexpr int16_t kFactory = 20;   // a building costing blue and red
constexpr int16_t kFoeUnit = 21;   // a unit of class 3
constexpr int16_t kFoeTower = 22;  // a building of the terrain grid, which the foe watch scans
constexpr int16_t kColVulnerable = 106;
// With both energy factors at 1.0, column 1 of a type is its energy maximum as it stands: the
// heavy unit has 1000 there, and its gain in the drain test is cut at 1000.
constexpr int16_t kColUnitEnergyFactor = 413;
constexpr int16_t kColBuildingEnergyFactor = 412;

// The handlers are called directly with event and request numbers, and the events they fire are
// recorded. Where a handler relies on a follow-up event, the test passes that event in itself, so
// no game time has to run.
class SecondRaceHandlerTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        // The expected numbers in the tests come from these rows, so changing one means reworking
        // the tests that use it. The trooper's {3, 4000}, for example, returns as three hits and a
        // timer period of 4000.
        TypeTable()
            .set(kWorker, 98, {3})
            .set(kWorker, 1, {300})
            .set(kWorker, 37, {kFactory, kStation})
            .set(kWorker, kColHandlerParams2, {40, 15})
            .set(kStation, 98, {5})
            .set(kStation, 1, {1000})
            .set(kFactory, 98, {4})
            .set(kFactory, 1, {2000})
            .set(kFactory, 80, {100})
            .set(kFactory, 81, {50})
            .set(kFactory, kColVulnerable, {1})
            .set(kFoeUnit, 98, {3})
            .set(kFoeUnit, 1, {500})
            .set(kFoeUnit, kColVulnerable, {1})
            .set(kFoeTower, 98, {5})
            .set(kFoeTower, 96, {1})
            .set(kModule, 98, {4})
            .set(kModule, 1, {800})
            .set(kModule, kColHandlerParams, {3000})
            .set(kModule, kColHandlerParams2, {2})
            .set(kLab, 98, {4})
            .set(kTrooper, 98, {3})
            .set(kTrooper, 1, {200})
            .set(kTrooper, kColHandlerParams, {3, 4000})
            .set(kHeavy, 98, {3})
            .set(kHeavy, 1, {1000})
            .setFloats(kHeavy, kColHandlerParams, {200.0f, 10.0f, 1.5f})
            .set(kDroneship, 98, {3})
            .set(kDroneship, kColHandlerParams, {4000})
            .set(kEnhancer, 98, {3})
            .set(kEnhancer, 102, {1})
            .set(kSkimmer, 98, {3})
            .set(kSkimmer, 1, {400})
            .set(kSkimmerShot, 98, {2})
            .setFloats(kSkimmerShot, kColHandlerParams, {0.25f})
            .set(kSkimmerShot, kColHandlerParams2, {7})
            .set(kGateship, 98, {3})
            .set(kGateship, kColHandlerParams, {4})
            .set(kHuTransporter, 98, {3})
            .set(kHuTransporter, kColHandlerParams, {4})
            .set(kTeleporter, 98, {4})
            .set(kTeleporter, kColHandlerParams, {1000})
            .set(kSoldier, 98, {3})
            .set(kSoldier, 1, {300})
            .set(kMainStore, 96, {1})
            .set(kMainStore, 107, {1})
            .set(kMainStore, 117, {1000})
            .setFloat(kSettingsRow, kColUnitEnergyFactor, 1.0f)
            .setFloat(kSettingsRow, kColBuildingEnergyFactor, 1.0f)
            .load();
        // Gives the parties one zeroed state per item of the item database, so a lookup by item
        // number stays inside the vector.
        for (_PARTY& party : g_parties)
            party.itemStates.assign(g_itemDb.items.size(), 0);
        // The relations are global and directional: they are reset first, then hostility is set
        // once from 1 to 2 and once from 2 to 1. Party 2 is the foe throughout these tests.
        g_partyRelations.reset();
        g_partyRelations.set(1, 2, CPartyRelations::kHostile);
        g_partyRelations.set(2, 1, CPartyRelations::kHostile);
        fillDirectionTables();
    }
    void TearDown() override
    {
        // The networks and relations are global and would leak into the next test. The networks go
        // before the base class takes its world down.
        resNetworks().deleteAll();
        g_partyRelations.reset();
        GroupWorldTest::TearDown();
    }
    // Counts the recorded events with this number that went to this object. The record grows until
    // a test clears it, so a result covers everything since the last clear, not just the latest
    // call.
    int32_t count(int32_t event, const _OBJECT* object)
    {
        return int32_t(std::count_if(firedEvents().begin(), firedEvents().end(),
                                     [&](const auto& e) { return e.second == event && e.first == object->sObjNr; }));
    }
    // Counts over all messages written so far. A test that wants the effect of one call has to
    // take a count beforehand and subtract it.
    int32_t countOpcode(uint16_t opcode)
    {
        const std::vector<uint16_t> all = opcodes();
        return int32_t(std::count(all.begin(), all.end(), opcode));
    }
    // Gives a shot the path of its last step, from (x1, y1) to (x2, y2), and puts the shot itself
    // at the end point.
    static void setPath(_OBJECT* shot, float x1, float y1, float x2, float y2)
    {
        // The line stores both x values first and then both y values, so the arguments are
        // reordered here; copying them in parameter order would mix x2 with y1.
        const float values[4] = {x1, x2, y1, y2};
        std::memcpy(shot->line.fValues, values, sizeof values);
        shot->fSubX = x2;
        shot->fSubY = y2;
    }
    // Asks the worker for its command on a target. The answer is a pointer to one of the shared
    // ITIF_ commands, so tests compare addresses, and nullptr means that no command is offered.
    static InterfaceCommand* command(_OBJECT* worker, _OBJECT* target)
    {
        return reqAiWorker(worker, target, 4, 0).asCommand();
    }
};

TEST_F(SecondRaceHandlerTest, TheWorkerOffersDismantlingOnlyInModeOneAndBeforeAnyRepair)
{
    _OBJECT* worker = create(kWorker, 1, 400, 400);
    _OBJECT* enemy = create(kFactory, 2, 600, 400);
    enemy->sEnergy = 100;  // damaged: a repair rule would apply to an own building
    _OBJECT* own = create(kFactory, 1, 800, 400);
    own->sEnergy = 100;
    _OBJECT* site = create(kFactory, 1, 900, 400);
    // Bit 22 marks the building as unfinished. The cases below expect an own building with this
    // bit to be continued in either mode.
    site->lObjAttribs3 |= 1u << 22;
    _OBJECT* foeUnit = create(kFoeUnit, 2, 500, 400);
    struct Case {
        int16_t mode;
        _OBJECT* target;
        InterfaceCommand* expected;
    };
    // Only the enemy building's answer depends on the mode: nothing in mode 0, dismantling in mode
    // 1. The enemy unit gets no command in either mode, so hostility alone is not enough.
    const Case cases[] = {
        {0, enemy, nullptr},
        {1, enemy, &ITIF_DeconstructBuilding},
        {0, site, &ITIF_ContinueBuilding},
        {1, site, &ITIF_ContinueBuilding},
        {0, foeUnit, nullptr},
        {1, foeUnit, nullptr},
    };
    for (const Case& c : cases) {
        worker->sOperatingMode = c.mode;
        EXPECT_EQ(command(worker, c.target), c.expected) << "mode " << c.mode << " target " << c.target->sObjNr;
    }
    // An own damaged building is repaired when the worker may repair it, never dismantled.
    worker->sOperatingMode = 1;
    InterfaceCommand* ownCommand = command(worker, own);
    EXPECT_NE(ownCommand, &ITIF_DeconstructBuilding);
    EXPECT_EQ(reqAiWorker(worker, nullptr, 9, 0).asInteger(), 60);
    // Both start at 0, which is neither expected value, so a pair that was never written would
    // fail. The expected -56 also shows that a negative offset keeps its sign.
    int16_t x = 0;
    int16_t y = 0;
    EXPECT_TRUE(reqAiStation(create(kStation, 1, 100, 100), nullptr, 1, 0).asPointPair(x, y));
    EXPECT_EQ(x, -56);
    EXPECT_EQ(y, 40);
}

TEST_F(SecondRaceHandlerTest, DismantlingYieldsTheCostKindsEachSecondCappedByTheNetworkAndEndsWithTheTarget)
{
    beHost();
    _OBJECT* store = mainStore(1);
    CResNetwork* network = resNetworks().network(store->sResNetIndex);
    ASSERT_NE(network, nullptr);
    // The store holds 1000 of a kind, so red has room for 10 and blue for 500. One step can
    // therefore show both a capped and an uncapped yield.
    network->stock = _PRICE(0, 990, 500, 0);  // room for 10 red
    _OBJECT* worker = create(kWorker, 1, 400, 400);
    _OBJECT* enemy = create(kFactory, 2, 600, 400);
    worker->sOperatingMode = 1;
    worker->sActivity = 20;
    setTargetObject(worker, enemy);
    // The same event is sent twice: the first starts timer 0 and fires 316, the second must find
    // the work running and fire nothing more.
    evtAiWorker(worker, 350);
    EXPECT_TRUE(do_timer_isRunning(worker, 0));
    EXPECT_EQ(count(316, worker), 1);
    evtAiWorker(worker, 350);
    EXPECT_EQ(count(316, worker), 1) << "the work starts once";

    // Taken after the start, so the differences below belong to a single step of event 328.
    const uint16_t before = enemy->sEnergy;
    const int32_t updates = int32_t(countOpcode(NETMSG_NW_UPDATE));  // the store's join announced its network
    // One step uses the worker's parameters {40, 15}: the building loses 40 energy, blue goes from
    // 500 to 515, and red would reach 1005 but stops at 1000. Green and yellow stay at 0 because
    // the factory has no cost in them.
    evtAiWorker(worker, 328);
    EXPECT_EQ(enemy->sEnergy, before - 40);
    EXPECT_FLOAT_EQ(network->stock.fBlue, 515.0f);
    EXPECT_FLOAT_EQ(network->stock.fRed, 1000.0f) << "capped by the network's storage";
    EXPECT_FLOAT_EQ(network->stock.fGreen, 0.0f) << "the building costs no green";
    EXPECT_FLOAT_EQ(network->stock.fYellow, 0.0f);
    // Two kinds of stock changed, yet the host sends just one network update for the step.
    EXPECT_EQ(int32_t(countOpcode(NETMSG_NW_UPDATE)) - updates, 1);
    // The worker at (400, 400) turns towards the building at (600, 400), which is the vector (200,
    // 0).
    EXPECT_EQ(worker->sDriveDirectionWanted, CDirection32::vectorToDir32u(200.0f, 0.0f));

    // The target is only flagged as destroyed. The next step has to notice it, set the activity to
    // 1, stop the timer and fire 315 once.
    enemy->bDestroyed = 1;
    evtAiWorker(worker, 328);
    EXPECT_EQ(worker->sActivity, 1);
    EXPECT_FALSE(do_timer_isRunning(worker, 0));
    EXPECT_EQ(count(315, worker), 1);
}

TEST_F(SecondRaceHandlerTest, TheFoeWatchFlipsOnlyWhenTheAreaChanges)
{
    _OBJECT* worker = create(kWorker, 1, 400, 400);
    worker->sOperatingMode = 1;
    // Event 308 in mode 1 starts timer 3. Each 397 then scans the surroundings; bit 23 holds the
    // last result, so 356 (clear) and 359 (foe near) fire on a change only.
    evtAiWorker(worker, 308);
    EXPECT_TRUE(do_timer_isRunning(worker, 3));
    evtAiWorker(worker, 397);
    EXPECT_TRUE(worker->lObjAttribs3 & (1u << 23));
    EXPECT_EQ(count(356, worker), 1);
    evtAiWorker(worker, 397);
    EXPECT_EQ(count(356, worker), 1) << "still clear: nothing";
    _OBJECT* unitFoe = create(kFoeUnit, 2, 700, 400);
    // Selectable like the tower below and at the same spot, so the unit is missed because of the
    // grid it stands in and not for one of these reasons.
    unitFoe->bSelectable = 1;
    evtAiWorker(worker, 397);
    EXPECT_TRUE(worker->lObjAttribs3 & (1u << 23)) << "only the terrain grid is scanned";
    _OBJECT* foe = create(kFoeTower, 2, 700, 400);
    foe->bSelectable = 1;
    evtAiWorker(worker, 397);
    EXPECT_FALSE(worker->lObjAttribs3 & (1u << 23));
    EXPECT_EQ(count(359, worker), 1);
    // The tower's arrival has already cleared the bit, so it is set again by hand to give event
    // 304 something to undo: the bit goes, 359 fires a second time and the watch timer stops.
    worker->lObjAttribs3 |= 1u << 23;
    evtAiWorker(worker, 304);
    EXPECT_FALSE(worker->lObjAttribs3 & (1u << 23));
    EXPECT_EQ(count(359, worker), 2);
    EXPECT_FALSE(do_timer_isRunning(worker, 3));
}

TEST_F(SecondRaceHandlerTest, AModuleOfStrengthTwoTakesTwoHitsThenRecharges)
{
    _OBJECT* lab = create(kLab, 1, 200, 200);
    _OBJECT* module = create(kModule, 1, 1000, 1000);
    _OBJECT* unbuilt = create(kModule, 1, 1200, 1000);
    unbuilt->lObjAttribs3 |= 1u << 22;
    _OBJECT* foreign = create(kModule, 2, 1400, 1000);
    module->bSelectable = 1;
    // The lab announces a finished item to modules with event 356. Of the three modules, the
    // unfinished one and the one of party 2 must not receive it.
    do_obj_setResearchItem(lab, 981);
    evtAiLab(lab, 389);
    EXPECT_EQ(count(356, module), 1);
    EXPECT_EQ(count(356, unbuilt), 0);
    EXPECT_EQ(count(356, foreign), 0);
    // The recorded event is now handed to the module. This only starts the charging: counter 0
    // becomes 1 and timer 0 runs, while the shield itself comes up with event 328.
    evtAiModule(module, 356);
    EXPECT_EQ(module->sSpecialCounters[0], 1);
    EXPECT_TRUE(do_timer_isRunning(module, 0));
    evtAiModule(module, 328);
    // Counter 1 says that the shield is up and counter 2 holds the hits left, 2 from the module's
    // parameter. Bit 17 of lObjAttribs3 goes with them while the shield stands.
    EXPECT_EQ(module->sSpecialCounters[1], 1);
    EXPECT_EQ(module->sSpecialCounters[2], 2);
    EXPECT_TRUE(module->lObjAttribs3 & (1u << 17));
    EXPECT_EQ(reqAiModule(module, nullptr, 62, 0).asInteger(), 1);

    // Cleared so that the exact event lists below hold nothing but the hits.
    firedEvents().clear();
    evtAiModule(module, 494);
    EXPECT_EQ(eventsOf(module), (std::vector<int32_t>{396}));
    // The first hit fires 396 alone and leaves one. The second fires 396 again, then 357 as the
    // shield falls, in that order.
    evtAiModule(module, 494);
    EXPECT_EQ(eventsOf(module), (std::vector<int32_t>{396, 396, 357}));
    EXPECT_FALSE(module->lObjAttribs3 & (1u << 17)) << "out of the shield grid: a third shot passes";
    EXPECT_EQ(reqAiModule(module, nullptr, 61, 1).asInteger(), 0);
    EXPECT_EQ(reqAiModule(module, nullptr, 62, 0).asInteger(), 0);
    EXPECT_TRUE(do_timer_isRunning(module, 0)) << "recharging";
}

TEST_F(SecondRaceHandlerTest, TheModuleStopsHostileShotsCrossingItsLinesAndTurnsToThem)
{
    _OBJECT* module = create(kModule, 1, 1000, 1000);
    _OBJECT* shot = create(kFoeUnit, 2, 1000, 900);
    // The path runs straight through the module's centre at (1000, 1000). Later it is moved 300 to
    // the side, where it must miss.
    setPath(shot, 1000, 950, 1000, 1050);
    EXPECT_EQ(reqAiModule(module, shot, 60, 0).asInteger(), 1);
    // Request 60 is not a mere question: when it stops a shot it also turns the module, so the
    // calls that follow meet a module already facing the shot.
    EXPECT_EQ(module->sDriveDirection, module->sAimDirection);
    EXPECT_EQ(module->sDriveDirection, CDirection32::vectorToDir32(0.0f, -100.0f) & 31) << "faces where it came from";
    EXPECT_EQ(reqAiModule(module, shot, 60, 1).asInteger(), 0) << "parameter 1 is never stopped";
    setPath(shot, 1300, 950, 1300, 1050);
    EXPECT_EQ(reqAiModule(module, shot, 60, 0).asInteger(), 0);
    // Flies the same path that was stopped before; only the party differs.
    _OBJECT* ownShot = create(kFoeUnit, 1, 1000, 900);
    setPath(ownShot, 1000, 950, 1000, 1050);
    EXPECT_EQ(reqAiModule(module, ownShot, 60, 0).asInteger(), 0);
}

TEST_F(SecondRaceHandlerTest, TheTrooperShieldStopsShotsOnTheArcThatCrossItsLine)
{
    _OBJECT* trooper = create(kTrooper, 1, 1000, 1000);
    trooper->sDriveDirection = 0;  // facing +y: the shield lies across, along direction 8 (+x)
    _OBJECT* shot = create(kFoeUnit, 2, 1000, 1000);
    struct Case {
        float x1, y1, x2, y2;
        int32_t expected;
    };
    // The shield line lies a little in front of the trooper at y 1000, so a step ending at y 1040
    // falls short while one ending at 990 crosses. At x 1060 the shot is 60 off the centre, well
    // past the half-length of 25.
    const Case cases[] = {
        {1000, 1040, 1000, 990, 1},  // from the front (travel -y): the arc holds and it crosses
        {1000, 960, 1000, 1010, 0},  // from behind (travel +y): crosses, outside the arc
        {1000, 1080, 1000, 1040, 0}, // from the front but short of the line
        {1060, 1040, 1060, 990, 0},  // beside the line (half-length 25)
    };
    for (const Case& c : cases) {
        setPath(shot, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(reqAiTrooper(trooper, shot, 60, 0).asInteger(), c.expected) << c.x1 << "," << c.y1;
    }
    // Back on the path that crosses. Request 60 looked only at the geometry, whereas 61 and 62
    // also need a raised shield and so still answer 0.
    setPath(shot, 1000, 1040, 1000, 990);
    EXPECT_EQ(reqAiTrooper(trooper, shot, 61, 0).asInteger(), 0) << "no shield up";
    EXPECT_EQ(reqAiTrooper(trooper, shot, 62, 0).asInteger(), 0);

    trooper->sOperatingMode = 1;
    evtAiTrooper(trooper, 308);
    EXPECT_EQ(trooper->sSpecialCounters[0], 3);
    EXPECT_EQ(reqAiTrooper(trooper, shot, 61, 0).asInteger(), 1);
    EXPECT_EQ(reqAiTrooper(trooper, shot, 62, 0).asInteger(), 1);
    // The shield takes three hits. Each fires 356; the third also fires 359, clears bit 17 and
    // starts the timer with the second parameter, 4000. Event 328 then restores all three hits at
    // once.
    for (int32_t i = 0; i < 3; ++i)
        evtAiTrooper(trooper, 494);
    EXPECT_EQ(count(356, trooper), 3);
    EXPECT_EQ(count(359, trooper), 1);
    EXPECT_FALSE(trooper->lObjAttribs3 & (1u << 17));
    EXPECT_EQ(trooper->timers[0].period, 4000);
    evtAiTrooper(trooper, 328);
    EXPECT_EQ(count(358, trooper), 1);
    EXPECT_EQ(trooper->sSpecialCounters[0], 3);
    EXPECT_TRUE(trooper->lObjAttribs3 & (1u << 17));
}

TEST_F(SecondRaceHandlerTest, TheHeavyUnitGainsFromEveryCollectedFoeUpToItsMaximum)
{
    _OBJECT* heavy = create(kHeavy, 1, 1000, 1000);
    evtAiHeavy(heavy, 299);
    EXPECT_TRUE(do_timer_isRunning(heavy, 0));
    EXPECT_EQ(heavy->timers[0].period, 1000);
    _OBJECT* a = create(kFoeUnit, 2, 1100, 1000);
    _OBJECT* b = create(kFoeUnit, 2, 900, 1000);
    // Two foes are in reach, so the gain is 10 x 2 x 1.5 = 30, from 900 to 930, even though only
    // one of them loses energy.
    b->lObjAttribs2 &= ~(1u << 19);  // its hits are ignored, yet it counts for the gain
    // This unit and the next are there only to be left out. Counting either would raise the gain
    // to 45 and the energy to 945.
    create(kFoeUnit, 1, 1050, 1000);  // own party: not drained
    create(kFoeUnit, 2, 1500, 1000);  // out of reach
    heavy->sEnergy = 900;
    const uint16_t aBefore = a->sEnergy;
    const uint16_t bBefore = b->sEnergy;
    evtAiHeavy(heavy, 328);
    EXPECT_EQ(a->sEnergy, aBefore - 10);
    EXPECT_EQ(b->sEnergy, bBefore);
    EXPECT_EQ(heavy->sEnergy, 930) << "10 x 2 x 1.5";
    // Another gain of 30 would give 1020, so the cap at 1000 is really reached.
    heavy->sEnergy = 990;
    evtAiHeavy(heavy, 328);
    EXPECT_EQ(heavy->sEnergy, 1000) << "never above its maximum";
}

TEST_F(SecondRaceHandlerTest, TheDroneshipJamsItsTargetFromTenThousandAndThenAddsNothing)
{
    beHost();
    _OBJECT* ship = create(kDroneship, 1, 1000, 1000);
    _OBJECT* target = create(kFoeUnit, 2, 1200, 1000);
    ship->sOperatingMode = 1;
    evtAiDroneship(ship, 381);
    EXPECT_TRUE(do_timer_isRunning(ship, 0));
    // The ship has no linked target yet. The timer is running all the same, so the step itself
    // must cope with the missing target.
    evtAiDroneship(ship, 328);
    EXPECT_EQ(count(438, target), 0) << "without target nothing happens";
    setLinkedObject(ship, target);
    // A step adds 4000 as long as the value is below 10000. From 8000 it therefore still goes to
    // 12000, past the limit, and the fourth step adds nothing. Bit 28 of lObjAttribs4 appears with
    // the third step.
    const std::vector<int32_t> values = {4000, 8000, 12000, 12000};
    for (size_t i = 0; i < values.size(); ++i) {
        evtAiDroneship(ship, 328);
        EXPECT_EQ(gpeGetValue(target, 0x81), values[i]) << i;
        EXPECT_EQ(bool(target->lObjAttribs4 & (1u << 28)), i >= 2) << i;
    }
    EXPECT_EQ(count(438, target), 1) << "warned at the first drain only";
    EXPECT_EQ(count(439, target), 1);
    EXPECT_GE(countOpcode(NETMSG_SETATTRS4), 1);
    evtAiDroneship(ship, 382);
    EXPECT_FALSE(do_timer_isRunning(ship, 0));
}

TEST_F(SecondRaceHandlerTest, ATeleporterReleasesOneUnitPerPeriodAndReportsEmptyAtTheNextPeriod)
{
    beHost();
    _OBJECT* teleporter = create(kTeleporter, 1, 1000, 1000);
    teleporter->bSelectable = 1;
    teleporter->sRallyX = 1200;
    teleporter->sRallyY = 1100;
    evtAiTeleporter(teleporter, 299);
    EXPECT_EQ(teleporter->sSpecialCounters[1], 1) << "a new teleporter opens";
    EXPECT_EQ(count(357, teleporter), 1);
    EXPECT_EQ(teleporter->timers[0].period, 1000);
    _OBJECT* first = create(kFoeUnit, 1, 400, 400);
    _OBJECT* second = create(kFoeUnit, 1, 420, 400);
    // Both units are put into the teleporter's collection and taken off the map, as passengers
    // are. They must leave in the order they were added.
    for (_OBJECT* unit : {first, second}) {
        do_col_add(teleporter, 0, unit, false);
        do_obj_setOnMap(unit, false, false);
    }
    firedEvents().clear();
    // The first step reports the teleporter as occupied and already releases a unit, which appears
    // at the teleporter's own position before it receives event 380.
    evtAiTeleporter(teleporter, 328);
    EXPECT_EQ(count(359, teleporter), 1) << "occupied";
    EXPECT_EQ(do_obj_getColCount(teleporter, 0), 1);
    EXPECT_EQ(count(380, first), 1);
    EXPECT_FLOAT_EQ(first->fSubX, 1000.0f);
    EXPECT_EQ(count(356, teleporter), 1);
    evtAiTeleporter(teleporter, 328);
    EXPECT_EQ(do_obj_getColCount(teleporter, 0), 0);
    EXPECT_EQ(count(380, second), 1);
    EXPECT_EQ(count(358, teleporter), 0) << "not at the release itself";
    // The collection was emptied by the second step, but 358 fires only in this third one, which
    // finds nothing left to release.
    evtAiTeleporter(teleporter, 328);
    EXPECT_EQ(count(358, teleporter), 1);
    EXPECT_GE(countOpcode(NETMSG_SETPOSITION_IMM), 2);

    // The player's toggle closes the gate until the next release.
    EXPECT_EQ(reqAiTeleporter(teleporter, nullptr, 20, 0).asInteger(), 1);
    // The answer is not needed; the toggle shows in the counters and in request 20, which now
    // reports the gate as closed.
    reqAiTeleporter(teleporter, nullptr, 21, 0);
    EXPECT_EQ(teleporter->sSpecialCounters[1], 0);
    EXPECT_EQ(teleporter->sSpecialCounters[2], 1);
    EXPECT_EQ(reqAiTeleporter(teleporter, nullptr, 20, 0).asInteger(), 0);
}

TEST_F(SecondRaceHandlerTest, TheEnhancerOffersTheFormChangesOfItsFormAndMarksItsSquad)
{
    _OBJECT* enhancer = create(kEnhancer, 1, 1000, 1000);
    evtAiEnhancer(enhancer, 299);
    struct Case {
        int16_t form;
        bool a1009, a1010, a1011;
    };
    // Action 1009 leads to form 1, 1010 to form 3 and 1011 to form 2. A form does not offer the
    // action that leads to itself, so there are two choices each time.
    for (const Case c : {Case{1, false, true, true}, Case{2, true, true, false}, Case{3, true, false, true}}) {
        enhancer->sSpecialCounters[0] = c.form;
        EXPECT_EQ(reqAiEnhancer(enhancer, nullptr, 20, 1009).asInteger(), c.a1009) << c.form;
        EXPECT_EQ(reqAiEnhancer(enhancer, nullptr, 20, 1010).asInteger(), c.a1010) << c.form;
        EXPECT_EQ(reqAiEnhancer(enhancer, nullptr, 20, 1011).asInteger(), c.a1011) << c.form;
    }
    struct Change {
        int16_t form;
        int32_t action;
        int16_t code;
        int16_t after;
    };
    // Each pair of old and new form has a code of its own, which request 40 returns: 2 to 1 gives
    // 3, for example, while 3 to 1 gives 5.
    const Change changes[] = {{2, 1009, 3, 1}, {3, 1009, 5, 1}, {1, 1010, 2, 3},
                              {2, 1010, 4, 3}, {1, 1011, 1, 2}, {3, 1011, 6, 2}};
    for (const Change& c : changes) {
        enhancer->sSpecialCounters[0] = c.form;
        reqAiEnhancer(enhancer, nullptr, 21, c.action);
        EXPECT_EQ(reqAiEnhancer(enhancer, nullptr, 40, 0).asInteger(), c.code);
        // Set by hand because no event lists run here. The busy check matters in forms 1 and 3,
        // which would otherwise offer 1011; event 359 then completes the change and frees the
        // enhancer.
        enhancer->sSpecialCounters[1] = 1;  // the event lists run the change
        EXPECT_EQ(reqAiEnhancer(enhancer, nullptr, 20, 1011).asInteger(), 0) << "busy";
        evtAiEnhancer(enhancer, 359);
        EXPECT_EQ(enhancer->sSpecialCounters[0], c.after) << c.action << " from " << c.form;
        EXPECT_EQ(enhancer->sSpecialCounters[1], 0);
    }

    enhancer->sSpecialCounters[0] = 2;
    _OBJECT* follower = create(kSoldier, 1, 1040, 1000);
    appendToCmdGroup(follower, enhancer, false, false, false);
    const _OBJEXT* ext = objExtOf(follower);
    ASSERT_NE(ext, nullptr);
    // The mask covers all three mark bits, so the comparison also proves that the other two are
    // clear. The bits do not follow the form numbers: form 2 uses bit 19 and form 3 bit 17.
    EXPECT_EQ(ext->lFlags & (7u << 17), 1u << 19) << "form 2";
    // Writing the counter directly does not reach the squad, so the mark is applied to the
    // follower explicitly and must replace the old bit.
    enhancer->sSpecialCounters[0] = 3;
    do_obj_applyFormMark(follower);
    EXPECT_EQ(objExtOf(follower)->lFlags & (7u << 17), 1u << 17) << "form 3";
}

TEST_F(SecondRaceHandlerTest, TheSkimmersSecondWeaponScalesWithTheSquadAndItsSelfDestructCannotOverflow)
{
    _OBJECT* leader = create(kSkimmer, 1, 1000, 1000);
    _OBJECT* wing = create(kSkimmer, 1, 1040, 1000);
    appendToCmdGroup(wing, leader, false, false, false);
    _OBJECT* shot = create(kSkimmerShot, 1, 1000, 1000);
    // The shot finds the squad through its parent. The orphan below has no parent and is deleted
    // by the same event.
    setRefFromObject(shot->parentRef, leader);
    shot->sShotDamage = 10;
    evtAiSkimmerW2(shot, 299);
    EXPECT_EQ(shot->sSpecialCounters[0], 2);
    // The squad has two members and the shot's parameter is 7, so the damage becomes 10 + 2 x 7 =
    // 24.
    EXPECT_EQ(shot->sShotDamage, 24);
    EXPECT_FLOAT_EQ(reqAiSkimmerW2(shot, nullptr, 40, 0).asFloat(), 0.9f);
    EXPECT_EQ(reqAiSkimmerW2(shot, nullptr, 40, 2).asInteger(), 1);
    _OBJECT* orphan = create(kSkimmerShot, 1, 1000, 1000);
    evtAiSkimmerW2(orphan, 299);
    EXPECT_TRUE(orphan->bDeleted);

    leader->sOperatingMode = 1;
    evtAiSkimmer(leader, 303);
    EXPECT_EQ(leader->timers[4].period, 3000);
    // The self-destruct has to leave the energy at exactly 0, with no wrap-around, and fire 557
    // once.
    evtAiSkimmer(leader, 447);
    EXPECT_EQ(leader->sEnergy, 0);
    EXPECT_EQ(count(557, leader), 1);
    EXPECT_EQ(reqAiSkimmer(leader, nullptr, 20, 0).asInteger(), 0);
}

TEST_F(SecondRaceHandlerTest, TheStalkerDroneOpensItsPartysFogAndTheHostTellsTheClients)
{
    // The run without a host comes first because messages accumulate and beHost() lasts for the
    // rest of the test. The second run therefore expects a total of exactly 1.
    for (const bool host : {false, true}) {
        if (host)
            beHost();
        // Any unit type will do, since the drone's handler is called directly.
        _OBJECT* drone = create(kFoeUnit, 1, 1000, 1000);
        evtAIStalkerDrone(drone, 323);
        EXPECT_EQ(countOpcode(NETMSG_OPENFOW), host ? 1 : 0);
    }
}

TEST_F(SecondRaceHandlerTest, AGateshipUnloadsInFlightWhereAGroundTransporterMustLand)
{
    for (const int16_t type : {kGateship, kHuTransporter}) {
        // Both carriers live in the same world, so they stand 400 apart. They go through the same
        // request handler and differ only in type.
        _OBJECT* carrier = create(type, 1, type == kGateship ? 1000 : 1400, 1000);
        _OBJECT* unit = create(kFoeUnit, 1, 600, 600);
        // With a unit aboard and the height above 0, the transporter's refusal comes from being in
        // flight and not from being empty.
        do_col_add(carrier, 0, unit, false);
        carrier->sHeight = 40;
        EXPECT_EQ(reqAIGateship(carrier, nullptr, 20, 0).asInteger(), type == kGateship ? 1 : 0) << type;
        // Starting at 1 makes the expected (0, 0) prove that the pair was really written.
        int16_t x = 1;
        int16_t y = 1;
        if (type == kGateship) {
            EXPECT_TRUE(reqAIGateship(carrier, nullptr, 8, 0).asPointPair(x, y));
            EXPECT_EQ(x, 0);
            EXPECT_EQ(y, 0);
        }
    }
}

}  // namespace
