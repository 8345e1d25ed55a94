// Host and client on the second sample level, where the second race meets the cult: the host starts
// the level and announces its placed objects to the client, which acts on every object message as
// the game does. A worker harvests the field beside its station and the cult's six slaves walk into
// their hub; frame by frame the client's copies of the walking units stand where the host's stand
// (within a few units) and are on or off the map alike, and at the end the copies of the worker,
// the field, the hub and the slaves hold what the host's hold: the worker's load, the field's
// energy and the slaves inside the hub. Over the level's other features the client's copies hold at
// every frame what the host's hold: the lab's research progress (after which the shield modules raise
// their shields on the host, which alone decides what a shield stops), the party stocks the hub's
// income and the reserve's conversion change, the teleporter letting out the units inside, the spawn
// pit's spawn, and the trooper squad the cultists turn. The slave master's squad, sent as a swarm at
// the troopers, walks over and blows up alike on both sides.
#include "app/control/gamemessageactions.h"
#include "app/frame/gametick.h"
#include "app/frame/mainloop.h"
#include "app/frame/objecttick.h"
#include "app/level/leavegame.h"
#include "app/level/levelstart.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/hostclientframes.h"
#include "app/tests/levelstartsupport.h"
#include "app/typedata/idtables.h"
#include "behaviour/buildings/buildingupdate.h"
#include "behaviour/economy/extractor.h"
#include "behaviour/economy/itemenablestates.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/events/events.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/orders/squadactions.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/party/party.h"
#include "behaviour/state/referencevectors.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/replication/worldmessages.h"
#include "commands/tests/hostclientworlds.h"
#include "map/level/levelcalls.h"
#include "movement/routeserver.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/targetlinks.h"
#include "objects/placed/opsobjects.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/mainpool.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int32_t kFrames = 1500;  // a minute of game time
constexpr NetStream kS = NetStream::Scheduled;
constexpr NetStream kI = NetStream::Immediate;
constexpr int32_t kWorkerId = 2;
constexpr int32_t kFieldId = 42;
constexpr int32_t kHubId = 21;
const int32_t kSlaveIds[] = {22, 23, 24, 25, 26, 27};
constexpr int32_t kGreen = 3;  // the load kind of a green field
constexpr uint32_t kAttr3OffMap = 1u << 26;
constexpr uint32_t kAttr3Shield = 1u << 17;
constexpr int32_t kLabId = 7;
const int32_t kModuleIds[] = {8, 9};
constexpr int32_t kTeleporterId = 10;
const int32_t kTeleportedIds[] = {11, 3};  // the reaper and the second worker
constexpr int32_t kPitId = 32;
constexpr int32_t kReserveId = 31;
constexpr int32_t kTroopersId = 4;
constexpr int32_t kCultistsId = 28;
constexpr int16_t kTypeSpawn = 854;
constexpr int16_t kItemShields = 981;
constexpr int16_t kItemReserve = 1004;
constexpr int32_t kActionConvertGreen = 1001;
constexpr int32_t kEventCultistStartsFiring = 381;
constexpr int32_t kSlaveSquadId = 34;
constexpr int16_t kTypeSlave = 687;

class SecondLevelClientTest : public HostClientLevel {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(prepareLevels());
        ASSERT_NO_FATAL_FAILURE(startLevel("Levels\\skirmish2.ini", "Cult Ford"));
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        RegisterGameMessageActions(p.client.dispatcher());
        installWorldMessages(p.client);
        useHost();
    }
    void TearDown() override
    {
        endLevel();
        g_partyRelations.reset();
        releaseLevels();
    }

    _OBJECT* clientOf(const _OBJECT* host) { return host ? HostClientWorlds::clientOf(host->sObjNr) : nullptr; }

    // The host's placed objects announced to the client, squads grouped alike on both sides.
    void announceLevel()
    {
        std::vector<_OBJECT*> placed;
        forEachObjectPtr(&hostWorld.mainUsed, [&](_OBJECT* o) {
            if (!o->bDeleted && o->lUniqueId != -1 && getTypeClass(o->sGroup) != 2)
                placed.push_back(o);
            return 0;
        });
        for (const _OBJECT* o : placed)
            netmsgWrite(p.host, kS,
                        NetMsg<NETMSG_ADDOBJECT>{o->sObjNr, o->lUniqueId, uint16_t(o->sGroup), o->sParty,
                                                 int16_t(o->fSubX), int16_t(o->fSubY), 0});
        deliver();
        const bool recording = std::exchange(g_cmdRecording, false);
        useClient();
        for (const _OBJECT* o : placed) {
            const _OBJECT* leader = squadMembersOrSelf(const_cast<_OBJECT*>(o)).front();
            if (leader != o && clientOf(o) && clientOf(leader))
                appendToCmdGroup(clientOf(o), clientOf(leader), false, false, false);
        }
        useHost();
        g_cmdRecording = recording;
    }
    // The client's resource networks as the host's level start made them (a client joining the
    // level builds them from the same placed objects): the same numbers, parties, stocks and
    // members, so that the network numbers the host's updates name agree.
    void announceNetworks()
    {
        struct Copy {
            int16_t party = 0;
            _PRICE stock;
            std::vector<_OBJECT*> members;
        };
        std::vector<std::pair<int16_t, Copy>> copies;
        for (int32_t n = 0; n < resNetworks().size(); ++n) {
            if (const CResNetwork* network = resNetworks().network(n)) {
                Copy copy{network->sParty, network->stock, {}};
                for (const _REFOBJ& ref : network->members.entries())
                    if (_OBJECT* member = getRefObjectValid(ref))
                        copy.members.push_back(clientOf(member));
                copies.emplace_back(int16_t(n), copy);
            }
        }
        const int32_t slots = resNetworks().size();
        useClient();
        for (const auto& [n, copy] : copies) {
            auto network = std::make_unique<CResNetwork>();
            network->sNr = n;
            network->sParty = copy.party;
            network->stock = copy.stock;
            for (_OBJECT* member : copy.members)
                network->addMember(member);
            resNetworks().place(std::move(network));
        }
        resNetworks().setSize(slots);
        useHost();
    }

    // One frame on both sides; how far apart the watched host objects and their copies stand
    // after it at most (the copies drive on their own steps from the host's orders, so they follow
    // within a few units), a copy missing or on and off the map unlike its object counting as far.
    float frame(const std::vector<_OBJECT*>& watched)
    {
        hostFrame();
        p.host.flush(kI);
        deliver();
        clientFrame();
        float most = 0.0f;
        for (const _OBJECT* o : watched) {
            const _OBJECT* copy = clientOf(o);
            if (!copy || (copy->lObjAttribs3 & kAttr3OffMap) != (o->lObjAttribs3 & kAttr3OffMap))
                return 1e9f;
            most = std::max(most, std::hypot(copy->fSubX - o->fSubX, copy->fSubY - o->fSubY));
        }
        return most;
    }
    // A count of the object's reference collection on either side.
    int32_t collectionCount(_OBJECT* host, int32_t collection, bool client)
    {
        if (client)
            useClient();
        const int32_t n = do_obj_getColCount(client ? clientOf(host) : host, collection);
        useHost();
        return n;
    }

    // A party's stock in the host's or the client's world: green, red, blue, yellow.
    std::array<float, 4> partyStock(int16_t party, bool client)
    {
        if (client)
            useClient();
        const CResNetwork* home = resNetworks().mainOfParty(party);
        const _PRICE stock = home ? home->stock : _PRICE{};
        useHost();
        return {stock.fGreen, stock.fRed, stock.fBlue, stock.fYellow};
    }
    float partyGreen(int16_t party, bool client) { return partyStock(party, client)[0]; }
    // The live objects of a type in the host's world.
    std::vector<_OBJECT*> hostObjectsOfType(int16_t type)
    {
        std::vector<_OBJECT*> found;
        forEachObjectPtr(&hostWorld.mainUsed, [&](_OBJECT* o) {
            if (!o->bDeleted && !o->bDestroyed && o->sGroup == type)
                found.push_back(o);
            return 0;
        });
        return found;
    }

    // Per compared state, the frames after which the client's copies held something else than the
    // host's objects, and the first such frame.
    struct Divergence {
        int32_t frames = 0;
        int32_t first = -1;
    };
    using Comparison = std::function<bool()>;
    // Runs frames, comparing each named state after every frame.
    void runCompared(int32_t frames, const std::vector<_OBJECT*>& watched,
                     const std::vector<std::pair<std::string, Comparison>>& comparisons)
    {
        for (int32_t f = 0; f < frames; ++f, ++m_frame) {
            if (frame(watched) >= 4.0f)
                note("positions", m_frame);
            for (const auto& [name, alike] : comparisons)
                if (!alike())
                    note(name, m_frame);
        }
    }
    void note(const std::string& name, int32_t f)
    {
        Divergence& d = m_divergences[name];
        if (d.frames++ == 0)
            d.first = f;
    }

    std::map<std::string, Divergence> m_divergences;
    int32_t m_frame = 0;
};

TEST_F(SecondLevelClientTest, AWorkerHarvestsAndSlavesEnterTheirHubAlikeOnHostAndClient)
{
    _OBJECT* worker = findObjectByOpsId(kWorkerId);
    _OBJECT* field = findObjectByOpsId(kFieldId);
    _OBJECT* hub = findObjectByOpsId(kHubId);
    ASSERT_TRUE(worker && field && hub);
    std::vector<_OBJECT*> slaves;
    for (int32_t id : kSlaveIds)
        if (_OBJECT* slave = findObjectByOpsId(id))
            slaves.push_back(slave);
    ASSERT_EQ(slaves.size(), 6u);

    announceLevel();
    ASSERT_NO_FATAL_FAILURE(announceNetworks());
    for (const _OBJECT* o : {worker, field, hub})
        ASSERT_NE(clientOf(o), nullptr) << o->sObjNr;
    for (const _OBJECT* slave : slaves)
        ASSERT_NE(clientOf(slave), nullptr) << slave->sObjNr;

    // From here on the host tells the client what changes.
    useHost();
    const int32_t fieldBefore = field->sEnergy;
    CGroupCmdUtils::addHarvest(worker, field, 0);
    for (_OBJECT* slave : slaves)
        CGroupCmdUtils::addEnterHub(slave, hub, 0);
    std::vector<_OBJECT*> watched = slaves;
    watched.push_back(worker);

    float mostApart = 0.0f;
    int32_t mostApartFrame = -1;
    int32_t housedMost = 0;
    int32_t housedApart = 0;  // frames after which the copy of the hub held another count
    for (int32_t f = 0; f < kFrames; ++f) {
        const float apart = frame(watched);
        if (apart > mostApart) {
            mostApart = apart;
            mostApartFrame = f;
        }
        const int32_t housed = collectionCount(hub, 0, false);
        housedMost = std::max(housedMost, housed);
        housedApart += housed != collectionCount(hub, 0, true);
    }

    EXPECT_LT(field->sEnergy, fieldBefore) << "the worker harvests the field";
    EXPECT_GT(housedMost, 0) << "slaves go into the hub";
    EXPECT_LT(mostApart, 4.0f) << "at frame " << mostApartFrame;
    EXPECT_EQ(housedApart, 0) << "the copy of the hub houses the same slaves";
    // The end states alike.
    EXPECT_EQ(extractorLoad(*clientOf(worker), kGreen), extractorLoad(*worker, kGreen));
    EXPECT_EQ(clientOf(field)->sEnergy, field->sEnergy);
    for (const _OBJECT* slave : slaves)
        EXPECT_EQ(clientOf(slave)->lObjAttribs3 & kAttr3OffMap, slave->lObjAttribs3 & kAttr3OffMap) << slave->sObjNr;
}

TEST_F(SecondLevelClientTest, ResearchTeleporterSpawnReserveAndConversionAreAlikeOnHostAndClientAtEveryFrame)
{
    announceLevel();
    ASSERT_NO_FATAL_FAILURE(announceNetworks());
    _OBJECT* lab = findObjectByOpsId(kLabId);
    _OBJECT* teleporter = findObjectByOpsId(kTeleporterId);
    _OBJECT* pit = findObjectByOpsId(kPitId);
    _OBJECT* reserve = findObjectByOpsId(kReserveId);
    _OBJECT* troopers = findObjectByOpsId(kTroopersId);
    _OBJECT* cultists = findObjectByOpsId(kCultistsId);
    std::vector<_OBJECT*> modules;
    for (int32_t id : kModuleIds)
        modules.push_back(findObjectByOpsId(id));
    std::vector<_OBJECT*> teleported;
    for (int32_t id : kTeleportedIds)
        teleported.push_back(findObjectByOpsId(id));
    for (const _OBJECT* o : {lab, teleporter, pit, reserve, troopers, cultists, modules[0], modules[1],
                             teleported[0], teleported[1]}) {
        ASSERT_NE(o, nullptr);
        ASSERT_NE(clientOf(o), nullptr) << o->sObjNr;
    }
    const std::vector<_OBJECT*> squad = squadMembersOrSelf(troopers);
    const std::vector<_OBJECT*> converters = squadMembersOrSelf(cultists);
    ASSERT_EQ(squad.size(), 3u);
    for (const _OBJECT* o : squad)
        ASSERT_NE(clientOf(o), nullptr) << o->sObjNr;

    // Clients run no events and no shot hits: the modules' shields are the host's; what a client
    // shows of the upgrade is the lab's research progress.
    const auto researchAlike = [&] {
        return std::abs(lab->fProgress - clientOf(lab)->fProgress) <= 1.0f / 255.0f + 1e-6f;
    };
    const auto shieldsUp = [&] {
        int32_t up = 0;
        for (const _OBJECT* m : modules)
            up += (m->lObjAttribs3 & kAttr3Shield) != 0;
        return up;
    };
    const auto teleporterAlike = [&] {
        return collectionCount(teleporter, 0, false) == collectionCount(teleporter, 0, true);
    };
    const auto spawnAlike = [&] {
        for (const _OBJECT* s : hostObjectsOfType(kTypeSpawn)) {
            const _OBJECT* copy = clientOf(s);
            if (!copy || copy->sParty != s->sParty || std::hypot(copy->fSubX - s->fSubX, copy->fSubY - s->fSubY) >= 4.0f)
                return false;
        }
        return true;
    };
    const auto stockAlike = [&] {
        for (int16_t party : {int16_t(1), int16_t(2)})
            if (partyStock(party, false) != partyStock(party, true))
                return false;
        return true;
    };
    const auto partiesAlike = [&] {
        for (const _OBJECT* o : squad)
            if (clientOf(o)->sParty != o->sParty)
                return false;
        return true;
    };
    const std::vector<std::pair<std::string, Comparison>> all = {
        {"research", researchAlike}, {"teleporter", teleporterAlike}, {"spawn", spawnAlike},
        {"stock", stockAlike},     {"parties", partiesAlike}};

    // The spawn pit breeds meanwhile and the slaves walk into their hub, which earns from them; the
    // lab researches the shield upgrade and the modules charge.
    std::vector<_OBJECT*> watched = teleported;
    if (_OBJECT* hub = findObjectByOpsId(kHubId)) {
        for (int32_t id : kSlaveIds)
            if (_OBJECT* slave = findObjectByOpsId(id))
                CGroupCmdUtils::addEnterHub(slave, hub, 0);
    }
    const float party2Start = partyGreen(2, false);
    runCompared(kFrames, watched, all);  // a minute: the hub fills up
    ASSERT_EQ(shieldsUp(), 0);
    do_obj_setResearchItem(lab, kItemShields);
    lab->sActivity = kActivityResearch;
    runCompared(16000 / kFrameMs, watched, all);
    EXPECT_EQ(shieldsUp(), 2) << "both modules raise their shields";
    EXPECT_GT(partyGreen(2, false), party2Start) << "the hub earns";
    const std::vector<_OBJECT*> spawn = hostObjectsOfType(kTypeSpawn);
    EXPECT_GE(spawn.size(), 2u) << "the pit breeds";

    // Two units go into the teleporter, which lets one out each second.
    for (_OBJECT* unit : teleported) {
        do_obj_setOnMap(unit, false, true);
        do_col_add(teleporter, 0, unit, true);
    }
    std::vector<int32_t> inside;
    for (int32_t second = 0; second < 3; ++second) {
        runCompared(1000 / kFrameMs, watched, all);
        inside.push_back(collectionCount(teleporter, 0, false));
    }
    EXPECT_EQ(inside, (std::vector<int32_t>{1, 0, 0})) << "one unit out each second";

    // The reserve converts green of party 2's stock.
    setItemEnableState(kItemReserve, 2, kItemStateEnabled);
    const float greenBefore = partyGreen(2, false);
    do_obj_request(reserve, nullptr, kReqRunAction, kActionConvertGreen);
    runCompared(1, watched, all);
    EXPECT_LT(partyGreen(2, false), greenBefore) << "the reserve converts green";

    // The cultists turn the trooper squad to their party.
    cultists->sOperatingMode = 1;
    setLinkedObject(cultists, troopers);
    do_event_fire(cultists, kEventCultistStartsFiring, false);
    watched.insert(watched.end(), squad.begin(), squad.end());
    watched.insert(watched.end(), converters.begin(), converters.end());
    runCompared(20000 / kFrameMs, watched, all);
    for (const _OBJECT* o : squad)
        EXPECT_EQ(o->sParty, 2) << "the cultists convert the squad";

    for (const auto& [name, d] : m_divergences)
        ADD_FAILURE() << name << " differ after " << d.frames << " frames, first at frame " << d.first;
}

// The level's slave squad on the host: its slaves and their master.
struct SlaveSquad {
    std::vector<_OBJECT*> slaves;
    _OBJECT* master = nullptr;
};
SlaveSquad slaveSquadOfTheLevel()
{
    SlaveSquad squad;
    for (_OBJECT* member : squadMembersOrSelf(findObjectByOpsId(kSlaveSquadId))) {
        if (member->sGroup == kTypeSlave)
            squad.slaves.push_back(member);
        else
            squad.master = member;
    }
    return squad;
}

// The slave master's squad sends its slaves as a swarm at the trooper squad (the squad's first
// action, on the host): after every frame each slave's copy walks within a few units of it, in the
// same operating mode, and is gone when the slave has blown itself up; the troopers' copies keep the
// energy the blasts left the troopers.
TEST_F(SecondLevelClientTest, TheSlaveSwarmBlowsUpAtTheTroopersAlikeOnHostAndClientAtEveryFrame)
{
    announceLevel();
    ASSERT_NO_FATAL_FAILURE(announceNetworks());
    const SlaveSquad slaveSquad = slaveSquadOfTheLevel();
    const std::vector<_OBJECT*>& slaves = slaveSquad.slaves;
    _OBJECT* const master = slaveSquad.master;
    _OBJECT* troopers = findObjectByOpsId(kTroopersId);
    ASSERT_EQ(slaves.size(), 3u);
    ASSERT_NE(master, nullptr);
    ASSERT_NE(troopers, nullptr);
    const std::vector<_OBJECT*> squad = squadMembersOrSelf(troopers);
    // Both sides' objects by reference, so that a record reused after a death does not count.
    struct Pair {
        _REFOBJ host, client;
    };
    std::vector<Pair> pairs;
    for (const _OBJECT* o : slaves) {
        ASSERT_NE(clientOf(o), nullptr) << o->sObjNr;
        Pair pair;
        setRefFromObject(pair.host, o);
        setRefFromObject(pair.client, clientOf(o));
        pairs.push_back(pair);
    }
    std::vector<Pair> trooperPairs;
    for (const _OBJECT* o : squad) {
        ASSERT_NE(clientOf(o), nullptr) << o->sObjNr;
        Pair pair;
        setRefFromObject(pair.host, o);
        setRefFromObject(pair.client, clientOf(o));
        trooperPairs.push_back(pair);
    }
    const auto live = [&](const _REFOBJ& ref, bool client) {
        if (client)
            useClient();
        _OBJECT* o = getRefObjectLive(ref);
        if (o && o->bDeleted)
            o = nullptr;
        useHost();
        return o;
    };
    const auto slavesAlike = [&] {
        for (const Pair& pair : pairs) {
            const _OBJECT* h = live(pair.host, false);
            const _OBJECT* c = live(pair.client, true);
            if (!h != !c)
                return false;
            if (h && (c->sOperatingMode != h->sOperatingMode || std::hypot(c->fSubX - h->fSubX, c->fSubY - h->fSubY) >= 4.0f))
                return false;
        }
        return true;
    };
    const auto troopersAlike = [&] {
        for (const Pair& pair : trooperPairs) {
            const _OBJECT* h = live(pair.host, false);
            const _OBJECT* c = live(pair.client, true);
            if (!h != !c || (h && c->sEnergy != h->sEnergy))
                return false;
        }
        return true;
    };
    int32_t energyBefore = 0;
    for (const _OBJECT* o : squad)
        energyBefore += o->sEnergy;

    setLinkedObject(master, troopers);
    do_squad_action(slaves.front(), 1, 0);
    runCompared(40000 / kFrameMs, {}, {{"slaves", slavesAlike}, {"troopers", troopersAlike}});

    int32_t slavesLeft = 0;
    for (const Pair& pair : pairs)
        slavesLeft += live(pair.host, false) != nullptr;
    int32_t energyAfter = 0;
    for (const Pair& pair : trooperPairs)
        if (const _OBJECT* h = live(pair.host, false))
            energyAfter += std::max<int32_t>(h->sEnergy, 0);
    EXPECT_EQ(slavesLeft, 0) << "the slaves blew themselves up";
    EXPECT_LT(energyAfter, energyBefore - 300) << "at the troopers";
    for (const auto& [name, d] : m_divergences)
        ADD_FAILURE() << name << " differ after " << d.frames << " frames, first at frame " << d.first;
}

}  // namespace

// Sent, each slave takes the speed limit of its type's column 156 (80 in the sample, 55 before) on
// the host, and the client's copy takes it from the mode message alike.
TEST_F(SecondLevelClientTest, SentSlavesTakeTheSentSpeedLimitOnHostAndClientAlike)
{
    announceLevel();
    ASSERT_NO_FATAL_FAILURE(announceNetworks());
    const SlaveSquad slaveSquad = slaveSquadOfTheLevel();
    const std::vector<_OBJECT*>& slaves = slaveSquad.slaves;
    _OBJECT* const master = slaveSquad.master;
    _OBJECT* troopers = findObjectByOpsId(kTroopersId);
    ASSERT_EQ(slaves.size(), 3u);
    ASSERT_TRUE(master && troopers);
    const auto limits = [&](bool client) {
        std::vector<int32_t> out;
        for (const _OBJECT* slave : slaves) {
            const _OBJECT* o = client ? clientOf(slave) : slave;
            out.push_back(o ? o->sSinkLimit : -1);
        }
        return out;
    };
    const std::vector<int32_t> before{55, 55, 55};
    const std::vector<int32_t> sent{80, 80, 80};
    ASSERT_EQ(limits(false), before);
    ASSERT_EQ(limits(true), before);

    setLinkedObject(master, troopers);
    do_squad_action(slaves.front(), 1, 0);
    EXPECT_EQ(limits(false), sent) << "the host's slaves, as they are sent";
    EXPECT_EQ(limits(true), before) << "the client's copies wait for the host's message";
    frame({});
    EXPECT_EQ(limits(false), sent);
    EXPECT_EQ(limits(true), sent) << "the mode message brings the same limit";
    for (const _OBJECT* slave : slaves)
        EXPECT_EQ(clientOf(slave)->sOperatingMode, 1);
}
