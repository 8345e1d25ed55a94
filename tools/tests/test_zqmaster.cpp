// The master program zq_master as a real process on 127.0.0.1, with the test's own layers losing,
// duplicating and reordering datagrams: hosts registered through it are found by relay and by
// direct query and listed once, session starts reach it, its lobby chat relays and tells leaves,
// its version table (the build's, from tools/gamedata/masterversions.txt) offers updates, and its
// file service gives out the files of its folder.
#include "commands/session/sessionannounce.h"
#include "commands/session/sessionlist.h"
#include "commands/session/sessions.h"
#include "commands/netmsg.h"
#include "net/appsessions.h"
#include "net/autoupdater.h"
#include "net/chatclients.h"
#include "net/fileclient.h"
#include "net/masterclient.h"
#include "net/servicepacket.h"
#include "net/udp.h"
#include "platform/testsupport/faultyudpsockets.h"
#include "platform/tests/tempfolder.h"
#include "tools/tests/masterprocess.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"
#include "platform/threads/thread.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Most tests here start a master, add nodes, and pump them until something shows in a client's
// state or in the text the master prints. Requests are repeated about every 300 ms where a lost
// datagram would otherwise stall the test. Tests that lend a node to the css_ functions take it
// back before the nodes are destroyed. The environment declared here goes to the processes that
// the last test spawns itself.
extern char** environ;

namespace zq {
namespace {

namespace fs = std::filesystem;
using test::MasterProcess;

constexpr uint32_t kLoopback = 0x7F000001;
// Longest wait of until in milliseconds, 20 seconds, unless a test passes its own.
constexpr int32_t kLimitMs = 20000;

// A file that can't be opened gives an empty string, so a missing download simply compares unequal
// to the expected bytes.
std::string readAll(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The layer posts into the bus of the same node. The bus is declared first and so is destroyed
// after the layer.
struct Node {
    _message bus;
    std::unique_ptr<_udp> layer;
    PeerAddress address;
};

// The test's own nodes: layers through one lossy shim, each posting to its bus, pumped here.
class Nodes {
public:
    Nodes() : shim(7)
    {
        platform::SocketFaults faults;
        // These rates apply to all nodes, since they share one shim. A single datagram may well
        // never arrive, so tests have to wait, repeat or switch the faults off.
        faults.loss = 0.2;
        faults.duplicate = 0.05;
        faults.reorder = 0.1;
        shim.setFaults(faults);
        // Used only to keep count: it returns false, so it drops nothing itself. The type sits in
        // bytes 1 and 2, low byte first, so 0x34 and 0x12 give 0x1234; datagrams under 3 bytes are
        // not recorded.
        shim.setDropHook([this](platform::SocketHandle, const platform::SockAddr4& to, const uint8_t* d, size_t n) {
            if (n >= 3)
                sent.push_back({uint16_t(d[1] | d[2] << 8), {to.address, to.port}});
            return false;
        });
    }
    // Shuts the layers down while all members still exist. The hook writes to sent, which is
    // destroyed before nodes, so a datagram sent on the way out must not come any later than this.
    ~Nodes()
    {
        for (Node& n : nodes)
            n.layer->shutdown();
    }

    // The reference stays valid while more nodes are added, because a deque does not move its
    // elements when it grows at the end. The post callback below relies on this too.
    Node& add()
    {
        Node& n = nodes.emplace_back();
        // Set before the layer exists, so that no packet can be posted before the bus knows where
        // its key lies.
        n.bus.setKeyOffset(ServicePacket::kMessageType, ServicePacket::kKeyOffset);
        _udp::Options o;
        o.sockets = &shim;
        o.post = [&n](const uint8_t* b, size_t len) { n.bus.postKeyed(b, int32_t(len)); };
        // With no receive thread the node is driven by pump in step, on the thread of the test.
        o.receiveThread = false;
        o.localIp = kLoopback;
        n.layer = std::make_unique<_udp>(o);
        // Port 0 lets the system pick a free port, which is read back on the next line. EXPECT is
        // used because ASSERT can't stand in a function that returns a value.
        EXPECT_EQ(n.layer->start(0), _udp::START_OK);
        n.address = {kLoopback, n.layer->getLocalPort()};
        return n;
    }

    // Pumps and dispatches every node (and runs `each`) until the condition holds; false after
    // the limit.
    bool until(const std::function<bool()>& condition, int32_t limitMs = kLimitMs)
    {
        // The condition is checked before the first step, so one that already holds costs no time,
        // and the limit is only looked at between steps.
        const int32_t start = GetTimeMs();
        while (!condition()) {
            if (GetTimeMs() - start > limitMs)
                return false;
            step();
        }
        return true;
    }
    // Waits without a condition, for checks that nothing more arrives or changes.
    void runFor(int32_t ms)
    {
        const int32_t start = GetTimeMs();
        while (GetTimeMs() - start < ms)
            step();
    }
    // Counts by type and receiver only. The sender is not recorded, so datagrams of all nodes and
    // repeated sends count together.
    size_t sentOf(uint16_t type, const PeerAddress& to) const
    {
        size_t count = 0;
        for (const auto& [t, address] : sent)
            count += t == type && address == to ? 1 : 0;
        return count;
    }

    // Declared before nodes because each layer holds a pointer to it and must be gone first.
    platform::FaultyUdpSockets shim;
    std::deque<Node> nodes;
    // Runs once in each step, after the messages are dispatched; left empty it is skipped.
    std::function<void()> each;
    std::vector<std::pair<uint16_t, PeerAddress>> sent;

private:
    // All layers are pumped before any bus is emptied, and each bus is emptied completely. The
    // short sleep gives the master process time to answer and keeps the loop from spinning.
    void step()
    {
        for (Node& n : nodes)
            n.layer->pump();
        for (Node& n : nodes)
            while (n.bus.dispatchOne(ServicePacket::kMessageType)) {
            }
        if (each)
            each();
        platform::sleepMs(2);
    }
};

// The nameless host registers like the named one but must not show up in the list, so the expected
// count is 1 with two hosts at the master.
TEST(MasterProcessSessions, AHostCreatedThroughTheMasterIsFoundByRelayAndDirectQueryListedOnce)
{
    MasterProcess master({});
    ASSERT_NE(master.port(), 0) << master.output();
    const PeerAddress masterAddress{kLoopback, master.port()};
    Nodes nodes;
    Node& hostNode = nodes.add();
    Node& nameless = nodes.add();
    Node& querierNode = nodes.add();
    css_useTransport(hostNode.layer.get(), &hostNode.bus);
    ASSERT_TRUE(css_createSession("Alpha", master.address().c_str()));
    CUSHAppSessions empty(*nameless.layer, &nameless.bus);
    empty.hostSession(master.address().c_str());
    // Both hosts have to be registered before the first query, or a count of 1 might only mean
    // that the second host was late.
    ASSERT_TRUE(nodes.until([&] {
        return hostNode.layer->client_getState(masterAddress, UDP_SERVICE_SESSIONLIST) == USS_CLIENT_JOINED &&
               nameless.layer->client_getState(masterAddress, UDP_SERVICE_SESSIONLIST) == USS_CLIENT_JOINED;
    }));

    CUSHAppSessions querier(*querierNode.layer, &querierNode.bus);
    // Queries can get lost, so one goes out about every 300 ms until a session turns up.
    int32_t asked = 0;
    ASSERT_TRUE(nodes.until([&] {
        if (GetTimeMs() - asked > 300) {
            asked = GetTimeMs();
            querier.querySessionsAt(master.address().c_str());
        }
        return querier.getSessionCount() > 0;
    }));
    // Another second lets late and duplicated answers arrive; none of them may add a second entry.
    nodes.runFor(1000);
    EXPECT_EQ(querier.getSessionCount(), 1);
    AppSessionBytes found;
    ASSERT_TRUE(querier.getSession(0, found));
    EXPECT_EQ(appSessionName(found), "Alpha");
    EXPECT_EQ(appSessionUniqueId(found), netmsgLayer().session().hosted.lUniqueId);
    // Both ways were taken: the host answered relays, the querier asked the hosts directly.
    EXPECT_GT(nodes.sentOf(ZQP_SESSIONS_SESSION, querierNode.address), 1u);
    EXPECT_GT(nodes.sentOf(ZQP_SESSIONS_DIRECTQUERY, hostNode.address), 0u);
    // The nameless host was asked directly as well, so its absence from the list does not come
    // from being overlooked.
    EXPECT_GT(nodes.sentOf(ZQP_SESSIONS_DIRECTQUERY, nameless.address), 0u);

    // The session start reaches the master from the registered host.
    const std::vector<uint8_t> start = css_announceDatagram(netmsgLayer().session().hosted);
    int32_t sentAt = 0;
    std::string line;
    // sendRaw passes on a finished datagram, and the shim may lose it, so it is sent again until
    // the master's output shows that one came through.
    ASSERT_TRUE(nodes.until([&] {
        if (GetTimeMs() - sentAt > 300) {
            sentAt = GetTimeMs();
            hostNode.layer->sendRaw(masterAddress, start.data(), start.size());
        }
        return master.output().find("session started: 'Alpha'") != std::string::npos;
    }));
    // The session is ended while its transport is still set, and the transport is taken away
    // before nodes goes out of scope. Otherwise the css_ functions would be left with a pointer to
    // a destroyed layer.
    css_quit();
    css_useTransport(nullptr, nullptr);
    EXPECT_EQ(master.stop(), 0);
}

// A host's script starts the level: game::startSession tells the masters the session was created at.
TEST(MasterProcessSessions, AHostsSessionStartInTheScriptIsAnnouncedToItsMasters)
{
    MasterProcess master({});
    ASSERT_NE(master.port(), 0) << master.output();
    const PeerAddress masterAddress{kLoopback, master.port()};
    Nodes nodes;
    nodes.shim.setFaults({});  // one start, one announce: nothing is sent again
    Node& hostNode = nodes.add();
    css_useTransport(hostNode.layer.get(), &hostNode.bus);
    ASSERT_TRUE(css_createSession("Gamma", master.address().c_str()));
    ASSERT_TRUE(nodes.until([&] {
        return hostNode.layer->client_getState(masterAddress, UDP_SERVICE_SESSIONLIST) == USS_CLIENT_JOINED;
    }));
    // Creating the session must not announce a start by itself, so the one counted after the
    // script comes from the script.
    EXPECT_EQ(nodes.sentOf(ZQP_SESSIONS_START, masterAddress), 0u);
    CScriptIG script;
    // The C++ literal turns four backslashes into two, which is what the script's own string
    // literal gets to read.
    ASSERT_TRUE(runScriptText(script, "game::startSession(\"Levels\\\\skirmish1\", \"skirmish1\", 0, 1, 0);"))
        << (script.getError() ? script.getError() : "");
    EXPECT_EQ(nodes.sentOf(ZQP_SESSIONS_START, masterAddress), 1u);
    // The start is also noted in the host's own session record, not only sent to the master.
    EXPECT_NE(netmsgLayer().session().hosted.usState & kAppSessionRunning, 0);
    ASSERT_TRUE(nodes.until([&] { return master.output().find("session started: 'Gamma'") != std::string::npos; }))
        << master.output();
    css_quit();
    css_useTransport(nullptr, nullptr);
    EXPECT_EQ(master.stop(), 0);
}

// The roles are swapped against the first test: the host is a plain CUSHAppSessions object, and
// the css_ functions do the asking.
TEST(MasterProcessSessions, TheSessionListOfSessionControlFindsAHostAtTheMaster)
{
    MasterProcess master({});
    ASSERT_NE(master.port(), 0) << master.output();
    Nodes nodes;
    Node& hostNode = nodes.add();
    Node& querierNode = nodes.add();
    CUSHAppSessions host(*hostNode.layer, &hostNode.bus);
    host.hostSession(master.address().c_str());
    host.setHostedName("Beta");
    css_useTransport(querierNode.layer.get(), &querierNode.bus);
    css_init();
    int32_t asked = 0;
    ASSERT_TRUE(nodes.until([&] {
        if (GetTimeMs() - asked > 300) {
            asked = GetTimeMs();
            css_querySessionsAt(int32_t(kLoopback), master.port());
        }
        return css_getSessionCount() > 0;
    }));
    nodes.runFor(500);
    EXPECT_EQ(css_getSessionCount(), 1);
    _APPSESSION record;
    ASSERT_TRUE(css_getSession(0, record));
    EXPECT_STREQ(record.name.c_str(), "Beta");
    // The record must carry the address of the host and not that of the master that passed it on.
    // lAddress is signed, hence the cast.
    EXPECT_EQ(uint32_t(record.lAddress), hostNode.address.address);
    EXPECT_EQ(record.usPort, hostNode.address.port);
    // A marker text shows that a call with an index past the end returns false and leaves the
    // record as it was.
    record.name.set("unchanged");
    EXPECT_FALSE(css_getSession(1, record));
    EXPECT_STREQ(record.name.c_str(), "unchanged");
    css_quit();
    css_useTransport(nullptr, nullptr);
}

// y is held by pointer so that it can leave in the middle of the test while x stays.
TEST(MasterProcessChat, TheLobbyChatRelaysCleanedTextsAndTellsLeaves)
{
    MasterProcess master({});
    ASSERT_NE(master.port(), 0) << master.output();
    Nodes nodes;
    Node& xNode = nodes.add();
    Node& yNode = nodes.add();
    CUSHChatClient x(*xNode.layer, "127.0.0.1", master.port(), UDP_SERVICE_CHAT, "X", &xNode.bus);
    auto y = std::make_unique<CUSHChatClient>(*yNode.layer, "127.0.0.1", master.port(), UDP_SERVICE_CHAT, "Y",
                                              &yNode.bus);
    // Both clients need their update in each step. y is checked because the steps go on after it
    // has been reset.
    nodes.each = [&] {
        x.update();
        if (y)
            y->update();
    };
    // Both must see two users before anything is said, since a text sent earlier might not reach
    // y.
    ASSERT_TRUE(nodes.until([&] { return x.users().size() == 2 && y->users().size() == 2; }));
    // The semicolon ends each field of the chat text, so one inside a message has to be replaced:
    // "a;b" becomes "a b" between the separators.
    x.say("a;b");
    ASSERT_TRUE(nodes.until([&] { return !x.text.empty() && !y->text.empty(); }));
    EXPECT_EQ(x.text, "X;a b;");
    EXPECT_EQ(y->text, "X;a b;");
    for (const ChatUser& user : x.users())
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(user.info.data()), 3), std::string(3, '\0'));
    // Destroying the client is the leave. Its node stays and is still pumped, so what the layer
    // has yet to send can go out despite the losses.
    y.reset();
    ASSERT_TRUE(nodes.until([&] { return x.users().size() == 1; }));
    EXPECT_EQ(x.users()[0].name, "X");
    EXPECT_EQ(master.stop(), 0);
}

TEST(MasterProcessUpdates, TheBuildsVersionTableOffersAnUpdateToAForcedRequestOnly)
{
    MasterProcess master({"-versions:" ZQ_MASTER_VERSIONS});
    ASSERT_NE(master.port(), 0) << master.output();
    Nodes nodes;
    Node& player = nodes.add();
    CUSHMaster client(*player.layer, master.address().c_str(), &player.bus);
    CAutoUpdater updater;
    client.setOfferSink(&updater);
    client.setLanguage("fr");  // no row of its own: the first language row answers
    // Repeats the request until an answer is in: 0 means none yet, 1 an offer and -1 none to make.
    // sentAt starts at 0, so on a clock past 300 the first check sends before it reads the state,
    // and the second call does not stop at the answer to the first.
    auto ask = [&](int16_t version) {
        int32_t sentAt = 0;
        return nodes.until([&] {
            if (GetTimeMs() - sentAt > 300) {
                sentAt = GetTimeMs();
                client.requestUpdateInfo(master.address().c_str(), version);
            }
            return client.answerState() != 0;
        });
    };
    ASSERT_TRUE(ask(kMasterForcedVersion));
    EXPECT_EQ(client.answerState(), 1);
    // The offer is one string of fields split by semicolons: the question, two button texts and
    // two download places.
    EXPECT_EQ(updater.offer(),
              "A newer version of Brimel is available. Download it now?;Download;Later;"
              "updates.brimel.invalid/brimel-1.09.8.bin;mirror.brimel.invalid/brimel-1.09.8.bin");
    nodes.runFor(500);  // answers to the repeated requests are still on their way
    ASSERT_TRUE(ask(kMasterVersion));
    EXPECT_EQ(client.answerState(), -1);
    // The refusal reaches the updater too, which had held an offer until then.
    EXPECT_EQ(updater.offerState(), -1);
}

TEST(MasterProcessUpdates, AMasterWithoutATableStaysSilent)
{
    MasterProcess master({"-noversions"});
    ASSERT_NE(master.port(), 0) << master.output();
    Nodes nodes;
    Node& player = nodes.add();
    CUSHMaster client(*player.layer, master.address().c_str(), &player.bus);
    int32_t sentAt = 0;
    ASSERT_TRUE(nodes.until([&] {
        if (GetTimeMs() - sentAt > 300) {
            sentAt = GetTimeMs();
            client.requestUpdateInfo(master.address().c_str(), kMasterForcedVersion);
        }
        // The master's output proves that the request arrived. Without it, a state of 0 could just
        // as well come from lost datagrams.
        return master.output().find("no version table, not answered") != std::string::npos;
    }));
    nodes.runFor(300);
    EXPECT_EQ(client.answerState(), 0);
    EXPECT_EQ(master.stop(), 0);
}

TEST(MasterProcessFiles, AFileOfTheServedFolderArrivesByteIdenticalAndNamesOutsideItFail)
{
    platform::test::TempFolder served;
    platform::test::TempFolder downloads;
    std::string bytes(100 * 1024, '\0');
    // Without the i / 13 term the bytes would repeat every 256, and a misplaced piece could go
    // unnoticed; with it they repeat only after 3328. For i = 14 the sum is 110866 + 1 = 110867,
    // whose low byte is 19.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919 + i / 13) & 0xFF);
    fs::create_directories(fs::path(served.path()) / "misc");
    // The unnamed stream is closed at the end of the statement, so the whole file is on disk
    // before the master starts.
    std::ofstream(fs::path(served.path()) / "misc" / "tdb_feed.txt", std::ios::binary) << bytes;
    // Lies in the other temporary folder. The request below climbs out with ".." and would find it
    // if the two folders share a parent and the name were simply appended.
    std::ofstream(fs::path(downloads.path()) / "secret.txt") << "not served";
    MasterProcess master({"-files:" + served.path()});
    ASSERT_NE(master.port(), 0) << master.output();
    Nodes nodes;
    Node& player = nodes.add();
    CUSHFileClient client(*player.layer, "127.0.0.1", master.port(), player.bus);
    ASSERT_TRUE(nodes.until([&] { return client.isJoined(); }));
    const std::string local = downloads.path() + "/feed.txt";
    // The request uses a backslash although the file lies under a folder on disk, so this also
    // covers the translation of the separator.
    const int32_t id = client.request("misc\\tdb_feed.txt", local.c_str());
    const std::string outsideLocal = downloads.path() + "/outside.txt";
    const int32_t outside = client.request(("../" + fs::path(downloads.path()).filename().string() + "/secret.txt").c_str(),
                                           outsideLocal.c_str());
    ASSERT_GT(id, 0);
    // Waits until both requests are settled, one way or the other. 100 KB have to cross the lossy
    // shim, hence the longer limit of 60 seconds.
    ASSERT_TRUE(nodes.until([&] {
        return client.getState(uint32_t(id)) != CUSHFileClient::STATE_INPROGRESS &&
               client.getState(uint32_t(outside)) != CUSHFileClient::STATE_INPROGRESS;
    }, 60000));
    EXPECT_EQ(client.getState(uint32_t(id)), CUSHFileClient::STATE_DONE);
    // Compared inside EXPECT_TRUE, so a mismatch does not print 100 KB of bytes.
    EXPECT_TRUE(readAll(local) == bytes);
    EXPECT_EQ(client.getState(uint32_t(outside)), CUSHFileClient::STATE_FAILED);
    // A failed request must not leave an empty or partial file behind either.
    EXPECT_FALSE(fs::exists(outsideLocal));
    EXPECT_EQ(master.stop(), 0);
}

TEST(MasterProcessUpdates, ABadTableOrPortStopsItWithExitCode1)
{
    platform::test::TempFolder folder;
    // One file serves two cases: its content is no version table, and as a plain file it is no
    // folder to serve. The third case is a port above 65535.
    const fs::path bad = fs::path(folder.path()) / "bad.idb";
    std::ofstream(bad) << "not a table";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-versions:" + bad.string()}, std::vector<std::string>{"-port:70000"},
          std::vector<std::string>{"-files:" + bad.string()}}) {
        std::vector<std::string> all = {ZQ_MASTER};
        all.insert(all.end(), args.begin(), args.end());
        // posix_spawn wants writable char pointers with a null at the end. They point into the
        // strings of all, which must not change from here until the call.
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        int status = 0;
        // Waits for the process to end. A process killed by a signal does not count as exited, so
        // a crash can't pass for exit code 1.
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << args[0];
    }
}

}  // namespace
}  // namespace zq
