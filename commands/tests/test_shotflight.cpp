// Shot flight on the host with a client beside it: piercing lines, sweeping lasers, shots that
// run out of range, pass their target or have no direction, rockets turning above their target,
// instant lines flying on after a hit, and debris bouncing to rest.
#include "behaviour/events/events.h"
#include "behaviour/handlers/defaulthandlers.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/party/party.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/weapons/shotflight.h"
#include "behaviour/weapons/shotupdate.h"
#include "commands/protocol/netmsgcatalogue.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/replication/objectreplication.h"
#include "commands/replication/objectstateactions.h"
#include "commands/tests/hostclientworlds.h"
#include "objects/orders/targetlinks.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kTarget = 1;     // class 3, hit radius 10
constexpr int16_t kBlocker = 2;    // class 3, answers request 62: stops shots
constexpr int16_t kStraight = 3;   // straight shot, speed 100, damage 100, hit radius 5
constexpr int16_t kShortRange = 4; // the same with a range of 50
constexpr int16_t kLine = 5;       // instant line (column 138 = 2), length 1000
constexpr int16_t kLaser = 6;      // laser (column 138 = 3)
constexpr int16_t kRocket = 7;     // rocket (flight kind 5), speed 500, gravity 100
constexpr int16_t kDebris = 8;     // class 6, bounce factor 0.5, made anywhere
constexpr int16_t kFast = 9;       // straight shot, speed 1000
constexpr int16_t kShooter = 10;   // class 3
constexpr int16_t kArmoured = 11;  // class 3 with column 467 = 2: lasers damage it
constexpr int16_t kDelayed = 12;   // straight shot, speed 100, launch delay 300 ms
constexpr int16_t kStopper = 13;   // class 4, answers request 60: shots near it hit it
constexpr int16_t kSettings = 524;
constexpr int32_t kTick = 100;

RequestAnswer blockerRequests(_OBJECT*, _OBJECT*, int32_t code, int32_t)
{
    return code == kReqAbsorbHit2 ? RequestAnswer::integer(1) : RequestAnswer::none();
}

RequestAnswer stopperRequests(_OBJECT*, _OBJECT*, int32_t code, int32_t)
{
    return code == kReqStopsShot ? RequestAnswer::integer(1) : RequestAnswer::none();
}

class ShotFlightTest : public HostClientWorlds {
public:
    void SetUp() override
    {
        HostClientWorlds::SetUp();
        fillDirectionTables();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        g_parties[1].bActive = 1;
        g_parties[2].bActive = 1;
        g_partyRelations.reset();
        g_partyRelations.set(1, 2, CPartyRelations::kHostile);
        g_partyRelations.set(2, 1, CPartyRelations::kHostile);
        const int32_t requests = handlerTable().add(HandlerKind::Request, &blockerRequests, "blockerRequests");
        const int32_t stops = handlerTable().add(HandlerKind::Request, &stopperRequests, "stopperRequests");
        TypeTable table;
        table.set(kTarget, 98, {3}).set(kTarget, 35, {10}).set(kTarget, 1, {1000})
            .set(kBlocker, 98, {3}).set(kBlocker, 1, {1000}).set(kBlocker, 362, {requests})
            .set(kShooter, 98, {3}).set(kShooter, 1, {1000})
            .set(kStopper, 98, {4}).set(kStopper, 1, {1000}).set(kStopper, 362, {stops})
            .set(kArmoured, 98, {3}).set(kArmoured, 1, {1000}).set(kArmoured, 467, {2});
        for (int16_t shot : {kStraight, kShortRange, kLine, kLaser, kFast, kDelayed}) {
            table.set(shot, 98, {2}).set(shot, 2, {shot == kFast ? 1000 : 100}).set(shot, 35, {5})
                .set(shot, 128, {100}).setFloat(shot, 568, shot == kShortRange ? 50.0f : 5000.0f)
                .set(shot, 129, {0, 1000});
        }
        table.set(kLine, 138, {2}).set(kLaser, 138, {3}).set(kDelayed, 422, {300});
        table.set(kRocket, 98, {2}).set(kRocket, 327, {5}).set(kRocket, 2, {500}).set(kRocket, 14, {100})
            .set(kRocket, 370, {2000}).set(kRocket, 371, {2040});
        table.set(kDebris, 98, {6}).setFloat(kDebris, 508, 0.5f).set(kDebris, 505, {10000}).set(kDebris, 559, {1})
            .setFloat(kDebris, 510, 0.3f);
        table.setFloats(kSettings, 530, {3.0f, 0.5f}).setFloats(kSettings, 416, {0.0f, 100.0f});
        table.load();
        RegisterObjectReplicationActions(p.client.dispatcher());
        RegisterObjectStateActions(p.client.dispatcher());
        hostWorld.createSectorGrids(4096, 4096);
        clientWorld.createSectorGrids(4096, 4096);
        firedEvents().clear();
        shotImpactRecords().clear();
        setGameTime(5000);
    }
    void TearDown() override
    {
        setGameTime(0);
        g_partyRelations.reset();
        HostClientWorlds::TearDown();
        g_itemDb.clear();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
    }

    _OBJECT* object(int16_t type, int16_t party, int16_t x, int16_t y)
    {
        _OBJECT* o = createMainObject(hostWorld, party, type, x, y);
        o->sHostObjNr = o->sObjNr;
        return o;
    }
    // A shot of party 1 at (x, y) with height z flying along the direction (y doubled), set up as
    // the launch hands it over.
    _OBJECT* launch(int16_t type, float x, float y, float z, const float dir[3], float offset, float slope,
                    _OBJECT* target = nullptr, _OBJECT* shooter = nullptr)
    {
        _OBJECT* shot = object(type, 1, int16_t(x), int16_t(y));
        float* f = shot->fFlight;
        f[kFlightX] = x;
        f[kFlightY] = 2.0f * y;
        f[kFlightZ] = z;
        std::copy(dir, dir + 3, f + kFlightDirX);
        f[kFlightHeightOffset] = offset;
        f[kFlightHeightSlope] = slope;
        if (shooter)
            setRefFromObject(shot->parentRef, shooter);
        if (target) {
            setTargetObject(shot, target);
            shot->fAim[0] = objectMapX(*target);
            shot->fAim[1] = 2.0f * objectMapY(*target);
            shot->fAim[2] = aimZ;
        } else {
            shot->fAim[0] = x + 1000.0f * dir[0];
            shot->fAim[1] = 2.0f * y + 1000.0f * dir[1];
        }
        shot->sState = kShotStateCreated;
        do_shot_init(shot);
        return shot;
    }
    void tick(_OBJECT* shot, int32_t ms = kTick)
    {
        advanceGameTime(ms);
        ProcessDefaultClass2(shot);
    }
    std::vector<ShotImpactRecord> impacts() const
    {
        std::vector<ShotImpactRecord> out;
        for (const ShotImpactRecord& r : shotImpactRecords())
            if (!r.isHit)
                out.push_back(r);
        return out;
    }
    std::vector<ShotImpactRecord> hits() const
    {
        std::vector<ShotImpactRecord> out;
        for (const ShotImpactRecord& r : shotImpactRecords())
            if (r.isHit)
                out.push_back(r);
        return out;
    }
    std::vector<uint16_t> hostOpcodes()
    {
        std::vector<uint16_t> out;
        const NetMsgWriteBuffer& b = p.host.buffer(NetStream::Scheduled);
        for (int32_t at = kNetMsgHeaderSize; at + 2 <= b.length;) {
            const uint8_t* msg = b.bytes.data() + at;
            const int32_t length = netmsgMessageLength(msg, b.length - at);
            if (length <= 0)
                break;
            const uint16_t op = uint16_t(msg[0] | (msg[1] << 8));
            if (!netmsgIsObjectPrefix(op))
                out.push_back(op);
            at += length;
        }
        return out;
    }
    float aimZ = 0.0f;  // the height of the target point of the next launch at a target

    static bool fired(const _OBJECT* o, int32_t event)
    {
        for (const auto& [number, e] : firedEvents())
            if (number == o->sObjNr && e == event)
                return true;
        return false;
    }
};

constexpr float kEast[3] = {1.0f, 0.0f, 0.0f};

TEST_F(ShotFlightTest, APiercingLineHitsThreeFoesWithHalvingDamageAndImpactsOnlyAtTheFirst)
{
    _OBJECT* shooter = object(kShooter, 1, 0, 1000);
    std::vector<_OBJECT*> foes;
    for (int16_t x : {150, 250, 350, 450})
        foes.push_back(object(kTarget, 2, x, 200));
    _OBJECT* friendly = object(kTarget, 1, 200, 200);
    _OBJECT* shot = launch(kLine, 100.0f, 200.0f, 10.0f, kEast, 10.0f, 0.0f, nullptr, shooter);
    ASSERT_EQ(do_obj_getColCount(shot, 0), 4) << "the foes on the line, not the friend";
    EXPECT_FALSE(do_col_contains(shot, 0, friendly));
    EXPECT_TRUE(fired(shot, kEventShotStart));
    for (int32_t i = 0; i < 45 && !shot->bDeleted; ++i)
        tick(shot);

    const std::vector<ShotImpactRecord> dealt = hits();
    ASSERT_EQ(dealt.size(), 3u);
    const int16_t expected[3] = {100, 50, 25};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dealt[i].target, foes[i]->sObjNr) << i;
        EXPECT_EQ(dealt[i].damage, expected[i]) << i;
    }
    EXPECT_EQ(shot->sShotDamage, 0) << "the third hit used up the line";
    const std::vector<ShotImpactRecord> impact = impacts();
    ASSERT_EQ(impact.size(), 1u);
    EXPECT_TRUE(impact[0].hitTarget);
    EXPECT_EQ(impact[0].damage, 0) << "the impact deals no damage of its own";
    EXPECT_NEAR(impact[0].x, 150, 12);
    EXPECT_EQ(do_obj_getColCount(shot, 0), 1) << "the fourth foe was never hit";
    const std::vector<uint16_t> ops = hostOpcodes();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), NETMSG_COL_REMOVE), 3);
    EXPECT_FALSE(shot->orderTarget.isSet());
}

TEST_F(ShotFlightTest, AHitObjectAnsweringRequest62StopsAPiercingLine)
{
    _OBJECT* shooter = object(kShooter, 1, 0, 1000);
    _OBJECT* blocker = object(kBlocker, 2, 150, 200);
    object(kTarget, 2, 250, 200);
    _OBJECT* shot = launch(kLine, 100.0f, 200.0f, 10.0f, kEast, 10.0f, 0.0f, nullptr, shooter);
    ASSERT_EQ(do_obj_getColCount(shot, 0), 2);
    for (int32_t i = 0; i < 45 && !shot->bDeleted; ++i)
        tick(shot);
    ASSERT_EQ(hits().size(), 1u);
    EXPECT_EQ(hits()[0].target, blocker->sObjNr);
    EXPECT_EQ(shot->bDeleted, 1) << "kept through the first impact";
    EXPECT_LT(shot->fFlight[kFlightX], 200.0f);
}

TEST_F(ShotFlightTest, ASweepingLaserWithAnEmptyVectorRemovesItself)
{
    _OBJECT* shot = launch(kLaser, 100.0f, 200.0f, 10.0f, kEast, 10.0f, 0.0f);
    ASSERT_EQ(do_obj_getColCount(shot, 0), 0);
    tick(shot);
    EXPECT_EQ(shot->bDeleted, 1);
    EXPECT_TRUE(impacts().empty());
    EXPECT_TRUE(hits().empty());
}

TEST_F(ShotFlightTest, ALaserAimsAtTheFirstFoeItMayTargetAndSweepsWhatItsLinePasses)
{
    _OBJECT* shooter = object(kShooter, 1, 0, 1000);
    _OBJECT* armoured = object(kArmoured, 2, 105, 200);  // nearer, but column 467 keeps it from aiming
    _OBJECT* foe = object(kTarget, 2, 150, 200);
    _OBJECT* far = object(kTarget, 2, 300, 290);         // 90 units beside the line: out of the sweep
    _OBJECT* shot = launch(kLaser, 100.0f, 200.0f, 10.0f, kEast, 10.0f, 0.0f, nullptr, shooter);
    EXPECT_EQ(getTargetObject(shot), foe);
    EXPECT_EQ(shooter->lLongValue, 50) << "the beam ends at the target";
    const std::vector<uint16_t> ops = hostOpcodes();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), NETMSG_SETOBJECTLONG), 1);
    EXPECT_TRUE(do_col_contains(shot, 0, armoured));
    EXPECT_TRUE(do_col_contains(shot, 0, foe));
    EXPECT_FALSE(do_col_contains(shot, 0, far));
    tick(shot);
    ASSERT_EQ(hits().size(), 1u) << "the foe without column 467 is held, not damaged";
    EXPECT_EQ(hits()[0].target, armoured->sObjNr);
    EXPECT_EQ(do_obj_getColCount(shot, 0), 0);
    EXPECT_EQ(shot->bDeleted, 1);
}

TEST_F(ShotFlightTest, AShotWaitsOutItsLaunchDelayThenFliesAtOnce)
{
    _OBJECT* shot = launch(kDelayed, 100.0f, 200.0f, 10.0f, kEast, 10.0f, 0.0f);
    const float expected[3] = {100.0f, 100.0f, 110.0f};
    for (float x : expected) {
        tick(shot);
        EXPECT_FLOAT_EQ(shot->fFlight[kFlightX], x);
    }
    EXPECT_EQ(shot->lCounter, 300) << "never past the delay";
}

// The shots bound by name set themselves up, fly straight and vanish after 2000 units.
TEST_F(ShotFlightTest, ANamedShotSetsItselfUpAndVanishesAfter2000Units)
{
    _OBJECT* shot = object(kFast, 1, 100, 200);
    shot->fFlight[kFlightX] = 100.0f;
    shot->fFlight[kFlightY] = 400.0f;
    shot->fFlight[kFlightDirX] = 1.0f;
    shot->fFlight[kFlightHeightOffset] = 10.0f;
    shot->sState = kShotStateCreated;
    int32_t ticks = 0;
    for (; ticks < 30 && !shot->bDeleted; ++ticks) {
        advanceGameTime(kTick);
        do_shot_tickNamed(shot, true);
    }
    EXPECT_TRUE(fired(shot, kEventShotStart));
    EXPECT_EQ(ticks, 20);
    EXPECT_FLOAT_EQ(missileProgress(*shot), 2000.0f);
    EXPECT_TRUE(impacts().empty());
}

// An object answering request 60 near the flight line takes the shot: a foe's with its damage,
// an ally's with none.
TEST_F(ShotFlightTest, AnObjectThatStopsShotsTakesTheImpact)
{
    for (const int16_t party : {2, 1}) {
        shotImpactRecords().clear();
        _OBJECT* stopper = object(kStopper, party, 300, 300);
        _OBJECT* shot = launch(kStraight, 100.0f, 200.0f, 10.0f, kEast, 10.0f, 0.0f);
        tick(shot);
        ASSERT_EQ(impacts().size(), 1u) << party;
        EXPECT_TRUE(impacts()[0].hitTarget);
        EXPECT_EQ(impacts()[0].x, 110);
        EXPECT_EQ(impacts()[0].damage, party == 2 ? 100 : 0);
        EXPECT_EQ(getTargetObject(shot), stopper);
        EXPECT_EQ(shot->bDeleted, 1);
        stopper->bDeleted = 1;
    }
}

TEST_F(ShotFlightTest, AShotWhoseRangeIsUsedUpEndsWithoutImpact)
{
    _OBJECT* shot = launch(kShortRange, 100.0f, 200.0f, 10.0f, kEast, 10.0f, 0.0f);
    for (int32_t i = 0; i < 4; ++i)
        tick(shot);
    EXPECT_EQ(shot->bDeleted, 0);
    EXPECT_FLOAT_EQ(shot->fFlight[kFlightX], 140.0f);
    tick(shot);
    EXPECT_EQ(shot->bDeleted, 1);
    EXPECT_TRUE(impacts().empty());
}

TEST_F(ShotFlightTest, AShotPassingWithinTheRadiiHitsAtTheSphereEntry)
{
    // Radii 10 + 5; the centre lies 1 below the flight line (the target's height - 1); the step
    // of 100 units starts and ends outside the sphere.
    _OBJECT* target = object(kTarget, 2, 300, 200);
    _OBJECT* shot = launch(kFast, 250.0f, 200.0f, 0.0f, kEast, 10.0f, 0.0f, target);
    tick(shot);
    const std::vector<ShotImpactRecord> impact = impacts();
    ASSERT_EQ(impact.size(), 1u);
    EXPECT_EQ(impact[0].x, int32_t(300.0f - std::sqrt(15.0f * 15.0f - 1.0f)));
    EXPECT_EQ(impact[0].y3, 400);
    EXPECT_EQ(impact[0].z, 0);
    EXPECT_TRUE(impact[0].hitTarget);
    EXPECT_FALSE(impact[0].hitGround);
    EXPECT_EQ(shot->bDeleted, 1);
}

// The named shots (machine-gun, test shot, little missile) that pass their target within the radii
// hit at the point of the step nearest to the target's centre; other straight shots where the step
// entered the sphere.
TEST_F(ShotFlightTest, ANamedShotPassingItsTargetHitsAtTheNearestPointOfItsStep)
{
    const struct {
        const char* name;
        bool named;
        int32_t x;
    } cases[] = {{"machine-gun shot", true, 300},
                 {"straight shot", false, int32_t(300.0f - std::sqrt(15.0f * 15.0f - 1.0f))}};
    for (const auto& c : cases) {
        shotImpactRecords().clear();
        _OBJECT* target = object(kTarget, 2, 300, 200);
        _OBJECT* shot = launch(kFast, 250.0f, 200.0f, 0.0f, kEast, 10.0f, 0.0f, target);
        advanceGameTime(kTick);
        if (c.named)
            ProcessMGShot(shot);
        else
            ProcessDefaultClass2(shot);
        const std::vector<ShotImpactRecord> impact = impacts();
        ASSERT_EQ(impact.size(), 1u) << c.name;
        EXPECT_EQ(impact[0].x, c.x) << c.name;
        EXPECT_EQ(impact[0].y3, 400) << c.name;
        EXPECT_TRUE(impact[0].hitTarget) << c.name;
        EXPECT_EQ(shot->bDeleted, 1) << c.name;
        target->bDeleted = 1;
    }
}

TEST_F(ShotFlightTest, ARocketTurnsAt2048AboveItsTargetAndTellsTheClient)
{
    _OBJECT* shooter = object(kShooter, 1, 0, 1000);
    _OBJECT* rocket = launch(kRocket, 100.0f, 200.0f, 2047.0f, kEast, 0.0f, 0.0f, nullptr, shooter);
    netmsgWrite(p.host, NetStream::Scheduled,
                NetMsg<NETMSG_ADDOBJECT>{rocket->sObjNr, rocket->lUniqueId, uint16_t(kRocket), 1, 100, 200, 3});
    deliver();
    rocket->fFlight[kFlightDirX] = 0.0f;
    rocket->fFlight[kFlightDirZ] = 20.0f;
    shooter->fAim[0] = 800.0f;
    shooter->fAim[1] = 1200.0f;
    rocket->sState = kShotStateCreated;
    tick(rocket);  // state 22 takes the launcher's target point; the host's launch makes it fly
    EXPECT_FLOAT_EQ(rocket->fAim[0], 800.0f);
    rocket->sState = kShotStateFlying;
    tick(rocket);  // 2047 + 3 (vz 30) reaches 2050
    EXPECT_EQ(shotRocketFalling(*rocket), 0);
    EXPECT_TRUE(fired(rocket, 318) == false);
    tick(rocket);  // turns at 2050 >= 2048
    EXPECT_EQ(shotRocketFalling(*rocket), 1);
    EXPECT_TRUE(fired(rocket, kEventRocketTurn));
    EXPECT_FLOAT_EQ(objectMapX(*rocket), 800.0f);
    EXPECT_FLOAT_EQ(objectMapY(*rocket), 600.0f);
    EXPECT_LT(rocket->fFlight[kFlightDirZ], 0.0f);
    const std::vector<uint16_t> ops = hostOpcodes();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), NETMSG_SETPOSITION_IMM), 1);
    deliver();
    _OBJECT* copy = clientOf(rocket->sObjNr);
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->fFlight[kFlightX], 800.0f);
    EXPECT_FLOAT_EQ(copy->fFlight[kFlightY], 1200.0f);
    // Falling through column 371 (2040) fires 319; the ground ends it with a ground impact.
    for (int32_t i = 0; i < 100 && !rocket->bDeleted; ++i)
        tick(rocket);
    EXPECT_TRUE(fired(rocket, kEventRocketFalling));
    ASSERT_EQ(impacts().size(), 1u);
    EXPECT_TRUE(impacts()[0].hitGround);
    EXPECT_EQ(impacts()[0].x, 800);
    EXPECT_EQ(impacts()[0].z, 0);
}

TEST_F(ShotFlightTest, AnInstantLineFliesOnAfterATargetHitAndStopsAtTheGround)
{
    _OBJECT* target = object(kTarget, 2, 200, 200);
    // Lines never sink by their slope (clamped to 0 at the set-up): a curvature of -0.001 bends
    // the line from height 10 down to the ground about 141 units on. The target point lies above
    // the height limit of the lines' sweep (settings column 416).
    aimZ = 200.0f;
    _OBJECT* shot = launch(kLine, 100.0f, 200.0f, 10.0f, kEast, 10.0f, -0.05f, target);
    EXPECT_FLOAT_EQ(shot->fFlight[kFlightHeightSlope], 0.0f);
    shot->fFlight[kFlightCurvature] = -0.001f;
    ASSERT_TRUE(shot->orderTarget.isSet());
    for (int32_t i = 0; i < 12 && impacts().empty(); ++i)
        tick(shot);
    ASSERT_EQ(impacts().size(), 1u);
    EXPECT_TRUE(impacts()[0].hitTarget);
    EXPECT_EQ(shot->bDeleted, 0) << "the line stays";
    EXPECT_FALSE(shot->orderTarget.isSet());
    for (int32_t i = 0; i < 30 && !shot->bDeleted; ++i)
        tick(shot);
    ASSERT_EQ(impacts().size(), 2u);
    EXPECT_TRUE(impacts()[1].hitGround);
    EXPECT_FALSE(impacts()[1].hitTarget);
    EXPECT_NEAR(impacts()[1].x, 241, 10);
    EXPECT_EQ(shot->bDeleted, 1);
}

// A shot whose direction is still zero explodes where it starts, at its target when that lies
// within the radii, else on the ground.
TEST_F(ShotFlightTest, AShotWithoutDirectionExplodesAtItsStart)
{
    struct Case {
        int16_t targetX;
        bool hitTarget;
    };
    for (const Case c : {Case{100, true}, Case{400, false}}) {
        shotImpactRecords().clear();
        _OBJECT* target = object(kTarget, 2, c.targetX, 200);
        const float none[3] = {0.0f, 0.0f, 0.0f};
        _OBJECT* shot = launch(kStraight, 100.0f, 200.0f, 0.0f, none, 0.0f, 0.0f, target);
        tick(shot);
        ASSERT_EQ(impacts().size(), 1u) << c.targetX;
        EXPECT_EQ(impacts()[0].x, 100);
        EXPECT_EQ(impacts()[0].y3, 400);
        EXPECT_EQ(impacts()[0].hitTarget, c.hitTarget);
        EXPECT_EQ(impacts()[0].hitGround, !c.hitTarget);
        EXPECT_EQ(shot->bDeleted, 1);
    }
}

TEST_F(ShotFlightTest, AShotAlreadyBelowTheGroundHitsItWhereItIs)
{
    // The height offset stays at -5 (slope 0): ground contact with no way left in the step.
    _OBJECT* shot = launch(kStraight, 100.0f, 200.0f, 0.0f, kEast, -5.0f, 0.0f);
    tick(shot);
    ASSERT_EQ(impacts().size(), 1u);
    EXPECT_TRUE(impacts()[0].hitGround);
    EXPECT_EQ(impacts()[0].x, 100);
    EXPECT_TRUE(std::isfinite(shot->fSubX) && std::isfinite(shot->fSubY));
    EXPECT_FLOAT_EQ(shot->fFlight[kFlightHeightOffset], 0.0f);
}

TEST_F(ShotFlightTest, DebrisBouncesAndLandsOnceItsBounceIsSmall)
{
    struct Case {
        float z;
        float vz;
        bool lands;
        float vzAfter;
    };
    // Bounce factor 0.5: -0.15 gives 0.075 (at most 0.1, it lands); -0.5 gives 0.25. Equal
    // heights below the ground leave no way in the step and land.
    for (const Case c : {Case{1.0f, -0.15f, true, 0.0f}, Case{1.0f, -0.5f, false, 0.25f}, Case{-1.0f, 0.0f, true, 0.0f}}) {
        // Making debris, a sight, leaves the game's generator where it was.
        const uint32_t gameState = currentRandom().state();
        _OBJECT* debris = do_debris_create(100.0f, 400.0f, c.z, kDebris, 90, 0.0f, 0, 100.0f, 0.0f, 0, 0, 0);
        ASSERT_NE(debris, nullptr);
        EXPECT_EQ(currentRandom().state(), gameState);
        debris->fFlight[kFlightDirZ] = c.vz;
        advanceGameTime(kTick);
        EXPECT_FALSE(do_debris_step(debris));
        EXPECT_EQ(debrisLanded(*debris), c.lands ? 1 : 0) << c.vz;
        EXPECT_FLOAT_EQ(debris->fFlight[kFlightDirZ], c.vzAfter) << c.vz;
        EXPECT_TRUE(std::isfinite(debris->fFlight[kFlightX]) && std::isfinite(debris->fFlight[kFlightZ]));
        EXPECT_GE(debris->fFlight[kFlightZ], 0.0f);
        if (c.lands && c.z > 0.0f) {
            EXPECT_LT(debris->fFlight[kFlightHeightSlope], 0.0f) << "it slows down to rest";
            EXPECT_EQ(debrisTargetSpeed(*debris), 0);
        }
    }
}

}  // namespace
