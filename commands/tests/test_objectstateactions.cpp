// The client actions of the object state messages: a table of messages a host sends about its
// objects, each replayed on the client's copy, with the bad inputs that are logged and skipped.
#include "commands/replication/objectstateactions.h"

#include "behaviour/combat/push.h"
#include "behaviour/effects/emitters.h"
#include "behaviour/effects/fxswitches.h"
#include "behaviour/events/events.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objecttimers.h"
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/replication/objectreplication.h"
#include "commands/tests/hostclientworlds.h"
#include "hud/screenfader.h"
#include "objects/drawing/objectanimation.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/buildlist.h"
#include "objects/records/objext.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/tests/capturelog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

// Row of the type table that both announced objects use. It is also the type the build-list cases
// add and remove.
constexpr int16_t kUnit = 1;
// Object numbers in the host's numbering. The client gives its copies numbers of its own, so the
// tests reach them through clientOf and not by using 7 or 8 as an index.
constexpr int16_t kHostA = 7;
constexpr int16_t kHostLeader = 8;
constexpr NetStream kS = NetStream::Scheduled;

// The members are public because the lambdas of the case table, which are not members, call send,
// deliver and useClient on the fixture and reach into its peers.
class ObjectStateTest : public HostClientWorlds {
public:
    // The order matters: the type table must be loaded and the actions registered before the two
    // announcements are delivered, since the client creates its copies from both. The log hook
    // goes in last, so the captured log starts without the lines of the setup itself.
    void SetUp() override
    {
        HostClientWorlds::SetUp();
        // Columns up to 520 exist: effect, emitter and particle-emitter bytes beyond them do not.
        // Effects 273 and 278 hold one entry each (weight 1, codes 0x8002 and 0x8001).
        std::vector<int32_t> at(18, 0), own(18, 0);
        // The two columns get different codes so that the spawn line in the log tells which one
        // was read: 0x8002 comes from column 273, 0x8001 from column 278.
        at[0] = own[0] = 1;
        at[1] = 0x8002;
        own[1] = 0x8001;
        TypeTable()
            .set(kUnit, 91, {1, 2, 0})
            .set(kUnit, 98, {3})
            .set(kUnit, 273, at)
            .set(kUnit, 278, own)
            .set(kUnit, 520, {0})
            .load();
        RegisterObjectReplicationActions(p.client.dispatcher());
        RegisterObjectAttributeActions(p.client.dispatcher());
        RegisterObjectStateActions(p.client.dispatcher());
        p.clientShell.logMode = 2;
        announce(kHostA, 100, 200);
        announce(kHostLeader, 300, 200);
        deliver();
        CapturedLog::clear();
        setLogOutputHook(CapturedLog::hook);
    }
    void TearDown() override
    {
        // The hook comes off before the worlds are torn down, so that nothing logged during the
        // teardown is captured.
        setLogOutputHook(nullptr);
        HostClientWorlds::TearDown();
        g_itemDb.clear();
        // This word is global and the build-list case sets a bit in it. Without the reset the bit
        // would carry over into the next test.
        g_interfaceRefresh = 0;
    }
    // No object is selected first, because this message carries the host number itself. The unique
    // id is 700 plus that number, so 707 and 708; the preferred-target cases must repeat these ids
    // for the client to accept them.
    void announce(int16_t host, int16_t x, int16_t y)
    {
        netmsgWrite(p.host, kS, NetMsg<NETMSG_ADDOBJECT>{host, 700 + host, uint16_t(kUnit), 1, x, y, 0});
    }
    // Selects the host object on the stream before writing, so a message without an object number
    // of its own applies to that object. The message reaches the client at the next deliver(), so
    // several sends can travel together.
    template <uint16_t Op>
    void send(NetMsg<Op> msg, int16_t host = kHostA)
    {
        p.host.selectObject(kS, host);
        netmsgWrite(p.host, kS, msg);
    }
};

// The effect layer of these tests: each effect start is a log line.
bool logSpawn(int16_t x, int16_t y, uint16_t code, int32_t)
{
    // The cases compare this text literally, so the format and the expected strings in the table
    // must change together. An effect cast on the object at its announced place gives "spawn
    // 0x8001 100 200".
    dbgLog("spawn 0x%04X %d %d\n", unsigned(code), int(x), int(y));
    return true;
}

// One row of the table. The loop runs prepare and check with the client's world current and send
// with the host's, so a lambda that switches worlds must leave the client's current before it
// reads the copy again.
struct Case {
    const char* name;
    std::function<void(ObjectStateTest&, _OBJECT&)> prepare;  // on the client's copy
    std::function<void(ObjectStateTest&)> send;
    std::function<void(ObjectStateTest&, _OBJECT&)> check;
    // Used as a printf format whose one argument is the copy's client number, so a literal percent
    // sign must be doubled. The formatted line is cut at 127 characters.
    const char* logged;  // a line the network or debug log must hold, or null
};

// The cases share one object and run in table order, so state carries over: leaving the group
// relies on the join before it, and the kill stands last because it marks the copy destroyed. A
// new case belongs before the kill.
TEST_F(ObjectStateTest, TheClientReplaysEachMessageAndSkipsBadOnes)
{
    const auto nothing = [](ObjectStateTest&, _OBJECT&) {};
    // The spawner is global, so a case that installs it in prepare passes stopLogging as its check
    // to take it out again. The effect itself is then verified through the logged line.
    const auto logSpawns = [](ObjectStateTest&, _OBJECT&) { setFxSpawner(&logSpawn); };
    const auto stopLogging = [](ObjectStateTest&, _OBJECT&) { setFxSpawner(nullptr); };
    // Effect and emitter bytes are offsets from a base column. Effect byte 5 is 273 + 5 = 278;
    // emitter byte 2 is 283 + 2 = 285, while byte 255 counts as -1 and gives 282; particle emitter
    // byte 40 is 511 + 40 = 551, past the table's last column 520.
    const std::vector<Case> cases = {
        {"hit", [](ObjectStateTest& t, _OBJECT&) { t.p.clientShell.tick = 4321; },
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_OBJECTHIT>{}); },
         [](ObjectStateTest&, _OBJECT& a) { EXPECT_EQ(a.lLastDamageTick, 4321); }, nullptr},
        {"reload", [](ObjectStateTest&, _OBJECT& a) { a.lReloadElapsed = 500; },
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_RESETRELOADTIX>{}); },
         [](ObjectStateTest&, _OBJECT& a) { EXPECT_EQ(a.lReloadElapsed, 0); }, nullptr},
        {"join the leader's group", nothing,
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_APPENDCMDGROUP>{kHostLeader}); },
         [](ObjectStateTest& t, _OBJECT& a) {
             // Checked first because two missing lists would compare equal and let the next line
             // pass.
             ASSERT_NE(squadListOf(&a), nullptr);
             EXPECT_EQ(squadListOf(&a), squadListOf(t.clientOf(kHostLeader)));
         },
         "-> 8\n"},
        {"an unmapped leader", nothing, [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_APPENDCMDGROUP>{30}); },
         nothing, "hostobjnr 30 invalid...\n"},
        {"leave the group", nothing, [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_RELEASEFROMCMDGROUP>{}); },
         [](ObjectStateTest& t, _OBJECT& a) {
             EXPECT_TRUE(squadListOf(&a) == nullptr || squadListOf(&a) != squadListOf(t.clientOf(kHostLeader)));
         },
         nullptr},
        {"formation position and data", nothing,
         [](ObjectStateTest& t) {
             t.send(NetMsg<NETMSG_SETFORMATIONPOS>{300, 400});
             // The angle arrives as -90 and is stored in the range of a full turn: -90 + 360 =
             // 270.
             t.send(NetMsg<NETMSG_SETFORMATIONDATA>{-90, 2});
         },
         [](ObjectStateTest&, _OBJECT& a) {
             const _OBJEXT* ext = objExtOf(&a);
             ASSERT_NE(ext, nullptr);
             EXPECT_EQ(ext->lLastPosX, 300);
             EXPECT_EQ(ext->lLastPosY, 400);
             EXPECT_EQ(ext->sAngle, 270);
             EXPECT_EQ(ext->sFormationKind, 2);
         },
         nullptr},
        {"collection 3", nothing, [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_COL_ADD>{3, kHostLeader}); }, nothing,
         "collection 3 invalid; message skipped\n"},
        {"a position outside the collection", nothing,
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_COL_REMOVEAT>{1, 0}); }, nothing,
         "collection position 0 invalid; message skipped\n"},
        {"timer pause and resume", [](ObjectStateTest&, _OBJECT& a) { do_timer_start(&a, 500, true, 3, false); },
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_TIMER_PAUSE>{3, {}}); },
         [](ObjectStateTest& t, _OBJECT& a) {
             EXPECT_TRUE(do_timer_isPaused(&a, 3));
             // A check may send a follow-up of its own. After the deliver it has to select the
             // client's world again before it reads the copy, just as the loop does.
             t.send(NetMsg<NETMSG_TIMER_RESUME>{3, {}});
             t.deliver();
             t.useClient();
             EXPECT_FALSE(do_timer_isPaused(&a, 3));
         },
         nullptr},
        {"timer 7", nothing, [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_TIMER_PAUSE>{7, {}}); }, nothing,
         "timer 7 invalid; message skipped\n"},
        {"build list", nothing,
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_ADDUNIT2BUILDLIST>{kHostA, kUnit}); },
         [](ObjectStateTest& t, _OBJECT& a) {
             const _BUILDLIST* list = buildListOf(&a);
             ASSERT_NE(list, nullptr);
             EXPECT_EQ(list->sTypes[0], kUnit);
             EXPECT_EQ(list->sCounts[0], 1);
             // The change of the list also asks the interface for a refresh, through bit 0x100 of
             // the shared word.
             EXPECT_NE(g_interfaceRefresh & 0x100u, 0u);
             t.send(NetMsg<NETMSG_SUBUNITFROMBUILDLIST>{kHostA, kUnit});
             t.deliver();
             t.useClient();
             // Taking away the last unit leaves no list at all, not an empty one.
             EXPECT_EQ(buildListOf(&a), nullptr);
         },
         nullptr},
        {"a build-list type that is no row", nothing,
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_ADDUNIT2BUILDLIST>{kHostA, 600}); },
         [](ObjectStateTest&, _OBJECT& a) { EXPECT_EQ(buildListOf(&a), nullptr); },
         "build-list type 600 invalid; message skipped\n"},
        {"directions", nothing, [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_SETDIRECTIONS>{-(3 * 256 + 4)}); },
         [](ObjectStateTest&, _OBJECT& a) {
             // The message holds -(3 * 256 + 4) = -772. Division that truncates toward zero gives
             // -3 and remainder -4; a shift and a mask would give -4 and 252 instead.
             EXPECT_EQ(a.sDriveDirection, -3);
             EXPECT_EQ(a.sAimDirection, -4);
         },
         nullptr},
        {"drive to a destination", nothing,
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_DRIVETODESTINATION>{123, 456}); },
         [](ObjectStateTest&, _OBJECT& a) {
             EXPECT_EQ(a.sRouteX, 123);
             EXPECT_EQ(a.sRouteY, 456);
             EXPECT_EQ(a.sState, 3);
         },
         nullptr},
        {"the delivery point", [](ObjectStateTest&, _OBJECT& a) { a.rallyTarget.sObjNr = 5; },
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_SETOBJECTLONG>{8, int32_t(800u << 16 | 700u)}); },
         [](ObjectStateTest&, _OBJECT& a) {
             EXPECT_EQ(a.sDestMode, 20);
             EXPECT_EQ(a.sRallyX, 700);  // y in the high word, x in the low word
             EXPECT_EQ(a.sRallyY, 800);
             // Setting a point drops the target object that prepare had put there, so the two do
             // not stand side by side.
             EXPECT_FALSE(a.rallyTarget.isSet());
         },
         nullptr},
        {"an effect", logSpawns, [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_FXE_CAST>{5}); }, stopLogging,
         "spawn 0x8001 100 200\n"},
        {"an emitter", nothing, [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_EMITTER_START>{2, 9}); },
         [](ObjectStateTest&, _OBJECT& a) { EXPECT_EQ(a.lEmitterRun[emitterSlotOf(285)], 9); }, nullptr},
        {"emitter column 282 travels as byte 255", nothing,
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_EMITTER_START>{255, 0xFFFF}); },
         [](ObjectStateTest&, _OBJECT& a) { EXPECT_EQ(a.lEmitterRun[emitterSlotOf(282)], -1); }, nullptr},
        {"an emitter byte of no slot", nothing, [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_EMITTER_STOP>{20}); },
         nothing, "emitter column 303 invalid; message skipped\n"},
        {"a particle emitter column beyond the table", nothing,
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_PEMITTER_STOP>{40}); }, nothing,
         "particle emitter column 551 invalid; message skipped\n"},
        {"an off-screen particle strobe", nothing,
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_PEMITTER_START>{4, 0xFFFE}); },
         [](ObjectStateTest&, _OBJECT& a) { EXPECT_EQ(a.lParticleEmitterRun[1], 0); }, nullptr},
        {"an effect at a point", logSpawns,
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_FXE_CAST_FREE>{10, 20, 1, 0}); }, stopLogging,
         "spawn 0x8002 10 20\n"},
        {"an effect row beyond the table", nothing,
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_FXE_CAST_FREE>{10, 20, 600, 0}); }, nothing,
         "effect row 600 invalid; message skipped\n"},
        {"an upgrade for an unmapped object", nothing,
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_UPGRADEUPGRADESLOT>{9000, 0, 1}); }, nothing,
         "hostobjnr 9000 invalid...\n"},
        {"complex code", nothing, [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_SETCOMPLEXTYPE>{{'H', 'B'}}); },
         [](ObjectStateTest&, _OBJECT& a) {
             EXPECT_EQ(a.controlCode[0], 'H');
             EXPECT_EQ(a.controlCode[1], 'B');
         },
         nullptr},
        {"a destroyed building", [](ObjectStateTest&, _OBJECT& a) { a.mainAnim.lTime = 77; },
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_DESTROYYOURSELF>{}); },
         [](ObjectStateTest&, _OBJECT& a) {
             EXPECT_EQ(a.sState, 110);
             EXPECT_EQ(int32_t{a.mainAnim.lTime}, 0);
             // Puts the shared copy back to state 0, so the cases that follow do not run on an
             // object in state 110.
             a.sState = 0;
         },
         nullptr},
        {"preferred target group", [](ObjectStateTest&, _OBJECT&) { firedEvents().clear(); },
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_SETPREFERREDTARGETGROUP>{kHostA, 700 + kHostA, 5}); },
         [](ObjectStateTest&, _OBJECT& a) {
             ASSERT_NE(objExtOf(&a), nullptr);
             EXPECT_EQ(objExtOf(&a)->sPreferredTargetType, 5);
             // Comparing the whole list demands exactly one event, under the copy's client number.
             // That is why prepare empties the list first.
             EXPECT_EQ(firedEvents(), (std::vector<std::pair<int32_t, int32_t>>{{a.sObjNr, 536}}));
         },
         nullptr},
        {"preferred target, then none", nothing,
         [](ObjectStateTest& t) {
             t.send(NetMsg<NETMSG_SETPREFERREDTARGET>{kHostA, 700 + kHostA, kHostLeader, 700 + kHostLeader});
         },
         [](ObjectStateTest& t, _OBJECT& a) {
             ASSERT_NE(objExtOf(&a), nullptr);
             EXPECT_TRUE(objExtOf(&a)->preferredTarget.isSet());
             // Host number -1 means no target, and the unique id beside it is then 0.
             t.send(NetMsg<NETMSG_SETPREFERREDTARGET>{kHostA, 700 + kHostA, -1, 0});
             t.deliver();
             t.useClient();
             EXPECT_FALSE(objExtOf(&a)->preferredTarget.isSet());
         },
         nullptr},
        {"a preferred target of another unique id", nothing,
         [](ObjectStateTest& t) {
             // The number 8 is mapped, but its object has unique id 708, so 12345 must be refused.
             // The case before left the target unset, so a target found here could come just from
             // this message.
             t.send(NetMsg<NETMSG_SETPREFERREDTARGET>{kHostA, 700 + kHostA, kHostLeader, 12345});
         },
         [](ObjectStateTest&, _OBJECT& a) {
             ASSERT_NE(objExtOf(&a), nullptr);
             EXPECT_FALSE(objExtOf(&a)->preferredTarget.isSet());
         },
         "NETMSG_SETPREFERREDTARGET target uniqueid 12345 invalid; message skipped\n"},
        {"start an animation", nothing,
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_STARTOBJECTANIMATION>{2, 1, 1, 6, 120, -1}); },
         [](ObjectStateTest&, _OBJECT& a) {
             EXPECT_EQ(a.mainAnim.sAnimCnt, 2);
             EXPECT_EQ(a.mainAnim.sMode, kSpriteAnimLoop);
             EXPECT_EQ(a.mainAnim.sFirst, 1);
             EXPECT_EQ(a.mainAnim.sLast, 6);
             EXPECT_EQ(a.mainAnim.sFrameTime, 120);
             EXPECT_EQ(a.mainAnim.sStep, -1);
         },
         nullptr},
        {"an animation mode that does not exist",
         [](ObjectStateTest&, _OBJECT& a) { a.mainAnim.sMode = kSpriteAnimFrozen; },
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_STARTOBJECTANIMATION>{0, 6, 0, 3, 100, 1}); },
         [](ObjectStateTest&, _OBJECT& a) { EXPECT_EQ(a.mainAnim.sMode, kSpriteAnimFrozen); },
         "animation mode 6 invalid; message skipped\n"},
        {"a negative animation frame", [](ObjectStateTest&, _OBJECT& a) { a.mainAnim.sLast = 4; },
         [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_STARTOBJECTANIMATION>{0, 1, 0, 0xFFFF, 100, 1}); },
         [](ObjectStateTest&, _OBJECT& a) { EXPECT_EQ(a.mainAnim.sLast, 4); },
         "animation frame -1 invalid; message skipped\n"},
        {"kill", nothing, [](ObjectStateTest& t) { t.send(NetMsg<NETMSG_KILLOBJECT>{1}); },
         [](ObjectStateTest&, _OBJECT& a) { EXPECT_EQ(a.bDestroyed, 1); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looked up anew for each case through the host number, so a copy that has vanished ends
        // the test here instead of leaving a stale pointer in use.
        _OBJECT* a = clientOf(kHostA);
        ASSERT_NE(a, nullptr);
        useClient();
        c.prepare(*this, *a);
        useHost();
        // Both logs are emptied after prepare, so a line it caused cannot satisfy the expectation.
        p.clientShell.log.clear();
        CapturedLog::clear();
        c.send(*this);
        deliver();
        useClient();
        // A failed ASSERT inside a check returns from that lambda alone; the loop still goes on
        // with the next case.
        c.check(*this, *a);
        useHost();
        // A null here means the logs are not looked at, so a case without an expected line does
        // not notice unexpected ones.
        if (c.logged) {
            char line[128];
            std::snprintf(line, sizeof line, c.logged, int(a->sObjNr));
            // Joined after the check, so lines caused by its follow-up messages count too. A case
            // need not say which of the two logs holds its line.
            const std::string logs = p.clientShell.log + CapturedLog::joined();
            EXPECT_NE(logs.find(line), std::string::npos) << logs;
        }
    }
}

// The host's push reaches the client, where the same tick step moves the object by v * v / (2 a)
// and leaves it at rest.
TEST_F(ObjectStateTest, APushedObjectMovesAndComesToRestOnTheClient)
{
    // The low word carries vx in hundredths and the high word vy. The step through uint16_t turns
    // -1000 into 0xFC18 with a zero high word; widening the negative value directly would fill the
    // high word with ones and give vy a value of -1.
    send(NetMsg<NETMSG_SETOBJECTLONG>{6, int32_t(uint32_t(uint16_t(int16_t(-1000))))});  // vx -10.00, vy 0
    deliver();
    _OBJECT* a = clientOf(kHostA);
    ASSERT_NE(a, nullptr);
    useClient();
    EXPECT_EQ(a->fPushX, -10.0f);
    const float startX = a->fSubX;
    // With v = 10 the expected distance of 25 corresponds to a = 2 in v * v / (2 a). The sixty
    // steps must be enough for the push to run out, or the checks for rest below fail.
    for (int32_t i = 0; i < 60; ++i)
        do_obj_stepPush(a, 100);
    useHost();
    EXPECT_NEAR(a->fSubX - startX, -25.0f, 0.01f);
    // Compared exactly: the last step has to end at zero, without a small remainder or a swing to
    // the other sign.
    EXPECT_EQ(a->fPushX, 0.0f);
    EXPECT_EQ(a->fPushY, 0.0f);
}

}  // namespace
