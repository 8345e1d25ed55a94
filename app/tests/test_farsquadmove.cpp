// End to end on the sample skirmish level, headless: a squad of five test units given one new
// destination 2,000 units away plans one probe path through the game's route server and gets its
// waypoint blocks in one shared command list, which an attached client receives as the same list.
#include "app/gametick.h"
#include "app/itemdbloader.h"
#include "app/leavegame.h"
#include "app/levelstart.h"
#include "app/mainloop.h"
#include "app/objecttick.h"
#include "app/scriptengineslot.h"
#include "app/startscripts.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/unitgfx.h"
#include "behaviour/objectactions.h"
#include "behaviour/party.h"
#include "behaviour/squadleader.h"
#include "commands/groupcmdutils.h"
#include "commands/movementplanning.h"
#include "commands/netmsgdispatcher.h"
#include "commands/netmsgrecords.h"
#include "commands/objectreplication.h"
#include "commands/tests/cmdlistview.h"
#include "commands/tests/hostclientworlds.h"
#include "map/levelcalls.h"
#include "movement/routeserver.h"
#include "objects/cmdgroups.h"
#include "objects/commandlists.h"
#include "objects/mainpool.h"
#include "objects/objectcreation.h"
#include "objects/objectmessages.h"
#include "objects/objectworld.h"
#include "objects/typeprops.h"
#include "zqgen_lib/gametime.h"
#include "zqgen_lib/idbhelpers.h"
#include "zqgen_lib/random.h"
#include "zqgen_lib/resfinder.h"
#include "zqgen_lib/resptrlist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kTestUnit = 1;  // the sample's test unit type, class 3 without formation widths
constexpr int32_t kSpacing = 500; // the sample settings' waypoint spacing
constexpr NetStream kS = NetStream::Scheduled;
// West of the ridge to the east beyond the gap: 1,600 across and 1,200 down, 2,000 units.
constexpr int16_t kStartX = 150;
constexpr int16_t kStartY = 450;
constexpr int32_t kDestX = kStartX + 1600;
constexpr int32_t kDestY = kStartY + 1200;

// What the mirror carries of each command of a member's list (the parameters p0 to p3 stay with
// the host, which steps the commands).
struct Seen {
    int16_t code;
    uint32_t flags;
    int32_t a, b;
    int32_t destX, destY;
    int32_t patrolX, patrolY;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "{" << s.code << ", 0x" << std::hex << s.flags << std::dec << ", (" << s.a << ", " << s.b << "), ("
               << s.destX << ", " << s.destY << "), (" << s.patrolX << ", " << s.patrolY << ")}";
}

// The commands of the object's list in the world the object lives in.
std::vector<Seen> seen(CObjectWorld& world, const _OBJECT* object)
{
    CObjectWorld* previous = &objectWorld();
    setObjectWorld(&world);
    std::vector<Seen> out;
    for (const _GROUPCMD* c : listedCommands(object)) {
        out.push_back({c->sCode, c->lFlags, c->lX, c->lY, c->lDestX, c->lDestY, c->lPatrolX, c->lPatrolY});
    }
    setObjectWorld(previous);
    return out;
}

// The point at a distance along a path, as a waypoint is taken from the probe's path.
_vector2D pointAlong(const std::vector<_vector2D>& path, float distance)
{
    for (size_t i = 1; i < path.size(); ++i) {
        const float length = std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
        if (distance <= length && length > 0.0f) {
            const float t = distance / length;
            return {path[i - 1].x + (path[i].x - path[i - 1].x) * t, path[i - 1].y + (path[i].y - path[i - 1].y) * t};
        }
        distance -= length;
    }
    return path.back();
}

float pathLength(const std::vector<_vector2D>& path)
{
    float length = 0.0f;
    for (size_t i = 1; i < path.size(); ++i)
        length += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    return length;
}

class FarSquadMoveTest : public HostClientWorlds {
protected:
    void SetUp() override
    {
        HostClientWorlds::SetUp();
        setObjectMessages(nullptr);  // the level starts as in single play
        ASSERT_NO_FATAL_FAILURE(test::PrepareLevelStart());
        m_state = g_gameState;
        setRandom(&m_random);
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        setObjectWorld(&hostWorld);
        ResetGameTickState();
        ResetGameTicks(0);
        StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 1);
        ASSERT_EQ(g_gameState, 30) << "level not started";
        clientWorld.createSectorGrids(2048, 2048);
        RegisterObjectReplicationActions(p.client.dispatcher());
        useHost();
    }
    void TearDown() override
    {
        setObjectMessages(nullptr);
        setObjectWorld(&hostWorld);
        LeaveGame();
        routeServer().clear();
        HostClientWorlds::TearDown();
        setRandom(nullptr);
        ResetGameTicks(0);
        ResetGameTickState();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        ForgetCurrentMapName();
        g_gameState = m_state;
        test::ReleaseLevelStartResources();
    }

    // A host test unit announced to the client.
    _OBJECT* hostUnit(int16_t x, int16_t y)
    {
        _OBJECT* o = createMainObject(hostWorld, 1, kTestUnit, x, y);
        if (o)
            netmsgWrite(p.host, kS, NetMsg<NETMSG_ADDOBJECT>{o->sObjNr, o->lUniqueId, uint16_t(kTestUnit), 1, x, y, 0});
        return o;
    }
    _OBJECT* clientOf(const _OBJECT* host) { return HostClientWorlds::clientOf(host->sObjNr); }
    // Both worlds group the members behind the first (grouping messages are not the subject).
    void group(const std::vector<_OBJECT*>& members)
    {
        const bool recording = std::exchange(g_cmdRecording, false);
        for (size_t i = 1; i < members.size(); ++i)
            appendToCmdGroup(members[i], members[0], false, false, false);
        useClient();
        for (size_t i = 1; i < members.size(); ++i)
            appendToCmdGroup(clientOf(members[i]), clientOf(members[0]), false, false, false);
        useHost();
        g_cmdRecording = recording;
    }
    // The probes flagged for removal in the host world.
    int32_t probes()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < kMainPoolSize; ++i) {
            const _OBJECT* o = hostWorld.mainObject(i);
            n += o && o->lUniqueId != -1 && (o->lObjAttribs4 & kAttr4Probe) && o->bDeleted;
        }
        return n;
    }

    test::GameFolder m_folder{true};
    int16_t m_state = 0;
    CRandom m_random{5};
};

TEST_F(FarSquadMoveTest, FiveTestUnitsPlanOnePathIntoWaypointBlocksOfOneListEqualOnTheClient)
{
    ASSERT_EQ(settingsLong(kColWaypointSpacing), kSpacing);
    std::vector<_OBJECT*> members;
    for (int16_t i = 0; i < 5; ++i) {
        _OBJECT* unit = hostUnit(int16_t(kStartX + 30 * i), kStartY);
        ASSERT_NE(unit, nullptr);
        members.push_back(unit);
    }
    deliver();
    for (const _OBJECT* member : members)
        ASSERT_NE(clientOf(member), nullptr);
    group(members);
    const _OBJECT* leader = do_squad_getLeader(members[2]);
    ASSERT_NE(leader, nullptr);
    const int32_t fromX = int32_t(leader->fSubX), fromY = int32_t(leader->fSubY);

    const int32_t probesBefore = probes();
    const int32_t clientObjectsBefore = clientWorld.mainUsed.lObjectCnt;
    CGroupCmdUtils::newDestination(members[2], 0, kDestX, kDestY, -1);
    deliver();
    EXPECT_EQ(probes(), probesBefore + 1) << "one probe path for the whole squad";
    EXPECT_EQ(clientWorld.mainUsed.lObjectCnt, clientObjectsBefore) << "the probe is never announced";

    // The same request again gives the path the order was cut from.
    const std::vector<_vector2D> path = planProbePath(*leader, fromX, fromY, kDestX, kDestY);
    ASSERT_GE(path.size(), 2u);
    const auto length = int32_t(pathLength(path));
    ASSERT_GT(length, 2000 - 2) << "the ridge lies between";
    const int32_t n = CGroupCmdUtils::waypointCount(length, kSpacing);
    ASSERT_GE(n, 3);

    // One block per waypoint and one for the destination, in one list the five members share.
    std::vector<const _GROUPCMD*> gos;
    for (const _GROUPCMD* c : listedCommands(members[0])) {
        if (c->sCode == GROUPCMD_GO)
            gos.push_back(c);
    }
    ASSERT_EQ(gos.size(), size_t(n + 1));
    for (int32_t i = 0; i < n; ++i) {
        const _vector2D expected = pointAlong(path, float(kSpacing * (i + 1)));
        const _GROUPCMD& go = *gos[size_t(i)];
        EXPECT_EQ(go.sParams[1], i == 0 ? kDestFirstWaypoint : kDestMiddleWaypoint) << i;
        EXPECT_EQ(go.lDestX, int32_t(expected.x)) << i;
        EXPECT_EQ(go.lDestY, int32_t(expected.y)) << i;
    }
    EXPECT_EQ(gos.back()->sParams[1], kDestLastWaypoint);
    EXPECT_EQ(gos.back()->lDestX, kDestX);
    EXPECT_EQ(gos.back()->lDestY, kDestY);

    const std::vector<Seen> host = seen(hostWorld, members[0]);
    for (const _OBJECT* member : members) {
        EXPECT_EQ(member->hCmdList, members[0]->hCmdList) << member->sObjNr;
        EXPECT_EQ(seen(clientWorld, clientOf(member)), host) << member->sObjNr;
    }
}

}  // namespace
