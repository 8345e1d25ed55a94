// The session and control messages: golden bytes and their receivers between a host and clients.
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgsessioncheck.h"
#include "commands/session/sessioncheck.h"
#include "commands/session/sessionmessages.h"
#include "commands/session/chatline.h"
#include "commands/tests/netmsgpeers.h"
#include "hud/screenfader.h"
#include "platform/files/ini.h"
#include "platform/tests/tempfolder.h"
#include "zqscript_lib/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

using test::Peers;
// A written record stays in the layer's buffer for its stream until that stream is flushed, so the
// tests below write, flush the same stream, and only then let the receivers run.
constexpr NetStream kI = NetStream::Immediate;

// Returns one encoded record without the stream's leading header: the two bytes of the message
// number, low byte first, followed by the fields. The layer has no transport and is never flushed,
// so the record can still be read from its buffer.
template <uint16_t Op>
std::vector<uint8_t> bytesOf(NetMsg<Op> record)
{
    test::FakeShell shell;
    CNetMsgLayer layer(&shell);
    EXPECT_TRUE(netmsgWrite(layer, kI, record));
    // The length counts the header too, so the record is the range from the header's end to that
    // length. The reference points into the local layer, which is why the bytes are copied into
    // the returned vector.
    const NetMsgWriteBuffer& b = layer.buffer(kI);
    return {b.bytes.begin() + kNetMsgHeaderSize, b.bytes.begin() + b.length};
}

using Bytes = std::vector<uint8_t>;

TEST(SessionMessages, GoldenBytes)
{
    NetMsg<NETMSG_STARTSESSION> start;
    start.mapFileName.set("m1");
    start.mapName.set("Map");
    const Bytes startBytes = bytesOf(start);
    // This must stop the test on failure, because the ranges below reach up to byte 262. The size
    // is 2 for the message number plus two name fields of 256 bytes each: 2 + 256 + 256 = 514.
    ASSERT_EQ(startBytes.size(), 514u);
    EXPECT_EQ(Bytes(startBytes.begin(), startBytes.begin() + 5), (Bytes{0x09, 0x00, 'm', '1', 0}));
    // The second name begins at 2 + 256 = 258 however short the first one is, so names are sent at
    // full width and not packed.
    EXPECT_EQ(Bytes(startBytes.begin() + 258, startBytes.begin() + 262), (Bytes{'M', 'a', 'p', 0}));

    // For the larger records only the size is pinned. It includes the two bytes of the message
    // number, so 66 means 64 bytes of fields.
    EXPECT_EQ(bytesOf(NetMsg<NETMSG_SENDSINGLEPLAYER>{}).size(), 80u);
    EXPECT_EQ(bytesOf(NetMsg<NETMSG_PLAYERINFO>{}).size(), 610u);
    EXPECT_EQ(bytesOf(NetMsg<NETMSG_SETSESSIONNAME>{}).size(), 66u);
    EXPECT_EQ(bytesOf(NetMsg<NETMSG_REQUESTSTARTSESSION>{}).size(), 258u);
    EXPECT_EQ(bytesOf(NetMsg<NETMSG_PLAYWNDMSG>{}).size(), 12u);

    // Whole records, so a padding byte or a widened field fails as surely as a wrong value.
    // Numbers go low byte first: 0x01020304 becomes 4, 3, 2, 1, and 258 becomes 2, 1, 0, 0. The
    // float 1.0 is 0x3F800000 and ends in 0x80, 0x3F. NETMSG_CUSTOM puts a 16-bit byte count
    // before its data, hence the 2, 0 ahead of 9, 8.
    const struct {
        Bytes actual;
        Bytes expected;
    } cases[] = {
        {bytesOf(NetMsg<NETMSG_REQUESTPROCESSED>{2, 0x01020304}), {0x04, 0, 2, 0, 4, 3, 2, 1}},
        {bytesOf(NetMsg<NETMSG_STARTLEVEL>{7}), {0x05, 0, 7, 0, 0, 0}},
        {bytesOf(NetMsg<NETMSG_LOGMARK>{}), {0x06, 0}},
        {bytesOf(NetMsg<NETMSG_REQUESTREADY>{3}), {0x07, 0, 3, 0, 0, 0}},
        {bytesOf(NetMsg<NETMSG_CLIENTREADY>{5}), {0x08, 0, 5, 0}},
        {bytesOf(NetMsg<NETMSG_PLAYERREADY>{1, 1}), {0x0A, 0, 1, 0, 1, 0, 0, 0}},
        {bytesOf(NetMsg<NETMSG_LEAVESESSION>{6}), {0x0C, 0, 6, 0}},
        {bytesOf(NetMsg<NETMSG_KILLSESSION>{}), {0x0D, 0}},
        {bytesOf(NetMsg<NETMSG_REQUESTSESSIONNAME>{}), {0x0E, 0}},
        {bytesOf(NetMsg<NETMSG_SETINPUTMODE>{3, 1}), {0x12, 0, 3, 0, 1, 0}},
        {bytesOf(NetMsg<NETMSG_CUSTOM>{2, -1, {{9, 8}}}), {0x13, 0, 2, 0, 0xFF, 0xFF, 2, 0, 9, 8}},
        {bytesOf(NetMsg<NETMSG_PING>{}), {0x14, 0}},
        {bytesOf(NetMsg<NETMSG_REPING>{}), {0x15, 0}},
        {bytesOf(NetMsg<NETMSG_SYNCNOW>{}), {0x16, 0}},
        {bytesOf(NetMsg<NETMSG_PACKAGEBEGIN>{-2}), {0x1E, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
        {bytesOf(NetMsg<NETMSG_PACKAGEEND>{}), {0x1F, 0}},
        {bytesOf(NetMsg<NETMSG_SETGAMESPEED>{1.0f, 258}), {0x47, 0, 0, 0, 0x80, 0x3F, 2, 1, 0, 0}},
        {bytesOf(NetMsg<NETMSG_PAUSEGAME>{0, 1, 65536}), {0x49, 0, 0, 0, 1, 0, 0, 0, 1, 0}},
        {bytesOf(NetMsg<NETMSG_SETINMENU>{4, 1}), {0x4A, 0, 4, 0, 1, 0}},
        {bytesOf(NetMsg<NETMSG_FORCEINTERFACE>{1}), {0x60, 0, 1}},
        {bytesOf(NetMsg<NETMSG_FORCEMOUSE>{0}), {0x61, 0, 0}},
        {bytesOf(NetMsg<NETMSG_INITEND>{}), {0xA0, 0}},
        {bytesOf(NetMsg<NETMSG_SETLEVEL>{3}), {0xA1, 0, 3, 0, 0, 0}},
        {bytesOf(NetMsg<NETMSG_REQUESTLEVEL>{}), {0xA2, 0}},
        {bytesOf(NetMsg<NETMSG_SCREENCMD>{3, int32_t(0xFF0000FF), 500}),
         {0xA3, 0, 3, 0, 0xFF, 0, 0, 0xFF, 0xF4, 1, 0, 0}},
        {bytesOf(NetMsg<NETMSG_SETSCROLLPOS>{-1, 2}), {0xD1, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

// Shared by the host and both clients, since all of them run in this process with one chat sink. A
// line shown by all three is therefore recorded three times.
std::vector<std::string> g_chat;

// The sink is a plain function that carries no state of its own, hence the global list. The text
// is copied, so the pointer is not needed after the call.
void recordChat(const char* line)
{
    g_chat.emplace_back(line);
}

// A host with two clients (slots 1 and 2).
class SessionTest : public ::testing::Test {
protected:
    // The client in this pair plays slot 1. The members after it build the second client by hand.
    Peers p{1};
    test::FakeShell secondShell;
    CNetMsgLayer second{&secondShell};
    test::PipeTransport secondOut;
    platform::test::TempFolder folder;

    void SetUp() override
    {
        // The receivers are installed per layer, so each of the three needs its own call before
        // any message is processed.
        installSessionMessages(p.host);
        installSessionMessages(p.client);
        installSessionMessages(second);
        second.session().client = true;
        second.session().localSlot = 2;
        // The second client's way to the host. Whatever comes through this pipe counts as sent by
        // slot 2, whichever slot the message's own fields name.
        secondOut.to = &p.host;
        secondOut.senderSlot = 2;
        second.setTransport(&secondOut);
        // The opposite direction: what the host sends to the first client is delivered to the
        // second as well, so one flush of the host reaches both.
        p.hostOut.alsoTo.push_back(&second);
        // All three shells share one folder and one level list. Level numbers index that list, so
        // level 1 is "mp\\duel" for everybody.
        for (test::FakeShell* shell : {&p.hostShell, &p.clientShell, &secondShell}) {
            shell->folder = folder.path();
            shell->levels = {"campaign\\m1", "mp\\duel"};
        }
        g_chat.clear();
        // The sink outlives the fixture, so TearDown has to take it away again.
        setChatSink(&recordChat);
    }
    void TearDown() override { setChatSink(nullptr); }

    // Processes the queues but flushes nothing itself. With the host first, a client's request and
    // the clients' handling of the host's relay fit in one round; what the clients answer then
    // reaches the host in the next. An answer that waits in a layer's buffer needs a flush by the
    // test and another call.
    void runAll()
    {
        for (int round = 0; round < 3; ++round) {
            p.host.processQueue(false);
            p.client.processQueue(false);
            second.processQueue(false);
        }
    }
};

TEST_F(SessionTest, PlayerReadyReachesEveryClientAndItsSender)
{
    // The first field is the slot and matches the sender. The test leaves the client's own table
    // entry alone, so its flag is expected to come back by way of the host.
    ASSERT_TRUE(netmsgWrite(p.client, kI, NetMsg<NETMSG_PLAYERREADY>{1, 1}));
    p.client.flush(kI);
    runAll();
    EXPECT_EQ(p.host.session().players[1].bReady, 1);
    EXPECT_EQ(p.client.session().players[1].bReady, 1);
    EXPECT_EQ(second.session().players[1].bReady, 1);
}

TEST_F(SessionTest, SlotFieldsNamingAnotherSlotChangeNothing)
{
    // All three come from slot 1: the first names slot 2, the second the host's slot 0, and the
    // third is a level change, which is not a client's to make. Level 1 exists in the list, so the
    // refusal cannot be put down to a bad number.
    ASSERT_TRUE(netmsgWrite(p.client, kI, NetMsg<NETMSG_PLAYERREADY>{2, 1}));
    ASSERT_TRUE(netmsgWrite(p.client, kI, NetMsg<NETMSG_SETINMENU>{0, 1}));
    ASSERT_TRUE(netmsgWrite(p.client, kI, NetMsg<NETMSG_SETLEVEL>{1}));
    p.client.flush(kI);
    runAll();
    // The whole table is checked, so the test also fails if a flag were put on the real sender
    // instead of being dropped.
    for (const _NETPLAYER& player : p.host.session().players) {
        EXPECT_EQ(player.bReady, 0);
        EXPECT_EQ(player.bInMenu, 0);
    }
    EXPECT_EQ(p.hostShell.currentLevel, -1);
}

TEST_F(SessionTest, SetLevelMovesAPlayerWithoutEnabledPartyToTheLowestEnabledOne)
{
    for (test::FakeShell* shell : {&p.hostShell, &p.clientShell, &secondShell}) {
        // Only parties 3 and 5 are enabled, which makes 3 the lowest. The host's party 1 and the
        // second client's party 8 must both become 3.
        shell->enabledParties.fill(false);
        shell->enabledParties[3] = true;
        shell->enabledParties[5] = true;
    }
    // Each layer gets only its own player's party. The host's entry for slot 2 is not set here, so
    // finding 3 there later shows that the client reported its move.
    p.host.session().players[0].sParty = 1;
    p.client.session().players[1].sParty = 3;  // enabled: stays
    second.session().players[2].sParty = 8;
    setLevel(p.host, 1);
    runAll();
    EXPECT_EQ(p.hostShell.currentLevel, 1);
    EXPECT_EQ(p.clientShell.currentLevel, 1);
    // Level number 1 is turned into its list entry and loaded once.
    EXPECT_EQ(p.hostShell.loadedLevels, (std::vector<std::string>{"mp\\duel"}));
    EXPECT_EQ(p.host.session().players[0].sParty, 3);
    EXPECT_EQ(p.host.session().players[2].sParty, 3);  // the second client told the host
    EXPECT_EQ(p.client.session().players[1].sParty, 3);
    // The default of -1 makes a missing file, section or key fail. The three shells share the
    // folder, so this does not tell which of them wrote the value.
    EXPECT_EQ(platform::iniGetInt(folder.path() + "/Brimel.ini", "MultiplayerLevels", "CurrLevel", -1), 1);
}

TEST_F(SessionTest, InformationLinesShowOnlyForTheirParty)
{
    // Only the first client is in the addressed party, so exactly one line is expected although
    // the message reaches both clients.
    p.client.session().players[1].sParty = 2;
    second.session().players[2].sParty = 3;
    NetMsg<NETMSG_TALKTO> info;
    info.senderSlot = -1;
    info.party = 2;
    info.text.text = "for party 2";
    ASSERT_TRUE(netmsgWrite(p.host, NetStream::Scheduled, info));
    p.host.flush(NetStream::Scheduled);
    runAll();
    // Must stop the test when nothing was recorded, because the next check reads the first
    // element.
    ASSERT_EQ(g_chat.size(), 1u);
    // The prefix is a backslash and the digit 0, not a null character. A line from a player begins
    // with a backslash, the party and the slot instead, as the next test shows.
    EXPECT_EQ(g_chat[0], "\\0 for party 2\n");
}

TEST_F(SessionTest, ChatFromAClientCarriesItsRealSlotToEverybody)
{
    NetMsg<NETMSG_TALKTO> talk;
    talk.senderSlot = 5;  // forged
    talk.party = -1;
    talk.text.text = "hi";
    ASSERT_TRUE(netmsgWrite(p.client, kI, talk));
    p.client.flush(kI);
    runAll();
    // The host passes chat on through the scheduled stream. The first run shows the line on the
    // host only; the clients get it after this flush and a second run.
    p.host.flush(NetStream::Scheduled);
    runAll();
    ASSERT_EQ(g_chat.size(), 3u);  // the host, then both clients
    for (const auto& line : g_chat)
        EXPECT_EQ(line, "\\1<1> hi\n");  // party 1 of slot 1, whose name is empty
}

TEST_F(SessionTest, CustomMessagesRunNetProcessWithTheSendersSlot)
{
    CScript levelScript;
    // The script has to be in place before the queues run, because the receiver turns the message
    // into code for the level's script.
    p.hostShell.script = &levelScript;
    // The record claims slot 7 but arrives from slot 1. The generated call must pass 1 as its
    // second argument, while the -1 is handed on as sent.
    ASSERT_TRUE(netmsgWrite(p.client, kI, NetMsg<NETMSG_CUSTOM>{7, -1, {{1, 2, 3}}}));
    p.client.flush(kI);
    runAll();
    ASSERT_EQ(p.hostShell.customScripts.size(), 1u);
    const std::string& code = p.hostShell.customScripts[0];
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(code.rfind("host: serialbuffer sb; sb = ", 0), 0u) << code;
    EXPECT_NE(code.find("; net_process (sb, 1, -1); "), std::string::npos) << code;
}

TEST_F(SessionTest, LevelStartSequence)
{
    // All four go out in one flush and are handled in the order written. The ready request carries
    // phase 4, which the client must then hold, and both the request and the ping make each client
    // answer the host.
    ASSERT_TRUE(netmsgWrite(p.host, kI, NetMsg<NETMSG_REQUESTREADY>{4}));
    ASSERT_TRUE(netmsgWrite(p.host, kI, NetMsg<NETMSG_PING>{}));
    ASSERT_TRUE(netmsgWrite(p.host, kI, NetMsg<NETMSG_STARTLEVEL>{0}));
    ASSERT_TRUE(netmsgWrite(p.host, kI, NetMsg<NETMSG_SYNCNOW>{}));
    p.host.flush(kI);
    // A value other than 0, so the last check shows that the start really reset the client's
    // clock.
    p.clientShell.tick = 77;
    runAll();
    EXPECT_EQ(p.client.session().levelStartPhase, 4);
    EXPECT_EQ(p.host.session().players[1].bClientReady, 1);
    EXPECT_EQ(p.host.session().players[2].bClientReady, 1);
    // One answer from each of the two clients.
    EXPECT_EQ(p.host.session().pingAnswers, 2);
    EXPECT_TRUE(p.client.executionSync());
    EXPECT_TRUE(p.client.dispatcher().levelStarted());
    EXPECT_TRUE(p.client.session().synchronised);
    EXPECT_EQ(p.clientShell.tick, 0);
}

TEST_F(SessionTest, StartSessionRequestsOnlyForListedMapsInsideTheGameFolder)
{
    NetMsg<NETMSG_REQUESTSTARTSESSION> request;
    // Leaves the game folder and is not in the level list either. It is sent first, so the test
    // also shows that a refused request does not keep the next one from working.
    request.mapFileName.set("..\\..\\etc\\passwd");
    ASSERT_TRUE(netmsgWrite(p.client, kI, request));
    request.mapFileName.set("mp\\duel");
    ASSERT_TRUE(netmsgWrite(p.client, kI, request));
    p.client.flush(kI);
    runAll();
    // The shell records file name and map name joined by a bar. The request has only a file name,
    // so the host used it for the map name as well. A start message written directly without a map
    // name gives "mp\\duel|" instead, as later tests show.
    EXPECT_EQ(p.hostShell.startedMaps, (std::vector<std::string>{"mp\\duel|mp\\duel"}));
    EXPECT_EQ(p.clientShell.startedMaps, (std::vector<std::string>{"mp\\duel|mp\\duel"}));
    EXPECT_EQ(secondShell.startedMaps, (std::vector<std::string>{"mp\\duel|mp\\duel"}));
}

// A start request while the host's game runs never restarts it: the asker is told to wait in the
// lobby (and from then on takes no world messages until the next start); a dedicated server's level
// without players is no game, and a start waits for [MultiPlayer] startPlayers clients.
TEST_F(SessionTest, StartRequestsNeverRestartARunningGame)
{
    p.hostOut.alsoTo.clear();  // the lobby state is the program's one layer's: one client here
    // The last two fields are the expected result. They are never both true, and both are false
    // when the lobby still waits for more players.
    struct Case {
        const char* name;
        bool dedicated;
        bool running;
        bool otherInGame;  // slot 2 took part in the running level's start
        int32_t startPlayers;
        bool started;
        bool toldInGame;
    };
    // Slots 1 and 2 are in use in every case, so the lobby starts when it waits for two players
    // but not for three. On the dedicated server it is slot 2's part in the running level that
    // turns a start into a refusal; a player's hosted game refuses without it.
    const Case cases[] = {
        {"a dedicated server's level without players", true, true, false, 1, true, false},
        {"a dedicated server's game with another player", true, true, true, 1, false, true},
        {"a player's hosted game", false, true, false, 1, false, true},
        {"the lobby", true, false, false, 1, true, false},
        {"the lobby waiting for three players", true, false, false, 3, false, false},
        {"the lobby with the two players it waits for", true, false, false, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool running = c.running;
        SessionCheckHooks hooks;
        // The hooks stay installed after the loop body ends but refer to its locals. Each case
        // replaces them, and the reset after the loop removes the last set.
        hooks.levelRunning = [&running] { return running; };
        hooks.startPlayers = [&c] { return c.startPlayers; };
        setSessionCheckHooks(hooks);
        // The lobby state is global too, and the case before may have left it set.
        netmsgSetLobbyOnly(nullptr);
        p.hostShell.dedicated = c.dedicated;
        p.hostShell.startedMaps.clear();
        p.clientShell.startedMaps.clear();
        for (int16_t slot : {int16_t(1), int16_t(2)}) {
            p.host.session().players[size_t(slot)].bSlotUsed = 1;
            p.host.session().players[size_t(slot)].bClientReady = 0;
        }
        // Marks slot 2 as having taken part in the level's start. The asker in slot 1 stays
        // unmarked, so its own request does not count as a game in progress.
        p.host.session().players[2].bClientReady = c.otherInGame ? 1 : 0;
        NetMsg<NETMSG_REQUESTSTARTSESSION> request;
        request.mapFileName.set("mp\\duel");
        ASSERT_TRUE(netmsgWrite(p.client, kI, request));
        p.client.flush(kI);
        runAll();
        // Host and client must agree: a start is carried out on both or on neither.
        EXPECT_EQ(p.hostShell.startedMaps.size(), c.started ? 1u : 0u);
        EXPECT_EQ(p.clientShell.startedMaps.size(), c.started ? 1u : 0u);
        // A started game's world messages count from the host's new world on.
        EXPECT_EQ(netmsgLobbyOnly(&p.client), c.toldInGame || c.started);
        if (c.toldInGame) {
            // The waiting player takes no world message of the running game, but the next start.
            EXPECT_FALSE(netmsgRunsInLobby(NETMSG_NW_UPDATE));
            NetMsg<NETMSG_STARTSESSION> start;
            start.mapFileName.set("mp\\duel");
            ASSERT_TRUE(netmsgWrite(p.host, kI, start));
            p.host.flush(kI);
            runAll();
            EXPECT_EQ(p.clientShell.startedMaps, (std::vector<std::string>{"mp\\duel|"}));
            EXPECT_TRUE(netmsgLobbyOnly(&p.client)) << "until the host's new world begins";
            // The start alone leaves the client in the lobby state; this message opens the host's
            // new world and ends it.
            ASSERT_TRUE(netmsgWrite(p.host, kI, NetMsg<NETMSG_DELETEALLOBJECTS>{}));
            p.host.flush(kI);
            runAll();
            EXPECT_FALSE(netmsgLobbyOnly(&p.client));
        }
    }
    setSessionCheckHooks({});
    netmsgSetLobbyOnly(nullptr);
}

// A restart's game begins with the host's new world (its object states): what the host sent of its
// last level before, still queued behind under its later stamps when the client gets round to its
// queue, never runs in the new game.
TEST_F(SessionTest, AStartDropsTheLastLevelsMessagesStillOnTheirWay)
{
    // Static so that the two actions can reach it without capturing anything. It keeps its
    // contents between runs of the test and is cleared for that reason.
    static std::vector<int32_t> seen;
    seen.clear();
    // Only the first client gets these recorders. Each supply message leaves its number in the
    // list, and the deletion of all objects leaves -1, so the list shows both what ran and in
    // which order.
    p.client.dispatcher().setAction(NetFamily::Client, NETMSG_SETPARTYSUPPLY, [](NetMsgContext& ctx) {
        NetMsg<NETMSG_SETPARTYSUPPLY> msg;
        if (netmsgReadReceived(ctx, msg))
            seen.push_back(msg.supply);
    });
    p.client.dispatcher().setAction(NetFamily::Client, NETMSG_DELETEALLOBJECTS,
                                    [](NetMsgContext&) { seen.push_back(-1); });
    netmsgSetLobbyOnly(&p.client);  // joined while the host's last level ran
    // Flushing after each write sends every message separately, under the host's tick of that
    // moment.
    auto scheduled = [&](int32_t tick, int16_t supply) {
        p.hostShell.tick = tick;
        ASSERT_TRUE(netmsgWrite(p.host, NetStream::Scheduled, NetMsg<NETMSG_SETPARTYSUPPLY>{1, supply}));
        p.host.flush(NetStream::Scheduled);
    };
    scheduled(900, 1);  // the last level before the start request
    NetMsg<NETMSG_STARTSESSION> start;
    start.mapFileName.set("mp\\duel");
    ASSERT_TRUE(netmsgWrite(p.host, kI, start));
    p.host.flush(kI);
    scheduled(910, 2);  // the last level runs on until the host's main loop starts the new one
    // The new level counts from 0 again, so its messages carry smaller stamps than the leftovers
    // at 900 and 910. The stamp alone cannot tell old from new.
    p.hostShell.tick = 0;
    ASSERT_TRUE(netmsgWrite(p.host, kI, NetMsg<NETMSG_DELETEALLOBJECTS>{}));
    ASSERT_TRUE(netmsgWrite(p.host, kI, NetMsg<NETMSG_SETPARTYSUPPLY>{1, 3}));
    p.host.flush(kI);
    scheduled(5, 4);  // the new level's first messages
    runAll();         // the client was busy: all of it waited in its queue
    // Supplies 1 and 2 belong to the last level, one sent before the start message and one after
    // it, and both are dropped. The deletion runs first, then 3 from the immediate stream and 4
    // from the scheduled one.
    EXPECT_EQ(seen, (std::vector<int32_t>{-1, 3, 4}));
    EXPECT_EQ(p.clientShell.startedMaps, (std::vector<std::string>{"mp\\duel|"}));
    EXPECT_FALSE(netmsgLobbyOnly(&p.client));
    netmsgSetLobbyOnly(nullptr);
}

TEST_F(SessionTest, ControlMessagesReachTheShellAndTheFader)
{
    p.clientShell.speed = 1.0f;
    ASSERT_TRUE(netmsgWrite(p.host, kI, NetMsg<NETMSG_SETGAMESPEED>{2.0f, 40}));
    ASSERT_TRUE(netmsgWrite(p.host, kI, NetMsg<NETMSG_FORCEINTERFACE>{1}));
    ASSERT_TRUE(netmsgWrite(p.host, kI, NetMsg<NETMSG_INITEND>{}));
    ASSERT_TRUE(netmsgWrite(p.host, kI, NetMsg<NETMSG_SCREENCMD>{3, 0x11223344, 250}));
    ASSERT_TRUE(netmsgWrite(p.host, kI, NetMsg<NETMSG_SETSCROLLPOS>{10, 20}));
    ASSERT_TRUE(netmsgWrite(p.host, kI, NetMsg<NETMSG_KILLSESSION>{}));
    p.host.flush(kI);
    runAll();
    EXPECT_EQ(p.clientShell.speed, 2.0f);
    EXPECT_EQ(p.clientShell.tick, 40);
    EXPECT_TRUE(p.clientShell.forcedInterface);
    EXPECT_FALSE(p.clientShell.levelInitialising);
    // The lowest byte of the colour sent moves to the top: 0x11223344 arrives as 0x44112233.
    EXPECT_EQ(g_screenFader.lTargetColor, 0x44112233u);
    // Half of the duration sent: 250 / 2 = 125.
    EXPECT_EQ(g_screenFader.m_fadeTicker.period, 125);
    EXPECT_EQ(p.clientShell.scrollX, 10);
    EXPECT_TRUE(p.clientShell.sessionKilled);

    // A client's pause request: the host pauses and answers with its own slot and tick.
    p.hostShell.tick = 99;
    // The request carries tick 0, so the 99 found on the client later must come from the host's
    // answer.
    ASSERT_TRUE(netmsgWrite(p.client, kI, NetMsg<NETMSG_PAUSEGAME>{1, 1, 0}));
    p.client.flush(kI);
    runAll();
    EXPECT_TRUE(p.hostShell.paused);
    // The host's answer waits in its buffer, so the client hears of the pause only after this
    // flush and another run.
    p.host.flush(kI);
    runAll();
    EXPECT_EQ(p.clientShell.tick, 99);
    EXPECT_TRUE(p.clientShell.paused) << "the host's pause stops the client's clock";
    // The middle field is the switch: 0 resumes, and the client takes over tick 120.
    ASSERT_TRUE(netmsgWrite(p.host, kI, NetMsg<NETMSG_PAUSEGAME>{0, 0, 120}));
    p.host.flush(kI);
    runAll();
    EXPECT_FALSE(p.clientShell.paused) << "and its resume starts it";
    EXPECT_EQ(p.clientShell.tick, 120);

    // A pause naming a player outside the table does nothing; each such message leaves a line.
    p.hostShell.paused = false;
    // The earlier request left the host paused, so the flag is cleared above to make a new pause
    // visible. Logging is switched on for the two expected lines.
    p.hostShell.logMode = 1;
    p.hostShell.log.clear();
    for (int16_t slot : {int16_t(9), int16_t(-1)})
        ASSERT_TRUE(netmsgWrite(p.client, kI, NetMsg<NETMSG_PAUSEGAME>{slot, 1, 0}));
    p.client.flush(kI);
    runAll();
    EXPECT_FALSE(p.hostShell.paused);
    // The lines name both the real sender, slot 1, and the slot the record claimed.
    for (const char* line : {"netmsg 0x0049 from slot 1 names slot 9: skipped\n",
                             "netmsg 0x0049 from slot 1 names slot -1: skipped\n"})
        EXPECT_NE(p.hostShell.log.find(line), std::string::npos) << p.hostShell.log;
}

// Each kind of screen command gives the client the colour and fade the host's fader took; kinds
// beyond 3 leave the client's fader alone.
TEST_F(SessionTest, ScreenCommandsGiveTheClientTheHostsColours)
{
    // The first three fields are sent, the last three expected. Kinds 0 to 2 send no colour or
    // duration, so their colours and the period of 2000 come from the receiving side. Kind 3 uses
    // what was sent, with half the duration: 600 gives 300. Kind 4 keeps the colour set beforehand
    // and a period of 0.
    const struct {
        int16_t kind;
        uint32_t rgba;
        int32_t duration;
        uint32_t start;
        uint32_t target;
        int32_t period;
    } cases[] = {
        {0, 0, 0, 0xFF000000u, 0xFF000000u, 0},
        {1, 0, 0, 0x80102030u, 0x00000000u, 2000},
        {2, 0, 0, 0x80102030u, 0xFF000000u, 2000},
        {3, 0x11223344u, 600, 0x80102030u, 0x44112233u, 300},
        {4, 0x11223344u, 600, 0x80102030u, 0x80102030u, 0},
    };
    for (const auto& c : cases) {
        // The fader is global and still holds the last case's fade. Setting it gives every case
        // the same starting colour.
        ScreenFaderSet(0x80102030u);
        ASSERT_TRUE(netmsgWrite(p.host, kI, NetMsg<NETMSG_SCREENCMD>{c.kind, int32_t(c.rgba), c.duration}));
        p.host.flush(kI);
        runAll();
        EXPECT_EQ(g_screenFader.lStartColor, c.start) << c.kind;
        EXPECT_EQ(g_screenFader.lTargetColor, c.target) << c.kind;
        EXPECT_EQ(g_screenFader.m_fadeTicker.period, c.period) << c.kind;
    }
}

}  // namespace
}  // namespace zq
