// A host and a client joined in process: timer starts and stops, animation channels, the animation
// state and the spawn height the host records reach the client's copy of the object.
#include "behaviour/animation/animchannels.h"
#include "behaviour/animation/animstates.h"
#include "behaviour/events/eventactions.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/tests/sampletypesworld.h"
#include "commands/protocol/netmsgids.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/tests/netmsgpeers.h"
#include "objects/messages/groupmessages.h"

using namespace zq;
using namespace zq::test;

namespace {

constexpr uint16_t kState = 300;

TEST(EventActionPeers, TimersAnimationAndHeightReachTheClient)
{
    Peers p;
    CObjectWorld hostWorld;
    setObjectWorld(&hostWorld);
    hostWorld.setUpPools();
    ASSERT_TRUE(g_itemDb.readFile((std::string(ZQ_BINARY_DIR) + "/data/bmdb.idb").c_str()));
    CNetMsgObjectMessages hostSide(p.host), clientSide(p.client);
    RegisterEventActions(p.client.dispatcher());

    _OBJECT* unit = hostWorld.mainObject(12);
    unit->sGroup = kBuildBot;
    unit->sHostObjNr = unit->sObjNr;
    _OBJECT& copy = p.clientWorld.objects[3];
    copy.sGroup = kBuildBot;
    p.client.dispatcher().mapObject(12, 3);
    do_timer_start(&copy, 900, false, 5, false);

    setObjectMessages(&hostSide);
    do_timer_start(unit, 500, true, 3, true);
    do_timer_stop(unit, 5, true);
    do_timer_start(unit, 500, true, 7, true);  // no such timer: sent, and refused on both sides
    do_obj_doAnimStart(unit, 2, 1, 4, 9, 120, true);
    do_obj_doAnimInit(unit, 2, 6);
    do_obj_setAnimState(unit, kState, false);
    writeHostObjectMessage(*unit, NetMsg<NETMSG_SETOBJHEIGHT>{44});
    p.host.flush(NetStream::Scheduled);

    setObjectMessages(&clientSide);
    p.client.processQueue(false);
    setObjectMessages(nullptr);
    setObjectWorld(nullptr);
    g_itemDb.clear();

    EXPECT_EQ(copy.timers[3].period, 500);
    EXPECT_TRUE(do_timer_isRunning(&copy, 3));
    EXPECT_FALSE(do_timer_isRunning(&copy, 5));
    const _ANIMCNT* one = animChannel(copy, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->sFirst, 4);
    EXPECT_EQ(one->sLast, 9);
    EXPECT_EQ(one->sFrameTime, 120);
    EXPECT_EQ(one->sMode, 2);
    EXPECT_EQ(animChannel(copy, 2)->sAnimCnt, 6);
    EXPECT_EQ(copy.sAnimState, kState);
    EXPECT_EQ(copy.sHeight, 44);
    // The client wrote nothing back.
    EXPECT_EQ(p.client.buffer(NetStream::Immediate).length, kNetMsgHeaderSize);
}

}  // namespace
