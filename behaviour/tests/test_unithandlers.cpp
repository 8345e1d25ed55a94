// Tests of the first race's unit and building handlers on small worlds: extraction and delivery,
// the builders' work control, the extractor station, the artillery's strike delay, the
// transporter's places and unloading, the cluster bomb, the heavy tank's phases, and what the
// host tells its clients of them.
#include "behaviour/economy/extractor.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/handlers/builderhandlers.h"
#include "behaviour/handlers/combathandlers.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/state/referencevectors.h"
#include "commands/protocol/netmsgids.h"
#include "movement/routeserver.h"
#include "objects/orders/targetlinks.h"
#include "objects/records/gpetable.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/objectptrs.h"
#include "zqgen_lib/geometry/direction32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kBuildBot = 1;
constexpr int16_t kExtractor = 3;
constexpr int16_t kTransporter = 4;
constexpr int16_t kArtillery = 7;
constexpr int16_t kBlueField = 10;  // load word 1
constexpr int16_t kBarrack = 16;
constexpr int16_t kStation = 19;
constexpr int16_t kBomb = 30;
constexpr int16_t kHeavyTank = 100;
constexpr int16_t kDamager = 420;
constexpr int32_t kBlue = 1;

// The tests' expected numbers derive from this table. Column 346 holds the handlers' own
// parameters: for the extractor its capacity 100, 30 extracted and 20 unloaded per step, and the
// value 7 it stores under key 2; for the artillery a delay of 20 seconds, 5 less per further unit,
// at least 8; for the bomb a spacing of 64, a reach of 256 and 100 ms per pair. The settings row
// allows one serving user per field (column 534) and halves the blue yield of an exhausted one
// (column 376).
class UnitHandlerTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        TypeTable()
            .set(kBuildBot, 98, {3})
            .set(kBuildBot, 1, {300})
            .set(kBuildBot, 6, {0})
            .set(kBuildBot, 442, {100})
            .set(kBuildBot, 37, {kBarrack})
            .set(kExtractor, 98, {3})
            .set(kExtractor, 1, {400})
            .set(kExtractor, 346, {100, 30, 20, 7})
            .set(kTransporter, 98, {3})
            .set(kTransporter, 1, {800})
            .set(kTransporter, 346, {4})
            .set(kArtillery, 98, {3})
            .set(kArtillery, 346, {20, 5, 8, 1000})
            .set(kBlueField, 98, {1})
            .set(kBlueField, 1, {1000})
            .set(kBlueField, 399, {kBlue})
            .set(kBarrack, 98, {4})
            .set(kBarrack, 1, {1500})
            .set(kStation, 98, {5})
            .set(kStation, 96, {1})
            .set(kStation, 107, {1})
            .set(kStation, 117, {1000})
            .set(kBomb, 98, {2})
            .set(kBomb, 346, {64, 256, 100})
            .set(kDamager, 98, {1})
            .set(kHeavyTank, 98, {3})
            .set(kSettingsRow, 534, {1})
            .setFloats(kSettingsRow, 376, {0.0f, 0.5f})
            .load();
        // Every party gets one zeroed state per known item, so no item counts as enabled; the
        // heavy tank's burst test relies on that for item 69.
        for (_PARTY& party : g_parties)
            party.itemStates.assign(g_itemDb.items.size(), 0);
        fillDirectionTables();
    }
    void TearDown() override
    {
        // The networks that station() creates live outside this fixture and would otherwise still
        // be there for the next test.
        resNetworks().deleteAll();
        GroupWorldTest::TearDown();
    }
    // Fired events carry the object's number, not its pointer. Without an object the count covers
    // the event on all objects.
    int32_t count(int32_t event, const _OBJECT* object = nullptr)
    {
        return int32_t(std::count_if(firedEvents().begin(), firedEvents().end(), [&](const auto& e) {
            return e.second == event && (!object || e.first == object->sObjNr);
        }));
    }
    int32_t countOpcode(uint16_t opcode)
    {
        // One local list supplies both begin and end; two separate calls to opcodes() could hand
        // out iterators of different vectors.
        const std::vector<uint16_t> all = opcodes();
        return int32_t(std::count(all.begin(), all.end(), opcode));
    }
    // Joining comes first because it gives the station the sResNetIndex through which its network
    // is then found. The stock is overwritten after the join, so a test starts from exactly the
    // amounts it passes in.
    _OBJECT* station(int16_t x, int16_t y, const _PRICE& stock)
    {
        _OBJECT* s = create(kStation, 1, x, y);
        resNetworks().addObject(s);
        resNetworks().network(s->sResNetIndex)->stock = stock;
        return s;
    }
};

// With a capacity of 100 and 30 per step the load goes 30, 60, 90, and the fourth step takes the
// remaining 10, so the field loses 100 in all. Key 2 appears once the load reaches 100 / 3 = 33 in
// whole numbers: not at 30, but at 60.
TEST_F(UnitHandlerTest, ExtractionFillsToCapacityAndEndsOnce)
{
    beHost();
    _OBJECT* field = create(kBlueField, 0, 600, 400);
    _OBJECT* extractor = create(kExtractor, 1, 560, 400);
    setTargetObject(extractor, field);
    extractor->sActivity = 10;
    firedEvents().clear();
    const std::vector<int32_t> carried = {30, 60, 90, 100};
    const std::vector<int32_t> energy = {970, 940, 910, 900};
    for (size_t step = 0; step < carried.size(); ++step) {
        SCOPED_TRACE(step);
        evtHuExtractor(extractor, 328);
        EXPECT_EQ(extractorLoad(*extractor, kBlue), carried[step]);
        EXPECT_EQ(field->sEnergy, energy[step]) << "the fourth step takes only what fits";
        EXPECT_EQ(gpeHasKey(extractor, 2), carried[step] >= 100 / 3) << "loaded from a third on";
    }
    // The step that fills the extractor also ends the work: it fires 311 once, sets the activity
    // back to 1 and leaves clock 0 stopped.
    EXPECT_EQ(count(311, extractor), 1);
    EXPECT_EQ(extractor->sActivity, 1);
    EXPECT_FALSE(do_timer_isRunning(extractor, 0));
    EXPECT_EQ(gpeGetValue(extractor, 2), 7);
    EXPECT_EQ(countOpcode(NETMSG_SETSCNT), 4) << "each step's load is told";
    EXPECT_EQ(do_obj_getColCount(field, 2), 0) << "it left the field's users when full";
}

// A field at 0 energy still yields, and its energy must stay at 0 rather than go negative. The
// first extractor targets the field and steps before the second does, so it holds the one serving
// place and the second goes away with nothing.
TEST_F(UnitHandlerTest, AnExhaustedFieldYieldsByTheSettingsFactorAndOnlyServingUsersExtract)
{
    _OBJECT* field = create(kBlueField, 0, 600, 400);
    field->sEnergy = 0;
    _OBJECT* first = create(kExtractor, 1, 560, 400);
    _OBJECT* second = create(kExtractor, 1, 640, 400);
    for (_OBJECT* e : {first, second}) {
        setTargetObject(e, field);
        e->sActivity = 10;
        evtHuExtractor(e, 328);
    }
    EXPECT_EQ(extractorLoad(*first, kBlue), 15) << "30 x 0.5";
    EXPECT_EQ(extractorLoad(*second, kBlue), 0) << "one user serves (column 534)";
    EXPECT_EQ(field->sEnergy, 0);
}

// The station holds 980 of 1000, so the first step moves 20 of the 50 carried and fills it up. A
// full station does not end the work: activity 11 stays and 314 is not fired until the load is 0.
// After the stock is emptied, the remaining 30 go in as 20 and then 10.
TEST_F(UnitHandlerTest, UnloadingStopsAtTheNetworksRoomAndTheRestStaysCarried)
{
    beHost();
    _OBJECT* base = station(400, 400, _PRICE(0, 0, 980, 0));  // room for 20 blue
    _OBJECT* extractor = create(kExtractor, 1, 440, 400);
    setExtractorLoad(*extractor, kBlue, 50);
    setTargetObject(extractor, base);
    extractor->sActivity = 11;
    const int32_t updates = int32_t(countOpcode(NETMSG_NW_UPDATE));  // the station's join announced its network
    evtHuExtractor(extractor, 328);
    EXPECT_EQ(extractorLoad(*extractor, kBlue), 30);
    EXPECT_FLOAT_EQ(resNetworks().network(base->sResNetIndex)->stock.fBlue, 1000.0f);
    EXPECT_EQ(extractor->sDriveDirectionWanted, 28) << "it waits at the station";
    EXPECT_EQ(extractor->sActivity, 11);
    EXPECT_EQ(count(314, extractor), 0);
    EXPECT_EQ(countOpcode(NETMSG_SETSCNT), 1);
    EXPECT_EQ(int32_t(countOpcode(NETMSG_NW_UPDATE)) - updates, 1);

    // Room again: the rest goes in over two steps (rate 20) and the unloading ends.
    resNetworks().network(base->sResNetIndex)->stock.fBlue = 0.0f;
    evtHuExtractor(extractor, 328);
    evtHuExtractor(extractor, 328);
    EXPECT_EQ(extractorLoad(*extractor, kBlue), 0);
    EXPECT_FLOAT_EQ(resNetworks().network(base->sResNetIndex)->stock.fBlue, 30.0f);
    EXPECT_EQ(count(314, extractor), 1);
    EXPECT_EQ(extractor->sActivity, 1);
}

// No target is set, which is how a destroyed field or station looks to the handler. The end event
// depends on the activity: 311 for extracting (10), 314 for unloading (11).
TEST_F(UnitHandlerTest, AVanishedResourceOrStationEndsTheWork)
{
    struct Case {
        int16_t activity;
        int32_t event;
    };
    for (const Case c : {Case{10, 311}, Case{11, 314}}) {
        _OBJECT* extractor = create(kExtractor, 1, 440, 400);
        extractor->sActivity = c.activity;
        // The clock is started by hand so that the check below shows the handler stopping it.
        do_timer_start(extractor, 1000, true, 0, false);
        firedEvents().clear();
        evtHuExtractor(extractor, 328);
        EXPECT_EQ(count(c.event, extractor), 1) << c.activity;
        EXPECT_EQ(extractor->sActivity, 1);
        EXPECT_FALSE(do_timer_isRunning(extractor, 0));
    }
}

// Event 350 starts the clocks only when there is a target to work on. It also records the field as
// the last resource.
TEST_F(UnitHandlerTest, TheTickStartsTheStepClockForATarget)
{
    _OBJECT* field = create(kBlueField, 0, 600, 400);
    _OBJECT* extractor = create(kExtractor, 1, 560, 400);
    evtHuExtractor(extractor, 350);
    EXPECT_FALSE(do_timer_isRunning(extractor, 0)) << "no target";
    setTargetObject(extractor, field);
    extractor->sActivity = 10;
    evtHuExtractor(extractor, 350);
    EXPECT_TRUE(do_timer_isRunning(extractor, 0));
    EXPECT_TRUE(do_timer_isRunning(extractor, 1));
    EXPECT_EQ(getRefObjectLive(extractor->extractorRefs[kExtractorLastResource]), field);
}

TEST_F(UnitHandlerTest, TheStationDocksAndPlacesItsExtractorBesideItself)
{
    beHost();
    _OBJECT* base = create(kStation, 2, 800, 900);
    int16_t x = 0;
    int16_t y = 0;
    // Request 1 answers with an offset from the station's position, not with a place on the map.
    EXPECT_TRUE(reqHuExtractorStation(base, nullptr, 1, 0).asPointPair(x, y));
    EXPECT_EQ(x, -32);
    EXPECT_EQ(y, -8);
    const int32_t before = world().mainUsed.lObjectCnt;
    evtHuExtractorStation(base, 307);
    ASSERT_EQ(world().mainUsed.lObjectCnt, before + 1);
    // The handler does not return the extractor it makes, so the test searches the world for it by
    // type. Returning 0 from the callback lets the walk go on. The station stands at (800, 900),
    // so the expected place (720, 852) is 80 to the left and 48 up.
    _OBJECT* made = nullptr;
    forEachObjectPtr(&world().mainUsed, [&](_OBJECT* o) {
        if (o->sGroup == kExtractor)
            made = o;
        return 0;
    });
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->sParty, 2);
    EXPECT_FLOAT_EQ(made->fSubX, 720.0f);
    EXPECT_FLOAT_EQ(made->fSubY, 852.0f);
    EXPECT_EQ(reqHuExtractor(made, nullptr, 9, 0).asInteger(), 60);
}

// Work control runs repeatedly and moves the job on by what it finds: it first asks for the turn,
// then starts clock 2 once the builder faces the site, and finally stops when the site is done.
// Two work events add 100 each from column 442, which makes 200.
TEST_F(UnitHandlerTest, ABuilderThatDoesNotAimStartsOnceItFacesTheSite)
{
    _OBJECT* site = create(kBarrack, 1, 600, 400);
    _OBJECT* builder = create(kBuildBot, 1, 500, 400);
    builder->sState = 42;
    setRefFromObject(builder->buildTarget, site);
    site->sState = 1;
    const int16_t toward = int16_t(CDirection32::vectorToDir32(100.0f, 0.0f) & 31);
    // Adding 16 of the 32 directions points the builder away from the site, and the mask wraps the
    // sum: 20 + 16 = 36 becomes 4. The aim is never turned back, so the start further down proves
    // that only the drive direction is checked.
    builder->sDriveDirection = int16_t((toward + 16) & 31);
    builder->sAimDirection = int16_t((toward + 16) & 31);
    do_builder_workControl(builder);
    EXPECT_EQ(builder->sDriveDirectionWanted, toward);
    EXPECT_FALSE(do_timer_isRunning(builder, 2)) << "still turning";
    builder->sDriveDirection = toward;
    do_builder_workControl(builder);
    EXPECT_TRUE(do_timer_isRunning(builder, 2)) << "its aim does not count (column 6 is 0)";
    // The state that started the job is kept in this counter.
    EXPECT_EQ(builder->sSpecialCounters[0], 42);
    EXPECT_EQ(count(320, builder), 1);
    evtHuBuildBot(builder, 329);
    evtHuBuildBot(builder, 329);
    EXPECT_EQ(site->sBuildWork, 200);
    // The building is done: the construction stops.
    site->sState = 2;
    do_builder_workControl(builder);
    EXPECT_EQ(builder->sState, 2);
    EXPECT_FALSE(do_timer_isRunning(builder, 2));
    EXPECT_EQ(count(321, builder), 1);
}

// The reach is 512 inclusive. Both distances end the repair with event 444 and state 2, so the bit
// in lObjAttribs2 is what tells them apart: it is set at 513 and stays clear at 512.
TEST_F(UnitHandlerTest, ARepairTargetBeyondReachEndsTheRepair)
{
    struct Case {
        int16_t distance;
        bool ends;
    };
    for (const Case c : {Case{512, false}, Case{513, true}}) {
        SCOPED_TRACE(c.distance);
        _OBJECT* target = create(kBarrack, 1, int16_t(500 + c.distance), 400);
        // Damaged far below its 1500, so that the repair does not end because the target is whole.
        target->sEnergy = 10;
        _OBJECT* builder = create(kBuildBot, 1, 500, 400);
        builder->sState = 7;
        setRefFromObject(builder->buildTarget, target);
        do_timer_start(builder, 1000, true, 2, false);
        firedEvents().clear();
        do_builder_workControl(builder);
        EXPECT_EQ(count(444, builder), 1) << "ended (far or, near, as the target takes no repair here)";
        EXPECT_EQ(builder->sState, 2);
        EXPECT_EQ((builder->lObjAttribs2 & (1u << 17)) != 0, c.ends) << "given up for the squad";
        EXPECT_FALSE(do_timer_isRunning(builder, 2));
    }
}

TEST_F(UnitHandlerTest, AGoneWorkTargetStopsTheBuilder)
{
    _OBJECT* builder = create(kBuildBot, 1, 500, 400);
    builder->sState = 42;
    // State and counter both at 42 put the builder in the middle of a running job, as a real start
    // would leave it, while buildTarget stays empty.
    builder->sSpecialCounters[0] = 42;
    do_timer_start(builder, 1000, true, 2, false);
    firedEvents().clear();
    do_builder_workControl(builder);
    EXPECT_EQ(builder->sState, 2);
    EXPECT_EQ(count(321, builder), 1);
}

// The delay is 20 - 5 x (size - 1) seconds, but at least 8: three units give 10, four would give 5
// and are held at 8.
TEST_F(UnitHandlerTest, TheArtillerysStrikeDelayShrinksWithTheSquadDownToTheLeast)
{
    const std::vector<std::pair<int32_t, int32_t>> cases = {{1, 20}, {2, 15}, {3, 10}, {4, 8}, {9, 8}};
    for (const auto& [size, seconds] : cases)
        EXPECT_EQ(artilleryStrikeDelay(kArtillery, size), seconds) << size;
}

// A lone artillery counts as a squad of one and waits the full 20 seconds, which the timer holds
// as 20000 ms. Event 382 cancels the strike, and the clients are told of the start and of the stop
// by one message each.
TEST_F(UnitHandlerTest, AStrikeDelayIsMirroredAsATimerStart)
{
    beHost();
    _OBJECT* artillery = create(kArtillery, 1, 500, 400);
    artillery->sOperatingMode = 1;
    evtHuArtillery(artillery, 381);
    EXPECT_TRUE(do_timer_isRunning(artillery, 1));
    EXPECT_EQ(artillery->timers[1].period, 20000);
    EXPECT_EQ(countOpcode(NETMSG_TIMER_START), 1);
    evtHuArtillery(artillery, 382);
    EXPECT_FALSE(do_timer_isRunning(artillery, 1));
    EXPECT_EQ(countOpcode(NETMSG_TIMER_STOP), 1);
}

// Units aboard (collection 0) and reservations (collection 1) share the four places: three aboard
// and one reserved leave nothing for the fifth unit. A second request by the same unit is refused
// too and must not add it to the reservations again.
TEST_F(UnitHandlerTest, TheTransporterRefusesAReservationBeyondItsCapacity)
{
    beHost();
    _OBJECT* transporter = create(kTransporter, 1, 500, 400);
    std::vector<_OBJECT*> units;
    for (int16_t i = 0; i < 5; ++i)
        units.push_back(create(kBuildBot, 1, int16_t(300 + 30 * i), 600));
    // These adds are not expected to send anything: the one COL_ADD counted at the end belongs to
    // the accepted reservation.
    for (int32_t i = 0; i < 3; ++i)
        do_col_add(transporter, 0, units[size_t(i)], false);
    EXPECT_EQ(reqHuTransporter(transporter, units[3], 7, 0).asInteger(), 1);
    EXPECT_EQ(reqHuTransporter(transporter, units[3], 7, 0).asInteger(), 0) << "reserved already";
    EXPECT_EQ(reqHuTransporter(transporter, units[4], 7, 0).asInteger(), 0) << "a fifth";
    EXPECT_EQ(do_obj_getColCount(transporter, 1), 1);
    EXPECT_EQ(reqHuTransporter(transporter, nullptr, 11, 0).asInteger(), 3);
    EXPECT_EQ(countOpcode(NETMSG_COL_ADD), 1);
}

// Request 20 asks whether there is something to unload, and 21 starts the 500 ms clock that drives
// it. The step that puts out the last unit leaves the clock running; it is the next step, finding
// nobody aboard, that stops it.
TEST_F(UnitHandlerTest, UnloadingPutsOutOneUnitPerStepAndStopsWhenEmpty)
{
    _OBJECT* transporter = create(kTransporter, 1, 500, 400);
    std::vector<_OBJECT*> inside;
    for (int16_t i = 0; i < 2; ++i) {
        _OBJECT* unit = create(kBuildBot, 1, 500, 400);
        do_col_add(transporter, 0, unit, false);
        inside.push_back(unit);
    }
    EXPECT_EQ(reqHuTransporter(transporter, nullptr, 20, 0).asInteger(), 1);
    reqHuTransporter(transporter, nullptr, 21, 0);
    EXPECT_TRUE(do_timer_isRunning(transporter, 0));
    EXPECT_EQ(transporter->timers[0].period, 500);
    evtHuTransporter(transporter, 328);
    EXPECT_EQ(do_obj_getColCount(transporter, 0), 1);
    evtHuTransporter(transporter, 328);
    EXPECT_EQ(do_obj_getColCount(transporter, 0), 0);
    EXPECT_TRUE(do_timer_isRunning(transporter, 0));
    evtHuTransporter(transporter, 328);
    EXPECT_FALSE(do_timer_isRunning(transporter, 0)) << "empty: the clock stops";
    for (const _OBJECT* unit : inside)
        EXPECT_EQ(count(380, unit), 1);
}

// Late in a game an unloaded unit still walks off at once: its route steps are due now.
TEST_F(UnitHandlerTest, AUnitUnloadedLateInTheGameAsksForItsWalkNow)
{
    _OBJECT* transporter = create(kTransporter, 1, 500, 400);
    _OBJECT* unit = create(kBuildBot, 1, 500, 400);
    do_col_add(transporter, 0, unit, false);
    // A step's time is a wait from now, so a step stamped with the game time itself would wait
    // 600000 ms and fail the check below.
    setGameTime(600000);
    // Emptying the queue first leaves just the steps that the unloading asks for.
    routeServer().clear();
    evtHuTransporter(transporter, 328);
    EXPECT_EQ(do_obj_getColCount(transporter, 0), 0);
    const std::vector<_ROUTESTEP> steps = routeServer().queue();
    ASSERT_FALSE(steps.empty());
    for (const _ROUTESTEP& step : steps)
        EXPECT_LE(step.time, 0) << "a route step waits " << step.time << " ms";
    routeServer().clear();
}

// 256 / 64 = 4, and the pairs run from 1 up to but not including 4, which makes three pairs or six
// objects. Pair n waits n x 100 ms, so each delay from 100 to 300 occurs twice. The objects belong
// to party 0, not to the bomb's.
TEST_F(UnitHandlerTest, TheClusterBombMakesPairsBesideItsCentreEachWithItsDelay)
{
    _OBJECT* bomb = create(kBomb, 1, 1000, 1000);
    bomb->sDriveDirection = 0;
    const int32_t before = world().mainUsed.lObjectCnt;
    evtHuBomberBomb2(bomb, 322);
    std::vector<int32_t> periods;
    forEachObjectPtr(&world().mainUsed, [&](_OBJECT* o) {
        if (o->sGroup == kDamager) {
            periods.push_back(o->timers[0].period);
            EXPECT_EQ(o->sState, 3);
            EXPECT_EQ(o->sParty, 0);
        }
        return 0;
    });
    EXPECT_EQ(world().mainUsed.lObjectCnt, before + 6) << "pairs 1 to 3 of 256 / 64";
    // Sorting keeps the comparison independent of the order in which the world is walked.
    std::sort(periods.begin(), periods.end());
    EXPECT_EQ(periods, (std::vector<int32_t>{100, 100, 200, 200, 300, 300})) << "no pair that never fires";
}

// The phase is shared by all heavy tanks and moves on by 100 ms with each one set up: 0, 100, 200,
// with clock 1 at half of that. The reset at the start is needed because tanks of an earlier test
// may have moved it on.
TEST_F(UnitHandlerTest, HeavyTanksTakeStaggeredPhasesThatTheLevelStartResets)
{
    resetHandlerPhases();
    std::vector<int32_t> first;
    for (int32_t i = 0; i < 3; ++i) {
        _OBJECT* tank = create(kHeavyTank, 1, int16_t(300 + 40 * i), 400);
        evtHuHTank(tank, 299);
        first.push_back(tank->timers[0].elapsed);
        EXPECT_EQ(tank->timers[1].elapsed, first.back() / 2);
        EXPECT_EQ(tank->timers[2].period, 10000);
    }
    EXPECT_EQ(first, (std::vector<int32_t>{0, 100, 200}));
    resetHandlerPhases();
    _OBJECT* again = create(kHeavyTank, 1, 600, 400);
    evtHuHTank(again, 299);
    EXPECT_EQ(again->timers[0].elapsed, 0);
}

// The new period varies from one restart to the next, so the test draws twenty and checks the
// bounds, 10000 included and 20000 excluded, instead of one value.
TEST_F(UnitHandlerTest, AHeavyTanksBurstClockRestartsWithTenToTwentySeconds)
{
    _OBJECT* tank = create(kHeavyTank, 1, 300, 400);
    for (int32_t i = 0; i < 20; ++i) {
        evtHuHTank(tank, 329);
        EXPECT_GE(tank->timers[2].period, 10000);
        EXPECT_LT(tank->timers[2].period, 20000);
    }
    EXPECT_EQ(count(358, tank), 0) << "item 69 not enabled";
}

}  // namespace
