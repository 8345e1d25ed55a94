// The write buffers, framing, flushing, the receive queue, the due rule and the network log.
#include "commands/tests/netmsgpeers.h"

#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/protocol/netmsgsessioncheck.h"
#include "commands/session/sessions.h"
#include "zqgen_lib/diagnostics/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

using test::package;
using test::Peers;
using test::SmallWorld;

constexpr NetStream kS = NetStream::Scheduled;
constexpr NetStream kI = NetStream::Immediate;

std::vector<std::string> g_raised;

void collectRaise(const _string& message, bool)
{
    g_raised.emplace_back(message.c_str());
}

class RaiseCollector {
public:
    RaiseCollector()
    {
        g_raised.clear();
        _exception::setHandler(&collectRaise);
    }
    ~RaiseCollector() { _exception::setHandler(nullptr); }
};

// What the client family ran: opcode and object.
struct Run {
    uint16_t opcode;
    _OBJECT* object;
    bool operator==(const Run&) const = default;
};
std::vector<Run> g_runs;

void recordRun(NetMsgContext& ctx)
{
    g_runs.push_back({getLE16(ctx.msg), ctx.object});
}

void recordClient(CNetMsgLayer& layer, std::initializer_list<uint16_t> opcodes)
{
    g_runs.clear();
    for (uint16_t op : opcodes)
        layer.dispatcher().setAction(NetFamily::Client, op, &recordRun);
}

void setEnergy(CNetMsgLayer& layer, NetStream stream, int16_t objnr, int16_t energy)
{
    layer.selectObject(stream, objnr);
    NetMsg<NETMSG_SETENERGY> msg;
    msg.energy = energy;
    ASSERT_TRUE(netmsgWrite(layer, stream, msg));
}

TEST(NetMsgLayer, FlushFramesThePackageWithItsStampAndSendsNoEmptyOne)
{
    Peers p;
    p.host.flush(kS);
    p.host.flush(kI);
    EXPECT_TRUE(p.hostOut.sent.empty());

    p.hostShell.tick = 0x01020304;
    ASSERT_TRUE(netmsgWrite(p.host, kS, NetMsg<NETMSG_PING>{}));
    p.host.flush(kS);
    ASSERT_TRUE(netmsgWrite(p.host, kI, NetMsg<NETMSG_PING>{}));
    p.host.flush(kI);
    ASSERT_EQ(p.hostOut.sent.size(), 2u);
    EXPECT_EQ(p.hostOut.sent[0], (std::vector<uint8_t>{0x1E, 0, 0x04, 0x03, 0x02, 0x01, 0x14, 0, 0x1F, 0}));
    EXPECT_EQ(p.hostOut.sent[1], (std::vector<uint8_t>{0x1E, 0, 0, 0, 0, 0, 0x14, 0, 0x1F, 0}));
    EXPECT_EQ(p.host.buffer(kS).length, kNetMsgHeaderSize);
    EXPECT_EQ(p.host.buffer(kS).packagesSent, 1);
    EXPECT_EQ(p.host.buffer(kS).bytesSent, 10);
}

TEST(NetMsgLayer, OnePrefixWhileTheObjectStaysAndANewOneForEachChange)
{
    Peers p;
    setEnergy(p.host, kS, 5, 10);
    setEnergy(p.host, kS, 5, 11);
    setEnergy(p.host, kS, 6, 12);
    setEnergy(p.host, kS, 5, 13);
    p.host.flush(kS);
    ASSERT_EQ(p.hostOut.sent.size(), 1u);
    const std::vector<uint8_t> expected = package(0, {0x05, 0x80, 0x05, 0x02, 10, 0, 0x05, 0x02, 11, 0, 0x06, 0x80,
                                                      0x05, 0x02, 12, 0, 0x05, 0x80, 0x05, 0x02, 13, 0});
    EXPECT_EQ(p.hostOut.sent[0], expected);

    // The next package names its object again.
    setEnergy(p.host, kS, 5, 14);
    p.host.flush(kS);
    EXPECT_EQ(p.hostOut.sent[1], package(0, {0x05, 0x80, 0x05, 0x02, 14, 0}));
}

TEST(NetMsgLayer, FlushesAt8192AndRefusesMessagesOf8192Bytes)
{
    Peers p;
    RaiseCollector raised;
    NetMsg<NETMSG_CONTENTLOG_ADDROW> row;
    row.text.text.assign(8000 - 7, 'a');  // 8,000 bytes with opcode, log and count
    ASSERT_TRUE(netmsgWrite(p.host, kS, row));
    EXPECT_EQ(p.host.buffer(kS).length, 6 + 8000);
    setEnergy(p.host, kS, 1, 1);
    ASSERT_TRUE(netmsgWrite(p.host, kS, row));  // begins below 8192 and still fits
    EXPECT_TRUE(p.hostOut.sent.empty());
    setEnergy(p.host, kS, 1, 2);  // begins at 8192 or more: flush first
    ASSERT_EQ(p.hostOut.sent.size(), 1u);
    EXPECT_LE(int32_t(p.hostOut.sent[0].size()), kNetMsgMaxPackage);
    // The object message opens the new package with its prefix.
    EXPECT_EQ(p.host.buffer(kS).length, 6 + 2 + 4);
    EXPECT_EQ(getLE16(p.host.buffer(kS).bytes.data() + 6), 0x8001);

    NetMsg<NETMSG_CONTENTLOG_ADDROW> huge;
    huge.text.text.assign(8192 - 7, 'b');  // exactly 8,192 bytes
    EXPECT_FALSE(netmsgWrite(p.host, kS, huge));
    EXPECT_EQ(p.host.buffer(kS).length, 6 + 2 + 4);
    huge.text.text.pop_back();  // 8,191 bytes are allowed
    EXPECT_TRUE(netmsgWrite(p.host, kS, huge));
    EXPECT_TRUE(g_raised.empty());
}

TEST(NetMsgLayer, LargeMessagesNeverMakeAPackageLongerThanADatagramCarries)
{
    Peers p;
    NetMsg<NETMSG_CONTENTLOG_ADDROW> row;
    row.text.text.assign(8191 - 7, 'c');
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(netmsgWrite(p.host, kS, row));
        setEnergy(p.host, kS, 2, int16_t(i));
    }
    p.host.flush(kS);
    ASSERT_GE(p.hostOut.sent.size(), 3u);
    for (const auto& sent : p.hostOut.sent)
        EXPECT_LE(int32_t(sent.size()), kNetMsgMaxPackage);
    EXPECT_EQ(p.client.queuedPackages().size(), p.hostOut.sent.size());
}

TEST(NetMsgLayer, ReportsMessagesLeftOpenOrOverrunAndWritesTheNextAllTheSame)
{
    Peers p;
    RaiseCollector raised;
    p.host.begin(kS, NETMSG_SETENERGY);
    p.host.putUChar(kS, 1);  // one byte of two
    p.host.begin(kS, NETMSG_PING);
    ASSERT_EQ(g_raised.size(), 1u);
    EXPECT_EQ(g_raised[0], "Corrupt netmsg found: this: 0x0014, last: 0x0205, cnmlnn: 3");
    EXPECT_EQ(p.host.buffer(kS).counted, 0);  // PING is complete

    p.host.begin(kI, NETMSG_SETENERGY);
    p.host.putLong(kI, 7);
    ASSERT_EQ(g_raised.size(), 2u);
    EXPECT_EQ(g_raised[1], "corrupt imm. message found (too long): 0x0205");

    p.host.begin(kS, NETMSG_SETENERGY);
    p.host.flush(kS);
    EXPECT_EQ(g_raised.back(), "SP: Corrupt netmsg found: last: 0x0205, cnmlnn: 2");
    EXPECT_EQ(p.hostOut.sent.size(), 1u);
    p.host.begin(kI, NETMSG_SETENERGY);
    p.host.flush(kI);
    EXPECT_EQ(g_raised.back(), "SIP: Corrupt imm. netmsg found: this: 0x0205, cmilen: 2");
}

TEST(NetMsgLayer, FailedSendIsLoggedAndThePackageDropped)
{
    test::FakeShell shell;
    CNetMsgLayer alone(&shell);
    ASSERT_TRUE(netmsgWrite(alone, kI, NetMsg<NETMSG_PING>{}));
    alone.flush(kI);
    EXPECT_EQ(alone.buffer(kI).length, kNetMsgHeaderSize);
}

TEST(NetMsgLayer, PackagesRunInStampOrderAndTiesInArrivalOrder)
{
    Peers p;
    p.client.setExecutionSync(true);
    recordClient(p.client, {NETMSG_PING, NETMSG_SYNCNOW, NETMSG_INITEND, NETMSG_DIALOG_END});
    ASSERT_TRUE(p.client.receive(package(30, {0x14, 0}).data(), 10, -1));
    ASSERT_TRUE(p.client.receive(package(10, {0x16, 0}).data(), 10, -1));
    ASSERT_TRUE(p.client.receive(package(30, {0xA0, 0}).data(), 10, -1));
    ASSERT_TRUE(p.client.receive(package(20, {0x5C, 0}).data(), 10, -1));
    EXPECT_EQ(p.client.queueLength(), 40);

    p.clientShell.tick = 9;
    EXPECT_FALSE(p.client.processQueue(false));
    EXPECT_TRUE(g_runs.empty());
    p.clientShell.tick = 20;  // a stamp equal to the tick is due
    EXPECT_FALSE(p.client.processQueue(false));
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].opcode, NETMSG_SYNCNOW);
    EXPECT_EQ(g_runs[1].opcode, NETMSG_DIALOG_END);
    p.clientShell.tick = 31;
    EXPECT_TRUE(p.client.processQueue(true));  // one package at a time
    EXPECT_EQ(g_runs.back().opcode, NETMSG_PING);
    EXPECT_TRUE(p.client.processQueue(true));
    EXPECT_EQ(g_runs.back().opcode, NETMSG_INITEND);
    EXPECT_FALSE(p.client.processQueue(true));
    EXPECT_EQ(p.client.queueLength(), 0);
}

// A message whose action stops the queue after it, as the host's frame step does.
void recordAndStop(NetMsgContext& ctx)
{
    recordRun(ctx);
    netmsgStopAfterMessage(&ctx.layer);
}

// A client stepped by the host's frames runs its packages in the order they came whatever its own
// clock or their stamps, immediate ones too, stops after each frame step and goes on with the next
// message of the same package at its next call.
TEST(NetMsgLayer, AClientSteppedByTheHostStopsAfterEachFrameStepAndGoesOnThere)
{
    Peers p;
    p.client.setExecutionSync(true);
    netmsgSetStepsFromHost(&p.client, true);
    recordClient(p.client, {NETMSG_PING, NETMSG_SYNCNOW, NETMSG_INITEND});
    p.client.dispatcher().setAction(NetFamily::Client, NETMSG_DIALOG_END, &recordAndStop);
    // PING, step, SYNCNOW, step, INITEND in one package stamped far ahead of the client's clock.
    ASSERT_TRUE(p.client.receive(package(4000, {0x14, 0, 0x5C, 0, 0x16, 0, 0x5C, 0, 0xA0, 0}).data(), 18, -1));
    p.clientShell.tick = 0;
    EXPECT_TRUE(p.client.processQueue(false));
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].opcode, NETMSG_PING);
    EXPECT_EQ(g_runs[1].opcode, NETMSG_DIALOG_END);
    EXPECT_GT(netmsgHeadResumeOffset(&p.client), 0);

    // The host's next package and then an immediate one come meanwhile.
    ASSERT_TRUE(p.client.receive(package(4100, {0x14, 0}).data(), 10, -1));
    ASSERT_TRUE(p.client.receive(package(0, {0x16, 0}).data(), 10, -1));
    EXPECT_TRUE(p.client.processQueue(false));
    ASSERT_EQ(g_runs.size(), 4u);
    EXPECT_EQ(g_runs[2].opcode, NETMSG_SYNCNOW);
    EXPECT_EQ(g_runs[3].opcode, NETMSG_DIALOG_END);

    EXPECT_FALSE(p.client.processQueue(false));
    ASSERT_EQ(g_runs.size(), 7u);
    EXPECT_EQ(g_runs[4].opcode, NETMSG_INITEND);
    EXPECT_EQ(g_runs[5].opcode, NETMSG_PING);     // the next package
    EXPECT_EQ(g_runs[6].opcode, NETMSG_SYNCNOW);  // the immediate one, in the order it came
    EXPECT_EQ(p.client.queueLength(), 0);
    EXPECT_EQ(netmsgHeadResumeOffset(&p.client), 0);

    // Without the host's steps the stamp decides again.
    p.client.resetForLevel();
    p.client.setExecutionSync(true);
    ASSERT_TRUE(p.client.receive(package(4000, {0x14, 0}).data(), 10, -1));
    EXPECT_FALSE(p.client.processQueue(false));
    EXPECT_EQ(g_runs.size(), 7u);
}

TEST(NetMsgLayer, BeforeTheSyncFlagEveryPackageRunsAtOnceAsAnImmediateOne)
{
    Peers p;
    recordClient(p.client, {NETMSG_SETENERGY});
    SmallWorld& w = p.clientWorld;
    p.client.dispatcher().mapObject(3, 3);
    p.client.dispatcher().mapObject(4, 4);
    p.clientShell.tick = 0;
    // A scheduled package selects 3 while packages run as immediate ones ...
    ASSERT_TRUE(p.client.receive(package(500, {0x03, 0x80, 0x05, 0x02, 1, 0}).data(), 14, -1));
    EXPECT_FALSE(p.client.processQueue(false));
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].object, &w.objects[3]);
    EXPECT_EQ(p.client.executingStamp(), 0);

    // ... and the sync flag leaves no current object behind for the scheduled stream.
    p.client.setExecutionSync(true);
    ASSERT_TRUE(p.client.receive(package(1, {0x05, 0x02, 2, 0}).data(), 12, -1));
    ASSERT_TRUE(p.client.receive(package(0, {0x05, 0x02, 3, 0}).data(), 12, -1));
    p.clientShell.tick = 0;
    EXPECT_FALSE(p.client.processQueue(false));  // stamp 0 runs at once, stamp 1 waits
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[1].object, nullptr);
    p.clientShell.tick = 1;
    EXPECT_FALSE(p.client.processQueue(false));
    ASSERT_EQ(g_runs.size(), 3u);
    EXPECT_EQ(g_runs[2].object, nullptr);

    p.client.resetForLevel();
    EXPECT_FALSE(p.client.executionSync());
}

TEST(NetMsgLayer, QueueThatWouldOverflowDropsThePackage)
{
    Peers p;
    p.client.setExecutionSync(true);
    std::vector<uint8_t> pings;
    for (int i = 0; i < 8000; ++i) {
        pings.push_back(0x14);
        pings.push_back(0x00);
    }
    const std::vector<uint8_t> big = package(5, pings);
    int32_t accepted = 0;
    while (p.client.receive(big.data(), int32_t(big.size()), -1))
        ++accepted;
    EXPECT_EQ(accepted, kNetMsgQueueCapacity / int32_t(big.size()));
    EXPECT_LE(p.client.queueLength(), kNetMsgQueueCapacity);
}

TEST(NetMsgLayer, LeavingTheSessionClearsTheExecutionSyncAndTheQueue)
{
    CNetMsgLayer& layer = netmsgLayer();
    layer.session().client = true;
    layer.setExecutionSync(true);
    ASSERT_TRUE(netmsgReceive(package(9, {0x14, 0x00}).data(), 10, -1));
    ASSERT_TRUE(netmsgWrite(netmsgLayer(), NetStream::Immediate, NetMsg<NETMSG_PING>{}));
    EXPECT_TRUE(css_isClient());
    css_quit();
    EXPECT_FALSE(layer.executionSync());
    EXPECT_FALSE(css_isNetGame());
    EXPECT_EQ(layer.queueLength(), 0);
    EXPECT_EQ(layer.buffer(kI).length, kNetMsgHeaderSize);
}

}  // namespace
}  // namespace zq
