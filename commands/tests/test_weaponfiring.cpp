// The weapon step and the shot launcher between a host and a client: squad members fire in
// staggered windows, fire modes and the permission while moving decide, a shot leaves from the
// fire point with its hit roll, arc and events, and the host announces it as 53 or 54.
#include "behaviour/developer/devvariables.h"
#include "behaviour/events/events.h"
#include "behaviour/weapons/groundtargets.h"
#include "behaviour/weapons/weaponfigures.h"
#include "behaviour/weapons/weapons.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/tests/hostclientworlds.h"
#include "objects/motion/aiming.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/targetlinks.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kUnit = 1;
constexpr int16_t kGun = 2;         // straight, targeted
constexpr int16_t kTarget = 3;      // a type that is harder to hit aiming upward, without column 467
constexpr int16_t kArcGun = 4;      // ranges 100..500, arc 80 at the longest, 20 at the shortest
constexpr int16_t kSplashGun = 5;
constexpr int16_t kIdleGun = 6;

// The fields of 53/54 after the two direction bytes: the direction's z x 100, then (54) the gravity.
constexpr size_t kDirZField = 8;
constexpr size_t kGravityField = 9;

// A generator whose every draw is the same value.
class FixedRandom : public CRandom {
public:
    explicit FixedRandom(int32_t value) : m_value(value) {}
    int32_t next() override { return m_value; }

private:
    int32_t m_value;
};

std::vector<NetMsg<NETMSG_ADDSHOTOBJECT_NODZINC>> g_straight;
std::vector<NetMsg<NETMSG_ADDSHOTOBJECT>> g_curved;

void onStraight(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDSHOTOBJECT_NODZINC> m;
    if (netmsgRead(ctx.msg, ctx.length, m))
        g_straight.push_back(m);
}

int32_t g_added = 0;

void onAdded(NetMsgContext&)
{
    ++g_added;
}

void onCurved(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDSHOTOBJECT> m;
    if (netmsgRead(ctx.msg, ctx.length, m))
        g_curved.push_back(m);
}

class WeaponFiringTest : public HostClientWorlds {
public:
    void SetUp() override
    {
        HostClientWorlds::SetUp();
        loadTypes(0, 0);
        for (NetFamily family : {NetFamily::Host, NetFamily::Client}) {
            p.client.dispatcher().setAction(family, NETMSG_ADDSHOTOBJECT_NODZINC, &onStraight);
            p.client.dispatcher().setAction(family, NETMSG_ADDSHOTOBJECT, &onCurved);
            p.client.dispatcher().setAction(family, NETMSG_ADDOBJECT, &onAdded);
        }
        g_added = 0;
        g_straight.clear();
        g_curved.clear();
        g_partyRelations.reset();
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        setRandom(&m_random);
        setGameTime(0);
        firedEvents().clear();
    }
    void TearDown() override
    {
        setRandom(nullptr);
        g_partyRelations.reset();
        ResetDevVariables();
        HostClientWorlds::TearDown();
        g_itemDb.clear();
    }

    // The types, with the gun's fire mode and its permission while moving (column 421).
    static void loadTypes(int32_t mode, int32_t moving)
    {
        TypeTable()
            .set(kUnit, 98, {3})
            .set(kUnit, 3, {kGun})
            .set(kUnit, 7, {-1})
            .set(kGun, 98, {2})
            .set(kGun, 128, {10, 2000, 2, 200})
            .set(kGun, 129, {0, 600})
            .set(kGun, 327, {mode})
            .set(kGun, 421, {moving})
            .set(kTarget, 98, {3})
            .set(kTarget, 378, {1})
            .set(kArcGun, 98, {2})
            .set(kArcGun, 128, {30, 3000, 1, 0})
            .set(kArcGun, 129, {100, 500})
            .set(kArcGun, 130, {80, 20})
            .set(kArcGun, 470, {1})
            .set(kSplashGun, 98, {2})
            .set(kSplashGun, 128, {10, 1000, 1, 0})
            .setFloats(kSplashGun, 131, {0.0f, 0.76f})
            .set(kSplashGun, 417, {2})
            .set(kIdleGun, 98, {2})
            .set(kIdleGun, 128, {10, 2000, 1, 1500})
            .setFloat(kSettingsRow, 374, 0.3f)
            .setFloat(kSettingsRow, 477, 0.5f)
            .load();
    }

    _OBJECT* unit(int16_t party, int16_t x, int16_t y, int16_t type = kUnit)
    {
        _OBJECT* o = createMainObject(hostWorld, party, type, x, y);
        o->sWeaponType = kGun;
        o->lObjAttribs4 |= kAttr4WeaponReady;
        return o;
    }
    // A shooter aiming from (100, 100) at the point (x, y doubled, z).
    _OBJECT* aimingShooter(float x, float y2, float z)
    {
        _OBJECT* s = unit(1, 100, 100);
        s->fAim[0] = x;
        s->fAim[1] = y2;
        s->fAim[2] = z;
        return s;
    }
    // The shot the last launch created.
    _OBJECT* lastShot() { return hostWorld.mainObject(hostWorld.lastCreated); }
    // Events fired on the object, in order.
    static std::vector<int32_t> eventsOf(const _OBJECT* o)
    {
        std::vector<int32_t> events;
        for (const auto& [number, event] : firedEvents())
            if (number == o->sObjNr)
                events.push_back(event);
        return events;
    }

    CRandom m_random{5};
};

// ---- weapon step --------------------------------------------------------------------------------

TEST_F(WeaponFiringTest, SquadMembersFireStaggeredInEachReloadPeriod)
{
    _OBJECT* members[3] = {unit(1, 100, 100), unit(1, 140, 100), unit(1, 180, 100)};
    appendToCmdGroup(members[1], members[0], false, false, false);
    appendToCmdGroup(members[2], members[0], false, false, false);
    ASSERT_EQ(squadBlockGetSize(members[0]), 3);
    const int32_t expected[3][2] = {{2000, 4000}, {2100, 4100}, {2200, 4200}};
    for (int32_t m = 0; m < 3; ++m) {
        std::vector<int32_t> fired;
        for (int32_t now = 1000; now <= 4500; now += 20) {
            setGameTime(now);
            if (do_obj_inStaggerWindow(members[m], now - 20))
                fired.push_back(now);
        }
        EXPECT_EQ(fired, (std::vector<int32_t>{expected[m][0], expected[m][1]})) << "member " << m;
    }
    // The window ignores the loaded bit in a squad.
    EXPECT_FALSE(members[0]->lObjAttribs2 & kAttr2WeaponLoaded);
}

TEST_F(WeaponFiringTest, AReloadPeriodOfZeroOrAnObjectAloneFiresByTheLoadedBit)
{
    _OBJECT* alone = unit(1, 100, 100);
    setGameTime(2000);
    EXPECT_FALSE(do_obj_inStaggerWindow(alone, 1980));
    alone->lObjAttribs2 |= kAttr2WeaponLoaded;
    EXPECT_TRUE(do_obj_inStaggerWindow(alone, 1980));
    EXPECT_FALSE(alone->lObjAttribs2 & kAttr2WeaponLoaded);

    // In a squad whose weapon has no reload period the window is never divided by 0.
    TypeTable().set(kUnit, 98, {3}).set(kGun, 98, {2}).set(kGun, 128, {10, 0, 1, 0}).load();
    _OBJECT* second = unit(1, 140, 100);
    appendToCmdGroup(second, alone, false, false, false);
    EXPECT_FALSE(do_obj_inStaggerWindow(second, 1980));
    second->lObjAttribs2 |= kAttr2WeaponLoaded;
    EXPECT_TRUE(do_obj_isLoadedForShot(second));
    EXPECT_FALSE(second->lObjAttribs2 & kAttr2WeaponLoaded);
}

TEST_F(WeaponFiringTest, FireModesDecideWhetherTheStepFires)
{
    struct Case {
        int32_t mode;
        bool fires;
    };
    // Modes 0 and 6 judge the line of fire over a map; mode 1 stands for the targeted modes here.
    const Case cases[] = {{1, true}, {2, true}, {3, false}, {4, false}, {5, true}, {7, false}, {9, false}};
    for (const Case& c : cases) {
        loadTypes(c.mode, 0);
        _OBJECT* shooter = unit(1, 100, 100);
        _OBJECT* target = unit(2, 300, 100);
        target->partyVisibility[1] = 1;
        setLinkedObject(shooter, target);
        shooter->lObjAttribs2 |= kAttr2WeaponLoaded | kAttr2FireOnce;
        shooter->lObjAttribs3 |= kAttr3AimAtTarget;
        shooter->sAimDirection = int16_t(CDirection32::vectorToDir32u(200.0f, 0.0f));
        do_obj_setGroundTarget(30, shooter, 300, 100, true);
        const bool fired = do_obj_weaponStep(shooter);
        EXPECT_EQ(fired, c.fires) << "mode " << c.mode;
        if (c.mode == 4) {
            // Mode 4 aims at the ground target but answers false.
            EXPECT_TRUE(shooter->lObjAttribs3 & kAttr3AimAtTarget);
            EXPECT_LE(std::abs(shooter->fAim[0] - 300.0f), 30.0f);
        }
        if (c.fires) {
            EXPECT_EQ(shooter->sBurstShotIndex, 1) << "mode " << c.mode;
        }
        hostWorld.deleteAllObjects();
    }
}

// As the unit update runs them: the weapon step each 40 ms tick, and a shot launched whenever it
// answers yes. Each launched shot sets the shot-fired byte, which targeted fire counts at its next
// call; each reload resets the shot state (spread index + 23, the four shot offsets 0).
TEST_F(WeaponFiringTest, TargetedFireCountsTheShotsThatLeftAndEachReloadResetsTheShotState)
{
    loadTypes(1, 0);
    _OBJECT* shooter = unit(1, 100, 100);
    _OBJECT* target = unit(2, 300, 100);
    target->partyVisibility[1] = 1;
    setLinkedObject(shooter, target);
    shooter->lObjAttribs3 |= kAttr3AimAtTarget;
    shooter->sAimDirection = int16_t(CDirection32::vectorToDir32u(200.0f, 0.0f));
    const std::array<float, 4> offsets{1.5f, -2.0f, 3.0f, 0.25f};
    const auto setOffsets = [&] { std::copy(offsets.begin(), offsets.end(), shooter->fShotOffsets); };
    const auto offsetsAre = [&](const std::array<float, 4>& values) {
        return std::equal(values.begin(), values.end(), shooter->fShotOffsets);
    };
    const std::array<float, 4> zero{};
    setOffsets();
    std::vector<int32_t> shots;
    std::vector<int32_t> reloads;  // when the spread index stepped on
    for (int32_t t = 40; t <= 4600; t += 40) {
        advanceGameTime(40);
        const int16_t spread = shooter->sSpreadIndex;
        const bool fires = do_obj_weaponStep(shooter);
        EXPECT_EQ(shooter->sShotsFired, int16_t(shots.size())) << "at " << t << ": every shot that left is counted";
        EXPECT_EQ(shooter->cShotFired, 0);
        if (shooter->sSpreadIndex != spread) {
            reloads.push_back(t);
            EXPECT_EQ(shooter->sSpreadIndex, (spread + 23) % 100);
            EXPECT_TRUE(offsetsAre(zero)) << "at " << t;
            setOffsets();
        } else {
            EXPECT_TRUE(offsetsAre(offsets)) << "at " << t << ": only a reload resets them";
        }
        if (fires) {
            do_obj_fireShot(shooter);
            EXPECT_EQ(shooter->cShotFired, 1);
            shots.push_back(t);
        }
    }
    // Salvos of two, 200 ms apart, every reload period of 2000 ms.
    EXPECT_EQ(shots, (std::vector<int32_t>{2000, 2200, 4000, 4200}));
    EXPECT_EQ(reloads, (std::vector<int32_t>{2000, 4000}));
    // A shot that leaves before hold fire is still counted when targeted fire gives up its target.
    do_obj_fireShot(shooter);
    shooter->lObjAttribs3 |= kAttr3HoldFire;
    advanceGameTime(40);
    EXPECT_FALSE(do_obj_weaponStep(shooter));
    EXPECT_EQ(shooter->sShotsFired, 5);
    EXPECT_EQ(shooter->cShotFired, 0);
}

TEST_F(WeaponFiringTest, ANeutralTargetIsDroppedUnlessItIsTheOrderedOne)
{
    struct Case {
        bool ordered;
        bool kept;
    };
    loadTypes(3, 0);  // a mode that neither scans nor keeps: only the target check acts
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        _OBJECT* shooter = unit(1, 100, 100);
        _OBJECT* neutral = unit(3, 300, 100);
        setLinkedObject(shooter, neutral);
        if (c.ordered)
            getObjExt(shooter)->lWord124 = neutral->sOpsId;
        do_obj_weaponStep(shooter);
        EXPECT_EQ(getLinkedObject(shooter) == neutral, c.kept) << c.ordered;
        hostWorld.deleteAllObjects();
    }
    // A hostile target that asks to be dropped (its lObjAttribs3 bit 23) is dropped too.
    _OBJECT* shooter = unit(1, 100, 100);
    _OBJECT* foe = unit(2, 300, 100);
    foe->lObjAttribs3 |= kAttr3DropTarget;
    setLinkedObject(shooter, foe);
    do_obj_weaponStep(shooter);
    EXPECT_EQ(getLinkedObject(shooter), nullptr);
}

TEST_F(WeaponFiringTest, MovingFirePermissionKeepsOrDropsTheTarget)
{
    struct Case {
        int32_t column421;
        float speed;
        bool memberReady;
        bool kept;
    };
    const Case cases[] = {
        {1, 5.0f, true, false},   // only standing: moving drops
        {1, 0.0f, true, true},
        {2, 0.0f, false, true},   // standing but a member not ready: kept, no permission
        {2, 5.0f, true, false},
        {0, 5.0f, true, true},
    };
    for (const Case& c : cases) {
        loadTypes(4, c.column421);  // aims at a ground target only: the link is left to the permission
        _OBJECT* shooter = unit(1, 100, 100);
        _OBJECT* mate = unit(1, 140, 100);
        appendToCmdGroup(mate, shooter, false, false, false);
        if (!c.memberReady)
            mate->lObjAttribs4 &= ~kAttr4WeaponReady;
        _OBJECT* foe = unit(2, 300, 100);
        foe->partyVisibility[1] = 1;
        setLinkedObject(shooter, foe);
        shooter->fSpeed = c.speed;
        do_obj_weaponStep(shooter);
        EXPECT_EQ(getLinkedObject(shooter) == foe, c.kept) << c.column421 << " " << c.speed;
        hostWorld.deleteAllObjects();
    }
}

TEST_F(WeaponFiringTest, AimEventsFireOnceWhenTheAimReachesAndLeavesTheTarget)
{
    _OBJECT* shooter = aimingShooter(400.0f, 200.0f, 0.0f);
    shooter->sAimDirection = int16_t(CDirection32::vectorToDir32u(300.0f, 0.0f));
    do_obj_updateAimEvents(shooter);
    EXPECT_EQ(eventsOf(shooter), std::vector<int32_t>{});  // not aiming
    shooter->lObjAttribs3 |= kAttr3AimAtTarget;
    do_obj_updateAimEvents(shooter);
    do_obj_updateAimEvents(shooter);
    EXPECT_EQ(eventsOf(shooter), std::vector<int32_t>{kEventAimReached});
    shooter->sAimDirection = int16_t((shooter->sAimDirection + 4) % 32);
    do_obj_updateAimEvents(shooter);
    do_obj_updateAimEvents(shooter);
    EXPECT_EQ(eventsOf(shooter), (std::vector<int32_t>{kEventAimReached, kEventAimLost}));
}

// ---- launch -------------------------------------------------------------------------------------

TEST_F(WeaponFiringTest, TheHitRollKeepsOrLosesTheTarget)
{
    struct Case {
        int32_t roll;
        bool hits;
    };
    for (const Case c : {Case{3000, true}, Case{3001, false}}) {
        FixedRandom fixed(c.roll);
        setRandom(&fixed);
        _OBJECT* shooter = aimingShooter(400.0f, 200.0f, 0.0f);
        _OBJECT* target = unit(2, 400, 100, kTarget);
        setLinkedObject(shooter, target);
        shooter->fAimHeightDifference = 1.0f;  // aiming upward at a column-378 type: h = 0.3
        do_obj_fireShot(shooter);
        _OBJECT* shot = lastShot();
        ASSERT_NE(shot, shooter);
        EXPECT_EQ(getTargetObject(shot) == target, c.hits) << c.roll;
        EXPECT_EQ(shooter->sLastTargetNr, target->sObjNr);
        setRandom(&m_random);
        hostWorld.deleteAllObjects();
    }
}

TEST_F(WeaponFiringTest, TheArcHeightFollowsTheRangeBand)
{
    struct Case {
        float distance;
        float height;
    };
    const Case cases[] = {{100.0f, 20.0f}, {300.0f, 50.0f}, {500.0f, 80.0f}, {800.0f, 80.0f}, {50.0f, 20.0f}};
    for (const Case& c : cases) {
        _OBJECT* shooter = aimingShooter(100.0f + c.distance, 200.0f, 0.0f);
        shooter->sWeaponType = kArcGun;
        do_obj_fireShot(shooter);
        _OBJECT* shot = lastShot();
        const float half = c.distance / 2.0f;
        const float gravity = -c.height / (half * half);
        EXPECT_FLOAT_EQ(shot->fFlight[6], gravity) << c.distance;
        // The vertical direction rises by twice the arc height over the distance.
        EXPECT_FLOAT_EQ(shot->fFlight[5], -gravity * half) << c.distance;
        EXPECT_FLOAT_EQ(shot->fFlight[8], shot->fFlight[5]);
        hostWorld.deleteAllObjects();
    }
    p.host.flush(NetStream::Scheduled);
    useClient();
    p.client.processQueue(false);
    useHost();
    ASSERT_EQ(g_curved.size(), std::size(cases));
    EXPECT_TRUE(g_straight.empty());
    EXPECT_FLOAT_EQ(std::get<kGravityField>(g_curved[0].fields()), -20.0f / (50.0f * 50.0f));
}

TEST_F(WeaponFiringTest, TheShotLeavesTheFirePointAndTheHostAnnouncesIt)
{
    struct Case {
        float x, y2, z;     // target point
        float height;       // shooter's height
        int8_t dirX, dirY;
        int16_t dirZ;
    };
    const Case cases[] = {
        {400.0f, 200.0f, 30.0f, 0.0f, 127, 0, 10},            // east, rising 30 over 300
        {100.0f, 800.0f, 0.0f, 0.0f, 0, 127, 0},              // south: y doubled
        {-200.0f, -400.0f, 0.0f, 0.0f, -89, -89, 0},          // north-west
        {100.0f, 200.0f, 0.0f, 50.0f, 0, 0, -5000},           // straight below: length 1
        {101.0f, 200.0f, 1000.0f, 0.0f, 127, 0, 32767},       // steep: saturated
    };
    for (const Case& c : cases) {
        _OBJECT* shooter = aimingShooter(c.x, c.y2, c.z);
        shooter->fHeight = c.height;
        do_obj_fireShot(shooter);
        _OBJECT* shot = lastShot();
        for (float v : shot->fFlight)
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_EQ(shot->sParty, 1);
        EXPECT_EQ(getRefObjectLive(shot->parentRef), shooter);
        EXPECT_EQ(shot->fFlight[0], 100.0f);
        EXPECT_EQ(shot->fFlight[1], 200.0f);
        EXPECT_EQ(shot->fFlight[2], c.height);
        EXPECT_EQ(shot->fAim[0], c.x);
        EXPECT_TRUE(shot->lNetFlags & kNetFlagAnnounced);
        EXPECT_EQ(shooter->lSinceLastShot, 0);
    }
    p.host.flush(NetStream::Scheduled);
    useClient();
    p.client.processQueue(false);
    useHost();
    ASSERT_EQ(g_straight.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto& m = g_straight[i];
        EXPECT_EQ(m.x, 100);
        EXPECT_EQ(m.y2, 200);
        EXPECT_EQ(m.height, int16_t(cases[i].height));
        EXPECT_EQ(m.dirX, cases[i].dirX) << i;
        EXPECT_EQ(m.dirY, cases[i].dirY) << i;
        EXPECT_EQ(std::get<kDirZField>(m.fields()), cases[i].dirZ) << i;  // the direction's z x 100
        EXPECT_EQ(m.shotType, kGun);
    }
}

TEST_F(WeaponFiringTest, FirePointEventsAndTheMarkerOfDeveloperVariable514)
{
    struct Case {
        int16_t firePoint;
        std::vector<int32_t> events;
    };
    const Case cases[] = {{0, {303, 366}}, {3, {303, 369}}, {5, {303, 367}}, {7, {303}}};
    for (const Case& c : cases) {
        _OBJECT* shooter = aimingShooter(400.0f, 200.0f, 0.0f);
        shooter->sFirePointIndex = c.firePoint;
        firedEvents().clear();
        do_obj_fireShot(shooter);
        EXPECT_EQ(eventsOf(shooter), c.events) << c.firePoint;
        EXPECT_EQ(lastShot()->sFirePointIndex, c.firePoint);
        EXPECT_EQ(shooter->sFirePointIndex, 0);  // without gfx points one point
        hostWorld.deleteAllObjects();
    }
    // A switched-off weapon fires nothing.
    _OBJECT* off = aimingShooter(400.0f, 200.0f, 0.0f);
    off->lObjAttribs4 |= kAttr4WeaponOff;
    firedEvents().clear();
    do_obj_fireShot(off);
    EXPECT_EQ(lastShot(), off);
    EXPECT_EQ(eventsOf(off), std::vector<int32_t>{});
    SetDevVariable(kDbgShotTargetMarker, 5);
    EXPECT_EQ(GetDevVariable(kDbgShotTargetMarker), 1);
}

TEST_F(WeaponFiringTest, TheIdleEventFiresOnceWhenTheTimeSinceTheLastShotCrossesIt)
{
    _OBJECT* shooter = unit(1, 100, 100);
    shooter->sWeaponType = kIdleGun;
    shooter->lSinceLastShot = 0;
    std::vector<int32_t> at;
    for (int32_t t = 100; t <= 8000; t += 100) {
        advanceGameTime(100);
        firedEvents().clear();
        do_obj_reloadStep(shooter);
        if (eventsOf(shooter) == std::vector<int32_t>{kEventWeaponIdle})
            at.push_back(t);
    }
    EXPECT_EQ(at, std::vector<int32_t>{3000});
    // Without value 3 the time only grows.
    shooter->sWeaponType = kGun;
    TypeTable().set(kGun, 98, {2}).set(kGun, 128, {10, 2000, 1, 0}).load();
    shooter->lSinceLastShot = 0;
    firedEvents().clear();
    for (int32_t t = 0; t < 50; ++t) {
        advanceGameTime(100);
        do_obj_reloadStep(shooter);
    }
    EXPECT_EQ(shooter->lSinceLastShot, 5000);
    EXPECT_EQ(eventsOf(shooter), std::vector<int32_t>{});
}

TEST_F(WeaponFiringTest, TheHitTestAtAPositionUsesOneQuietProbeAndPutsTheShooterBack)
{
    loadTypes(1, 0);  // reaches ground targets only (column 469 = 0), no line of fire needed
    _OBJECT* shooter = unit(1, 100, 100);
    shooter->fAim[0] = 7.0f;
    shooter->lObjAttribs3 |= kAttr3AimAtTarget;
    const _OBJECT before = *shooter;
    const int32_t objects = hostWorld.mainUsed.lObjectCnt;
    hostWorld.announce = 1;  // new objects are announced, but not the probe
    struct Case {
        bool flying;
        bool hits;
    };
    for (const Case c : {Case{false, true}, Case{true, false}, Case{false, true}}) {
        EXPECT_EQ(do_obj_checkHitAt(0, c.flying, 2, 400, 300, shooter, 250, 300), c.hits) << c.flying;
        EXPECT_EQ(shooter->fSubX, before.fSubX);
        EXPECT_EQ(shooter->fSubY, before.fSubY);
        EXPECT_EQ(shooter->fAim[0], 7.0f);
        EXPECT_EQ(shooter->lObjAttribs3, before.lObjAttribs3);
        for (int32_t g = 0; g < kSectorGridCount; ++g) {
            EXPECT_EQ(shooter->sFilingX[g], before.sFilingX[g]);
            EXPECT_EQ(shooter->sFilingY[g], before.sFilingY[g]);
        }
    }
    EXPECT_EQ(hostWorld.mainUsed.lObjectCnt, objects + 1);  // one probe, reused
    deliver();
    EXPECT_EQ(g_added, 0) << "the probe is never announced";
    hostWorld.announce = 0;
    shooter->bDestroyed = 1;
    EXPECT_FALSE(do_obj_checkHitAt(0, false, 2, 400, 300, shooter, 250, 300));
    // After the teardown a new level makes a new probe.
    hostWorld.deleteAllObjects();
    _OBJECT* next = unit(1, 100, 100);
    EXPECT_TRUE(do_obj_checkHitAt(0, false, 2, 400, 300, next, 250, 300));
    EXPECT_EQ(hostWorld.mainUsed.lObjectCnt, 2);
}

// ---- figures ------------------------------------------------------------------------------------

TEST_F(WeaponFiringTest, DamageTextsShowTheFiguresDoubled)
{
    struct Case {
        int16_t row;
        const char* text1;
        const char* text2;
    };
    // kGun: damage 10, two shots a salvo every 2000 ms; kArcGun: 30 every 3000 ms; the splash
    // weapon's splash part 10 x 0.76 = 7.6 a second.
    const Case cases[] = {{kGun, "20", ""}, {kSplashGun, "spl 15", ""}, {kArcGun, "20", ""}};
    for (const Case& c : cases) {
        std::string t1;
        std::string t2 = "stale";
        do_obj_getDamageText(t1, c.row, t2);
        EXPECT_EQ(t1, c.text1) << c.row;
        EXPECT_EQ(t2, c.text2) << c.row;
    }
    TypeTable()
        .set(kGun, 128, {10, 2000, 2, 200})
        .set(kSplashGun, 128, {10, 1000, 1, 0})
        .setFloats(kSplashGun, 131, {0.0f, 0.5f})
        .setFloats(kSplashGun, 473, {30.0f, 2.0f})
        .setFloats(kSplashGun, 478, {20.0f, 3.0f})
        .load();
    std::string t1;
    std::string t2;
    do_obj_getDamageText(t1, kGun, t2);
    EXPECT_EQ(t1, "20");
    EXPECT_EQ(t2, "");
    // Not a splash weapon: the splash part, the salvo area and the field damage as extras.
    do_obj_getDamageText(t1, kSplashGun, t2);
    EXPECT_EQ(t1, "20");
    EXPECT_EQ(t2, " (+spl 10, +pla 4, +tox 6)");
}

TEST_F(WeaponFiringTest, WeaponFiguresAndTheAreaValueWithoutColumn31)
{
    constexpr int16_t kArmour = 7;
    constexpr int16_t kSquadType = 8;
    TypeTable()
        .set(kGun, 98, {2})
        .set(kGun, 128, {10, 2000, 2, 200})
        .set(kGun, 138, {1})
        .setFloats(kGun, 473, {20.0f, 4.0f})
        .setFloats(kGun, 478, {10.0f, 3.0f})
        .setFloat(kArmour, 146, 0.5f)
        .setFloat(kArmour, 147, 0.25f)
        .set(kSquadType, 144, {kArmour})
        .set(kSquadType, 467, {1})
        .set(kSquadType, 26, {10})
        .load();
    EXPECT_FLOAT_EQ(do_weapon_getValue(0, kGun), 10.0f);
    EXPECT_FLOAT_EQ(do_weapon_getValue(2, kGun), 3.0f);
    EXPECT_FLOAT_EQ(do_weapon_getValue(3, kGun), 2.0f);
    EXPECT_FLOAT_EQ(do_type_getWeaponValueB(kSquadType, kGun), 0.5f * 2.0f);
    // Column 31 missing: one member counts for the salvo area, and the field term is 0.
    EXPECT_FLOAT_EQ(do_type_getWeaponAreaValue(kGun, kSquadType), 1.0f * 0.25f * 2.0f);
    EXPECT_TRUE(std::isfinite(do_weapon_getDamagePerSecond(kGun, kSquadType)));
    // A reload of 0 gives no figures, never a division by 0.
    TypeTable().set(kGun, 128, {10, 0, 2, 200}).setFloats(kGun, 473, {20.0f, 4.0f}).load();
    EXPECT_EQ(do_weapon_getValue(0, kGun), 0.0f);
    EXPECT_EQ(do_weapon_getValue(3, kGun), 0.0f);
}

}  // namespace
