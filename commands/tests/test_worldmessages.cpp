// The party, world and presentation messages replayed from a host into a client: one row per
// opcode, values outside their tables, the opcodes that are only named, and the network update's
// errors.
#include "behaviour/economy/resnetworks.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partycolors.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgsessioncheck.h"
#include "commands/replication/worldmessages.h"
#include "commands/session/sessioncheck.h"
#include "commands/tests/netmsgpeers.h"
#include "hud/hudlogs.h"
#include "hud/screenfader.h"
#include "map/fog/fowmap.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/littleendian.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zq {
namespace {

// send() and deliver() have to use the same stream, because deliver() flushes just this one and a
// message written to another would stay with the host.
constexpr NetStream kS = NetStream::Scheduled;
// SetUp gives this party to player 1 in the client's session. Messages meant for one player's
// screen, such as the scroll centre, are checked against it: party 3 is acted on, party 4 is not.
constexpr int16_t kLocalParty = 3;

// Texts of the errors raised while a test runs. SetUp empties it, so a test can prove that nothing
// was raised by finding it empty.
std::vector<std::string> g_raised;

// Stands in for the normal error handler between SetUp and TearDown, so a raised error becomes a
// string to compare.
void recordRaise(const _string& message, bool)
{
    g_raised.emplace_back(message.c_str());
}

// Host and client run in one process and share the global tables such as g_parties and
// g_partyRelations. The tests therefore write messages straight to the host's stream instead of
// calling setters, so a changed table shows that a receiver ran.
class WorldMessages : public ::testing::Test {
public:
    // Must stand being run repeatedly on the same peers, since the opcode table calls it again for
    // each row. It puts the shared party records back to zero so that a stored value can be told
    // from a leftover.
    void SetUp() override
    {
        installWorldMessages(p.host);
        installWorldMessages(p.client);
        p.client.session().players[1].sParty = kLocalParty;
        for (_PARTY& party : g_parties) {
            party.sSupply = party.sSupplyBound = party.sRace = party.sPowerSupply = 0;
            party.unitsForFree.clear();
        }
        g_partyRelations.reset();
        HudLogsClear();
        g_gameDialog.bFrozen = false;
        g_raised.clear();
        _exception::setHandler(&recordRaise);
    }
    // The globals outlive the fixture, so what a test changed is put back here: the handler, the
    // resource networks, the party colours, the refresh bits and the logs.
    void TearDown() override
    {
        _exception::setHandler(nullptr);
        resNetworks().deleteAll();
        for (int32_t party = 0; party < kPartyRecordCount; ++party)
            g_partyColors[party] = partyColorDefault(party);
        g_interfaceRefresh = 0;
        HudLogsClear();
    }

    template <uint16_t Op>
    void send(const NetMsg<Op>& msg)
    {
        // A failed ASSERT returns from send() alone. The calling test goes on and fails later at
        // its own checks as well.
        ASSERT_TRUE(netmsgWrite(p.host, kS, msg));
    }
    // Flushes what the host wrote and runs it on the client.
    void deliver()
    {
        // The order matters: the client has nothing to process until the host's written messages
        // have been flushed to it.
        p.host.flush(kS);
        p.client.processQueue(false);
    }

    test::Peers p{1};
};

TEST_F(WorldMessages, EachOpcodeReachesItsReceiver)
{
    // One case of the table: send writes the messages through the fixture it is handed, and check
    // looks at the result after delivery. The check receives the client's shell because camera,
    // scroll and cinema calls are recorded there, while the other cases read globals.
    struct Row {
        const char* name;
        std::function<void(WorldMessages&)> send;
        std::function<bool(const test::FakeShell&)> check;
    };
    const auto text = [](const char* t) { return NetVarText{t}; };
    const Row rows[] = {
        {"supply", [](WorldMessages& t) { t.send(NetMsg<NETMSG_SETPARTYSUPPLY>{3, 40}); },
         [](const test::FakeShell&) { return g_parties[3].sSupply == 40; }},
        {"supply bound", [](WorldMessages& t) { t.send(NetMsg<NETMSG_SETPARTYSUPPLYBOUND>{3, 12}); },
         [](const test::FakeShell&) { return g_parties[3].sSupplyBound == 12; }},
        {"relation", [](WorldMessages& t) { t.send(NetMsg<NETMSG_SETPARTYRELATION>{2, 5, 32}); },
         [](const test::FakeShell&) { return g_partyRelations.get(2, 5) == 32; }},
        {"race", [](WorldMessages& t) { t.send(NetMsg<NETMSG_SETPARTYRACE>{4, 2}); },
         [](const test::FakeShell&) { return g_parties[4].sRace == 2; }},
        {"power supply", [](WorldMessages& t) { t.send(NetMsg<NETMSG_SETPARTYPOWERSUPPLY>{4, 9}); },
         [](const test::FakeShell&) { return g_parties[4].sPowerSupply == 9; }},
        {"colour", [](WorldMessages& t) { t.send(NetMsg<NETMSG_PARTYCOLORSSET>{6, int32_t(0xFF112233)}); },
         [](const test::FakeShell&) { return g_partyColors[6] == 0xFF112233; }},
        {"colours reset",
         [](WorldMessages& t) {
             // Spoils the colour first. It already holds its default after TearDown, so without
             // this the check would pass even if the reset message did nothing.
             g_partyColors[7] = 0xFFFFFFFF;
             t.send(NetMsg<NETMSG_PARTYCOLORSRESET>{});
         },
         [](const test::FakeShell&) { return g_partyColors[7] == partyColorDefault(7); }},
        {"units for free", [](WorldMessages& t) { t.send(NetMsg<NETMSG_ADDUNITSFORFREE>{1, 77}); },
         [](const test::FakeShell&) { return g_parties[1].unitsForFree == std::vector<int16_t>{77}; }},
        {"resources",
         [](WorldMessages& t) {
             // A bit is set beforehand to show that the receiver adds to the mask instead of
             // replacing it: 0x001 combined with 0x400 gives the expected 0x401.
             g_interfaceRefresh = 1;
             t.send(NetMsg<NETMSG_SETPARTYRESOURCES>{kLocalParty, {}});
         },
         [](const test::FakeShell&) { return g_interfaceRefresh == 0x401; }},
        {"scroll centre", [](WorldMessages& t) { t.send(NetMsg<NETMSG_SETSCROLLCENTERPOS>{kLocalParty, 300, 200}); },
         [](const test::FakeShell& s) { return s.presentation == std::vector<std::string>{"centre 300,200"}; }},
        {"camera", [](WorldMessages& t) { t.send(NetMsg<NETMSG_CAMERAMOVETO>{500, 600}); },
         [](const test::FakeShell& s) { return s.presentation == std::vector<std::string>{"camera 500,600"}; }},
        {"cinema bars",
         [](WorldMessages& t) {
             // Modes 1 and 0 show and hide the bars, and adding 100 makes the same change instant.
             // The check compares the whole list, so the order of the calls counts too.
             for (int16_t mode : {1, 0, 100, 101})
                 t.send(NetMsg<NETMSG_SETCINESCOPE>{mode});
         },
         [](const test::FakeShell& s) {
             return s.presentation == std::vector<std::string>{"cinescope show", "cinescope hide",
                                                               "cinescope hide instant", "cinescope show instant"};
         }},
        {"log rows",
         [&text](WorldMessages& t) {
             // Logs 0, 1, 2 and 5 each gain exactly one row. The rows sent to 3 and 4 must not
             // turn up in any of these four, which the exact comparisons would reveal.
             for (int16_t log : {0, 1, 2, 3, 4, 5})
                 t.send(NetMsg<NETMSG_CONTENTLOG_ADDROW>{log, text(("row " + std::to_string(log)).c_str())});
         },
         [](const test::FakeShell&) {
             return g_gameLog.rows() == std::vector<std::string>{"row 0"} && g_gameDialog.rowCount() == 1 &&
                    g_mapProgress.rows() == std::vector<std::string>{"row 2"} &&
                    g_gameLogPersistent.rows() == std::vector<std::string>{"row 5"};
         }},
        {"dialog icon", [](WorldMessages& t) { t.send(NetMsg<NETMSG_DIALOG_SETICON>{3}); },
         [](const test::FakeShell&) { return g_gameDialog.sIcon == 3; }},
        {"log clear",
         [&text](WorldMessages& t) {
             // The row is added first so that the clear has something to remove.
             t.send(NetMsg<NETMSG_CONTENTLOG_ADDROW>{2, text("gone")});
             t.send(NetMsg<NETMSG_CONTENTLOG_CLEAR>{2});
         },
         [](const test::FakeShell&) { return g_mapProgress.rowCount() == 0; }},
        {"log dismiss",
         [&text](WorldMessages& t) {
             // Dismissing differs from clearing: the row stays in the log with its timer at 0, so
             // the expected timer list has one entry and is not empty.
             t.send(NetMsg<NETMSG_CONTENTLOG_ADDROW>{2, text("fading")});
             t.send(NetMsg<NETMSG_CONTENTLOG_DISMISS>{2});
         },
         [](const test::FakeShell&) { return g_mapProgress.rowTimers() == std::vector<int32_t>{0}; }},
        {"log freeze", [](WorldMessages& t) { t.send(NetMsg<NETMSG_CONTENTLOG_FREEZE>{1, 1}); },
         [](const test::FakeShell&) { return g_gameDialog.bFrozen; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from fresh globals. The framework has already run SetUp once and will
        // run TearDown after the last row, so calling them in this order keeps the two paired.
        TearDown();
        SetUp();
        // The peers are not rebuilt between rows, so calls recorded by an earlier row would
        // otherwise still be in the list and break the exact comparison.
        p.clientShell.presentation.clear();
        row.send(*this);
        deliver();
        EXPECT_TRUE(row.check(p.clientShell));
    }
}

// Bad messages come first and a good one last, all in one delivery. The supply of party 8 reaching
// 41 shows that the client carried on past the ones it refused.
TEST_F(WorldMessages, ValuesOutsideTheirTablesSkipOnlyTheirMessage)
{
    send(NetMsg<NETMSG_SETPARTYSUPPLY>{9, 40});
    send(NetMsg<NETMSG_SETPARTYRELATION>{1, 2, 256});
    send(NetMsg<NETMSG_PARTYCOLORSSET>{-1, 5});
    // Party 4 is a valid number but not the client's own, so this one is ignored for its addressee
    // and not for its range.
    send(NetMsg<NETMSG_SETSCROLLCENTERPOS>{kLocalParty + 1, 1, 1});
    send(NetMsg<NETMSG_CONTENTLOG_ADDROW>{1, NetVarText{std::string(200, 'x')}});
    send(NetMsg<NETMSG_SETPARTYSUPPLY>{8, 41});
    deliver();
    EXPECT_EQ(g_parties[8].sSupply, 41);
    // Compares with a newly built matrix, so the test holds whatever the default relation between
    // parties 1 and 2 is.
    EXPECT_EQ(g_partyRelations.get(1, 2), CPartyRelations().get(1, 2));
    EXPECT_TRUE(p.clientShell.presentation.empty());
    // A row text keeps at most 89 characters.
    ASSERT_EQ(g_gameDialog.rowCount(), 1);
    EXPECT_EQ(g_gameDialog.rows()[0], std::string(89, 'x'));
}

// Runs the other way round, from client to host. The host accepts a race for the sender's own
// party and drops one for another party.
TEST_F(WorldMessages, OnlyTheSendersOwnPartyRaceIsTakenFromAClient)
{
    // The host goes by its own session record of the sender, not by the party named in the
    // message. With party 2 recorded here, the message for 5 leaves race 0 and the one for 2
    // stores 4.
    p.host.session().players[1].sParty = 2;
    ASSERT_TRUE(netmsgWrite(p.client, NetStream::Immediate, NetMsg<NETMSG_SETPARTYRACE>{5, 3}));
    ASSERT_TRUE(netmsgWrite(p.client, NetStream::Immediate, NetMsg<NETMSG_SETPARTYRACE>{2, 4}));
    p.client.flush(NetStream::Immediate);
    p.host.processQueue(false);
    EXPECT_EQ(g_parties[5].sRace, 0);
    EXPECT_EQ(g_parties[2].sRace, 4);
}

TEST_F(WorldMessages, NamedOnlyOpcodesAreSkippedWithoutDisturbingTheNext)
{
    // For each opcode the client has to step over exactly the right number of bytes, or the
    // message behind it would be read from the wrong place.
    for (const uint16_t opcode : {80, 81, 603, 604, 605, 606, 803, 2000}) {
        SCOPED_TRACE(opcode);
        const NetMsgCatalogueRow* row = netmsgCatalogueRow(opcode);
        // Two bytes of opcode plus the payload size from the catalogue, so a payload of 4 makes 6
        // bytes. An opcode without a catalogue row gets no payload. The 0xEE filler is overwritten
        // only where the opcode goes.
        std::vector<uint8_t> messages(2 + size_t(row ? row->payloadSize : 0), 0xEE);
        putLE16(messages.data(), opcode);
        // Written by hand as little-endian 16-bit values: opcode 41, party 2, supply 0x21, which
        // is 33.
        const std::vector<uint8_t> supply = {41, 0, 2, 0, 0x21, 0};  // NETMSG_SETPARTYSUPPLY 2, 33
        messages.insert(messages.end(), supply.begin(), supply.end());
        // The previous pass left 33 here, which would hide a lost message.
        g_parties[2].sSupply = 0;
        const std::vector<uint8_t> package = test::package(0, messages);
        // The package goes directly into the client's receive, bypassing the host's writer, so the
        // test controls each byte.
        ASSERT_TRUE(p.client.receive(package.data(), int32_t(package.size()), -1));
        p.client.processQueue(false);
        EXPECT_EQ(g_parties[2].sSupply, 33);
    }
}

TEST_F(WorldMessages, FogOpensOnlyForTheLocalPartyAndTheWorldResets)
{
    createFowMaps(1024, 1024);
    // Both parties get a fog map, so that party 4 staying dark is a real result and can be queried
    // below.
    enableParty(kLocalParty, true);
    enableParty(kLocalParty + 1, true);
    send(NetMsg<NETMSG_OPENFOW>{kLocalParty, 512, 512, 200, 1});
    send(NetMsg<NETMSG_OPENFOW>{kLocalParty + 1, 512, 512, 200, 1});
    // Party 12 has no fog map here; the message must be passed over without stopping the delete
    // that follows.
    send(NetMsg<NETMSG_OPENFOW>{12, 512, 512, 200, 1});
    CObjectWorld world;
    world.setUpPools();
    // Moves the counter away from its start, so that its return to kFirstUniqueId can only come
    // from the delete message.
    world.uniqueIdCounter = kFirstUniqueId + 50;
    setObjectWorld(&world);
    send(NetMsg<NETMSG_DELETEALLOBJECTS>{});
    deliver();
    // The world is a local object, so the global pointer to it must be dropped before the test
    // ends.
    setObjectWorld(nullptr);
    EXPECT_FALSE(partyFowMap(kLocalParty)->isDarkAt(512, 512));
    EXPECT_TRUE(partyFowMap(kLocalParty + 1)->isDarkAt(512, 512));
    EXPECT_EQ(world.uniqueIdCounter, kFirstUniqueId);
    // TearDown does not undo enableParty, so the test does it itself.
    enableParty(kLocalParty, false);
    enableParty(kLocalParty + 1, false);
}

// A network the client lacks is a desync: reported once (to the host, with the tick) and the
// session left once, however many messages follow; no error is raised (no box in the frame).
TEST_F(WorldMessages, NetworkUpdateStoresAmountsOrReportsOneDesyncForMissingNetworks)
{
    std::vector<std::string> left;
    SessionCheckHooks hooks;
    // The hook holds a reference to the local list, which is why the hooks are emptied again at
    // the end of the test.
    hooks.leaveOnDesync = [&left](const char* reason) { left.emplace_back(reason); };
    setSessionCheckHooks(hooks);
    resetSessionDesync();
    installSessionChecks(p.host);
    auto first = std::make_unique<CResNetwork>();
    first->sNr = 0;
    resNetworks().place(std::move(first));
    // Growing to two slots leaves slot 1 in range but empty. Update 1 therefore meets an empty
    // slot and update 7 an index past the end, the two ways a network can be missing.
    resNetworks().setSize(2);
    // 4000 ms divided by the 40 ms level tick gives the 100 expected in the report.
    p.clientShell.tick = 4000;
    send(NetMsg<NETMSG_NW_UPDATE>{0, 1.5f, 2.0f, 3.0f, 4.0f});
    send(NetMsg<NETMSG_NW_UPDATE>{1, 1.0f, 1.0f, 1.0f, 1.0f});
    send(NetMsg<NETMSG_NW_UPDATE>{7, 1.0f, 1.0f, 1.0f, 1.0f});
    deliver();
    EXPECT_EQ(resNetworks().network(0)->stock, _PRICE(1.5f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(resNetworks().size(), 2) << "a missing network is not made";
    EXPECT_TRUE(g_raised.empty());
    EXPECT_EQ(left, (std::vector<std::string>{"NETMSG_NW_UPDATE: nw 1 = 0 on client (clientNWs: 0-1)"}));
    // Both failed updates are counted, although the session is left once and a single report goes
    // out, for network 1, which failed first.
    EXPECT_EQ(sessionDesyncCount(), 2);
    ASSERT_EQ(p.clientOut.sent.size(), 1u) << "one report to the host";
    NetMsg<NETMSG_DESYNCREPORT> report;
    // The message body lies between the package header and two trailing bytes, so both are taken
    // off the length before reading.
    ASSERT_TRUE(netmsgRead(p.clientOut.sent[0].data() + kNetMsgHeaderSize,
                           int32_t(p.clientOut.sent[0].size()) - kNetMsgHeaderSize - 2, report));
    EXPECT_EQ(report.slot, 1);
    EXPECT_EQ(report.tick, 100) << "the level tick of 40 ms";
    EXPECT_STREQ(report.text.c_str(), "NETMSG_NW_UPDATE: nw 1 = 0 on client (clientNWs: 0-1)");
    setSessionCheckHooks({});
    resetSessionDesync();
}

}  // namespace
}  // namespace zq
