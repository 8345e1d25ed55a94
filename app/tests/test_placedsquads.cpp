// The main road after the level start, headless: the sample level's placed squads, found by their
// opsids, are sent across the map and driven by the game tick the dedicated server runs (object
// processing and the route server per frame); they arrive and two runs agree tick by tick. Sent as
// formations, the squads take their slots and their members arrive close together. The level
// starts either through its steps directly or as a dedicated server starts it: the "-ds:" switch
// runs the server's console script, which posts the game-control start command.
#include "app/control/buslisteners.h"
#include "app/startup/commandline.h"
#include "app/control/gamecontrol.h"
#include "app/scripts/gamescripts.h"
#include "app/frame/gametick.h"
#include "app/typedata/itemdbloader.h"
#include "app/level/leavegame.h"
#include "app/level/levelstart.h"
#include "app/frame/mainloop.h"
#include "app/frame/objecttick.h"
#include "app/scripts/scriptengineslot.h"
#include "app/scripts/startscripts.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "app/typedata/unitgfx.h"
#include "behaviour/squads/squads.h"
#include "behaviour/party/party.h"
#include "map/level/levelcalls.h"
#include "movement/routeserver.h"
#include "objects/motion/moverequest.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/world/objectworld.h"
#include "objects/placed/opsobjects.h"
#include "objects/motion/pathfollowing.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <cstdio>
#include <string>
#include <vector>

using namespace zq;

namespace {

constexpr int32_t kTick = 40;
constexpr int32_t kTicks = 2000;
constexpr int32_t kHashEvery = 100;
// Members of a formation squad arrive within this time of each other.
constexpr int32_t kArrivalBandMs = 3000;

// Each squad member goes to its leader's point plus its own offset from the leader.
struct SquadOrder {
    int32_t opsId;
    int16_t tx, ty;
};
const SquadOrder kOrders[] = {{4, 1400, 992}, {14, 640, 992}};

struct Sent {
    _OBJECT* unit;
    float tx, ty;
    // The last point of the unit's route while it had one (the tick frees the route on arrival).
    _vector2D routeEnd{-1.0f, -1.0f};
    int32_t lastMovingTick = 0;
};

struct RunResult {
    std::vector<uint64_t> hashes;
    std::vector<std::string> failures;
    size_t units = 0;
    std::vector<Sent> sent;  // the units' records are gone after the run
    // Standard output of the run (the level script prints there).
    std::string output;
};

// How the level starts: its steps called directly, or the dedicated server's start-up path.
enum class Start { Steps, DedicatedServer };

// A placed object of the readable level source (tools/gamedata/skirmish1_objects.txt). Squad
// members share their leader's opsid, and the squad stands in its formation around the leader's
// place, so only the other objects are checked for their place.
struct Placed {
    int32_t opsId;
    int16_t type, party, x, y;
    bool placeChecked;
};
const Placed kPlaced[] = {{1, 19, 1, 256, 960, true},    {2, 1, 1, 352, 928, true},     {4, 2, 1, 448, 960, false},
                          {11, 19, 2, 1792, 1024, true}, {13, 1, 2, 1696, 1120, true},  {14, 2, 2, 1600, 1024, false},
                          {21, 699, 0, 1024, 800, true}, {22, 699, 0, 1024, 1248, true}};

// The placed objects that are missing, of another type or party, or not where the source puts them.
std::vector<std::string> misplacedObjects()
{
    std::vector<std::string> wrong;
    for (const Placed& p : kPlaced) {
        const _OBJECT* o = findObjectByOpsId(p.opsId);
        const bool found = o && o->sOpsId == p.opsId && o->sGroup == p.type && o->sParty == p.party;
        if (found && (!p.placeChecked || (int(o->fSubX) == p.x && int(o->fSubY) == p.y)))
            continue;
        wrong.push_back("opsid " + std::to_string(p.opsId));
    }
    return wrong;
}

std::string describe(const _OBJECT& u, const Sent& s)
{
    char text[200];
    std::snprintf(text, sizeof text, "unit %d (opsid %d) at %.2f, %.2f for %.0f, %.0f (route end %.2f, %.2f): index %d",
                  int(u.sObjNr), int(u.sOpsId), double(u.fSubX), double(u.fSubY), double(s.tx), double(s.ty),
                  double(s.routeEnd.x), double(s.routeEnd.y), int(u.sPathIndex));
    return text;
}

class PlacedSquadsTest : public test::SampleServerTest {
protected:
    RunResult run(Start how = Start::Steps, std::vector<Sent> (*send)(CObjectWorld&) = sendSquads)
    {
        RunResult result;
        CObjectWorld world;
        test::SampleRun sample(world);
        if (how == Start::DedicatedServer)
            test::StartAsDedicatedServer();
        else
            StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 1);
        if (g_gameState != 30)
            result.failures.push_back("level not started");
        for (const std::string& wrong : misplacedObjects())
            result.failures.push_back("placed object " + wrong);
        std::vector<Sent> sent = send(world);
        result.units = sent.size();
        for (int32_t tick = 1; tick <= kTicks; ++tick) {
            test::AdvanceGameFrame(kTick);
            if (how == Start::DedicatedServer)
                RunGameScripts();
            for (Sent& s : sent) {
                if (s.unit->sPathIndex > 0 && pathPoints(*s.unit)) {
                    s.routeEnd = pathPoints(*s.unit)[0];
                    s.lastMovingTick = tick;
                }
            }
            if (tick % kHashEvery != 0)
                continue;
            uint64_t h = 0;
            for (const Sent& s : sent)
                h = h * 31 + test::recordHash(*s.unit);
            result.hashes.push_back(h);
        }
        for (const Sent& s : sent) {
            const _OBJECT& u = *s.unit;
            const bool atTarget = std::hypot(u.fSubX - s.tx, u.fSubY - s.ty) <= 0.5f;
            const bool atRouteEnd = std::hypot(u.fSubX - s.routeEnd.x, u.fSubY - s.routeEnd.y) <= 0.5f;
            // A route ends on the route map's grid, a cell or two from the point asked for.
            const bool routeNearTarget = std::hypot(s.routeEnd.x - s.tx, s.routeEnd.y - s.ty) <= 32.0f;
            if (!(atTarget || (atRouteEnd && routeNearTarget)) || u.sPathIndex != 0)
                result.failures.push_back(describe(u, s));
        }
        result.sent = sent;
        result.output = sample.end();
        return result;
    }

    static std::vector<Sent> sendSquads(CObjectWorld& world)
    {
        std::vector<Sent> sent;
        for (const SquadOrder& order : kOrders) {
            const _OBJECT* leader = findObjectByOpsId(order.opsId);
            if (!leader)
                continue;
            const float lx = leader->fSubX, ly = leader->fSubY;
            forEachObjectPtr(&world.partyList, [&](_OBJECT* unit) {
                if (unit->sOpsId != order.opsId)
                    return 0;
                const float tx = order.tx + (unit->fSubX - lx), ty = order.ty + (unit->fSubY - ly);
                do_obj_setMoveTarget(*unit, int32_t(tx), 0, int32_t(ty), 0, nullptr, nullptr);
                sent.push_back({unit, std::floor(tx), std::floor(ty)});
                return 0;
            });
        }
        return sent;
    }

    // Each squad's placement at its order's point facing east: the upkeep of its first member
    // places the formation and sends every member to its slot.
    static std::vector<Sent> sendFormations(CObjectWorld&)
    {
        std::vector<Sent> sent;
        for (const SquadOrder& order : kOrders) {
            _OBJECT* leader = findObjectByOpsId(order.opsId);
            if (!leader || !do_squad_mainTypeHasCol31(leader))
                continue;
            _OBJEXT* ext = getObjExt(leader);
            ext->sAngle = 90;
            objExtSetLastPos(ext, order.tx, order.ty);
            ext->lFlags |= kObjExtPlacementRequested;
            do_squad_upkeep(squadMembersOrSelf(leader).front());
            std::set<std::pair<int16_t, int16_t>> slots;
            for (_OBJECT* member : squadMembersOrSelf(leader)) {
                slots.insert({member->sFormationX, member->sFormationY});
                sent.push_back({member, float(member->sMoveTargetX), float(member->sMoveTargetY)});
            }
            EXPECT_EQ(slots.size(), 3u) << "every member has a slot of its own";
            EXPECT_TRUE(slots.count({0, 0}) || slots.count({-1, 0})) << "one member holds a leader slot";
        }
        return sent;
    }
};

TEST_F(PlacedSquadsTest, SquadsSentAcrossTheMapArriveThroughTheGameTickAndTwoRunsAgree)
{
    const RunResult first = run();
    EXPECT_EQ(first.units, 6u) << "two squads of three";
    EXPECT_EQ(first.failures, std::vector<std::string>{});
    const RunResult second = run();
    EXPECT_EQ(second.failures, std::vector<std::string>{});
    ASSERT_EQ(first.hashes.size(), size_t(kTicks / kHashEvery));
    EXPECT_EQ(first.hashes, second.hashes);
}

TEST_F(PlacedSquadsTest, FormationSquadsTakeTheirSlotsAndArriveTogether)
{
    const RunResult first = run(Start::Steps, sendFormations);
    ASSERT_EQ(first.units, 6u) << "two formation squads of three";
    EXPECT_EQ(first.failures, std::vector<std::string>{});
    for (size_t squad = 0; squad < 2; ++squad) {
        int32_t earliest = kTicks;
        int32_t latest = 0;
        for (size_t i = 3 * squad; i < 3 * squad + 3; ++i) {
            earliest = std::min(earliest, first.sent[i].lastMovingTick);
            latest = std::max(latest, first.sent[i].lastMovingTick);
        }
        EXPECT_GT(earliest, 0);
        EXPECT_LE((latest - earliest) * kTick, kArrivalBandMs) << "squad " << squad;
    }
    const RunResult second = run(Start::Steps, sendFormations);
    EXPECT_EQ(first.hashes, second.hashes);
}

TEST_F(PlacedSquadsTest, TheDedicatedServerStartsTheLevelAndItsSquadsArriveAlike)
{
    const RunResult first = run(Start::DedicatedServer);
    EXPECT_EQ(first.units, 6u);
    EXPECT_EQ(first.failures, std::vector<std::string>{});
    EXPECT_NE(first.output.find("console script loaded\n"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("skirmish1: level started\n"), std::string::npos) << first.output;
    const RunResult second = run(Start::DedicatedServer);
    EXPECT_EQ(second.failures, std::vector<std::string>{});
    ASSERT_EQ(first.hashes.size(), size_t(kTicks / kHashEvery));
    EXPECT_EQ(first.hashes, second.hashes);
}

}  // namespace
