// Ground targets, ground lines and preferred targets between a host and a client: a client only
// asks, the host's change reaches the client; the scatter over a ground target.
#include "behaviour/handlers/defaulthandlers.h"
#include "behaviour/party/party.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/weapons/groundtargets.h"
#include "behaviour/weapons/preferredtargets.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/replication/objectreplication.h"
#include "commands/replication/objectstateactions.h"
#include "commands/tests/hostclientworlds.h"
#include "objects/motion/aiming.h"
#include "objects/orders/cmdgroups.h"
#include "objects/records/objext.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kUnit = 1;
constexpr int16_t kGun = 2;
constexpr int16_t kTower = 3;  // a standing weapon with the guarding activities (column 353)
constexpr NetStream kS = NetStream::Scheduled;

std::vector<NetMsg<NETMSG_SETGROUNDTARGET>> g_groundRequests;
std::vector<NetMsg<NETMSG_SETPREFERREDTARGET>> g_preferredRequests;

void onGroundRequest(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETGROUNDTARGET> m;
    if (netmsgRead(ctx.msg, ctx.length, m))
        g_groundRequests.push_back(m);
}

void onPreferredRequest(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETPREFERREDTARGET> m;
    if (netmsgRead(ctx.msg, ctx.length, m))
        g_preferredRequests.push_back(m);
}

class GroundTargetTest : public HostClientWorlds {
public:
    void SetUp() override
    {
        HostClientWorlds::SetUp();
        TypeTable().set(kUnit, 98, {3}).set(kGun, 98, {2}).set(kGun, 129, {100, 800})
            .set(kTower, 98, {4}).set(kTower, 353, {1}).load();
        RegisterObjectReplicationActions(p.client.dispatcher());
        RegisterObjectStateActions(p.client.dispatcher());
        RegisterObjectAttributeActions(p.client.dispatcher());
        for (NetFamily family : {NetFamily::Host, NetFamily::Client}) {
            p.host.dispatcher().setAction(family, NETMSG_SETGROUNDTARGET, &onGroundRequest);
            p.host.dispatcher().setAction(family, NETMSG_SETPREFERREDTARGET, &onPreferredRequest);
        }
        g_groundRequests.clear();
        g_preferredRequests.clear();
        setRandom(&m_random);
    }
    void TearDown() override
    {
        setRandom(nullptr);
        HostClientWorlds::TearDown();
        g_itemDb.clear();
    }
    // A unit in the host's world with its copy in the client's world.
    _OBJECT* sharedUnit(int16_t x, int16_t y)
    {
        _OBJECT* unit = createMainObject(hostWorld, 2, kUnit, x, y);
        unit->sHostObjNr = unit->sObjNr;
        netmsgWrite(p.host, kS, NetMsg<NETMSG_ADDOBJECT>{unit->sObjNr, unit->lUniqueId, uint16_t(kUnit), 2, x, y, 0});
        deliver();
        return unit;
    }
    // Sends the client's immediate stream and runs it in the host's world.
    void sendRequests()
    {
        p.client.flush(NetStream::Immediate);
        useHost();
        p.host.processQueue(false);
    }

    CRandom m_random{11};
};

std::array<int16_t, 3> groundTarget(const _OBJECT& o)
{
    return groundTargetOf(&o);
}

TEST_F(GroundTargetTest, AClientOnlyAsksAndTheHostsChangeReachesIt)
{
    _OBJECT* unit = sharedUnit(100, 200);
    _OBJECT* copy = clientOf(unit->sObjNr);
    ASSERT_NE(copy, nullptr);

    useClient();
    do_obj_setGroundTarget(64, copy, 300, 400, false);
    EXPECT_EQ(groundTarget(*copy), (std::array<int16_t, 3>{0, 0, 0}));
    do_obj_setPreferredTarget(nullptr, copy, false);
    sendRequests();
    ASSERT_EQ(g_groundRequests.size(), 1u);
    EXPECT_EQ(g_groundRequests[0].hostObjNr, unit->sObjNr);
    EXPECT_EQ(g_groundRequests[0].uniqueId, unit->lUniqueId);
    EXPECT_EQ(g_groundRequests[0].x, 300);
    EXPECT_EQ(g_groundRequests[0].y, 400);
    EXPECT_EQ(g_groundRequests[0].mode, 64);
    // A null preferred target is -1, 0.
    ASSERT_EQ(g_preferredRequests.size(), 1u);
    EXPECT_EQ(g_preferredRequests[0].targetHostObjNr, -1);
    EXPECT_EQ(g_preferredRequests[0].targetUniqueId, 0);
    EXPECT_EQ(groundTarget(*unit), (std::array<int16_t, 3>{0, 0, 0}));

    // The host's change is stored and mirrored.
    do_obj_setGroundTarget(64, unit, 300, 400, false);
    do_obj_setGroundLine(3, unit, 10, 20, false);
    EXPECT_EQ(groundTarget(*unit), (std::array<int16_t, 3>{300, 400, 64}));
    deliver();
    EXPECT_EQ(groundTarget(*copy), (std::array<int16_t, 3>{300, 400, 64}));
    EXPECT_EQ(groundLineOf(copy), (std::array<int16_t, 3>{10, 20, 3}));
}

// The ground target belongs to the squad: set through one member it is every member's, also of a
// unit that joins afterwards, and each member's weapon scatters its shots over it.
TEST_F(GroundTargetTest, TheSquadSharesOneGroundTargetAlsoWithMembersThatJoinLater)
{
    _OBJECT* first = createMainObject(hostWorld, 2, kUnit, 100, 100);
    _OBJECT* second = createMainObject(hostWorld, 2, kUnit, 130, 100);
    _OBJECT* late = createMainObject(hostWorld, 2, kUnit, 160, 100);
    appendToCmdGroup(second, first, false, false, false);
    do_obj_setGroundTarget(40, second, 400, 100, true);
    do_obj_setGroundLine(2, first, 10, 20, true);
    const std::array<int16_t, 3> target{400, 100, 40};
    EXPECT_EQ(groundTargetOf(first), target);
    EXPECT_EQ(groundTargetOf(second), target);
    EXPECT_EQ(objExtOf(first), objExtOf(second)) << "one record for the squad";
    EXPECT_EQ(groundLineOf(second), (std::array<int16_t, 3>{10, 20, 2}));
    EXPECT_EQ(groundTargetOf(late), (std::array<int16_t, 3>{0, 0, 0}));
    appendToCmdGroup(late, first, false, false, false);
    EXPECT_EQ(groundTargetOf(late), target) << "a unit that joins takes the squad's ground target";
    late->sWeaponType = kGun;
    ASSERT_TRUE(do_obj_aimAtGroundTarget(late));
    EXPECT_LE(std::abs(late->fAim[0] - 400.0f), 40.0f);
    EXPECT_LE(std::abs(late->fAim[1] - 200.0f), 40.0f);
    // A new ground target for the squad reaches every member at once.
    do_obj_setGroundTarget(0, late, 0, 0, true);
    EXPECT_FALSE(do_obj_aimAtGroundTarget(late));
    EXPECT_EQ(groundTargetOf(first)[2], 0);
}

TEST_F(GroundTargetTest, TheLockFlagIsMirroredOnceAndOnlyOnChange)
{
    _OBJECT* unit = sharedUnit(100, 200);
    _OBJECT* copy = clientOf(unit->sObjNr);
    ASSERT_NE(copy, nullptr);
    do_squad_setLockedFlag(true, unit);
    EXPECT_TRUE(unit->lObjAttribs2 & (1u << 15));
    deliver();
    EXPECT_TRUE(copy->lObjAttribs2 & (1u << 15));
    do_squad_setLockedFlag(false, unit);
    deliver();
    EXPECT_FALSE(copy->lObjAttribs2 & (1u << 15));
}

TEST_F(GroundTargetTest, TheScatterKeepsAPointInsideTheRadiusAndNeverMovesWithoutOne)
{
    _OBJECT* unit = createMainObject(hostWorld, 2, kUnit, 100, 100);
    unit->sWeaponType = kGun;
    // Radius 0: no ground target; the aim point and bit 16 stay.
    unit->fAim[0] = 5.0f;
    unit->lObjAttribs3 |= kAttr3AimAtTarget;
    do_obj_setGroundTarget(0, unit, 400, 100, true);
    EXPECT_FALSE(do_obj_aimAtGroundTarget(unit));
    EXPECT_EQ(unit->fAim[0], 5.0f);
    EXPECT_TRUE(unit->lObjAttribs3 & kAttr3AimAtTarget);

    // In range: a point within the radius is picked once, then kept.
    do_obj_setGroundTarget(50, unit, 400, 100, true);
    ASSERT_TRUE(do_obj_aimAtGroundTarget(unit));
    const float x = unit->fAim[0];
    const float y = unit->fAim[1];
    EXPECT_NE(x, 5.0f);
    EXPECT_LE(std::abs(x - 400.0f), 50.0f);
    EXPECT_LE(std::abs(y - 200.0f), 50.0f);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(do_obj_aimAtGroundTarget(unit));
        EXPECT_EQ(unit->fAim[0], x);
        EXPECT_EQ(unit->fAim[1], y);
    }
    // Out of range (beyond 800): not aiming.
    do_obj_setGroundTarget(50, unit, 1200, 100, true);
    EXPECT_FALSE(do_obj_aimAtGroundTarget(unit));
    EXPECT_FALSE(unit->lObjAttribs3 & kAttr3AimAtTarget);
}

TEST_F(GroundTargetTest, TheEngagementTimerRunsTenSecondOneShotsWithoutALiveTarget)
{
    _OBJECT* unit = createMainObject(hostWorld, 2, kUnit, 100, 100);
    _OBJECT* foe = createMainObject(hostWorld, 3, kUnit, 300, 100);
    EXPECT_FALSE(do_obj_checkEngagement(unit));
    EXPECT_EQ(unit->timers[kEngagementTimer].period, kEngagementPeriod);
    unit->timers[kEngagementTimer].advance(9999);
    EXPECT_FALSE(do_obj_checkEngagement(unit));
    unit->timers[kEngagementTimer].advance(1);
    EXPECT_TRUE(do_obj_checkEngagement(unit));
    EXPECT_EQ(unit->timers[kEngagementTimer].elapsed, 0);  // restarted
    // A live attack target stops timer 1.
    unit->timers[kAttackTimer].start(500, true);
    setRefFromObject(unit->targetObject, foe);
    EXPECT_FALSE(do_obj_checkEngagement(unit));
    EXPECT_EQ(unit->timers[kAttackTimer].elapsed, -1);
    EXPECT_EQ(unit->timers[kAttackTimer].period, 0);
}

// The building handler runs the engagement check while a tower guards (activity 5): after ten
// seconds without a live attack target the tower stands down (1010); a live target holds it; a
// tower without column 353, in another activity, or on a client never changes.
TEST_F(GroundTargetTest, AGuardingTowerStandsDownAfterTenSecondsWithoutATarget)
{
    setGameTime(0);
    _OBJECT* tower = createMainObject(hostWorld, 2, kTower, 100, 100);
    _OBJECT* unit = createMainObject(hostWorld, 2, kUnit, 140, 100);
    _OBJECT* foe = createMainObject(hostWorld, 3, kUnit, 300, 100);
    for (_OBJECT* o : {tower, unit}) {
        o->sState = 2;
        o->sActivity = 5;
    }
    const auto tick = [&](int32_t ms) {
        advanceGameTime(ms);
        ProcessDefault(tower);
        ProcessDefault(unit);
    };
    // The tower stands on its party's main network: off it, a guard drops its target at once.
    g_parties[2].sMainNetwork = 5;
    tower->sResNetIndex = 5;
    setRefFromObject(tower->targetObject, foe);
    for (int i = 0; i < 300; ++i)
        tick(40);  // 12 s with a live target
    EXPECT_EQ(tower->sActivity, 5);
    tower->targetObject = _REFOBJ{};
    for (int i = 0; i < 250; ++i)
        tick(40);  // the timer starts, then 9.96 s pass
    EXPECT_EQ(tower->sActivity, 5);
    tick(40);
    EXPECT_EQ(tower->sActivity, 1010);
    EXPECT_EQ(unit->sActivity, 5) << "no column 353";

    tower->sActivity = 4;  // another activity: no check
    for (int i = 0; i < 300; ++i)
        tick(40);
    EXPECT_EQ(tower->sActivity, 4);

    useClient();
    _OBJECT* copy = createMainObject(clientWorld, 2, kTower, 100, 100);
    copy->sState = 2;
    copy->sActivity = 5;
    for (int i = 0; i < 300; ++i) {
        advanceGameTime(40);
        ProcessDefault(copy);
    }
    EXPECT_EQ(copy->sActivity, 5) << "a client only mirrors";
    useHost();
    g_parties[2].sMainNetwork = -1;
}

}  // namespace
