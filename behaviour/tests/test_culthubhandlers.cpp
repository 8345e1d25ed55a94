// Tests of the cult's hub, slaves and transporter on small worlds: the hub's levels, income and
// releases, the slaves' commands and their swarm, the transporter's door and points, and what the
// host tells its clients of them.
#include "behaviour/economy/resnetworks.h"
#include "behaviour/handlers/combathandlers.h"
#include "behaviour/handlers/handlerpatterns.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/state/referencevectors.h"
#include "commands/input/itifchoice.h"
#include "commands/input/selectioncalls.h"
#include "commands/protocol/netmsgids.h"
#include "commands/session/localparty.h"
#include "commands/tests/fakeshell.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "objects/records/typeprops.h"
#include "movement/routeserver.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/targetlinks.h"
#include "objects/records/objext.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kBlueField = 10;
constexpr int16_t kMaster = 20;    // class 3 with column 102: a slave master
constexpr int16_t kFoe = 21;
constexpr int16_t kHub = 684;
constexpr int16_t kHubLevelless = 686;  // a holder row without slaves per level
constexpr int16_t kSlave = 687;
constexpr int16_t kCuTransporter = 715;
constexpr int16_t kSlaveWeapon = 749;  // the slaves' blast: a weapon row for ground targets
constexpr int16_t kColVulnerable = 106;
constexpr int16_t kColUnitEnergyFactor = 413;
constexpr int16_t kColEnablingItem = 94;

// Sets up a world for the hub, the slaves and the transporter, with hostile parties 1 and 2 and
// the slave item enabled. Both hub rows share one request handler; they differ in the slaves
// needed per level, three against none. The tests send the timers' events by hand and read
// collections, counters, events and network messages.
class CultHubHandlerTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        // The cells are built one by one because the list mixes whole numbers with a float. The
        // tests rely on the last three: 2.0 income per level, 3 slaves per level, and 5 seconds
        // between income steps, seen as a timer period of 5000.
        const CIdbWriterCell hubParams = CIdbWriterCell::makeList(
            {CIdbWriterCell::makeLong(12), CIdbWriterCell::makeFloat(2.0f), CIdbWriterCell::makeLong(3),
             CIdbWriterCell::makeLong(5)});
        const int32_t hubRequests = handlerTable().add(HandlerKind::Request, &reqCuHub, "reqCuHub");
        TypeTable()
            .set(kBlueField, 98, {1})
            .set(kBlueField, 1, {1000})
            .set(kBlueField, 399, {1})
            .set(kMaster, 98, {3})
            .set(kMaster, 102, {1})
            .set(kMaster, 480, {1})
            .set(kFoe, 98, {3})
            .set(kFoe, 1, {300})
            .set(kFoe, kColVulnerable, {1})
            .set(kHub, 98, {4})
            .set(kHub, 1, {1500})
            .setCell(kHub, kColHandlerParams, hubParams)
            .set(kHub, 96, {1})
            .set(kHub, 107, {1})
            .set(kHub, 117, {100})
            .set(kHub, kColRequestHandler, {hubRequests})
            .set(kHubLevelless, 98, {4})
            .set(kHubLevelless, kColHandlerParams, {12, 2, 0, 5})
            .set(kHubLevelless, kColRequestHandler, {hubRequests})
            .set(kSlave, 98, {3})
            .set(kSlave, 1, {180})
            .set(kSlave, 9, {0, -40})
            .set(kSlave, kColVulnerable, {1})
            .set(kSlave, kColHandlerParams, {96, 150})
            .set(kSlave, kColEnablingItem, {kSlave})
            .set(kSlave, 480, {1})
            .set(kSlaveWeapon, 98, {2})
            .set(kSlaveWeapon, 469, {0})
            .set(kCuTransporter, 98, {3})
            .set(kCuTransporter, kColHandlerParams, {4})
            .set(kMainStore, 96, {1})
            .set(kMainStore, 107, {1})
            .set(kMainStore, 117, {100})
            .setFloats(kSettingsRow, 376, {1.0f, 0.5f})
            .setFloat(kSettingsRow, kColUnitEnergyFactor, 1.0f)
            .load();
        for (_PARTY& party : g_parties) {
            party.itemStates.assign(g_itemDb.items.size(), 0);
            // The slave row names itself as its enabling item, so this entry has to be at state 2
            // for the slave to count as enabled, in each party.
            party.itemStates[kSlave] = 2;
        }
        g_partyRelations.reset();
        g_partyRelations.set(1, 2, CPartyRelations::kHostile);
        g_partyRelations.set(2, 1, CPartyRelations::kHostile);
        fillDirectionTables();
    }
    void TearDown() override
    {
        resNetworks().deleteAll();
        g_partyRelations.reset();
        // One test moves the clock to ten minutes and several leave route requests behind. Both
        // are shared state, so they are reset here to keep later tests from starting with them.
        setGameTime(0);
        routeServer().clear();
        GroupWorldTest::TearDown();
    }
    int32_t count(int32_t event, const _OBJECT* object)
    {
        return int32_t(std::count_if(firedEvents().begin(), firedEvents().end(),
                                     [&](const auto& e) { return e.second == event && e.first == object->sObjNr; }));
    }
    // Looks at a single stream. Messages of the other streams are not counted, so a check on a
    // client's requests has to name the Immediate stream.
    int32_t countOpcode(uint16_t opcode, NetStream stream = NetStream::Scheduled)
    {
        const std::vector<uint16_t> all = opcodes(stream);
        return int32_t(std::count(all.begin(), all.end(), opcode));
    }
    // A hub holding n slaves in collection 0.
    _OBJECT* hubWith(int32_t n, int16_t type = kHub, int16_t x = 1000)
    {
        _OBJECT* hub = create(type, 1, x, 1000);
        // Set by hand because the hub earns nothing while it is not selectable.
        hub->bSelectable = 1;
        for (int32_t i = 0; i < n; ++i)
            admit(hub);
        return hub;
    }
    // Entering takes two requests in this order: 7 reserves a place and 6 takes the slave in. Each
    // must answer 1, so a hub that refuses fails the test here and not later at a puzzling count.
    _OBJECT* admit(_OBJECT* hub)
    {
        _OBJECT* slave = create(kSlave, 1, int16_t(hub->fSubX + 50), int16_t(hub->fSubY + 50));
        EXPECT_EQ(reqCuHub(hub, slave, 7, 0).asInteger(), 1);
        EXPECT_EQ(reqCuHub(hub, slave, 6, 0).asInteger(), 1);
        return slave;
    }
};

// The level is the slave count divided by three, rounded down, and one 328 walks the whole way to
// it. Each step on the way fires its own event, so a jump over several levels shows as a list of
// events in order.
TEST_F(CultHubHandlerTest, TheHubStepsItsLevelByFullGroupsWithOneEventPerStep)
{
    _OBJECT* hub = hubWith(7);
    // Admitting slaves may have fired events of its own, so the record starts afresh before the
    // list is compared.
    firedEvents().clear();
    evtCuHub(hub, 328);
    EXPECT_EQ(hub->sSpecialCounters[0], 2);
    // Seven slaves make two full groups, so the level goes from 0 to 1 with 312 and from 1 to 2
    // with 310.
    EXPECT_EQ(eventsOf(hub), (std::vector<int32_t>{312, 310}));
    admit(hub);
    evtCuHub(hub, 328);
    EXPECT_EQ(hub->sSpecialCounters[0], 2) << "eight are still two groups";
    admit(hub);
    firedEvents().clear();
    evtCuHub(hub, 328);
    EXPECT_EQ(hub->sSpecialCounters[0], 3);
    // The ninth slave fills the third group. Only the step from 2 to 3 is announced, not the
    // levels already reached.
    EXPECT_EQ(eventsOf(hub), (std::vector<int32_t>{316}));
    // All leave at once: three steps down, one event each.
    do_col_clear(hub, 0, false);
    firedEvents().clear();
    evtCuHub(hub, 328);
    EXPECT_EQ(eventsOf(hub), (std::vector<int32_t>{315, 314, 311}));
    EXPECT_EQ(hub->sSpecialCounters[0], 0);

    // Without slaves per level the hub stays at level 0 whatever it holds.
    _OBJECT* levelless = hubWith(5, kHubLevelless, 2000);
    firedEvents().clear();
    evtCuHub(levelless, 328);
    // The group size of this row is 0, which cannot divide a count, so five slaves still give
    // level 0 and no events.
    EXPECT_EQ(levelless->sSpecialCounters[0], 0);
    EXPECT_TRUE(eventsOf(levelless).empty());
}

// One 328 pays the income per level times the level, and the field under the hub loses as much
// energy as the network gained. Seven slaves give level 2, so 2 × 2 = 4 goes into stock and the
// field drops from 1000 to 996.
TEST_F(CultHubHandlerTest, TheHubEarnsItsResourcesKindByLevelOnlyWhatTheNetworkTakes)
{
    // Host mode has to be on before event 299, because the new parent link is then also sent to
    // the clients, which the opcode check below looks for.
    beHost();
    // The field must exist before the hub gets 299, the event on which it takes the field as its
    // parent. Until the hub goes, the field cannot be selected.
    _OBJECT* field = create(kBlueField, 0, 1000, 1040);
    _OBJECT* hub = hubWith(7);
    evtCuHub(hub, 299);
    CResNetwork* network = resNetworks().network(hub->sResNetIndex);
    ASSERT_NE(network, nullptr) << "the hub's network is its party's main network";
    EXPECT_EQ(getRefObjectLive(hub->parentRef), field);
    EXPECT_EQ(field->bSelectable, 0);
    EXPECT_EQ(count(356, field), 1);
    EXPECT_EQ(hub->timers[0].period, 5000);
    EXPECT_EQ(hub->timers[2].period, 500);
    EXPECT_GE(countOpcode(NETMSG_SETPARENT), 1);

    evtCuHub(hub, 328);
    EXPECT_FLOAT_EQ(network->stock.fBlue, 4.0f) << "2 per level at level 2";
    EXPECT_FLOAT_EQ(network->stock.fGreen + network->stock.fRed + network->stock.fYellow, 0.0f);
    EXPECT_EQ(field->sEnergy, 996);

    // The income would again be 4, but the stock stops at 100. The network takes 2, so the field
    // pays 2 and falls from 996 to 994.
    network->stock.fBlue = 98.0f;  // room for 2
    evtCuHub(hub, 328);
    EXPECT_FLOAT_EQ(network->stock.fBlue, 100.0f);
    EXPECT_EQ(field->sEnergy, 994) << "drained only by what the network took";

    network->stock.fBlue = 0.0f;
    // With no energy left the field still yields: the second value of settings column 376 is 0.5,
    // so 4 × 0.5 = 2.
    field->sEnergy = 0;
    evtCuHub(hub, 328);
    EXPECT_FLOAT_EQ(network->stock.fBlue, 2.0f) << "an exhausted resource yields by the settings factor";

    hub->sState = 1;  // under construction: not selectable
    evtCuHub(hub, 328);
    EXPECT_FLOAT_EQ(network->stock.fBlue, 2.0f) << "an unselectable hub earns nothing";

    // Event 295 ends the hub's hold on the field: the field becomes selectable again and gets 359,
    // the counterpart of the 356 it got when taken.
    evtCuHub(hub, 295);
    EXPECT_EQ(field->bSelectable, 1);
    EXPECT_EQ(count(359, field), 1);
}

// Releasing has two stages. The request moves slaves from collection 0 to collection 2, where they
// wait inside, and each later 329 lets one of them out.
TEST_F(CultHubHandlerTest, ReleaseOneGroupLetsOutAGroupOrTheRestAndTheTimerOneEachPeriod)
{
    struct Case {
        int16_t type;
        int32_t inside;
        int32_t released;
    };
    // Two slaves are less than a group, so both go. Of seven, one group of three goes. With a
    // group size of 0 there are no groups to count, and all five go.
    const Case cases[] = {{kHub, 2, 2}, {kHub, 7, 3}, {kHubLevelless, 5, 5}};
    int16_t x = 600;
    for (const Case& c : cases) {
        _OBJECT* hub = hubWith(c.inside, c.type, x);
        // Earlier hubs stay in the world, so each new one stands 600 further east.
        x = int16_t(x + 600);
        reqCuHub(hub, nullptr, 21, 1168);
        EXPECT_EQ(do_obj_getColCount(hub, 2), c.released) << c.inside;
        // Slaves waiting to leave still count as inside: with seven slaves, three wait in
        // collection 2 and four remain in collection 0, and request 11 answers 7. Request 13
        // answers the waiting ones.
        EXPECT_EQ(reqCuHub(hub, nullptr, 11, 0).asInteger(), c.inside);
        EXPECT_EQ(reqCuHub(hub, nullptr, 13, 0).asInteger(), c.released);
    }
    _OBJECT* hub = hubWith(4, kHub, 3000);
    reqCuHub(hub, nullptr, 21, 1169);
    EXPECT_EQ(do_obj_getColCount(hub, 2), 4);
    EXPECT_EQ(do_obj_getColCount(hub, 0), 0);
    // Fetched before 329 takes it out of the collection; the checks below follow this slave
    // outside.
    _OBJECT* first = do_col_first(hub, 2);
    // Ten minutes into the game the slave's walk is still asked for now, not ten minutes on.
    setGameTime(600000);
    // Leaves the queue holding only what the next event asks for.
    routeServer().clear();
    evtCuHub(hub, 329);
    const std::vector<_ROUTESTEP> steps = routeServer().queue();
    // An empty queue would let the loop below pass without having checked anything.
    ASSERT_FALSE(steps.empty());
    for (const _ROUTESTEP& step : steps)
        EXPECT_LE(step.time, 0) << "a route step waits " << step.time << " ms";
    EXPECT_EQ(do_obj_getColCount(hub, 2), 3);
    EXPECT_FLOAT_EQ(first->fSubX, hub->fSubX);
    // The 40 comes from the slave row's column 9, which holds -40: with the hub at y 1000 the
    // slave appears at 1040.
    EXPECT_FLOAT_EQ(first->fSubY, hub->fSubY + 40.0f);
    EXPECT_EQ(getRefObjectLive(first->parentRef), hub);
    // It walks on straight down by 256, here from 1040 to 1296. Its parent is still the hub it
    // came from.
    EXPECT_EQ(first->sMoveTargetY, int16_t(first->fSubY) + 256);
}

// The request acts on the object it is given and never looks at the selection. Away from a client
// it moves the slaves itself; on a client it leaves the collections alone and sends a message.
TEST_F(CultHubHandlerTest, AClientsReleaseNamesTheHubItWasPutToAndTheHostReleasesOnlyThatHub)
{
    _OBJECT* asked = hubWith(3, kHub, 1000);
    _OBJECT* other = hubWith(3, kHub, 2000);
    other->bSelected = 1;  // the local selection holds another hub
    reqCuHub(asked, nullptr, 21, 1168);
    EXPECT_EQ(do_obj_getColCount(asked, 2), 3);
    EXPECT_EQ(do_obj_getColCount(other, 2), 0);

    // From here on the machine is a client, so the hubs above were released locally and the one
    // below is not.
    beClient();
    _OBJECT* remote = hubWith(3, kHub, 3000);
    // A client's object stands for one on the host, so it gets the host's number before a message
    // about it goes out.
    remote->sHostObjNr = 77;
    reqCuHub(remote, nullptr, 21, 1168);
    reqCuHub(remote, nullptr, 21, 1169);
    EXPECT_EQ(do_obj_getColCount(remote, 2), 0) << "the client only asks";
    EXPECT_EQ(countOpcode(NETMSG_RELEASESQUAD, NetStream::Immediate), 1);
    EXPECT_EQ(countOpcode(NETMSG_RELEASEALLUNITS, NetStream::Immediate), 1);
}

// Request 30 finds the target squad through a link held by a member of the slave squad, then deals
// its members out in turn. With six slaves and four foes the fifth slave starts again at the first
// foe.
TEST_F(CultHubHandlerTest, ASentSwarmSpreadsOverTheTargetSquadAndASlaveIdleAtItsGoalExplodes)
{
    _OBJECT* master = create(kMaster, 1, 1000, 1000);
    std::vector<_OBJECT*> slaves;
    for (int32_t i = 0; i < 6; ++i) {
        slaves.push_back(create(kSlave, 1, int16_t(1020 + 20 * i), 1000));
        appendToCmdGroup(slaves.back(), master, false, false, false);
    }
    std::vector<_OBJECT*> foes;
    for (int32_t i = 0; i < 4; ++i) {
        foes.push_back(create(kFoe, 2, int16_t(2000 + 30 * i), 1400));
        if (i > 0)
            appendToCmdGroup(foes.back(), foes[0], false, false, false);
    }
    EXPECT_EQ(reqCuSlave(slaves[0], nullptr, 30, 0).asInteger(), 0) << "no target yet";
    // The link sits on the third slave and points at the second foe, while the request goes to the
    // first slave. The link therefore only picks the squad: the dealing still begins with its
    // leader.
    setLinkedObject(slaves[2], foes[1]);
    EXPECT_EQ(reqCuSlave(slaves[0], nullptr, 30, 0).asInteger(), 1);
    const std::vector<size_t> spread = {0, 1, 2, 3, 0, 1};
    for (size_t j = 0; j < slaves.size(); ++j) {
        // Slave j gets foe j modulo 4, so slaves 4 and 5 double up on foes 0 and 1.
        EXPECT_EQ(getLinkedObject(slaves[j]), foes[spread[j]]) << j;
        EXPECT_EQ(slaves[j]->sOperatingMode, 1);
        EXPECT_EQ(slaves[j]->bSelectable, 0);
        EXPECT_TRUE(do_timer_isRunning(slaves[j], 3));
    }
    // The master announces the swarm once, however many slaves it sends.
    EXPECT_EQ(count(356, master), 1);

    // Standing idle at its goal with no foe near, it destroys itself at the next check.
    _OBJECT* slave = slaves[0];
    // Far from the foes, which stand from x 2000 on at y 1400, so none of them is near enough to
    // count.
    slave->fSubX = 600;
    slave->fSubY = 600;
    slave->sState = 2;
    // A route still being waited for would contradict the idle state set above, so pending
    // requests are withdrawn first.
    routeServer().cancelRouteRequests(*slave);
    firedEvents().clear();
    evtCuSlave(slave, 397);
    EXPECT_EQ(slave->sEnergy, 0);
    EXPECT_EQ(count(557, slave), 1);
}

// The player selects the slave master's squad and right-clicks a foe: the squad takes it as its
// target, and the squad's action then sends the slaves at it.
TEST_F(CultHubHandlerTest, AClickOnAFoeGivesTheSlaveSquadItsTargetForTheSwarm)
{
    FakeShell shell;
    // The view has to cover the foe at (2000, 1400), because the mouse position below is given in
    // the same coordinates.
    shell.gameView = {0, 0, 3000, 3000};
    // The shell is a local object installed by address, so it must be uninstalled before this test
    // returns.
    installGameShell(&shell);
    setLocalParty(1);
    cui_enable(true);
    _OBJECT* master = create(kMaster, 1, 1000, 1000);
    master->bSelectable = 1;
    std::vector<_OBJECT*> slaves;
    for (int32_t i = 0; i < 3; ++i) {
        slaves.push_back(create(kSlave, 1, int16_t(1020 + 20 * i), 1000));
        slaves.back()->bSelectable = 1;
        appendToCmdGroup(slaves.back(), master, false, false, false);
    }
    _OBJECT* foe = create(kFoe, 2, 2000, 1400);
    // Near their master the slaves carry their blast (the squad's shield flag, the 2 s check).
    do_squad_setShieldFlag(master, true);
    for (_OBJECT* slave : slaves)
        evtCuSlave(slave, 330);
    // The rows give the slaves no weapon; it is event 330 under the squad's shield flag that puts
    // it on them, and the attack needs it.
    ASSERT_EQ(slaves[0]->sWeaponType, kSlaveWeapon);
    // Selecting one slave stands for selecting the squad: after the click the whole squad has the
    // target.
    cui_selectObject(slaves[1]);
    ASSERT_FALSE(cui_collectSelected().empty());
    shell.mouseX = 2000;
    shell.mouseY = 1400;
    EXPECT_EQ(queryItifCursor(foe), 3) << "the attack cursor";
    executeItifAtMouse(foe);
    // Asked of a slave other than the one selected, which shows that the click reached the squad.
    // There is one foe, so the dealing gives it to each of the three slaves.
    EXPECT_EQ(reqCuSlave(slaves[0], nullptr, 30, 0).asInteger(), 1) << "the squad has a target";
    for (_OBJECT* slave : slaves) {
        EXPECT_EQ(getLinkedObject(slave), foe);
        EXPECT_EQ(slave->sOperatingMode, 1);
    }
    cui_deselectAll();
    installGameShell(nullptr);
}

// Request 4 answers with the command a click on the other object would give, or null when there is
// none, as for the enemy's hub.
TEST_F(CultHubHandlerTest, TheSlaveOffersHubTransporterBuildAndRepairCommands)
{
    _OBJECT* slave = create(kSlave, 1, 500, 500);
    _OBJECT* hub = create(kHub, 1, 700, 500);
    _OBJECT* transporter = create(kCuTransporter, 1, 800, 500);
    _OBJECT* foeHub = create(kHub, 2, 900, 500);
    EXPECT_EQ(reqCuSlave(slave, hub, 4, 0).asCommand(), &ITIF_EnterHub);
    // Below its full 1500 the hub can also be repaired, so the answer changes from plain entering
    // to the combined command.
    hub->sEnergy = 100;
    EXPECT_EQ(reqCuSlave(slave, hub, 4, 0).asCommand(), &ITIF_RepairOrEnterHub);
    EXPECT_EQ(reqCuSlave(slave, transporter, 4, 0).asCommand(), &ITIF_EnterTransporter);
    EXPECT_EQ(reqCuSlave(slave, foeHub, 4, 0).asCommand(), nullptr);
}

TEST_F(CultHubHandlerTest, TheCultTransportersWaitingPointIsOnePointTwoTimesTheDockingPoint)
{
    _OBJECT* cult = create(kCuTransporter, 1, 1000, 1000);
    int16_t dockX = 0;
    int16_t dockY = 0;
    int16_t waitX = 0;
    int16_t waitY = 0;
    // Request 1 gives the docking point and 8 the waiting point; both write through the references
    // and report whether they had a pair to give.
    ASSERT_TRUE(reqCuTransporter(cult, nullptr, 1, 0).asPointPair(dockX, dockY));
    ASSERT_TRUE(reqCuTransporter(cult, nullptr, 8, 0).asPointPair(waitX, waitY));
    int16_t x = 0;
    int16_t y = 0;
    transporterDockingOffset(*cult, 1.2f, x, y);
    EXPECT_EQ(waitX, x);
    EXPECT_EQ(waitY, y);
    // The same object goes to the human handler, so the factor alone makes the difference: 3.0
    // there against 1.2 for the cult.
    transporterDockingOffset(*cult, 3.0f, x, y);
    int16_t humanX = 0;
    int16_t humanY = 0;
    reqHuTransporter(cult, nullptr, 8, 0).asPointPair(humanX, humanY);
    EXPECT_EQ(humanX, x);
    EXPECT_EQ(humanY, y);

    // The door: a reservation opens it, a stop closes it, a mode switch closes it as 2 and the
    // switch's event list is held back until 396.
    _OBJECT* unit = create(kFoe, 1, 1100, 1000);
    EXPECT_EQ(reqCuTransporter(cult, unit, 7, 0).asInteger(), 1);
    // The reservation by itself is not yet the opening: 330 is the check that sees it, sets the
    // door counter to 1 and fires 301.
    evtCuTransporter(cult, 330);
    EXPECT_EQ(cult->sSpecialCounters[0], 1);
    EXPECT_EQ(count(301, cult), 1);
    evtCuTransporter(cult, 305);
    EXPECT_EQ(cult->sSpecialCounters[0], 0);
    EXPECT_EQ(count(297, cult), 1);
    // The stop has just closed the door, so it is opened by hand to let the mode switch close it
    // from the open state.
    cult->sSpecialCounters[0] = 1;
    evtCuTransporter(cult, 304);
    EXPECT_EQ(cult->sSpecialCounters[0], 2);
    // The handler's return value decides whether the event goes on to its list. While the counter
    // is 2 it answers false for 308, and after 396 it answers true.
    EXPECT_FALSE(evtCuTransporter(cult, 308));
    evtCuTransporter(cult, 396);
    EXPECT_TRUE(evtCuTransporter(cult, 308));
}

}  // namespace
