// The local player's party through a session over the socket shim: the host plays its own slot's
// party, a client the party its host's player table names, each with its own fog, fades and game
// events and its own party in the save header; a dedicated server plays none; a joining player who
// names a party no player can play is refused.
#include "behaviour/drawing/objectfade.h"
#include "behaviour/party/party.h"
#include "commands/protocol/netmsgsessioncheck.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/session/localparty.h"
#include "commands/session/sessionconnection.h"
#include "commands/session/sessioncontrol.h"
#include "commands/session/sessions.h"
#include "commands/tests/fakeshell.h"
#include "commands/tests/netmsgpeers.h"
#include "map/fog/fowmap.h"
#include "map/savegame/savegame.h"
#include "net/inet.h"
#include "net/servicepacket.h"
#include "net/servicepost.h"
#include "net/tests/udpharness.h"
#include "net/udpprotocol.h"
#include "objects/interface/gameevents.h"
#include "objects/records/objext.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "platform/tests/tempfolder.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

using test::UdpHarness;

constexpr int16_t kUnitType = 1;

// Keeps what a layer flushes: the packages a bare host or client peer sends.
class KeptPackages final : public INetMsgTransport {
public:
    bool send(const uint8_t* data, int32_t length) override
    {
        packages.emplace_back(data, data + length);
        return true;
    }
    std::vector<std::vector<uint8_t>> packages;
};

// This process is one session node (host or client) on the program's bus and message layer; the
// other side is a bare UDP layer of the same harness, whose game messages a second message layer
// writes. Parties 1 and 2 take part with fog maps over a 2048-unit map; one unit of party 2
// stands at (500, 500), where only party 2's fog is lifted and only party 2 sees it.
class LocalPartyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installGameShell(&shell);
        drainBus();
        _udp::Options o;
        o.sockets = &harness.shim;
        o.clock = [this] { return harness.clock.load(); };
        o.post = &postServicePacket;
        o.receiveThread = false;
        o.localIp = test::kLoopback;
        UdpHarness::Node& node = harness.nodes.emplace_back();
        node.layer = std::make_unique<_udp>(o);
        ASSERT_EQ(node.layer->start(0), _udp::START_OK);
        node.address = {test::kLoopback, node.layer->getLocalPort()};
        self = &node;
        css_useTransport(node.layer.get(), &_message::getInstance());
        peerLayer.setTransport(&peerOut);

        setObjectWorld(&world);
        world.createSectorGrids(2048, 2048);
        for (int32_t party : {1, 2})
            g_parties[size_t(party)].bActive = 1;
        createFowMaps(2048, 2048);
        partyFowMap(2)->revealCircle(1, 500, 500, 300, false);
        unit = createMainObject(world, 2, kUnitType, 500, 500);
        ASSERT_NE(unit, nullptr);
        unit->partyVisibility[1] = 0;
        unit->partyVisibility[2] = 1;
        gameEvents().clear();
        setGameTime(0);
    }
    void TearDown() override
    {
        css_quit();
        css_useTransport(nullptr, nullptr);
        drainBus();
        netmsgLayer().session() = NetSessionState{};
        netmsgLayer().dispatcher().setLevelStarted(false);
        gameEvents().clear();
        world.deleteAllObjects();
        setObjectWorld(nullptr);
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        createFowMaps(0, 0);
        setGameTime(0);
        installGameShell(nullptr);
    }

    static void drainBus()
    {
        while (_message::getInstance().dispatchOne(_message::kKeyedType)) {
        }
    }
    void frames(int32_t ms)
    {
        harness.advance(ms);
        drainBus();
        netmsgProcessQueue(false);
    }
    void sendControl(UdpHarness::Node& from, uint16_t type, std::vector<uint8_t> payload = {})
    {
        std::vector<uint8_t> d = test::datagram(UDP_SERVICE_GAME, type);
        d.insert(d.end(), payload.begin(), payload.end());
        from.layer->sendRaw(self->address, d.data(), d.size());
        frames(10);
    }
    // The peer's written messages as one package: down to the clients from a bare host, or up to
    // the host from a bare client.
    void hostSends(UdpHarness::Node& host)
    {
        peerOut.packages.clear();
        peerLayer.flush(NetStream::Scheduled);
        for (const std::vector<uint8_t>& p : peerOut.packages)
            host.layer->server_send(UDP_SERVICE_GAME, kSessionDataToClients, p.data(), p.size());
        frames(20);
    }
    void clientSends(UdpHarness::Node& client)
    {
        peerOut.packages.clear();
        peerLayer.flush(NetStream::Immediate);
        for (const std::vector<uint8_t>& p : peerOut.packages)
            client.layer->client_send(self->address, UDP_SERVICE_GAME, kSessionDataToHost, p.data(), p.size());
        frames(20);
    }
    UdpHarness::Node& joinedClient()
    {
        UdpHarness::Node& peer = harness.addNode();
        peer.layer->client_join(self->address, UDP_SERVICE_GAME);
        EXPECT_TRUE(harness.runUntil(
            [&] { return peer.layer->client_getState(self->address, UDP_SERVICE_GAME) == USS_CLIENT_JOINED; },
            3000));
        drainBus();
        return peer;
    }
    // The peer's own record in a NETMSG_SENDSINGLEPLAYER.
    void sendSinglePlayer(UdpHarness::Node& client, int16_t slot, int16_t party)
    {
        _NETPLAYER record;
        record.sParty = party;
        record.name.set("guest");
        NetMsg<NETMSG_SENDSINGLEPLAYER> msg;
        msg.slot = slot;
        netPlayerEncode(record, msg.player.data());
        ASSERT_TRUE(netmsgWrite(peerLayer, NetStream::Immediate, msg));
        clientSends(client);
    }
    void writeGameEvent(int16_t party, int32_t x, int32_t y)
    {
        ASSERT_TRUE(netmsgWrite(peerLayer, NetStream::Scheduled,
                                NetMsg<NETMSG_ADDGAMEEVENT>{party, x, y, -1, kGameEventConstructionDone, 0}));
    }

    // The party word the save header of this machine names.
    int32_t savedParty()
    {
        platform::test::TempFolder folder;
        const std::string path = folder.path() + "/header.sg";
        CChunkFile out;
        EXPECT_TRUE(out.open(path.c_str(), CChunkFile::kModeCreate));
        EXPECT_TRUE(sm_writeSaveHeader(out, "party check"));
        EXPECT_TRUE(out.close());
        CChunkFile in;
        EXPECT_TRUE(in.open(path.c_str(), CChunkFile::kModeRead));
        SaveHeader header;
        std::string fault;
        EXPECT_TRUE(sm_readSaveHeader(in, header, fault)) << fault;
        in.close();
        return header.misc.partyWord;
    }
    // The unit's sight fade after 375 ms and its fog fade after 50 ms, each from half.
    std::pair<float, float> fades()
    {
        advanceGameTime(375);
        unit->fFade = 0.5f;
        do_obj_fadeBySight(unit);
        const float sight = unit->fFade;
        advanceGameTime(50);
        unit->fFade = 0.5f;
        do_obj_fadeByFog(unit);
        return {sight, unit->fFade};
    }

    test::FakeShell shell;
    UdpHarness harness{11};
    UdpHarness::Node* self = nullptr;
    test::FakeShell peerShell;
    CNetMsgLayer peerLayer{&peerShell};
    KeptPackages peerOut;
    CObjectWorld world;
    _OBJECT* unit = nullptr;
};

TEST_F(LocalPartyTest, TheClientPlaysThePartyItsHostsPlayerTableNames)
{
    UdpHarness::Node& host = harness.addNode();
    host.layer->server_add(UDP_SERVICE_GAME);
    host.layer->server_setAccept(UDP_SERVICE_GAME, true);
    ASSERT_TRUE(css_joinSession(int32_t(host.address.address), host.address.port));
    ASSERT_TRUE(harness.runUntil([&] { return css_isConnected(int32_t(host.address.address)); }, 3000));
    sendControl(host, ZQP_JOINOK_ASPLAYERID, {1, 0});
    ASSERT_EQ(netmsgLayer().session().localSlot, 1);
    EXPECT_TRUE(netmsgLobbyOnly(&netmsgLayer())) << "a joiner takes no world message before the host's start";
    // The host's game has started (its start message leaves the lobby).
    netmsgLeaveLobby(&netmsgLayer());

    // The host's table: it plays party 1 in slot 0, this client party 2 in slot 1.
    NetPlayerTable table{};
    table[0].bSlotUsed = 1;
    table[1].bSlotUsed = 1;
    table[1].sParty = 2;
    NetMsg<NETMSG_PLAYERINFO> info;
    netPlayerTableEncode(table, info.players.data());
    ASSERT_TRUE(netmsgWrite(peerLayer, NetStream::Scheduled, info));
    writeGameEvent(1, 100, 100);
    writeGameEvent(2, 700, 900);
    hostSends(host);

    EXPECT_EQ(getLocalParty(), 2);
    EXPECT_TRUE(isLocalParty(2));
    EXPECT_FALSE(isLocalParty(1));
    EXPECT_EQ(partyFowMap(getLocalParty()), partyFowMap(2));
    // Only party 2's event stays here.
    ASSERT_EQ(gameEvents().count(), 1);
    EXPECT_EQ(gameEvents().events()[0].x, 700);
    EXPECT_EQ(gameEvents().events()[0].y, 900);
    // Party 2 sees the unit and its fog is lifted there: both fades go toward shown.
    EXPECT_TRUE(isVisibleForLocalParty(unit));
    const auto [sight, fog] = fades();
    EXPECT_FLOAT_EQ(sight, 0.75f);
    EXPECT_FLOAT_EQ(fog, 0.7f);
    EXPECT_EQ(savedParty(), 2);
}

TEST_F(LocalPartyTest, TheHostPlaysItsOwnSlotsPartyBesideAClientOfAnother)
{
    ASSERT_TRUE(css_createSession("Parties", nullptr));
    UdpHarness::Node& client = joinedClient();
    frames(20);
    ASSERT_EQ(css_findPlayerSlot(int32_t(client.address.address), client.address.port), 1);
    sendSinglePlayer(client, 1, 2);
    EXPECT_EQ(netmsgLayer().session().players[1].sParty, 2);

    EXPECT_EQ(getLocalParty(), 1);
    EXPECT_EQ(partyFowMap(getLocalParty()), partyFowMap(1));
    // The host tells every event to the clients and keeps its own party's.
    addGameEvent(kGameEventConstructionDone, 0, 2, 700, 900);
    addGameEvent(kGameEventConstructionDone, 0, 1, 100, 100);
    ASSERT_EQ(gameEvents().count(), 1);
    EXPECT_EQ(gameEvents().events()[0].x, 100);
    // Party 1 neither sees the unit nor has its fog lifted there: both fades go toward hidden.
    EXPECT_FALSE(isVisibleForLocalParty(unit));
    const auto [sight, fog] = fades();
    EXPECT_FLOAT_EQ(sight, 0.25f);
    EXPECT_FLOAT_EQ(fog, 0.3f);
    EXPECT_EQ(savedParty(), 1);
}

TEST_F(LocalPartyTest, ADedicatedServerPlaysNoPartyAndSavesItsHostSlotsParty)
{
    shell.dedicated = true;
    ASSERT_TRUE(css_createSession("dedicated session", nullptr));
    setLocalParty(3);  // the party the level started for

    EXPECT_EQ(getLocalParty(), kNoLocalParty);
    for (int32_t party = -1; party <= 9; ++party)
        EXPECT_FALSE(isLocalParty(party)) << party;
    EXPECT_EQ(partyFowMap(getLocalParty()), nullptr);
    addGameEvent(kGameEventConstructionDone, 0, 0, 100, 100);
    addGameEvent(kGameEventConstructionDone, 0, 3, 100, 100);
    EXPECT_EQ(gameEvents().count(), 0);
    unit->partyVisibility[0] = 1;
    EXPECT_FALSE(isVisibleForLocalParty(unit));
    // Nothing is drawn here: fades show every object whole.
    const auto [sight, fog] = fades();
    EXPECT_FLOAT_EQ(sight, 1.0f);
    EXPECT_FLOAT_EQ(fog, 1.0f);
    EXPECT_EQ(savedParty(), 3);
}

TEST_F(LocalPartyTest, APartyWordNoPlayerCanPlayNamesNoLocalParty)
{
    for (int16_t party : {int16_t(0), int16_t(9), int16_t(-1), int16_t(300)}) {
        setLocalParty(party);
        EXPECT_EQ(getLocalParty(), kNoLocalParty) << party;
        EXPECT_FALSE(isVisibleForLocalParty(unit)) << party;
    }
    setLocalParty(8);
    EXPECT_EQ(getLocalParty(), 8);
}

// A joining player who names a party outside 1 to 8 gets the join refusal and loses its slot: what
// it sends afterwards is dropped. A party inside the range is taken.
TEST_F(LocalPartyTest, AJoiningPlayerWhoNamesAPartyOutsideOneToEightIsRefused)
{
    ASSERT_TRUE(css_createSession("Parties", nullptr));
    for (int16_t party : {int16_t(0), int16_t(9), int16_t(-1), int16_t(32767)}) {
        UdpHarness::Node& client = joinedClient();
        frames(20);
        const int32_t slot = css_findPlayerSlot(int32_t(client.address.address), client.address.port);
        ASSERT_GT(slot, 0) << party;
        sendSinglePlayer(client, int16_t(slot), party);
        frames(20);
        EXPECT_EQ(css_findPlayerSlot(int32_t(client.address.address), client.address.port), -1) << party;
        EXPECT_EQ(netmsgLayer().session().players[size_t(slot)].bSlotUsed, 0) << party;
        EXPECT_EQ(netmsgLayer().session().players[size_t(slot)].sParty, 1) << party;
        EXPECT_FALSE(client.postsOfType(ZQP_S_REJECTJOIN).empty()) << party;
        EXPECT_EQ(client.layer->client_getState(self->address, UDP_SERVICE_GAME), USS_CLIENT_REJECTED) << party;
    }
    UdpHarness::Node& good = joinedClient();
    frames(20);
    const int32_t slot = css_findPlayerSlot(int32_t(good.address.address), good.address.port);
    ASSERT_GT(slot, 0);
    sendSinglePlayer(good, int16_t(slot), 8);
    EXPECT_EQ(netmsgLayer().session().players[size_t(slot)].sParty, 8);
    EXPECT_TRUE(good.postsOfType(ZQP_S_REJECTJOIN).empty());
    EXPECT_EQ(getLocalParty(), 1);
}

}  // namespace
}  // namespace zq
