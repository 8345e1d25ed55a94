// End to end on the sample skirmish level, headless: a squad of five test units given one new
// destination 2,000 units away plans one probe path through the game's route server and gets its
// waypoint blocks in one shared command list, which an attached client receives as the same list.
// Carried out by the command interpreter in the game tick, the order brings a formation squad to
// its slots at the destination, and the client's own game tick on what the host sent ends with the
// same positions.
#include "app/frame/gametick.h"
#include "app/frame/mainloop.h"
#include "app/frame/objecttick.h"
#include "app/level/leavegame.h"
#include "app/level/levelstart.h"
#include "app/scripts/scriptengineslot.h"
#include "app/scripts/startscripts.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/hostclientframes.h"
#include "app/tests/levelstartsupport.h"
#include "app/typedata/itemdbloader.h"
#include "app/typedata/unitgfx.h"
#include "behaviour/orders/objectactions.h"
#include "behaviour/party/party.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/squads/squads.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/orders/movementplanning.h"
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/replication/objectreplication.h"
#include "commands/tests/cmdlistview.h"
#include "commands/tests/hostclientworlds.h"
#include "map/level/levelcalls.h"
#include "movement/routeserver.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/records/typeprops.h"
#include "objects/world/mainpool.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kTestUnit = 1;  // the sample's test unit type, class 3 without formation widths
constexpr int16_t kFormationUnit = 2;  // the sample's Har: squads keep a formation three wide
constexpr int32_t kMaxTicks = 6000;
constexpr int32_t kStillTicks = 100;  // standing this long after the order counts as arrived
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

class FarSquadMoveTest : public HostClientLevel {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(prepareLevels());
        ASSERT_NO_FATAL_FAILURE(startLevel("Levels\\skirmish1.ini", "Skirmish Valley"));
        RegisterObjectReplicationActions(p.client.dispatcher());
        useHost();
    }
    void TearDown() override
    {
        endLevel();
        releaseLevels();
    }

    // A host unit announced to the client.
    _OBJECT* hostUnit(int16_t x, int16_t y, int16_t type = kTestUnit)
    {
        _OBJECT* o = createMainObject(hostWorld, 1, type, x, y);
        if (o)
            netmsgWrite(p.host, kS, NetMsg<NETMSG_ADDOBJECT>{o->sObjNr, o->lUniqueId, uint16_t(type), 1, x, y, 0});
        return o;
    }
    // One in-game frame of the host: the game clock with one 40-ms command step, the object tick
    // and the route server.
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
    // Five host units in a row, announced to the client and grouped behind the first on both
    // sides; empty when one is missing on either side.
    std::vector<_OBJECT*> fiveUnitSquad(int16_t type)
    {
        std::vector<_OBJECT*> members;
        for (int16_t i = 0; i < 5; ++i) {
            if (_OBJECT* unit = hostUnit(int16_t(kStartX + 30 * i), kStartY, type))
                members.push_back(unit);
        }
        deliver();
        const bool mapped = std::all_of(members.begin(), members.end(), [this](const _OBJECT* m) { return clientOf(m); });
        if (members.size() != 5 || !mapped)
            return {};
        group(members);
        return members;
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

};

TEST_F(FarSquadMoveTest, FiveTestUnitsPlanOnePathIntoWaypointBlocksOfOneListEqualOnTheClient)
{
    ASSERT_EQ(settingsLong(kColWaypointSpacing), kSpacing);
    const std::vector<_OBJECT*> members = fiveUnitSquad(kTestUnit);
    ASSERT_EQ(members.size(), 5u);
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

TEST_F(FarSquadMoveTest, FiveUnitsWalkTheOrderIntoFormationAndTheClientEndsAtTheSamePlaces)
{
    const std::vector<_OBJECT*> members = fiveUnitSquad(kFormationUnit);
    ASSERT_EQ(members.size(), 5u);
    ASSERT_TRUE(do_squad_mainTypeHasCol31(members[0])) << "a formation squad";

    CGroupCmdUtils::newDestination(members[2], 0, kDestX, kDestY, -1);
    deliver();
    ASSERT_NE(cmdListOf(members[0]), nullptr);

    // The game ticks of both sides until every member has stood still for a while.
    int32_t still = 0;
    int32_t tick = 0;
    for (; tick < kMaxTicks && still < kStillTicks; ++tick) {
        hostFrame();
        p.host.flush(NetStream::Immediate);  // the speed reports go out at once
        deliver();
        clientFrame();
        bool moving = false;
        for (const _OBJECT* member : members)
            moving = moving || member->sPathIndex > 0 || member->fSpeed != 0.0f ||
                     routeServer().pendingCount(member->sObjNr) > 0;
        still = moving ? 0 : still + 1;
    }
    ASSERT_LT(tick, kMaxTicks) << "the squad never came to rest";

    // In formation: each member stands at the slot its last move aimed at, no two slots alike, all
    // at the destination.
    std::set<std::pair<int16_t, int16_t>> slots;
    for (const _OBJECT* member : members) {
        SCOPED_TRACE(member->sObjNr);
        const float tx = member->sMoveTargetX, ty = member->sMoveTargetY;
        EXPECT_LE(std::hypot(member->fSubX - tx, member->fSubY - ty), 32.0f)
            << member->fSubX << ", " << member->fSubY << " for " << tx << ", " << ty;
        EXPECT_LE(std::hypot(tx - float(kDestX), ty - float(kDestY)), 160.0f) << tx << ", " << ty;
        slots.insert({member->sFormationX, member->sFormationY});
        for (const _OBJECT* other : members) {
            if (other != member) {
                EXPECT_GE(std::hypot(other->sMoveTargetX - tx, other->sMoveTargetY - ty), 20.0f) << other->sObjNr;
            }
        }
    }
    EXPECT_EQ(slots.size(), members.size()) << "a slot each";

    // The client followed on the host's paths and movement commands.
    for (const _OBJECT* member : members) {
        const _OBJECT* copy = clientOf(member);
        ASSERT_NE(copy, nullptr);
        EXPECT_NEAR(copy->fSubX, member->fSubX, 1.0f) << member->sObjNr;
        EXPECT_NEAR(copy->fSubY, member->fSubY, 1.0f) << member->sObjNr;
    }
}

}  // namespace
