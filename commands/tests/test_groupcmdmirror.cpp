// A host and a client world in one process joined by two message layers: the orders the host
// builds reach the client as the same command lists (codes, flags, parameters A and B, points and
// texts) completed as on the host, for a lone unit and for a squad of five whose far move is
// planned into waypoint blocks.
#include "commands/orders/groupcmdutils.h"
#include "commands/orders/movementplanning.h"
#include "commands/replication/objectreplication.h"

#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/tests/cmdlistview.h"
#include "commands/tests/netmsgpeers.h"
#include "movement/pathworld.h"
#include "movement/routeserver.h"
#include "movement/tests/asciilevel.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/records/typeprops.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kUnit = 1;   // class 3, a lone mover
constexpr int16_t kTrooper = 2; // class 3, a formation squad
constexpr NetStream kS = NetStream::Scheduled;

// What the client receives of a command.
struct Seen {
    int16_t code;
    uint32_t flags;
    int32_t params[2];  // parameters A and B
    int32_t dest[2];
    int32_t patrol[2];
    std::string texts[2];
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "{" << s.code << ", 0x" << std::hex << s.flags << std::dec << ", (" << s.params[0] << ", "
               << s.params[1] << "), (" << s.dest[0] << ", " << s.dest[1]
               << "), (" << s.patrol[0] << ", " << s.patrol[1] << "), '" << s.texts[0] << "', '" << s.texts[1] << "'}";
}

class GroupCmdMirrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setRandom(&m_random);
        TypeTable()
            .set(kUnit, 98, {3})
            .set(kUnit, 373, {50})
            .set(kTrooper, 98, {3})
            .set(kTrooper, 31, {2, 4, 8})
            .set(kTrooper, 373, {40})
            .set(kSettingsRow, 562, {500})
            .load();
        for (CObjectWorld* w : {&hostWorld, &clientWorld})
            w->createSectorGrids(4096, 4096);
        p.client.dispatcher().setObjectLookup([this](int32_t n) { return clientWorld.mainObject(n); });
        RegisterObjectReplicationActions(p.client.dispatcher());
        setPushPlacer([](_OBJECT&, int32_t, int32_t, int32_t) { return PushPlacement{}; });
        useHost();
    }
    void TearDown() override
    {
        setPushPlacer(nullptr);
        routeServer().clear();
        routeServer().setLevel(nullptr, nullptr);
        pathWorld().clear();
        for (CObjectWorld* w : {&hostWorld, &clientWorld}) {
            setObjectWorld(w);
            w->deleteAllObjects();
        }
        setObjectWorld(nullptr);
        setObjectMessages(nullptr);
        setRandom(nullptr);
        g_itemDb.clear();
    }
    void useHost()
    {
        setObjectWorld(&hostWorld);
        setObjectMessages(&hostMessages);
    }
    void useClient()
    {
        setObjectWorld(&clientWorld);
        setObjectMessages(&clientMessages);
    }
    void deliver()
    {
        p.host.flush(kS);
        useClient();
        p.client.processQueue(false);
        useHost();
    }
    // A host unit announced to the client.
    _OBJECT* hostUnit(int16_t type, int16_t x, int16_t y)
    {
        _OBJECT* o = createMainObject(hostWorld, 1, type, x, y);
        netmsgWrite(p.host, kS, NetMsg<NETMSG_ADDOBJECT>{o->sObjNr, o->lUniqueId, uint16_t(type), 1, x, y, 0});
        return o;
    }
    _OBJECT* clientOf(const _OBJECT* host)
    {
        const int16_t n = p.client.dispatcher().mappedObject(host->sObjNr);
        return n >= 0 ? clientWorld.mainObject(n) : nullptr;
    }
    // Both worlds group the members behind the first (the client's copy is made here: group
    // messages are not the subject).
    void group(const std::vector<_OBJECT*>& hostMembers)
    {
        const bool recording = std::exchange(g_cmdRecording, false);
        for (size_t i = 1; i < hostMembers.size(); ++i)
            appendToCmdGroup(hostMembers[i], hostMembers[0], false, false, false);
        useClient();
        for (size_t i = 1; i < hostMembers.size(); ++i)
            appendToCmdGroup(clientOf(hostMembers[i]), clientOf(hostMembers[0]), false, false, false);
        useHost();
        g_cmdRecording = recording;
    }
    std::vector<Seen> seen(CObjectWorld& world, const _OBJECT* object)
    {
        CObjectWorld* previous = &objectWorld();
        setObjectWorld(&world);
        std::vector<Seen> out;
        for (const _GROUPCMD* c : listedCommands(object)) {
            Seen s{c->sCode, c->lFlags, {c->lX, c->lY}, {c->lDestX, c->lDestY}, {c->lPatrolX, c->lPatrolY}, {}};
            for (int32_t i = 0; i < 2; ++i) {
                if (const std::string* text = world.cmdTexts.get(c->hTexts[i]))
                    s.texts[i] = *text;
            }
            out.push_back(s);
        }
        setObjectWorld(previous);
        return out;
    }

    // The position of the list's mark among its commands (-1 none).
    int32_t markIndex(CObjectWorld& world, const _OBJECT* object)
    {
        CObjectWorld* previous = &objectWorld();
        setObjectWorld(&world);
        int32_t index = -1;
        const _CMDLISTHEADER* header = cmdListOf(object);
        const std::vector<_GROUPCMD*> commands = listedCommands(object);
        for (size_t i = 0; header && i < commands.size(); ++i) {
            if (commands[i] == groupCmdOf(header->hThird))
                index = int32_t(i);
        }
        setObjectWorld(previous);
        return index;
    }

    CRandom m_random{7};
    Peers p;
    CObjectWorld hostWorld;
    CObjectWorld clientWorld;
    CNetMsgObjectMessages hostMessages{p.host};
    CNetMsgObjectMessages clientMessages{p.client};
};

TEST_F(GroupCmdMirrorTest, OrdersOfALoneUnitReachTheClientAsTheSameList)
{
    _OBJECT* unit = hostUnit(kUnit, 200, 300);
    deliver();
    ASSERT_NE(clientOf(unit), nullptr);
    CGroupCmdUtils::newDestination(unit, 0, 900, 640, -1);
    CGroupCmdUtils::addSetDme(1, unit, 2);
    CGroupCmdUtils::addCmdWithParams(GROUPCMD_CASTEVENT, 11, -22, unit);
    CGroupCmdUtils::setCmdFlags(kCmdMark);
    CGroupCmdUtils::setCmdTexts("first", "second");
    CGroupCmdUtils::setCmdPatrolPoint(5, 6);
    CGroupCmdUtils::finishCmd(unit);
    CGroupCmdUtils::addWait(unit, 100);
    clientOf(unit)->lObjAttribs2 |= kAttr2ListFinished;
    deliver();
    const std::vector<Seen> host = seen(hostWorld, unit);
    ASSERT_EQ(host.size(), 17u);
    EXPECT_EQ(seen(clientWorld, clientOf(unit)), host);
    // The client completes each command as the host does: the list is unfinished again and the
    // marked command is the list's mark on both sides.
    EXPECT_FALSE(clientOf(unit)->lObjAttribs2 & kAttr2ListFinished);
    EXPECT_EQ(markIndex(clientWorld, clientOf(unit)), markIndex(hostWorld, unit));
    EXPECT_EQ(markIndex(hostWorld, unit), 15);
    // A new order stops the unit: the client's list is replaced as well.
    CGroupCmdUtils::newDestination(unit, 0, 400, 400, 90);
    deliver();
    EXPECT_EQ(seen(clientWorld, clientOf(unit)), seen(hostWorld, unit));
    EXPECT_EQ(seen(hostWorld, unit).size(), 14u);
}

TEST_F(GroupCmdMirrorTest, AFarMoveOfFiveUnitsIsOnePlannedListOnBothSides)
{
    AsciiLevel level(200, 60);
    pathWorld().setClock([] { return 0; });
    ASSERT_TRUE(pathWorld().prepath(level.attributes(), "mirror"));
    routeServer().setLevel(&pathWorld(), &level.attributes());
    std::vector<_OBJECT*> members;
    for (int16_t i = 0; i < 5; ++i)
        members.push_back(hostUnit(kTrooper, int16_t(300 + 40 * i), 488));
    deliver();
    group(members);
    const size_t objectsBefore = size_t(hostWorld.mainUsed.lObjectCnt);
    CGroupCmdUtils::newDestination(members[2], 0, 2300, 488, -1);
    deliver();

    // One probe was planned, flagged for removal and never announced.
    EXPECT_EQ(size_t(hostWorld.mainUsed.lObjectCnt), objectsBefore + 1);
    useClient();
    EXPECT_EQ(clientWorld.mainUsed.lObjectCnt, 5);
    useHost();

    const std::vector<Seen> host = seen(hostWorld, members[0]);
    std::vector<int16_t> gos;
    for (const Seen& s : host) {
        if (s.code == GROUPCMD_GO)
            gos.push_back(s.code);
    }
    EXPECT_EQ(gos.size(), 4u);  // three waypoints and the destination
    for (const _OBJECT* member : members) {
        EXPECT_EQ(member->hCmdList, members[0]->hCmdList);
        EXPECT_EQ(seen(clientWorld, clientOf(member)), host) << member->sObjNr;
    }
}

}  // namespace
