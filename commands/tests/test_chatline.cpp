// The chat line's rules: the shown texts, what a host and a client send, a client's line shown on
// the host at once and on the client after the host sends it back, and the lines the host drops.
#include "commands/session/chatline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/protocol/netmsgrecords.h"
#include "commands/session/sessionmessages.h"
#include "commands/tests/hostclientworlds.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/littleendian.h"
#include "zqgen_lib/tests/capturelog.h"

namespace zq {
namespace {

std::vector<std::string> g_lines;

void recordLine(const char* line)
{
    g_lines.emplace_back(line);
}

// The messages of the stream's unsent package (after its 6-byte header).
std::vector<uint8_t> pending(const CNetMsgLayer& layer, NetStream stream)
{
    const NetMsgWriteBuffer& buffer = layer.buffer(stream);
    return {buffer.bytes.begin() + kNetMsgHeaderSize, buffer.bytes.begin() + buffer.length};
}

TEST(ChatLineText, EachSenderShowsWithItsPartyDigit)
{
    NetPlayerTable players{};
    players[2].sParty = 3;
    players[2].name.set("Ann");
    players[4].sParty = 5;
    // A record whose name fills its field with no terminator (a peer's table may hold one).
    players[6].sParty = 7;
    std::memset(players[6].name.text, 'x', sizeof players[6].name.text);
    players[6].lAddress = 0x41414141;  // what follows the field in memory must not show
    const struct {
        int16_t slot;
        const char* text;
        std::string line;
    } cases[] = {
        {-1, "speed", "\\0 speed\n"},
        {2, "hi", "\\3<Ann> hi\n"},
        {4, "hi", "\\5<4> hi\n"},  // an empty name shows the slot
        {6, "hi", "\\7<" + std::string(34, 'x') + "> hi\n"},
        {2, "a\n\\8<Bob> b", "\\3<Ann> a \\8<Bob> b\n"},  // no line of someone else's
        {9, "hi", "\\0<9> hi\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chatLineText(players, c.slot, c.text), c.line) << c.slot;
}

class ChatLineTest : public test::HostClientWorlds {
public:
    void SetUp() override
    {
        HostClientWorlds::SetUp();
        installSessionMessages(p.host);
        installSessionMessages(p.client);
        for (CNetMsgLayer* layer : {&p.host, &p.client}) {
            NetPlayerTable& players = layer->session().players;
            players[0].sParty = 1;
            players[0].name.set("Host");
            players[1].sParty = 2;
            players[1].name.set("Guest");
        }
        g_lines.clear();
        setChatSink(&recordLine);
        test::CapturedLog::clear();
        setLogOutputHook(test::CapturedLog::hook);
    }
    void TearDown() override
    {
        setLogOutputHook(nullptr);
        setChatSink(nullptr);
        HostClientWorlds::TearDown();
    }
    // Runs what the client sent on the host.
    void hostReceives()
    {
        p.client.flush(NetStream::Immediate);
        p.host.processQueue(false);
    }
    int32_t chatSounds() const
    {
        int32_t n = 0;
        for (const std::string& call : test::CapturedLog::calls())
            n += call == "CSoundEngine::play 107\n";
        return n;
    }
};

TEST_F(ChatLineTest, AHostSendsTheLineScheduledAndShowsItAtOnce)
{
    ASSERT_TRUE(chatSend(p.host, kChatToAll, "hello"));
    EXPECT_EQ(g_lines, (std::vector<std::string>{"\\1<Host> hello\n"}));
    EXPECT_EQ(chatSounds(), 1);
    // Opcode 17, slot 0, everybody, 6 text bytes with the zero: the text's length + 9 in all.
    const std::vector<uint8_t> message = {0x11, 0, 0, 0, 0xFF, 0xFF, 6, 0, 'h', 'e', 'l', 'l', 'o', 0};
    EXPECT_EQ(pending(p.host, NetStream::Scheduled), message);
    EXPECT_TRUE(pending(p.host, NetStream::Immediate).empty());
    deliver();
    EXPECT_EQ(g_lines, (std::vector<std::string>{"\\1<Host> hello\n", "\\1<Host> hello\n"}));
}

TEST_F(ChatLineTest, TheOwnPartyModeAddressesTheLocalPlayersParty)
{
    ASSERT_TRUE(chatSend(p.client, kChatToParty, "us"));
    const std::vector<uint8_t> message = pending(p.client, NetStream::Immediate);
    ASSERT_GE(message.size(), 6u);
    EXPECT_EQ(int16_t(getLE16(message.data() + 2)), 1);  // the client's slot
    EXPECT_EQ(int16_t(getLE16(message.data() + 4)), 2);  // its party
}

TEST_F(ChatLineTest, NothingIsSentWithoutTextWithTheChatClosedOrOutsideASession)
{
    CNetMsgLayer single{&p.hostShell};
    const struct {
        CNetMsgLayer* layer;
        int16_t mode;
        const char* text;
    } cases[] = {
        {&p.host, kChatToAll, ""}, {&p.host, kChatToAll, nullptr}, {&p.client, kChatToAll, ""},
        {&p.host, kChatClosed, "hi"}, {&p.client, 3, "hi"},         {&single, kChatToAll, "hi"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(chatSend(*c.layer, c.mode, c.text));
        EXPECT_TRUE(pending(*c.layer, NetStream::Scheduled).empty());
        EXPECT_TRUE(pending(*c.layer, NetStream::Immediate).empty());
    }
    EXPECT_TRUE(g_lines.empty());
    EXPECT_EQ(chatSounds(), 0);
}

TEST_F(ChatLineTest, AClientsLineShowsOnTheHostAndOnTheClientAfterTheResend)
{
    ASSERT_TRUE(chatSend(p.client, kChatToAll, "gg"));
    EXPECT_TRUE(g_lines.empty());  // the client waits for the host's copy
    hostReceives();
    EXPECT_EQ(g_lines, (std::vector<std::string>{"\\2<Guest> gg\n"}));
    deliver();
    EXPECT_EQ(g_lines, (std::vector<std::string>{"\\2<Guest> gg\n", "\\2<Guest> gg\n"}));
    EXPECT_EQ(chatSounds(), 2);
}

TEST_F(ChatLineTest, TheHostDropsALineForAPartyOutsideMinusOneToEight)
{
    const struct {
        int16_t party;
        bool kept;
    } cases[] = {{-2, false}, {-1, true}, {0, true}, {8, true}, {9, false}, {-32768, false}, {32767, false}};
    for (const auto& c : cases) {
        g_lines.clear();
        NetMsg<NETMSG_TALKTO> talk;
        talk.senderSlot = 1;
        talk.party = c.party;
        talk.text.text = "x";
        ASSERT_TRUE(netmsgWrite(p.client, NetStream::Immediate, talk));
        hostReceives();
        // A kept line is sent on to everybody; a dropped one is neither shown nor sent.
        EXPECT_EQ(pending(p.host, NetStream::Scheduled).empty(), !c.kept) << c.party;
        if (!c.kept) {
            EXPECT_TRUE(g_lines.empty()) << c.party;
        }
        if (c.party == -1) {
            EXPECT_EQ(g_lines, (std::vector<std::string>{"\\2<Guest> x\n"}));
        }
        p.host.flush(NetStream::Scheduled);
        p.client.clearQueue();
    }
}

TEST_F(ChatLineTest, AnInformationLineCarriesItsMarkAndTheSound)
{
    chatPrintInfo("speed = 1.0...");
    EXPECT_EQ(g_lines, (std::vector<std::string>{"(i) speed = 1.0...\n"}));
    EXPECT_EQ(chatSounds(), 1);
}

}  // namespace
}  // namespace zq
