// The sample route level: its generated ground loaded headless and prepathed, fifty units of a
// host sent from one room to the opposite one through the doorways, the route server run frame by
// frame within its search budget, and a client that replays every path the host sent.
#include "commands/replication/objectreplication.h"

#include "behaviour/party/party.h"
#include "commands/protocol/netmsgcatalogue.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/tests/hostclientworlds.h"
#include "commands/tests/sampleground.h"
#include "map/level/objectdefinitions.h"
#include "movement/pathworld.h"
#include "movement/routeserver.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/moverequest.h"
#include "objects/motion/pathfollowing.h"
#include "objects/records/routesize.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/io/littleendian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kUnit = 1;
constexpr int16_t kGateGroup = 904;
constexpr int32_t kUnits = 50;
constexpr int32_t kFrameMs = 16;
constexpr uint32_t kBlocked = 0x80000000u;
constexpr NetStream kS = NetStream::Scheduled;

class SampleRoutesTest : public HostClientWorlds {
protected:
    void SetUp() override
    {
        HostClientWorlds::SetUp();
        fillDirectionTables();
        TypeTable().set(kUnit, 98, {3}).setFloats(kUnit, 16, {0.0f, 400.0f}).setFloats(kUnit, 14, {400.0f}).load();
        RegisterObjectReplicationActions(p.client.dispatcher());
        ASSERT_TRUE(loadSampleGround("rooms1", ground));
        paths.setClock([] { return 0; });
        ASSERT_TRUE(paths.prepath(ground, "Levels\\rooms1"));
        server.setLevel(&paths, &ground);
    }
    void TearDown() override
    {
        HostClientWorlds::TearDown();
        g_itemDb.clear();
    }

    bool blockedAt(float x, float y)
    {
        const int32_t column = int32_t(x) / 16;
        const int32_t row = int32_t(y) / 16;
        return (ground.get(column, row) & kBlocked) != 0;
    }
    // Inside a wall by more than the few units the smoothing of a path may round off a corner.
    bool deepInWall(float x, float y)
    {
        return blockedAt(x - 8, y - 8) && blockedAt(x + 8, y - 8) && blockedAt(x - 8, y + 8) && blockedAt(x + 8, y + 8);
    }
    // How often each opcode was sent to the client (object prefixes left out).
    std::map<uint16_t, int32_t> sentOpcodes() const
    {
        std::map<uint16_t, int32_t> counts;
        for (const std::vector<uint8_t>& package : p.hostOut.sent) {
            int32_t at = 6;  // opcode and stamp of the package frame
            while (at + 2 <= int32_t(package.size())) {
                const uint16_t opcode = getLE16(package.data() + at);
                const int32_t length = netmsgMessageLength(package.data() + at, int32_t(package.size()) - at);
                if (length <= 0)
                    break;
                if (!netmsgIsObjectPrefix(opcode))
                    ++counts[opcode];
                at += length;
            }
        }
        return counts;
    }

    CMemRectBuffer ground;
    CPathWorld paths;
    CRouteServer server;
    std::vector<_vector2D> m_path;
    int16_t m_routeSize = 0;
};

TEST_F(SampleRoutesTest, FiftyUnitsCrossTheRoomsWithinTheBudgetAndTheClientReplaysTheirPaths)
{
    // The walls block and the doorways are open.
    EXPECT_TRUE(blockedAt(14 * 32 + 8, 2 * 32));
    EXPECT_FALSE(blockedAt(14 * 32 + 8, 7 * 32));
    EXPECT_TRUE(blockedAt(10 * 32, 14 * 32 + 8));
    EXPECT_FALSE(blockedAt(5 * 32, 14 * 32 + 8));

    // Fifty units in the north-west room, each sent to its own point of the south-east room.
    std::vector<_OBJECT*> units;
    std::vector<_vector2D> targets;
    for (int32_t i = 0; i < kUnits; ++i) {
        const int16_t x = int16_t(48 + (i % 10) * 36);
        const int16_t y = int16_t(48 + (i / 10) * 60);
        _OBJECT* unit = createMainObject(hostWorld, 1, kUnit, x, y);
        ASSERT_NE(unit, nullptr);
        unit->fSubX = float(x);
        unit->fSubY = float(y);
        netmsgWrite(p.host, kS, NetMsg<NETMSG_ADDOBJECT>{unit->sObjNr, unit->lUniqueId, uint16_t(kUnit), 1, x, y, 0});
        units.push_back(unit);
        targets.emplace_back(float(560 + (i % 10) * 40), float(580 + (i / 10) * 80));
    }
    deliver();
    for (size_t i = 0; i < units.size(); ++i) {
        MoveRequest request;
        request.targetX = int32_t(targets[i].x);
        request.targetY = int32_t(targets[i].y);
        request.levelWidth = ground.getWidth() * 16;
        request.levelHeight = ground.getHeight() * 16;
        queueMoveRequest(server, *units[i], request);
    }
    EXPECT_NE(server.statusLine().find("50 objects waiting"), std::string::npos) << server.statusLine();

    // Frame by frame: no run searches more than its share, and the waiting count only falls.
    const int64_t share = int64_t(server.budgetPerMs()) * kFrameMs;
    int32_t frames = 0;
    int32_t lastWaiting = kUnits;
    for (; frames < 5000 && !server.isEmpty(); ++frames) {
        const int64_t before = server.cellsSearched();
        server.run(kFrameMs);
        ASSERT_LE(server.cellsSearched() - before, share) << "frame " << frames;
        int32_t waiting = 0;
        for (const _OBJECT* unit : units)
            waiting += server.pendingCount(unit->sObjNr) > 0 ? 1 : 0;
        ASSERT_LE(waiting, lastWaiting) << "frame " << frames;
        lastWaiting = waiting;
        deliver();
    }
    ASSERT_TRUE(server.isEmpty()) << server.statusLine();
    EXPECT_GT(frames, 1) << "the searches were spread over frames";
    EXPECT_NE(server.statusLine().find("0 steps, 0 objects waiting"), std::string::npos) << server.statusLine();

    // Every unit got its path, through the doorways and ending near its target, and the client holds
    // the same points and next waypoint.
    const std::map<uint16_t, int32_t> sent = sentOpcodes();
    EXPECT_EQ(sent.count(NETMSG_ADDNAVPOINTS) ? sent.at(NETMSG_ADDNAVPOINTS) : 0, kUnits);
    EXPECT_EQ(sent.count(NETMSG_SETPATHPOS) ? sent.at(NETMSG_SETPATHPOS) : 0, kUnits);
    for (size_t i = 0; i < units.size(); ++i) {
        const _OBJECT& unit = *units[i];
        const std::vector<_vector2D> hostPath = pathPointList(unit);
        ASSERT_FALSE(hostPath.empty()) << i;
        for (const _vector2D& point : hostPath)
            EXPECT_FALSE(deepInWall(point.x, point.y)) << i << ": " << point.x << ", " << point.y;
        const _vector2D end = hostPath.front();  // the far end comes first
        EXPECT_LT(std::hypot(end.x - targets[i].x, end.y - targets[i].y), 48.0f) << i;

        setObjectWorld(&clientWorld);
        const _OBJECT* replica = clientOf(unit.sObjNr);
        ASSERT_NE(replica, nullptr) << i;
        const std::vector<_vector2D> clientPath = pathPointList(*replica);
        ASSERT_EQ(clientPath.size(), hostPath.size()) << i;
        for (size_t k = 0; k < hostPath.size(); ++k) {
            EXPECT_EQ(clientPath[k].x, hostPath[k].x) << i << "/" << k;
            EXPECT_EQ(clientPath[k].y, hostPath[k].y) << i << "/" << k;
        }
        EXPECT_EQ(replica->sPathIndex, unit.sPathIndex) << i;
        EXPECT_EQ(replica->sMapPointX, unit.sMapPointX) << i;
        EXPECT_EQ(replica->sMapPointY, unit.sMapPointY) << i;
        useHost();
    }
}

// The sample level's gate shuts the northern doorway between the west and the east rooms. A path
// planned through it opens it for the planning only; the unit goes through, and the doorway is shut
// again afterwards.
TEST_F(SampleRoutesTest, TheSampleGateOpensForPlanningAndClosesAgain)
{
    const std::string level = std::string(ZQ_BINARY_DIR) + "/data/Levels\\rooms1";
    ASSERT_EQ(ReadObjectDefinitions(level.c_str(), kObdReadAll), 0);
    const int32_t index = findOpsIdIndex(1);
    ASSERT_GE(index, 0);
    EXPECT_EQ(opsTable().at(index).group, kGateGroup);
    const struct {
        int16_t x, y;
    } gate = {opsTable().at(index).x, opsTable().at(index).y};
    freeObjectDefinitions();

    // The gate's cells: the doorway, four cells wide and eight high, around its position.
    const int32_t left = gate.x / 16 - 2, top = gate.y / 16 - 4;
    const auto shut = [&](bool closed) {
        for (int32_t y = top; y < top + 8; ++y)
            for (int32_t x = left; x < left + 4; ++x)
                ground.set(x, y, closed ? kBlocked : 0u);
    };
    EXPECT_FALSE(blockedAt(float(gate.x), float(gate.y))) << "the ground leaves the doorway open";
    shut(true);
    ASSERT_TRUE(paths.prepath(ground, "Levels\\rooms1"));
    server.setLevel(&paths, &ground);
    std::vector<std::string> controls;
    server.setDoorControls([&](_OBJECT&, const char* control) {
        controls.push_back(control);
        shut(std::strcmp(control, "c_opendoor") != 0);
    });
    TypeTable()
        .set(kUnit, 98, {3})
        .setFloats(kUnit, 16, {0.0f, 400.0f})
        .setFloats(kUnit, 14, {400.0f})
        .set(kGateGroup, 98, {5})
        .load();
    _OBJECT* door = createMainObject(hostWorld, 0, kGateGroup, gate.x, gate.y);
    _OBJECT* unit = createMainObject(hostWorld, 1, kUnit, 224, 240);
    ASSERT_NE(door, nullptr);
    ASSERT_NE(unit, nullptr);
    unit->fSubX = 224.0f;
    unit->fSubY = 240.0f;

    MoveRequest request;
    request.targetX = 768;
    request.targetY = 240;
    request.doorA = door;
    request.levelWidth = ground.getWidth() * 16;
    request.levelHeight = ground.getHeight() * 16;
    queueMoveRequest(server, *unit, request);
    for (int32_t frame = 0; frame < 2000 && !server.isEmpty(); ++frame)
        server.run(kFrameMs);
    ASSERT_TRUE(server.isEmpty()) << server.statusLine();

    EXPECT_EQ(controls, (std::vector<std::string>{"c_opendoor", "c_closedoor"}));
    EXPECT_TRUE(blockedAt(float(gate.x), float(gate.y))) << "shut again after planning";
    const std::vector<_vector2D> path = pathPointList(*unit);
    ASSERT_FALSE(path.empty());
    EXPECT_LT(std::hypot(path.front().x - 768.0f, path.front().y - 240.0f), 48.0f);
    float lowest = 0.0f;
    for (const _vector2D& point : path)
        lowest = std::max(lowest, point.y);
    EXPECT_LT(lowest, 14 * 32) << "through the gate, not round through the southern rooms";
}


// A unit plans on the route grid of its size. The northern doorway between the west and the east
// rooms is narrowed to two cells: a small unit goes through it, a unit three cells wide goes round
// through the southern rooms. With every other doorway of that wall shut, a unit two cells wide
// (the large-unit grid closes the two-cell gap) gets no path at all.
TEST_F(SampleRoutesTest, ALargeUnitDoesNotPassADoorwayOnlyASmallUnitFitsThrough)
{
    constexpr int16_t kLargeUnit = 5;
    constexpr int16_t kWideUnit = 6;
    TypeTable()
        .set(kUnit, 98, {3})
        .set(kLargeUnit, 98, {3})
        .set(kLargeUnit, 11, {2})
        .set(kWideUnit, 98, {3})
        .set(kWideUnit, 11, {3})
        .load();
    // The north-south wall fills columns 28 to 31; its doorways are rows 12 to 19 and 44 to 51.
    const auto wall = [&](int32_t fromRow, int32_t toRow) {
        for (int32_t y = fromRow; y <= toRow; ++y)
            for (int32_t x = 28; x <= 31; ++x)
                ground.set(x, y, kBlocked);
    };
    wall(12, 15);
    wall(18, 19);  // rows 16 and 17 stay open
    EXPECT_FALSE(blockedAt(29 * 16, 16 * 16));
    EXPECT_TRUE(blockedAt(29 * 16, 15 * 16));

    const auto route = [&](int16_t type) {
        ASSERT_TRUE(paths.prepath(ground, "Levels\\rooms1"));
        server.setLevel(&paths, &ground);
        _OBJECT* unit = createMainObject(hostWorld, 1, type, 160, 264);
        ASSERT_NE(unit, nullptr);
        unit->fSubX = 160.0f;
        unit->fSubY = 264.0f;
        MoveRequest request;
        request.targetX = 800;
        request.targetY = 264;
        request.levelWidth = ground.getWidth() * 16;
        request.levelHeight = ground.getHeight() * 16;
        queueMoveRequest(server, *unit, request);
        for (int32_t frame = 0; frame < 2000 && !server.isEmpty(); ++frame)
            server.run(kFrameMs);
        ASSERT_TRUE(server.isEmpty()) << server.statusLine();
        m_path = pathPointList(*unit);
        m_routeSize = sRouteSize(*unit);
        // The unit stays in the world; its goal moves to the map's corner, where the square it
        // blocks for the planning of others lies in the border.
        freeObjectPath(*unit);
        unit->sMoveTargetX = unit->sMoveTargetY = 0;
    };
    const auto lowest = [&] {
        float y = 0.0f;
        for (const _vector2D& point : m_path)
            y = std::max(y, point.y);
        return y;
    };
    const struct {
        int16_t type;
        int16_t routeSize;
        bool throughTheNarrowDoorway;
    } cases[] = {{kUnit, 0, true}, {kWideUnit, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        route(c.type);
        EXPECT_EQ(m_routeSize, c.routeSize) << "the footprint of the type";
        ASSERT_FALSE(m_path.empty());
        EXPECT_LT(std::hypot(m_path.front().x - 800.0f, m_path.front().y - 264.0f), 48.0f);
        if (c.throughTheNarrowDoorway)
            EXPECT_LT(lowest(), 28 * 16) << "through the narrow doorway";
        else
            EXPECT_GT(lowest(), 32 * 16) << "round through the southern rooms";
        for (const _vector2D& point : m_path)
            EXPECT_FALSE(deepInWall(point.x, point.y)) << point.x << ", " << point.y;
    }

    wall(44, 51);  // the narrow doorway is the only way east
    for (const auto& c : {std::pair<int16_t, bool>{kUnit, true}, std::pair<int16_t, bool>{kLargeUnit, false}}) {
        SCOPED_TRACE(c.first);
        route(c.first);
        EXPECT_EQ(!m_path.empty(), c.second);
    }
}

}  // namespace

namespace {

// A building placed in the northern doorway and a wall written into the ground after a plan: the
// next plan over the same server sees both, cell for cell as a server that never planned before.
TEST_F(SampleRoutesTest, ABuildingOrAWallPlacedAfterAPlanChangesTheNextPlanAsAFreshServerSees)
{
    constexpr int16_t kBuilding = 7;
    TypeTable().set(kUnit, 98, {3}).set(kBuilding, 98, {3}).set(kBuilding, 11, {5}).load();
    // The party's objects are found by the plans only while it plays.
    struct Playing {
        decltype(g_parties[1].bActive) was = g_parties[1].bActive;
        Playing() { g_parties[1].bActive = 1; }
        ~Playing() { g_parties[1].bActive = was; }
    } playing;
    hostWorld.createSectorGrids(ground.getWidth() * 16, ground.getHeight() * 16);
    const auto planFrom = [&](CRouteServer& on) {
        _OBJECT* unit = createMainObject(hostWorld, 1, kUnit, 160, 264);
        EXPECT_NE(unit, nullptr);
        if (!unit)
            return std::vector<uint16_t>{};
        unit->fSubX = 160.0f;
        unit->fSubY = 264.0f;
        MoveRequest request;
        request.targetX = 800;
        request.targetY = 264;
        request.levelWidth = ground.getWidth() * 16;
        request.levelHeight = ground.getHeight() * 16;
        queueMoveRequest(on, *unit, request);
        for (int32_t frame = 0; frame < 2000 && !on.isEmpty(); ++frame)
            on.run(kFrameMs);
        EXPECT_TRUE(on.isEmpty()) << on.statusLine();
        freeObjectPath(*unit);
        unit->sMoveTargetX = unit->sMoveTargetY = 0;  // its square lies in the border for the others
        const CAddMap& cost = *on.costMap();
        return std::vector<uint16_t>(cost.data(), cost.data() + cost.getWidth() * cost.getHeight());
    };
    const int32_t w = ground.getWidth();
    const std::vector<uint16_t> before = planFrom(server);
    ASSERT_FALSE(before.empty());

    // The building's square of five cells around row 16 of the north-south wall's doorway, and a
    // wall of four cells in the west room beside the start.
    _OBJECT* building = createMainObject(hostWorld, 1, kBuilding, 30 * 16, 16 * 16);
    ASSERT_NE(building, nullptr);
    building->fSubX = 30.0f * 16.0f;
    building->fSubY = 16.0f * 16.0f;
    building->sMoveTargetX = 30 * 16;
    building->sMoveTargetY = 16 * 16;
    for (int32_t x = 14; x <= 17; ++x)
        ground.set(x, 20, kBlocked);

    const std::vector<uint16_t> after = planFrom(server);
    CRouteServer fresh;
    fresh.setLevel(&paths, &ground);
    const std::vector<uint16_t> freshCells = planFrom(fresh);
    ASSERT_EQ(after.size(), freshCells.size());
    // The cells of the corridor (the same for both: it follows the level's sectors, not obstacles).
    ASSERT_EQ(server.corridor().size(), fresh.corridor().size());
    int32_t differ = 0;
    for (const _corridorentry& e : fresh.corridor()) {
        for (int32_t y = e.sy * 16; y < std::min(e.sy * 16 + 16, ground.getHeight()); ++y) {
            for (int32_t x = e.sx * 16; x < std::min(e.sx * 16 + 16, w); ++x) {
                const size_t i = size_t(y * w + x);
                if (after[i] != freshCells[i] && ++differ <= 5)
                    ADD_FAILURE() << "cell " << x << ", " << y << ": " << after[i] << " instead of " << freshCells[i];
            }
        }
    }
    EXPECT_EQ(differ, 0);
    const auto at = [&](const std::vector<uint16_t>& cells, int32_t x, int32_t y) { return cells[size_t(y * w + x)]; };
    EXPECT_NE(at(before, 15, 20), kCostBlocked);
    EXPECT_EQ(at(after, 15, 20), kCostBlocked) << "the new wall";
    EXPECT_NE(at(before, 30, 16), kCostBlocked);
    EXPECT_EQ(at(after, 30, 16), kCostBlocked) << "the building";
}

}  // namespace
