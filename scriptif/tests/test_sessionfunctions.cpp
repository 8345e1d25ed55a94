// The script class "session" and the session functions: the members of a record, its saved form, a
// fresh variable, the answers outside any session, and listing and joining a host of an older build
// found at a master on loopback.
#include <gtest/gtest.h>

#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgids.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/session/sessionconnection.h"
#include "commands/session/sessionlist.h"
#include "commands/session/sessions.h"
#include "commands/tests/fakeshell.h"
#include "net/appsessions.h"
#include "net/datagram.h"
#include "net/inet.h"
#include "net/servicepacket.h"
#include "net/servicepost.h"
#include "net/udp.h"
#include "net/udpprotocol.h"
#include "platform/threads/thread.h"
#include "scriptif/classes/scriptvarsession.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/io/littleendian.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/tests/capturelog.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqscript_lib/scripthandles.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zq {
namespace {

_APPSESSION sampleRecord()
{
    _APPSESSION record;
    record.name.set("Skirmish night");
    record.lAddress = int32_t(0x7F000001);
    record.usPort = 27961;
    record.usState = 0x0013;
    record.usVersion = kAppSessionVersion;
    record.lValue = 5;
    record.lUniqueId = 123456;
    return record;
}

TEST(ScriptVarSession, MembersReadTheRecord)
{
    CScriptVarSession session;
    session.setRecord(sampleRecord());
    const struct {
        int32_t member;
        int32_t value;
    } cases[] = {{CScriptVarSession::M_UID, 123456},
                 {CScriptVarSession::M_VERSION, 1098},
                 {CScriptVarSession::M_HOST_IP, 0x7F000001},
                 {CScriptVarSession::M_CONNECTED_CLIENTS, 0},
                 {CScriptVarSession::M_MAX_CLIENTS, 0},
                 {CScriptVarSession::M_PORT, 27961},
                 {CScriptVarSession::M_FLAGS, 3},  // the state word 0x0013 masked with 0xF
                 {CScriptVarSession::M_COUNT, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(session.getMemberValue(c.member), c.value) << "member " << c.member;
    const char* name = nullptr;
    ASSERT_TRUE(scriptTextOfValue(session.getMemberValue(CScriptVarSession::M_NAME), &name));
    EXPECT_STREQ(name, "Skirmish night");
    EXPECT_FALSE(session.setMemberValue(CScriptVarSession::M_PORT, 1)) << "members cannot be written";
}

TEST(ScriptVarSession, AFreshVariableIsEmptyWithAUniqueIdAndTheSavedFormKeepsEveryMember)
{
    CScriptVarSession fresh;
    EXPECT_STREQ(fresh.record().name.c_str(), "");
    EXPECT_EQ(fresh.record().lAddress, 0);
    EXPECT_EQ(fresh.record().usPort, 0);

    CScriptVarSession saved;
    saved.setRecord(sampleRecord());
    _datastream stream(256);
    ASSERT_TRUE(saved.save(stream));
    EXPECT_EQ(stream.getSize(), kAppSessionSize);
    stream.rewind();
    CScriptVarSession loaded;
    ASSERT_TRUE(loaded.load(stream));
    for (int32_t member = 0; member < CScriptVarSession::M_COUNT; ++member) {
        if (member != CScriptVarSession::M_NAME) {
            EXPECT_EQ(loaded.getMemberValue(member), saved.getMemberValue(member)) << "member " << member;
        }
    }
    EXPECT_STREQ(loaded.record().name.c_str(), "Skirmish night");
    // A cut-short saved form loads nothing.
    _datastream cut(16);
    cut << int32_t(1);
    cut.rewind();
    EXPECT_FALSE(loaded.load(cut));
}

// Outside a session: no listed session fills a variable, and a start has no role to start with.
TEST(SessionFunctions, OutsideASessionNothingIsListedOrStarted)
{
    // A new session's unique id is the clock's milliseconds: the clock has to have left 0, as it has
    // long before any game hosts.
    while (GetTimeMs() == 0) {
    }
    css_quit();
    netmsgReset();
    scriptRecord().clear();
    CScriptIG script;
    ASSERT_TRUE(runScriptText(script,
                              "session s;\n"
                              "record(s.lPortNo);\n"
                              "record(s.lUIDSession != 0);\n"
                              "record(game::querySessions_getCount());\n"
                              "record(game::querySessions_get(0, s));\n"
                              "record(game::startSession(\"skirmish1\", \"Skirmish Valley\", 0, 2, 0));\n"))
        << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{0, 1, 0, 0, 0}));
    for (NetStream stream : {NetStream::Scheduled, NetStream::Immediate})
        EXPECT_EQ(netmsgLayer().buffer(stream).length, kNetMsgHeaderSize) << "a start without a role sends nothing";
    css_quit();
}

// The player table outside a network session: slots 0 to 7 and parties 0 to 8; what is refused
// changes nothing, and the setters answer 1 either way.
TEST(SessionFunctions, ThePlayerTableTakesSlotsZeroToSevenAndPartiesZeroToEight)
{
    css_quit();
    scriptRecord().clear();
    NetPlayerTable& players = netmsgLayer().session().players;
    const NetPlayerTable before = players;
    CScriptIG script;
    ASSERT_TRUE(runScriptText(script,
                              "record(game::setPlayerParty(2, 5)); record(game::getPlayerParty(2));\n"
                              "record(game::setPlayerParty(8, 2)); record(game::getPlayerParty(8));\n"
                              "record(game::setPlayerParty(2, 9)); record(game::getPlayerParty(2));\n"
                              "record(client::setParty(9, 1)); record(client::setParty(1, -1));\n"
                              "record(game::setPlayerName(3, \"A name of more than thirty-three characters\"));\n"))
        << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 5, 1, 0, 1, 5, 1, 1, 1}));
    EXPECT_STREQ(players[3].name.c_str(), "A name of more than thirty-three ");
    EXPECT_EQ(std::string(players[3].name.c_str()).size(), 33u);
    players = before;
}

// Every package a flush hands to the session.
class RecordingTransport : public INetMsgTransport {
public:
    bool send(const uint8_t* data, int32_t length) override
    {
        sent.insert(sent.end(), data, data + length);
        return true;
    }
    // Where the bytes start in what was sent; npos when they were not.
    size_t find(const std::vector<uint8_t>& bytes) const
    {
        const auto at = std::search(sent.begin(), sent.end(), bytes.begin(), bytes.end());
        return at == sent.end() ? std::string::npos : size_t(at - sent.begin());
    }
    std::vector<uint8_t> sent;
};

// The session room's view of the player table: a slot is held by a player who joined (slot used) or
// by the host (present); names and ready flags of held slots only; slots outside 0 to 7 hold nobody.
TEST(SessionFunctions, TheSessionRoomReadsNamesPresenceAndReadyFlagsOfHeldSlots)
{
    css_quit();
    scriptRecord().clear();
    NetPlayerTable& players = netmsgLayer().session().players;
    const NetPlayerTable before = players;
    players = NetPlayerTable{};
    players[0].bPresent = 1;
    players[0].name.set("Hostess");
    players[1].bSlotUsed = 1;
    players[1].bReady = 1;
    players[1].name.set("Guest");
    players[2].bReady = 1;  // a flag left in a slot nobody holds
    players[2].name.set("Gone");
    CScriptIG script;
    const bool ran = runScriptText(script,
                                   "string name;\n"
                                   "int slot;\n"
                                   "for (slot = -1, slot < 9, slot = slot + 1) {\n"
                                   "    record(game::isPlayerPresent(slot));\n"
                                   "    record(game::isPlayerReady(slot));\n"
                                   "    name = game::getPlayerName(slot);\n"
                                   "    record(name.length());\n"
                                   "}\n"
                                   "name = game::getPlayerName(1);\n"
                                   "record(name.compare(\"Guest\", 1));\n");
    players = before;
    ASSERT_TRUE(ran) << script.getError();
    std::vector<int32_t> expected = {0, 0, 0, 1, 0, 7, 1, 1, 5};
    for (int32_t slot = 2; slot <= 8; ++slot)
        expected.insert(expected.end(), {0, 0, 0});
    expected.push_back(1);
    EXPECT_EQ(scriptRecord().ints, expected);
}

// Ready in the session room: outside a session nothing is sent (0); a client tells its host its own
// slot's flag; the host sets its own flag and sends the whole table, where it shows.
TEST(SessionFunctions, ReadyGoesFromAClientToItsHostAndFromTheHostToEveryPlayer)
{
    css_quit();
    netmsgReset();
    netmsgResetImm();
    RecordingTransport transport;
    netmsgLayer().setTransport(&transport);
    NetSessionState& session = netmsgLayer().session();
    const NetSessionState before = session;
    const auto run = [&](const char* text) {
        scriptRecord().clear();
        CScriptIG script;
        EXPECT_TRUE(runScriptText(script, text)) << script.getError();
        return scriptRecord().ints;
    };

    EXPECT_EQ(run("record(game::setPlayerReady(1));"), std::vector<int32_t>{0});
    EXPECT_TRUE(transport.sent.empty());

    session.client = true;
    session.localSlot = 3;
    session.players[3].bSlotUsed = 1;
    EXPECT_EQ(run("record(game::setPlayerReady(1));"), std::vector<int32_t>{1});
    // NETMSG_PLAYERREADY: slot 3 (a short), ready 1 (a long).
    EXPECT_NE(transport.find({NETMSG_PLAYERREADY, 0, 3, 0, 1, 0, 0, 0}), std::string::npos);
    EXPECT_EQ(session.players[3].bReady, 1);

    session = before;
    transport.sent.clear();
    session.host = true;
    session.localSlot = 0;
    session.players[0].bPresent = 1;
    session.players[0].name.set("Hostess");
    EXPECT_EQ(run("record(game::setPlayerReady(1));"), std::vector<int32_t>{1});
    // NETMSG_PLAYERINFO with slot 0's record: its party (1), its name, its ready flag at byte 47.
    const size_t at = transport.find({NETMSG_PLAYERINFO, 0, 1, 0, 'H', 'o', 's', 't', 'e', 's', 's', 0});
    ASSERT_NE(at, std::string::npos);
    ASSERT_GT(transport.sent.size(), at + 2 + 47);
    EXPECT_EQ(transport.sent[at + 2 + 47], 1);

    session = before;
    netmsgLayer().setTransport(nullptr);
    netmsgReset();
    netmsgResetImm();
}

// Custom messages: a variable without a buffer sends nothing (0); the host's custom message carries
// its parameter as two data bytes, so receivers size it right.
TEST(SessionFunctions, TheHostsCustomMessageCarriesItsParameterAsTwoDataBytes)
{
    css_quit();
    netmsgReset();
    scriptRecord().clear();
    netmsgLayer().session().host = true;
    CScriptIG script;
    const bool ran = runScriptText(script,
                                   "serialbuffer none;\n"
                                   "record(game::netSendCustom(none));\n"
                                   "game::hostSendCustom(7, -1, 513);\n");
    const NetMsgWriteBuffer& buffer = netmsgLayer().buffer(NetStream::Scheduled);
    NetMsg<NETMSG_CUSTOM> sent;
    const bool read = netmsgRead(buffer.bytes.data() + kNetMsgHeaderSize, buffer.length - kNetMsgHeaderSize, sent);
    const int32_t length = buffer.length - kNetMsgHeaderSize;
    netmsgLayer().session().host = false;
    netmsgReset();
    ASSERT_TRUE(ran) << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{0}));
    ASSERT_TRUE(read);
    EXPECT_EQ(length, 10) << "8 bytes and the two data bytes";
    EXPECT_EQ(sent.a, 7);
    EXPECT_EQ(sent.b, -1);
    EXPECT_EQ(sent.data.bytes, (std::vector<uint8_t>{0x01, 0x02})) << "513 as a little-endian word";
}

// Another build's host on loopback, registered at a master: two UDP layers on the system's sockets,
// each posting to a bus of its own as separate programs would, pumped by one thread. The master is a
// plain session list with server 6 open (it relays queries to the hosts registered there); the host
// announces version 1097 and hands player slot 1 to every client its game server takes.
class OlderHostAtAMaster {
public:
    static constexpr uint16_t kVersion = 1097;

    OlderHostAtAMaster()
    {
        m_master = startLayer(m_masterBus);
        m_host = startLayer(m_hostBus);
        m_masterList = std::make_unique<CUSHAppSessions>(*m_master, &m_masterBus);
        m_masterList->hostSession("");
        m_hostList = std::make_unique<CUSHAppSessions>(*m_host, &m_hostBus);
        m_hostList->hostSession(masterText().c_str());
        m_hostList->setHostedName("Old night");
        putLE16(m_hostList->ownHostedRecord().data() + AppSessionFields::kVersion, kVersion);
        m_host->server_add(UDP_SERVICE_GAME);
        m_host->server_setAccept(UDP_SERVICE_GAME, true);
        m_pump = std::thread([this] { pump(); });
    }

    ~OlderHostAtAMaster()
    {
        m_stop = true;
        m_pump.join();
        m_hostList.reset();
        m_masterList.reset();
        m_host->shutdown();
        m_master->shutdown();
    }

    std::string masterText() const { return "127.0.0.1:" + std::to_string(m_master->getLocalPort()); }
    bool registeredAtTheMaster() { return m_master->server_getClientCount(UDP_SERVICE_SESSIONLIST) == 1; }

private:
    static std::unique_ptr<_udp> startLayer(_message& bus)
    {
        bus.setKeyOffset(ServicePacket::kMessageType, ServicePacket::kKeyOffset);
        _udp::Options o;
        o.post = [&bus](const uint8_t* bytes, size_t length) { bus.postKeyed(bytes, int32_t(length)); };
        o.localIp = kLoopbackAddress;
        auto layer = std::make_unique<_udp>(o);
        EXPECT_EQ(layer->start(0), _udp::START_OK);
        return layer;
    }

    void pump()
    {
        while (!m_stop) {
            while (m_masterBus.dispatchOne(ServicePacket::kMessageType)) {
            }
            while (m_hostBus.dispatchOne(ServicePacket::kMessageType)) {
            }
            answerNewClients();
            platform::sleepMs(2);
        }
    }

    void answerNewClients()
    {
        std::vector<PeerAddress> fresh;
        {
            auto hold = _udp::lock();
            if (ServerRecord* server = m_host->findServer(UDP_SERVICE_GAME))
                for (const ClientRecord& client : server->clients)
                    if (std::find(m_answered.begin(), m_answered.end(), client.publicAddress) == m_answered.end())
                        fresh.push_back(client.publicAddress);
        }
        for (const PeerAddress& client : fresh) {
            DatagramWriter w;
            w.u8(UDP_SERVICE_GAME).u16(ZQP_JOINOK_ASPLAYERID).u16(1);
            m_host->sendRaw(client, w.data(), w.size());
            m_answered.push_back(client);
        }
    }

    static constexpr uint32_t kLoopbackAddress = 0x7F000001;
    _message m_masterBus;
    _message m_hostBus;
    std::unique_ptr<_udp> m_master;
    std::unique_ptr<_udp> m_host;
    std::unique_ptr<CUSHAppSessions> m_masterList;
    std::unique_ptr<CUSHAppSessions> m_hostList;
    std::vector<PeerAddress> m_answered;
    std::atomic<bool> m_stop{false};
    std::thread m_pump;
};

bool waitFor(const std::function<bool()>& condition, int32_t limitMs = 5000)
{
    const int32_t start = GetTimeMs();
    while (!condition()) {
        if (GetTimeMs() - start > limitMs)
            return false;
        platform::sleepMs(5);
    }
    return true;
}

// A player asks the master, which relays to the host; the host's record (version 1097) is listed
// with its version and unique id, and the join warns of the version and still takes a slot.
TEST(SessionFunctions, AnOlderHostFoundAtItsMasterIsListedWarnedAboutAndStillJoined)
{
    OlderHostAtAMaster older;
    ASSERT_TRUE(waitFor([&] { return older.registeredAtTheMaster(); })) << "the host never registered";

    css_quit();
    netmsgReset();
    prepareServicePosts();
    _udp::Options o;
    o.localIp = 0x7F000001;
    _udp player(o);
    ASSERT_EQ(player.start(0), _udp::START_OK);
    css_useTransport(&player, nullptr);
    test::FakeShell shell;
    shell.masters = older.masterText();
    installGameShell(&shell);
    test::CapturedLog::clear();
    setLogOutputHook(&test::CapturedLog::hook);
    scriptRecord().clear();

    CScriptIG script;
    const std::string query = "game::querySessions_start(\"" + older.masterText() + "\");\n";
    const bool asked = runScriptText(script, query.c_str());
    const bool found = waitFor([] {
        css_dispatchOnePacket();
        return css_getSessionCount() > 0;
    });
    _APPSESSION listed;
    const bool read = found && css_getSession(0, listed);
    const bool ran = runScriptText(script,
                                   "session s;\n"
                                   "game::listSessions();\n"
                                   "record(game::querySessions_get(0, s));\n"
                                   "record(s.lVersion);\n"
                                   "record(game::joinSession(s, \"Player\"));\n"
                                   "record(game::getPlayerId());\n");
    setLogOutputHook(nullptr);
    const std::string log = test::CapturedLog::joined();
    css_quit();
    css_useTransport(nullptr, nullptr);
    installGameShell(nullptr);
    player.shutdown();
    while (_message::getInstance().dispatchOne(ServicePacket::kMessageType)) {
    }

    ASSERT_TRUE(asked) << script.getError();
    ASSERT_TRUE(read) << "no session listed";
    ASSERT_TRUE(ran) << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1097, 1, 1}));
    char line[128];
    std::snprintf(line, sizeof line, "0: %30s 00/00 v1097 suid:%d\n", "Old night", int(listed.lUniqueId));
    EXPECT_NE(log.find("Sessions:\n------------------------------------------------------------\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_NE(log.find("[W] version mismatch (server: v1097, client: v1098). This could lead to severe problems, "
                       "man. \n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("could not join session"), std::string::npos) << log;
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// A plain loopback socket that counts what reaches it.
class Listener {
public:
    Listener()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<const sockaddr*>(&at), sizeof at);
        socklen_t length = sizeof at;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&at), &length);
        m_port = ntohs(at.sin_port);
    }
    ~Listener() { close(m_fd); }
    uint16_t port() const { return m_port; }
    // The first bytes of each datagram that arrives within the wait (none more after 200 ms of quiet).
    std::vector<std::vector<uint8_t>> received() const
    {
        std::vector<std::vector<uint8_t>> out;
        pollfd waiting{m_fd, POLLIN, 0};
        while (poll(&waiting, 1, 200) > 0) {
            uint8_t bytes[64];
            const ssize_t n = recv(m_fd, bytes, sizeof bytes, 0);
            if (n > 0)
                out.emplace_back(bytes, bytes + n);
        }
        return out;
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

}  // namespace

// [MultiPlayer] lanSearch turns the search of the local network into questions to the named
// addresses: the adapters' broadcasts get nothing.
TEST(SessionFunctions, TheLanSearchSettingAsksItsAddressesInsteadOfTheBroadcasts)
{
    Listener named;
    Listener broadcast;
    _ADAPTER adapter;
    adapter.address = 0x7F000001;
    adapter.mask = 0xFFFFFFFF;
    _inet::setAdapters({adapter});

    css_quit();
    _udp::Options o;
    o.localIp = 0x7F000001;
    _udp player(o);
    // The broadcast's listener holds the configured port, as another game on this machine would.
    ASSERT_EQ(player.start(broadcast.port()), _udp::START_OTHERPORT);
    css_useTransport(&player, nullptr);
    test::FakeShell shell;
    installGameShell(&shell);

    CScriptIG script;
    shell.settings["MultiPlayer/lanSearch"] = "127.0.0.1:" + std::to_string(named.port());
    const bool asked = runScriptText(script, "game::querySessions_start();\n");
    const auto atNamed = named.received();
    const auto atBroadcast = broadcast.received();
    shell.settings.clear();
    const bool askedAll = runScriptText(script, "game::querySessions_start();\n");
    const auto broadcastLater = broadcast.received();

    css_quit();
    css_useTransport(nullptr, nullptr);
    installGameShell(nullptr);
    player.shutdown();
    _inet::readAdapters();

    ASSERT_TRUE(asked && askedAll) << script.getError();
    ASSERT_FALSE(atNamed.empty()) << "the named address was not asked";
    for (const auto& datagram : atNamed) {
        ASSERT_GE(datagram.size(), 3u);
        EXPECT_EQ(datagram[0], UDP_SERVICE_SESSIONLIST);
        EXPECT_EQ(getLE16(datagram.data() + 1), 0xFA02);
    }
    EXPECT_TRUE(atBroadcast.empty()) << "a broadcast went out beside the named address";
    EXPECT_FALSE(broadcastLater.empty()) << "without the setting the adapters' broadcasts are asked";
}

}  // namespace zq
