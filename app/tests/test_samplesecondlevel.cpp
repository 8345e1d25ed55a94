// The second sample level, where the second race (party 1) meets the cult (party 2), run headless as
// the dedicated server runs it: the level places both races' objects from its sources; a worker
// harvests the field beside its station and delivers the load there, and raises a shield module it
// puts down; the cult's slaves walk into
// their hub, which earns from them and lets them out again in a group that walks on below its
// exit; the lab researches the shield upgrade and both shield modules raise their shields; the
// teleporter lets out the units inside one a second; the spawn pit breeds spawn that stay by it; the reserve converts the cult's green stock; the
// cultists convert the trooper squad; the slave master's squad sends its slaves as a swarm at the
// troopers, where they blow themselves up. Two runs end alike, state by state.
#include "app/control/appgameshell.h"
#include "app/input/mouse.h"
#include "app/tests/recordhash.h"
#include "app/view/viewposition.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "behaviour/buildings/buildingupdate.h"
#include "behaviour/economy/itemenablestates.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/orders/squadactions.h"
#include "behaviour/party/party.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/state/objecttimers.h"
#include "commands/gameshell.h"
#include "commands/input/itifchoice.h"
#include "commands/input/selectioncalls.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/session/localparty.h"
#include "behaviour/events/events.h"
#include "objects/orders/targetlinks.h"
#include "app/typedata/idtables.h"
#include "objects/placed/opsobjects.h"
#include "objects/placed/opstable.h"
#include "objects/processing/objectentry.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace zq;

namespace {

constexpr int32_t kTick = 40;
constexpr int32_t kTicks = 1500;  // a minute of game time
constexpr int16_t kTypeSpawn = 854;
constexpr int16_t kTypeSlave = 687;
constexpr uint32_t kAttr3OffMap = 1u << 26;
constexpr uint32_t kAttr3NotBuiltSite = 1u << 22;
constexpr int16_t kItemReserve = 1004;
constexpr int32_t kActionReleaseGroup = 1168;
constexpr int32_t kActionConvertGreen = 1001;
constexpr int32_t kEventCultistStartsFiring = 381;
constexpr int16_t kColAnchor = 9;
constexpr int16_t kItemShields = 981;
constexpr uint32_t kAttr3Shield = 1u << 17;
const int32_t kModules[] = {8, 9};
constexpr int32_t kLab = 7;
constexpr int32_t kTeleporter = 10;
constexpr int32_t kTeleported[] = {11, 3};  // the reaper and the second worker  // a released slave comes out at the hub's position minus these

// A placed object of the level source (tools/gamedata/skirmish2_objects.txt). Squad members share
// their leader's opsid; the field of group 9 is the green resource of this ground (699).
struct Placed {
    int32_t opsId;
    int16_t type, party, x, y;
};
const Placed kPlaced[] = {{1, 334, 1, 256, 960},   {2, 324, 1, 384, 928},    {7, 333, 1, 256, 704},
                          {8, 335, 1, 512, 768},   {10, 856, 1, 256, 1280},  {11, 348, 1, 480, 992},
                          {21, 684, 2, 1792, 1024}, {22, 687, 2, 1664, 896}, {31, 691, 2, 1856, 1344},
                          {32, 853, 2, 1600, 1536}, {33, 715, 2, 1728, 768}, {42, 699, 0, 704, 1216}};
constexpr int32_t kTroopers = 4;
constexpr int32_t kCultists = 28;
const int32_t kSlaves[] = {22, 23, 24, 25, 26, 27};

struct SecondLevelRun {
    std::vector<std::string> misplaced;
    int32_t troopers = 0;
    int32_t cultists = 0;
    // The worker's harvest: the field's energy.
    int32_t fieldBefore = 0;
    int32_t fieldAfter = 0;
    // Party 1's green stock before the harvest and after the worker's deliveries.
    float party1Before = 0.0f;
    float party1After = 0.0f;
    // The hub: slaves inside at most, its highest level, party 2's green stock while they were in.
    int32_t housedMost = 0;
    int32_t hubLevelMost = 0;
    float party2BeforeHub = 0.0f;
    float party2AfterHub = 0.0f;
    int32_t housedAfterRelease = 0;
    // The slaves back on the map after the release, found by their records: a released slave is
    // filed under a new opsid.
    int32_t releasedOnMap = 0;
    // How far below its exit point the released slave that walked least stands at the end.
    float releasedLeastDrop = 1e9f;
    // The buildings without storage join party 1's network, so they can be used.
    std::vector<int32_t> unselectable;
    // The modules' shields: up before the research, up after it.
    int32_t shieldsBefore = 0;
    int32_t shieldsAfter = 0;
    // The teleporter with two units inside: how many are inside after each second, and how many of
    // them stand on the map by it at the end.
    std::vector<int32_t> teleporterInside;
    int32_t teleportedOnMap = 0;
    // The spawn pit's spawn and how far the farthest strayed from it.
    int32_t spawn = 0;
    float spawnFarthest = 0.0f;
    // The reserve: party 2's green before and after one conversion.
    float greenBeforeConversion = 0.0f;
    float greenAfterConversion = 0.0f;
    // The trooper squad's parties after twenty seconds of the cultists' conversion.
    std::vector<int16_t> convertedParties;
    uint64_t hash = 0;
};

float partyGreen(int16_t party)
{
    const CResNetwork* home = resNetworks().mainOfParty(party);
    return home ? home->stock.fGreen : 0.0f;
}

float partyTotal(int16_t party)
{
    const CResNetwork* home = resNetworks().mainOfParty(party);
    return home ? home->stock.fGreen + home->stock.fRed + home->stock.fBlue + home->stock.fYellow : 0.0f;
}

void advance(int32_t ticks)
{
    for (int32_t i = 0; i < ticks; ++i)
        test::AdvanceGameFrame(kTick);
}

class SampleSecondLevelTest : public test::SampleServerTest {
protected:
    SecondLevelRun run()
    {
        SecondLevelRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        StartLevelSteps("Levels\\skirmish2.ini", "Cult Ford", 1);
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        test::AdvanceGameFrame(kTick);
        for (const Placed& p : kPlaced) {
            const _OBJECT* o = findObjectByOpsId(p.opsId);
            if (!o || o->sGroup != p.type || o->sParty != p.party || int(o->fSubX) != p.x || int(o->fSubY) != p.y)
                r.misplaced.push_back("opsid " + std::to_string(p.opsId));
        }
        r.troopers = int32_t(squadMembersOrSelf(findObjectByOpsId(kTroopers)).size());
        for (int32_t opsId : {kModules[0], kModules[1], kTeleporter}) {
            if (const _OBJECT* o = findObjectByOpsId(opsId); !o || !do_obj_isSelectable(o))
                r.unselectable.push_back(opsId);
        }
        r.cultists = int32_t(squadMembersOrSelf(findObjectByOpsId(kCultists)).size());

        // The worker harvests the field beside its station; the slaves walk into their hub.
        _OBJECT* worker = findObjectByOpsId(2);
        _OBJECT* field = findObjectByOpsId(42);
        _OBJECT* hub = findObjectByOpsId(21);
        r.fieldBefore = field ? field->sEnergy : 0;
        r.party1Before = partyGreen(1);
        if (worker && field)
            CGroupCmdUtils::addHarvest(worker, field, 0);
        r.party2BeforeHub = partyTotal(2);
        std::vector<_OBJECT*> slaves;
        for (int32_t opsId : kSlaves) {
            if (_OBJECT* slave = findObjectByOpsId(opsId); slave && hub) {
                slaves.push_back(slave);
                CGroupCmdUtils::addEnterHub(slave, hub, 0);
            }
        }
        for (int32_t tick = 0; tick < kTicks; ++tick) {
            test::AdvanceGameFrame(kTick);
            if (hub) {
                r.housedMost = std::max(r.housedMost, do_obj_request(hub, nullptr, kReqHeldCount, 0).asInteger());
                r.hubLevelMost = std::max<int32_t>(r.hubLevelMost, hub->sSpecialCounters[0]);
            }
            if (_OBJECT* pit = findObjectByOpsId(32)) {
                forEachObjectPtr(&world.mainUsed, [&](_OBJECT* o) {
                    if (!o->bDeleted && o->sGroup == kTypeSpawn)
                        r.spawnFarthest = std::max(r.spawnFarthest, std::hypot(o->fSubX - pit->fSubX, o->fSubY - pit->fSubY));
                    return 0;
                });
            }
        }
        r.fieldAfter = field ? field->sEnergy : 0;
        r.party1After = partyGreen(1);
        r.party2AfterHub = partyTotal(2);
        forEachObjectPtr(&world.mainUsed, [&](_OBJECT* o) {
            if (!o->bDeleted && o->sGroup == kTypeSpawn && o->sParty == 2)
                ++r.spawn;
            return 0;
        });

        // The lab researches the shield upgrade (ten seconds); the modules then charge for four.
        auto shieldsUp = [] {
            int32_t up = 0;
            for (int32_t opsId : kModules)
                if (const _OBJECT* m = findObjectByOpsId(opsId); m && (m->lObjAttribs3 & kAttr3Shield))
                    ++up;
            return up;
        };
        r.shieldsBefore = shieldsUp();
        if (_OBJECT* lab = findObjectByOpsId(kLab)) {
            do_obj_setResearchItem(lab, kItemShields);
            lab->sActivity = kActivityResearch;
        }
        advance(16000 / kTick);
        r.shieldsAfter = shieldsUp();

        // Two units go into the teleporter; it lets one out each second.
        _OBJECT* teleporter = findObjectByOpsId(kTeleporter);
        std::vector<_OBJECT*> teleported;
        for (int32_t opsId : kTeleported) {
            if (_OBJECT* unit = findObjectByOpsId(opsId); unit && teleporter) {
                do_obj_setOnMap(unit, false, true);
                do_col_add(teleporter, 0, unit, true);
                teleported.push_back(unit);
            }
        }
        for (int32_t second = 0; second < 3 && teleporter; ++second) {
            advance(1000 / kTick);
            r.teleporterInside.push_back(do_obj_getColCount(teleporter, 0));
        }
        for (const _OBJECT* unit : teleported) {
            if (!(unit->lObjAttribs3 & kAttr3OffMap) &&
                std::hypot(unit->fSubX - teleporter->fSubX, unit->fSubY - teleporter->fSubY) < 256.0f)
                ++r.teleportedOnMap;
        }

        // The hub lets its slaves out as a group, one each release period.
        if (hub)
            do_obj_request(hub, nullptr, kReqRunAction, kActionReleaseGroup);
        advance(250);
        if (hub)
            r.housedAfterRelease = do_obj_request(hub, nullptr, kReqHeldAndQueuedCount, 0).asInteger();
        for (const _OBJECT* slave : slaves) {
            if (slave->sGroup == kTypeSlave && !slave->bDeleted && !slave->bDestroyed && !(slave->lObjAttribs3 & kAttr3OffMap)) {
                ++r.releasedOnMap;
                if (hub) {
                    const float exitY = hub->fSubY - float(typeLong(kTypeSlave, kColAnchor, 1));
                    r.releasedLeastDrop = std::min(r.releasedLeastDrop, slave->fSubY - exitY);
                }
            }
        }

        // The reserve, once its item is enabled, converts green of the party's stock.
        setItemEnableState(kItemReserve, 2, kItemStateEnabled);
        r.greenBeforeConversion = partyGreen(2);
        if (_OBJECT* reserve = findObjectByOpsId(31))
            do_obj_request(reserve, nullptr, kReqRunAction, kActionConvertGreen);
        advance(1);
        r.greenAfterConversion = partyGreen(2);

        // The cultists in their converting mode, linked to the trooper squad, start firing at it: every
        // step of their conversion adds to the squad's count until it changes to their party.
        _OBJECT* cultist = findObjectByOpsId(kCultists);
        _OBJECT* trooper = findObjectByOpsId(kTroopers);
        if (cultist && trooper) {
            cultist->sOperatingMode = 1;
            setLinkedObject(cultist, trooper);
            do_event_fire(cultist, kEventCultistStartsFiring, false);
        }
        advance(20000 / kTick);
        for (_OBJECT* member : squadMembersOrSelf(trooper))
            r.convertedParties.push_back(member->sParty);
        advance(50);
        r.hash = worldHash(world);
        sample.end();
        return r;
    }
};

TEST_F(SampleSecondLevelTest, TheSecondRaceAndTheCultBuildGatherAndProduceByTheirOwnRules)
{
    const SecondLevelRun first = run();
    EXPECT_TRUE(first.misplaced.empty()) << "misplaced: " << (first.misplaced.empty() ? "" : first.misplaced.front());
    EXPECT_EQ(first.troopers, 3) << "party 1's squad of shield troopers";
    EXPECT_EQ(first.cultists, 3) << "party 2's squad of cultists";
    EXPECT_TRUE(first.unselectable.empty()) << "outside party 1's network: opsid "
                                            << (first.unselectable.empty() ? 0 : first.unselectable.front());

    EXPECT_LT(first.fieldAfter, first.fieldBefore) << "the worker takes from the field";
    EXPECT_GT(first.party1After, first.party1Before) << "and delivers green to its station";

    EXPECT_EQ(first.housedMost, 6) << "all six slaves walk into the hub";
    EXPECT_EQ(first.hubLevelMost, 2) << "six slaves are two groups of three";
    EXPECT_GT(first.party2AfterHub, first.party2BeforeHub) << "the hub earns from the slaves inside";
    EXPECT_EQ(first.housedAfterRelease, 3) << "release-one-group lets three out";
    EXPECT_EQ(first.releasedOnMap, 3) << "the three released slaves stand on the map again";
    EXPECT_GT(first.releasedLeastDrop, 192.0f) << "and walk on to 256 below the hub's exit";

    EXPECT_EQ(first.shieldsBefore, 0) << "no shields before the upgrade";
    EXPECT_EQ(first.shieldsAfter, 2) << "both modules raise their shields after the lab's research";
    EXPECT_EQ(first.teleporterInside, (std::vector<int32_t>{1, 0, 0})) << "one unit out each second";
    EXPECT_EQ(first.teleportedOnMap, 2) << "both stand on the map by the teleporter";

    EXPECT_GE(first.spawn, 2) << "the pit breeds";
    EXPECT_LE(first.spawn, 5) << "up to five";
    EXPECT_LT(first.spawnFarthest, 400.0f) << "its spawn stay by it";

    EXPECT_LT(first.greenAfterConversion, first.greenBeforeConversion) << "the reserve converts green";


    EXPECT_EQ(first.convertedParties, (std::vector<int16_t>{2, 2, 2})) << "the cultists convert the squad";

    const SecondLevelRun second = run();
    EXPECT_EQ(first.hash, second.hash) << "two runs end alike";
}

// The worker's buildings each have a complex in the tile sets, so a worker's build order puts a site
// down where one fits on the level, and the worker walks to it.
TEST_F(SampleSecondLevelTest, AWorkerPutsUpTheBuildingsItOffersWhereTheyFit)
{
    CObjectWorld world;
    test::SampleRun sample(world);
    // As the program's level-start installation does: complexes are found by type names.
    setObjectTypeNames(&g_idsGroup);
    StartLevelSteps("Levels\\skirmish2.ini", "Cult Ford", 1);
    test::AdvanceGameFrame(kTick);
    _OBJECT* worker = findObjectByOpsId(2);
    ASSERT_NE(worker, nullptr);
    // Open ground south of the ford in the west, near party 1's worker.
    const auto place = [](int16_t type, int32_t& px, int32_t& py) {
        const std::string name = complexNameOfType(type);
        for (int32_t y = 1088; y <= 1792; y += 64)
            for (int32_t x = 512; x <= 896; x += 64)
                if (CGroupCmdUtils::complexFits(type, name.c_str(), "01", x, y)) {
                    px = x;
                    py = y;
                    return true;
                }
        return false;
    };
    for (const int16_t type : {int16_t(333), int16_t(334), int16_t(335), int16_t(856)}) {
        int32_t x = 0, y = 0;
        EXPECT_FALSE(complexNameOfType(type).empty()) << "type " << type;
        EXPECT_TRUE(place(type, x, y)) << "type " << type << " (" << complexNameOfType(type) << ") fits somewhere";
    }
    constexpr int16_t kTypeModule = 335;
    int32_t x = 0, y = 0;
    ASSERT_TRUE(place(kTypeModule, x, y));
    _OBJECT* site = CGroupCmdUtils::addBuildBuilding(worker, 0, kTypeModule, x, y, true);
    ASSERT_NE(site, nullptr) << "the build order puts the site down";
    const auto distance = [&] { return std::hypot(worker->fSubX - site->fSubX, worker->fSubY - site->fSubY); };
    const float before = distance();
    advance(1);
    EXPECT_EQ(site->sState, kStateActiveAgain) << "under construction";
    EXPECT_EQ(site->lBuildPointsReceived, 0);
    // The worker walks there, turns to the site and adds its build points until the module stands:
    // the site rises over several seconds (its build time), not at once.
    const int32_t buildMs = do_obj_getScaledDurationMs(site);
    ASSERT_GT(buildMs, 0) << "the module has a build time";
    bool partlyBuilt = false;
    float atWork = before;
    for (int32_t t = 0; t < 60000 && site->sState == kStateActiveAgain; t += kTick) {
        advance(1);
        if (site->lBuildPointsReceived > 0 && site->lBuildPointsReceived < buildMs) {
            partlyBuilt = true;
            atWork = std::min(atWork, distance());
        }
    }
    EXPECT_TRUE(partlyBuilt) << "the site was seen part built";
    EXPECT_LT(atWork, std::min(before - 64.0f, 192.0f)) << "the worker builds from beside the site";
    EXPECT_NE(site->sState, kStateActiveAgain) << "the worker raises the module";
    EXPECT_FALSE(site->lObjAttribs3 & kAttr3NotBuiltSite) << "built";
    EXPECT_GE(site->lBuildPointsReceived, buildMs);
    EXPECT_FALSE(site->bDestroyed);
    // Once the module stands the worker stops building.
    advance(2000 / kTick);
    EXPECT_NE(worker->sState, int16_t(42)) << "no longer at work on the finished module";
    sample.end();
    setObjectTypeNames(nullptr);
}

}  // namespace

namespace {

// A worker switched to its second mode walks over to the cult's hub and dismantles it: the hub
// loses 40 energy a second while party 1's network gains the resources the hub cost (blue and red)
// and no others.
TEST_F(SampleSecondLevelTest, AWorkerInItsSecondModeDismantlesAnEnemyBuilding)
{
    CObjectWorld world;
    test::SampleRun sample(world);
    StartLevelSteps("Levels\\skirmish2.ini", "Cult Ford", 1);
    g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
    test::AdvanceGameFrame(kTick);
    _OBJECT* worker = findObjectByOpsId(2);
    _OBJECT* hub = findObjectByOpsId(21);
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(hub, nullptr);
    CGroupCmdUtils::addSwitchAltMode(worker, 1);
    advance(10000 / kTick);
    const int16_t mode = worker->sOperatingMode;
    CGroupCmdUtils::addDeconstruct(0, worker, hub);
    const int32_t energyBefore = hub->sEnergy;
    int32_t t = 0;
    for (; t < 120000 && hub->sEnergy == energyBefore && !hub->bDestroyed; t += kTick)
        advance(1);
    const int32_t energyAtStart = hub->sEnergy;
    const CResNetwork* home = resNetworks().mainOfParty(1);
    const _PRICE stockAtStart = home ? home->stock : _PRICE{};
    advance(5000 / kTick);
    const int32_t energyAfter = hub->bDestroyed ? 0 : hub->sEnergy;
    const _PRICE stockAfter = home ? home->stock : _PRICE{};
    const int16_t activity = worker->sActivity;
    const float dist = std::hypot(worker->fSubX - hub->fSubX, worker->fSubY - hub->fSubY);
    sample.end();
    EXPECT_EQ(mode, 1) << "the worker switched to dismantling";
    EXPECT_LT(t, 60000) << "dismantling starts within a minute";
    EXPECT_LT(energyAtStart, energyBefore) << "worker " << dist << " from the hub, activity " << activity;
    EXPECT_GE(energyAtStart - energyAfter, 4 * 40) << "40 energy a second";
    EXPECT_LE(energyAtStart - energyAfter, 6 * 40);
    ASSERT_NE(home, nullptr);
    EXPECT_GT(stockAfter.fBlue, stockAtStart.fBlue);
    EXPECT_GT(stockAfter.fRed, stockAtStart.fRed);
    EXPECT_EQ(stockAfter.fGreen, stockAtStart.fGreen);
    EXPECT_EQ(stockAfter.fYellow, stockAtStart.fYellow);
}

}  // namespace

namespace {

// The slave master's squad on the second level, sent as a swarm against the trooper squad through the
// squad's first action (as the action key sends it): each slave takes its own trooper, walks over and
// explodes there; the troopers are hurt, the slaves are gone and their master stays behind. Two runs
// end alike.
struct SwarmRun {
    int32_t slaves = 0;
    bool commanded = false;
    std::vector<int32_t> aims;  // the trooper (its place in its squad) each slave goes for
    std::vector<int32_t> speedLimits;  // each slave's before it is sent, then after
    int32_t troopersBefore = 0;
    int32_t troopersAfter = 0;  // the squad's energy left, the dead counting 0
    int32_t slavesLeft = 0;
    int32_t slavesNearTarget = 0;  // of the slaves gone: those that were within 128 of a trooper
    int32_t masterEnergy = 0;
    int32_t msToLastBlast = 0;
    uint64_t hash = 0;
};

class SampleSwarmTest : public SampleSecondLevelTest {
protected:
    static constexpr int32_t kSlaveSquad = 34;
    static constexpr int16_t kTypeSlaveMaster = 708;
    static constexpr int32_t kActionSwarm = 1;

    SwarmRun swarm()
    {
        SwarmRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        StartLevelSteps("Levels\\skirmish2.ini", "Cult Ford", 1);
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        test::AdvanceGameFrame(kTick);
        // The squad's members share its opsid: the master is the member of its type.
        _OBJECT* master = nullptr;
        std::vector<_OBJECT*> slaves;
        for (_OBJECT* member : squadMembersOrSelf(findObjectByOpsId(kSlaveSquad))) {
            if (member->sGroup == kTypeSlave)
                slaves.push_back(member);
            else if (member->sGroup == kTypeSlaveMaster)
                master = member;
        }
        _OBJECT* trooper = findObjectByOpsId(kTroopers);
        if (!master || !trooper) {
            sample.end();
            return r;
        }
        r.slaves = int32_t(slaves.size());
        r.commanded = findSquadMemberWithCol102(slaves.empty() ? nullptr : slaves.front()) == master;
        std::vector<_OBJECT*> troopers = squadMembersOrSelf(trooper);
        for (const _OBJECT* t : troopers)
            r.troopersBefore += t->sEnergy;
        for (const _OBJECT* slave : slaves)
            r.speedLimits.push_back(slave->sSinkLimit);
        // The squad is told to attack the troopers, then its first action sends the slaves.
        setLinkedObject(master, trooper);
        do_squad_action(slaves.empty() ? master : slaves.front(), kActionSwarm, 0);
        for (const _OBJECT* slave : slaves)
            r.speedLimits.push_back(slave->sSinkLimit);
        for (const _OBJECT* slave : slaves) {
            const _OBJECT* aim = getLinkedObject(const_cast<_OBJECT*>(slave));
            const auto at = std::find(troopers.begin(), troopers.end(), aim);
            r.aims.push_back(at == troopers.end() ? -1 : int32_t(at - troopers.begin()));
        }
        std::vector<bool> near(slaves.size(), false);
        for (int32_t t = 0; t < 60000; t += kTick) {
            advance(1);
            bool any = false;
            for (size_t i = 0; i < slaves.size(); ++i) {
                const _OBJECT* slave = slaves[i];
                if (slave->bDestroyed || slave->bDeleted || slave->sGroup != kTypeSlave)
                    continue;
                any = true;
                for (const _OBJECT* t2 : troopers)
                    if (!t2->bDestroyed && std::hypot(slave->fSubX - t2->fSubX, slave->fSubY - t2->fSubY) < 128.0f)
                        near[i] = true;
            }
            if (any)
                r.msToLastBlast = t + kTick;
        }
        for (size_t i = 0; i < slaves.size(); ++i) {
            const _OBJECT* slave = slaves[i];
            if (!slave->bDestroyed && !slave->bDeleted && slave->sGroup == kTypeSlave)
                ++r.slavesLeft;
            else if (near[i])
                ++r.slavesNearTarget;
        }
        for (const _OBJECT* t : troopers)
            r.troopersAfter += (t->bDestroyed || t->bDeleted) ? 0 : std::max<int32_t>(t->sEnergy, 0);
        r.masterEnergy = master->bDestroyed ? 0 : master->sEnergy;
        r.hash = worldHash(world);
        sample.end();
        return r;
    }
};

TEST_F(SampleSwarmTest, SlavesSentAsASwarmExplodeAtTheirTarget)
{
    const SwarmRun first = swarm();
    ASSERT_EQ(first.slaves, 3) << "the slave master's squad holds three slaves";
    EXPECT_TRUE(first.commanded) << "their squad has its slave master";
    EXPECT_EQ(first.aims, (std::vector<int32_t>{0, 1, 2})) << "each slave goes for the trooper of its own place";
    EXPECT_EQ(first.speedLimits, (std::vector<int32_t>{55, 55, 55, 80, 80, 80}))
        << "sent, a slave takes the speed limit of its type's column 156";
    EXPECT_EQ(first.slavesLeft, 0) << "every slave blew itself up";
    EXPECT_EQ(first.slavesNearTarget, 3) << "each of them at the troopers, not on its way";
    EXPECT_GT(first.msToLastBlast, 5000) << "after walking across the ford";
    EXPECT_LT(first.troopersAfter, first.troopersBefore - 300) << "the blasts hurt the troopers";
    EXPECT_EQ(first.masterEnergy, 400) << "the master is not sent and stays unhurt";

    const SwarmRun second = swarm();
    EXPECT_EQ(first.hash, second.hash) << "two runs end alike";
}

// The cult's player selects the slave master's squad with a click and right-clicks a trooper: the
// squad takes the trooper as its target (its slaves carry their blast near their master), and the
// squad's first action then sends every slave at it.
class SampleSwarmClickTest : public SampleSwarmTest {
protected:
    void SetUp() override
    {
        InstallAppGameShell();
        SampleSwarmTest::SetUp();
    }
    void TearDown() override
    {
        installGameShell(nullptr);
        SampleSwarmTest::TearDown();
    }
};

TEST_F(SampleSwarmClickTest, ARightClickOnATrooperGivesTheSlaveSquadItsTarget)
{
    CObjectWorld world;
    test::SampleRun sample(world);
    StartLevelSteps("Levels\\skirmish2.ini", "Cult Ford", 1);
    g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
    setLocalParty(2);
    cui_enable(true);
    advance(3000 / kTick);  // the squad's checks run: the slaves near their master arm
    std::vector<_OBJECT*> slaves;
    for (_OBJECT* member : squadMembersOrSelf(findObjectByOpsId(kSlaveSquad)))
        if (member->sGroup == kTypeSlave)
            slaves.push_back(member);
    _OBJECT* trooper = findObjectByOpsId(kTroopers);
    ASSERT_EQ(slaves.size(), 3u);
    ASSERT_NE(trooper, nullptr);
    EXPECT_NE(slaves.front()->sWeaponType, 0) << "armed near their master";
    cui_selectObject(slaves.front());
    // The view scrolled so that the mouse lies over the trooper.
    g_mouseX = 300;
    g_mouseY = 200;
    g_viewX = int32_t(objectMapX(*trooper)) - g_mouseX;
    g_viewY = int32_t(objectMapY(*trooper)) - g_mouseY;
    EXPECT_EQ(queryItifCursor(trooper), 3) << "the attack cursor";
    executeItifAtMouse(trooper);
    do_squad_action(slaves.front(), kActionSwarm, 0);
    const std::vector<_OBJECT*> troopers = squadMembersOrSelf(trooper);
    for (_OBJECT* slave : slaves) {
        const _OBJECT* aim = getLinkedObject(slave);
        EXPECT_NE(std::find(troopers.begin(), troopers.end(), aim), troopers.end()) << "sent at the troopers";
        EXPECT_EQ(slave->sOperatingMode, 1);
    }
    cui_deselectAll();
    setLocalParty(1);
    sample.end();
}

}  // namespace
