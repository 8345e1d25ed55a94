// Object replication: a host and a client world in one process joined by two message layers; a
// table of replicated messages replayed on the client, and a unit whose path and movement
// commands the host plans and the client replays.
#include "commands/replication/objectreplication.h"

#include "behaviour/combat/energy.h"
#include "behaviour/events/eventactions.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/weapons/groundtargets.h"

#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/replication/networkupdate.h"
#include "commands/replication/objectstateactions.h"
#include "commands/tests/netmsgpeers.h"
#include "hud/screenfader.h"
#include "movement/movcmdqueue.h"
#include "movement/movement.h"
#include "movement/routeserver.h"
#include "movement/tests/asciilevel.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/moverequest.h"
#include "objects/motion/pathfollowing.h"
#include "objects/effects/effecthandlers.h"
#include "objects/orders/commandlists.h"
#include "objects/placed/tileobjects.h"
#include "objects/records/gpetable.h"
#include "objects/records/replicatedviews.h"
#include "objects/records/typeprops.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/resources/resstring.h"

#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kUnit = 1;
constexpr int16_t kShot = 2;
constexpr int16_t kTileDoor = 3;  // a tile object: column 115 = 1, opens on demand, 120 ms a frame
constexpr NetStream kS = NetStream::Scheduled;

class ReplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fillDirectionTables();
        setRandom(&m_random);
        TypeTable()
            .set(kUnit, 98, {3})
            .setFloats(kUnit, 16, {0.0f, 400.0f})
            .setFloats(kUnit, 14, {400.0f})
            .set(kUnit, kColEnergy, {1000})
            .setFloats(kSettingsRow, kColEnergyFactorUnits, {1.0f})
            .set(kShot, 98, {2})
            .set(kTileDoor, 115, {1, 2, 120})
            .setText(kTileDoor, 170, "TileDoor")
            .load();
        p.client.dispatcher().setObjectLookup([this](int32_t n) { return clientWorld.mainObject(n); });
        RegisterObjectReplicationActions(p.client.dispatcher());
        RegisterObjectAttributeActions(p.client.dispatcher());
        RegisterEventActions(p.client.dispatcher());
        p.clientShell.logMode = 2;
        useHost();
    }
    void TearDown() override
    {
        for (CObjectWorld* w : {&hostWorld, &clientWorld}) {
            setObjectWorld(w);
            for (int32_t i = 0; i < 64; ++i)
                freeObjectPath(*w->mainObject(i));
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
    // Flushes the host's scheduled stream and runs what the client received in the client's world.
    void deliver()
    {
        p.host.flush(kS);
        setObjectWorld(&clientWorld);
        setObjectMessages(&clientMessages);
        p.client.processQueue(false);
        useHost();
    }
    template <uint16_t Op>
    void write(int16_t hostObjNr, NetMsg<Op> msg)
    {
        if (hostObjNr >= 0)
            p.host.selectObject(kS, hostObjNr);
        netmsgWrite(p.host, kS, msg);
    }
    _OBJECT* clientOf(int16_t hostObjNr)
    {
        const int16_t n = p.client.dispatcher().mappedObject(hostObjNr);
        return n >= 0 ? clientWorld.mainObject(n) : nullptr;
    }
    // A host object announced to the client.
    _OBJECT* hostUnit(int16_t x, int16_t y)
    {
        _OBJECT* o = createMainObject(hostWorld, 1, kUnit, x, y);
        o->fSubX = float(x);
        o->fSubY = float(y);
        write(-1, NetMsg<NETMSG_ADDOBJECT>{o->sObjNr, o->lUniqueId, uint16_t(kUnit), 1, x, y, 0});
        return o;
    }

    CRandom m_random{5};
    Peers p;
    CObjectWorld hostWorld;
    CObjectWorld clientWorld;
    CNetMsgObjectMessages hostMessages{p.host};
    CNetMsgObjectMessages clientMessages{p.client};
};

}  // namespace

TEST_F(ReplicationTest, CreationDeletionAndShots)
{
    write(-1, NetMsg<NETMSG_ADDOBJECT>{7, 777, uint16_t(kUnit), 2, 100, 200, 5});
    write(-1, NetMsg<NETMSG_ADDOBJECT>{8, 888, uint16_t(kNoReplicaType), 2, 100, 200, 0});
    write(-1, NetMsg<NETMSG_ADDOBJECT>{9000, 999, uint16_t(kUnit), 2, 100, 200, 0});
    write(-1, NetMsg<NETMSG_ADDOBJECT>{11, 1111, uint16_t(kUnit), 12, 100, 200, 0});  // no such party
    write(-1, NetMsg<NETMSG_ADDOBJECT>{10, 1010, uint16_t(kUnit), 2, 300, 200, 0});
    deliver();
    _OBJECT* a = clientOf(7);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->lUniqueId, 777);
    EXPECT_EQ(a->sHostObjNr, 7);
    EXPECT_EQ(a->sParty, 2);
    EXPECT_EQ(a->sDriveDirection, 28);
    EXPECT_EQ(a->sAimDirection, 28);
    EXPECT_EQ(clientOf(8), nullptr);
    EXPECT_EQ(clientOf(11), nullptr);
    EXPECT_NE(p.clientShell.log.find("hostobjnr 9000 invalid...\n"), std::string::npos);
    _OBJECT* b = clientOf(10);
    ASSERT_NE(b, nullptr);

    // Shots: the direction from the quantised vector, y in screen units halved, the vertical
    // direction in hundredths.
    struct ShotCase {
        int8_t dx, dy;
        float ex, ey;
    };
    int16_t host = 20;
    for (const ShotCase& c : {ShotCase{127, 0, 1.0f, 0.0f}, ShotCase{0, 63, 0.0f, 1.0f}, ShotCase{-90, -45, -0.7f, -0.7f}}) {
        write(-1, NetMsg<NETMSG_ADDSHOTOBJECT_NODZINC>{host, 7, kShot, 300, 800, 5, c.dx, c.dy, 250});
        deliver();
        _OBJECT* shot = clientOf(host);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->sDriveDirection, CDirection32::vectorToDir32(c.ex, c.ey)) << int(c.dx) << "," << int(c.dy);
        EXPECT_EQ(shot->sDriveDirection, shotDirection32(c.dx, c.dy));
        EXPECT_EQ(shot->fSubY, 400.0f);
        EXPECT_EQ(shot->fFlight[5], 2.5f);  // direction z x 100
        EXPECT_EQ(shot->sParty, 0);
        ++host;
    }

    // After NETMSG_DELETEOBJECT the stream's messages hit nothing until the next prefix.
    b->sEnergy = 10;
    write(7, NetMsg<NETMSG_DELETEOBJECT>{});
    write(-1, NetMsg<NETMSG_SETENERGY>{99});
    deliver();
    EXPECT_EQ(clientOf(7), nullptr);
    EXPECT_EQ(b->sEnergy, 10);
    write(10, NetMsg<NETMSG_SETENERGY>{99});
    deliver();
    EXPECT_EQ(b->sEnergy, 99);
}

TEST_F(ReplicationTest, ValuesFlagsCommandsAndTimers)
{
    write(-1, NetMsg<NETMSG_ADDOBJECT>{7, 777, uint16_t(kUnit), 2, 100, 200, 5});
    deliver();
    _OBJECT* a = clientOf(7);
    ASSERT_NE(a, nullptr);

    // SETATTRS3 sets bits 16 to 20 but never clears them; bits above 20 follow the value.
    a->lObjAttribs3 = 0x3;
    write(7, NetMsg<NETMSG_SETATTRS3>{0x003F});
    deliver();
    EXPECT_EQ(a->lObjAttribs3, 0x3F0003u);
    write(7, NetMsg<NETMSG_SETATTRS3>{0x0000});
    deliver();
    EXPECT_EQ(a->lObjAttribs3, 0x1F0003u);

    write(7, NetMsg<NETMSG_SETENERGY>{50});
    write(-1, NetMsg<NETMSG_ADDENERGY>{5});
    write(-1, NetMsg<NETMSG_SUBENERGY>{10});
    write(-1, NetMsg<NETMSG_STARTOBJECTDYING>{100.0f, -3.5f});
    write(-1, NetMsg<NETMSG_SETOBJECTLONG>{0, 0x123456});
    write(-1, NetMsg<NETMSG_SETOBJECTLONG>{1, 9});  // no such party
    write(-1, NetMsg<NETMSG_SETOBJECTLONG>{7, int32_t(uint32_t(40) | uint32_t(60) << 16)});
    write(-1, NetMsg<NETMSG_TIMER_START>{3, 500, 1});
    write(-1, NetMsg<NETMSG_TIMER_START>{9, 500, 1});
    write(-1, NetMsg<NETMSG_GPE_ADD>{2, 0xFFFF, 5});
    write(-1, NetMsg<NETMSG_GPE_ADD_ZEROPARAM>{3, 700});
    deliver();
    EXPECT_EQ(a->sEnergy, 45);
    EXPECT_EQ(readRecordView<float>(*a, kMovementVectorX), 20.0f);
    EXPECT_EQ(readRecordView<float>(*a, kMovementVectorY), -3.5f);
    EXPECT_EQ(a->lColor, 0x123456);
    EXPECT_EQ(a->sParty, 2);
    EXPECT_EQ(a->fSubX, 40.0f);
    EXPECT_EQ(a->fSubY, 60.0f);
    EXPECT_EQ(a->timers[3].period, 500);
    EXPECT_NE(a->timers[3].elapsed, -1);
    const GpeTable table = loadGpeTable(*a);
    bool permanent = false;
    bool timed = false;
    for (const _GPEENTRY& e : table) {
        permanent |= e.cKey == 2 && e.lTime == kGpePermanent && e.lValue == 5;
        timed |= e.cKey == 3 && e.lTime == 700;
    }
    EXPECT_TRUE(permanent);
    EXPECT_TRUE(timed);

    // A NaN dying vector is refused.
    write(7, NetMsg<NETMSG_STARTOBJECTDYING>{std::nanf(""), 1.0f});
    deliver();
    EXPECT_EQ(readRecordView<float>(*a, kMovementVectorX), 20.0f);

    // A text before any received command is ignored; then it lands on the last received one.
    write(7, NetMsg<NETMSG_SETCMDSTRING256>{1, NetVarText{"early"}});
    deliver();
    write(7, NetMsg<NETMSG_ADDCOMMANDTOLIST_DEST>{12, 0x40, 3, 4, 500, 600});
    write(-1, NetMsg<NETMSG_SETCMDSTRING256>{2, NetVarText{"late"}});
    deliver();
    setObjectWorld(&clientWorld);
    const _CMDLISTHEADER* list = cmdListOf(a);
    ASSERT_NE(list, nullptr);
    _GROUPCMD* cmd = groupCmdOf(list->hLast);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->sCode, 12);
    EXPECT_EQ(cmd->lDestX, 500);
    EXPECT_EQ(cmd->lDestY, 600);
    EXPECT_EQ(cmd->lX, 3);  // parameters A and B
    EXPECT_EQ(cmd->lY, 4);
    EXPECT_EQ(cmd->sParams[0], 0);
    EXPECT_EQ(list->hThird, list->hLast);  // flag 0x40 marks the completed command
    EXPECT_EQ(cmd->hTexts[0], 0u);
    ASSERT_NE(cmd->hTexts[1], 0u);
    EXPECT_EQ(*clientWorld.cmdTexts.get(cmd->hTexts[1]), "late");
    useHost();
}

// The host's world announcement names its tile objects (NETMSG_INITBGOBJECT after their
// NETMSG_ADDOBJECT): the client sets each up from its type, the tile group of column 170 and the
// animation kind and speed of column 115; an object of another type stays as it was.
TEST_F(ReplicationTest, TheAnnouncementSetsUpABackgroundObjectOnTheClient)
{
    RegisterObjectStateActions(p.client.dispatcher());
    write(-1, NetMsg<NETMSG_ADDOBJECT>{5, 555, uint16_t(kTileDoor), 0, 300, 300, 1});
    write(-1, NetMsg<NETMSG_ADDOBJECT>{6, 666, uint16_t(kUnit), 1, 340, 300, 1});
    deliver();
    _OBJECT* door = clientOf(5);
    _OBJECT* unit = clientOf(6);
    ASSERT_NE(door, nullptr);
    ASSERT_NE(unit, nullptr);
    const auto tileGroup = [](const _OBJECT& o) {
        const CResString* name = effectGfx(o.hGfx[3]);
        return std::string(name ? name->getName() : "");
    };
    ASSERT_EQ(tileGroup(*door), "");

    write(5, NetMsg<NETMSG_INITBGOBJECT>{});
    write(6, NetMsg<NETMSG_INITBGOBJECT>{});
    deliver();
    EXPECT_EQ(tileGroup(*door), "TileDoor");
    EXPECT_EQ(readRecordView<int16_t>(*door, kTileKind), 2);
    EXPECT_EQ(readRecordView<int16_t>(*door, kTileSpeed), 120);
    EXPECT_EQ(tileGroup(*unit), "");
    EXPECT_EQ(readRecordView<int16_t>(*unit, kTileSpeed), 0);
}

// The host's drive target of a unit reaches its replica through NETMSG_DRIVETODESTINATION: the
// replica takes the point and drives to it (state 3).
TEST_F(ReplicationTest, TheHostsDriveTargetReachesTheClient)
{
    RegisterObjectStateActions(p.client.dispatcher());
    _OBJECT* unit = hostUnit(100, 200);
    deliver();
    _OBJECT* replica = clientOf(unit->sObjNr);
    ASSERT_NE(replica, nullptr);
    unit->sRouteX = 640;
    unit->sRouteY = 480;
    netmsgDriveToDestination(*unit);
    deliver();
    EXPECT_EQ(replica->sRouteX, 640);
    EXPECT_EQ(replica->sRouteY, 480);
    EXPECT_EQ(replica->sState, 3);
}

// The abilities word of a selected replica asks the interface for a refresh of its panels (bit
// 0x400 of the interface-refresh word); an unselected one's does not.
TEST_F(ReplicationTest, TheAbilitiesOfASelectedObjectRefreshTheInterface)
{
    RegisterObjectStateActions(p.client.dispatcher());
    write(-1, NetMsg<NETMSG_ADDOBJECT>{7, 777, uint16_t(kUnit), 1, 100, 200, 0});
    deliver();
    _OBJECT* a = clientOf(7);
    ASSERT_NE(a, nullptr);
    const uint32_t refresh = g_interfaceRefresh;
    for (const bool selected : {false, true}) {
        a->bSelected = selected ? 1 : 0;
        g_interfaceRefresh = 1;
        write(7, NetMsg<NETMSG_SETABILITIES>{int16_t(selected ? 0x21 : 0x12)});
        deliver();
        EXPECT_EQ(objectAbilities(*a), selected ? 0x21 : 0x12);
        EXPECT_EQ(g_interfaceRefresh, selected ? 0x401u : 1u) << "selected " << selected;
    }
    g_interfaceRefresh = refresh;
}

// The values only the host computes: a guided shot's target and heading, the abilities word, the
// aim-height difference and the squad's ground target and ground line; each refused when out of
// range, unknown or not finite, leaving the value before.
TEST_F(ReplicationTest, WeaponDataAbilitiesAimHeightAndGroundPoints)
{
    RegisterObjectStateActions(p.client.dispatcher());
    write(-1, NetMsg<NETMSG_ADDOBJECT>{7, 777, uint16_t(kUnit), 1, 100, 200, 0});
    deliver();
    _OBJECT* a = clientOf(7);
    ASSERT_NE(a, nullptr);
    a->fSubX = 100.0f;
    a->fSubY = 200.0f;
    // The ground target and line live in the squad's record, kept in the client's world.
    const auto inClient = [&](std::array<int16_t, 3> (*read)(const _OBJECT*)) {
        setObjectWorld(&clientWorld);
        const std::array<int16_t, 3> values = read(a);
        useHost();
        return values;
    };

    write(7, NetMsg<NETMSG_SETWEAPONDATA>{150, 180, 8});
    write(-1, NetMsg<NETMSG_SETABILITIES>{0x15});
    write(-1, NetMsg<NETMSG_SETAIMHEIGHTDIFFERENCE>{2.5f});
    write(-1, NetMsg<NETMSG_INITBGOBJECT>{});
    write(-1, NetMsg<NETMSG_SETGROUNDTARGET>{7, 777, 300, 400, 64});
    write(-1, NetMsg<NETMSG_SETGROUNDLINE>{7, 777, 10, 20, 3});
    deliver();
    EXPECT_EQ(weaponTargetDX(*a), 50);
    EXPECT_EQ(weaponTargetDY(*a), -20);
    EXPECT_EQ(a->sDriveDirection, 8);
    EXPECT_EQ(a->sAimDirection, 8);
    EXPECT_FLOAT_EQ(waypointDirX(*a), CDirection32::dirX32(8));
    EXPECT_FLOAT_EQ(waypointDirY(*a), 2.0f * CDirection32::dirY32(8));
    EXPECT_EQ(objectAbilities(*a), 0x15);
    EXPECT_EQ(aimHeightDifference(*a), 2.5f);
    EXPECT_EQ(inClient(&groundTargetOf), (std::array<int16_t, 3>{300, 400, 64}));
    EXPECT_EQ(inClient(&groundLineOf), (std::array<int16_t, 3>{10, 20, 3}));

    write(7, NetMsg<NETMSG_SETWEAPONDATA>{0, 0, 32});
    write(-1, NetMsg<NETMSG_SETAIMHEIGHTDIFFERENCE>{std::nanf("")});
    write(-1, NetMsg<NETMSG_SETGROUNDTARGET>{7, 778, 1, 1, 1});     // another unique id
    write(-1, NetMsg<NETMSG_SETGROUNDTARGET>{9000, 777, 1, 1, 1});  // no host object number
    write(-1, NetMsg<NETMSG_SETGROUNDTARGET>{7, 777, 40000, 1, 1}); // off any map
    write(-1, NetMsg<NETMSG_SETGROUNDLINE>{5, 777, 1, 1, 1});       // not mapped
    deliver();
    EXPECT_EQ(a->sDriveDirection, 8);
    EXPECT_EQ(weaponTargetDX(*a), 50);
    EXPECT_EQ(aimHeightDifference(*a), 2.5f);
    EXPECT_EQ(inClient(&groundTargetOf), (std::array<int16_t, 3>{300, 400, 64}));
    EXPECT_EQ(inClient(&groundLineOf), (std::array<int16_t, 3>{10, 20, 3}));
}

TEST_F(ReplicationTest, ClientReplaysThePathAndMovementOfAUnitThroughADoor)
{
    // 48 x 32 cells, a wall at column 23 with a door at rows 10 to 12 and a gap at rows 26 to 28.
    std::vector<std::string> rows(32, std::string(48, '.'));
    for (int32_t y = 0; y < 32; ++y) {
        if (y < 26 || y > 28)
            rows[size_t(y)][23] = '#';
    }
    AsciiLevel level(rows);
    CPathWorld paths;
    paths.setClock([] { return 0; });
    ASSERT_TRUE(paths.prepath(level.attributes(), "replication"));
    CRouteServer server;
    server.setLevel(&paths, &level.attributes());
    server.setDoorControls([&](_OBJECT&, const char* control) {
        const bool open = std::strcmp(control, "c_opendoor") == 0;
        for (int32_t y = 10; y <= 12; ++y)
            level.attributes().set(23, y, open ? 0u : kWall);
    });

    _OBJECT* unit = hostUnit(6 * 16 + 8, 11 * 16 + 8);
    _OBJECT* door = createMainObject(hostWorld, 0, kUnit, 23 * 16 + 8, 11 * 16 + 8);
    TypeTable()
        .set(kUnit, 98, {3})
        .setFloats(kUnit, 16, {0.0f, 400.0f})
        .setFloats(kUnit, 14, {400.0f})
        .set(kShot, 98, {6})
        .set(3, 98, {4})
        .load();
    door->sGroup = 3;
    deliver();
    _OBJECT* replica = clientOf(unit->sObjNr);
    ASSERT_NE(replica, nullptr);
    replica->fSubX = unit->fSubX;
    replica->fSubY = unit->fSubY;

    MoveRequest request;
    request.targetX = 40 * 16 + 8;
    request.targetY = 11 * 16 + 8;
    request.doorA = door;
    request.levelWidth = 48 * 16;
    request.levelHeight = 32 * 16;
    queueMoveRequest(server, *unit, request);
    for (int32_t frame = 0; frame < 200 && !server.isEmpty(); ++frame)
        server.run(16);
    ASSERT_TRUE(server.isEmpty());
    deliver();

    const std::vector<_vector2D> hostPath = pathPointList(*unit);
    ASSERT_FALSE(hostPath.empty());
    setObjectWorld(&clientWorld);
    const std::vector<_vector2D> clientPath = pathPointList(*replica);
    ASSERT_EQ(clientPath.size(), hostPath.size());
    for (size_t i = 0; i < hostPath.size(); ++i) {
        EXPECT_EQ(clientPath[i].x, hostPath[i].x) << i;
        EXPECT_EQ(clientPath[i].y, hostPath[i].y) << i;
        EXPECT_LT(hostPath[i].y, 20.0f * 16.0f) << "through the door";
    }
    EXPECT_EQ(replica->sPathIndex, unit->sPathIndex);
    EXPECT_EQ(replica->sMapPointX, unit->sMapPointX);
    EXPECT_EQ(replica->sMapPointY, unit->sMapPointY);
    useHost();

    // Movement commands: the host queues them for itself and sends them; both sides then walk.
    const int32_t ticks[] = {100, 140, 3000};
    const uint8_t speeds[] = {120, 200, 0};
    for (int32_t k = 0; k < 3; ++k) {
        tryInsertMovCmd(*unit, int16_t(ticks[k] - unit->lLastProcessTime), MOVCMD_SETSPEEDWANTED, float(speeds[k]));
        write(unit->sObjNr, NetMsg<NETMSG_IMC_SETNORMALSPEEDWANTED>{speeds[k], ticks[k]});
    }
    deliver();
    ASSERT_EQ(replica->sMovCmdCount, unit->sMovCmdCount);
    for (int32_t k = 0; k < unit->sMovCmdCount; ++k) {
        EXPECT_EQ(replica->movCmds[k].sTime, unit->movCmds[k].sTime);
        EXPECT_EQ(replica->movCmds[k].sCode, unit->movCmds[k].sCode);
        EXPECT_EQ(replica->movCmds[k].fValue, unit->movCmds[k].fValue);
    }
    // NETMSG_SETPATHPOS carries the remaining length in whole units: the replica may stand up to one
    // unit further along the path than the host.
    for (int32_t step = 0; step < 40; ++step) {
        applyMovCmds(*unit, objectMovCmdQueue(*unit), 100, false, step * 100);
        setObjectWorld(&clientWorld);
        setObjectMessages(&clientMessages);
        applyMovCmds(*replica, objectMovCmdQueue(*replica), 100, false, step * 100);
        useHost();
        ASSERT_NEAR(replica->fSubX, unit->fSubX, 1.0f) << step;
        ASSERT_NEAR(replica->fSubY, unit->fSubY, 1.0f) << step;
    }
    EXPECT_GT(unit->fSubX, 23.0f * 16.0f);  // crossed the wall's line
}

namespace {

// The host's writer names an object only when its stream's current object is another one; the
// client's current object follows each announcement (the new object) and each deletion (none).
// A message for an older object written after either must still reach that object.
TEST_F(ReplicationTest, MessagesAfterAnAnnouncementOrDeletionReachTheirObject)
{
    _OBJECT* older = createMainObject(hostWorld, 1, kUnit, 100, 100);
    hostMessages.announceObject(*older, kUnit, 1, 100, 100, 0);
    write(older->sObjNr, NetMsg<NETMSG_SETENERGY>{500});
    _OBJECT* newer = createMainObject(hostWorld, 1, kUnit, 300, 100);
    hostMessages.announceObject(*newer, kUnit, 1, 300, 100, 0);
    write(older->sObjNr, NetMsg<NETMSG_SETENERGY>{300});
    deliver();
    const _OBJECT* olderOnClient = clientOf(older->sObjNr);
    const _OBJECT* newerOnClient = clientOf(newer->sObjNr);
    ASSERT_NE(olderOnClient, nullptr);
    ASSERT_NE(newerOnClient, nullptr);
    EXPECT_EQ(olderOnClient->sEnergy, 300);
    EXPECT_NE(newerOnClient->sEnergy, 300);

    hostMessages.deleteObjectMessage(*newer);
    write(older->sObjNr, NetMsg<NETMSG_SETENERGY>{200});
    deliver();
    EXPECT_EQ(clientOf(newer->sObjNr), nullptr) << "deleted on the client as on the host";
    EXPECT_EQ(olderOnClient->sEnergy, 200);
    int32_t live = 0;
    forEachObjectPtr(&clientWorld.mainUsed, [&live](_OBJECT*) { return ++live, 0; });
    EXPECT_EQ(live, 1) << "no orphan left behind";
}

}  // namespace
