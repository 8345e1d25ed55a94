// The catalogue's sizes and the record codecs: every message round-trips, golden bytes, checked reads.
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgsessioncheck.h"
#include "commands/tests/fakeshell.h"

#include <gtest/gtest.h>

#include <vector>

namespace zq {
namespace {

// Gives every field of a record a value that differs from its neighbours'.
struct Filler {
    int32_t seed = 1;

    template <typename T>
    void fill(T& v)
    {
        // A record of an integer, a float and an integer gets 37, 2.5 and 111. The cast narrows: a
        // seventh field of one unsigned byte gets 259, stored as 3.
        if constexpr (std::is_same_v<T, float>)
            v = float(seed++) + 0.5f;
        else
            v = T(seed++ * 37);
    }
    template <int N>
    void fill(NetText<N>& v)
    {
        v.set("text field");
    }
    template <size_t N>
    void fill(std::array<uint8_t, N>& v)
    {
        for (size_t i = 0; i < N; ++i)
            v[i] = uint8_t(i * 7 + 1);
    }
    void fill(NetVarText& v) { v.text = "variable text"; }
    // The zero in the middle would cut the data short if a codec stopped at a terminator.
    void fill(NetVarBytes& v) { v.bytes = {1, 2, 0, 4}; }
    void fill(NetList<NetPoint16>& v) { v.items = {{1, 2}, {-3, 4}}; }
    void fill(NetList<NetObjRef>& v) { v.items = {{5, 123456}, {-1, 0}, {8191, -7}}; }
    void fill(NetList<int16_t>& v) { v.items = {7, -1, 300}; }
};

// Returns one message as it stands in the write buffer, opcode included, without package header or
// end mark. The reset puts it directly behind the header, so nothing written earlier on the shared
// layer gets into the result. The counter is back at 0 only when the message has reached its full
// size.
std::vector<uint8_t> encode(CNetMsgLayer& layer, auto record)
{
    layer.reset(NetStream::Immediate);
    EXPECT_TRUE(netmsgWrite(layer, NetStream::Immediate, record));
    const NetMsgWriteBuffer& b = layer.buffer(NetStream::Immediate);
    EXPECT_EQ(b.counted, 0) << "message left open";
    return {b.bytes.begin() + kNetMsgHeaderSize, b.bytes.begin() + b.length};
}

// Compares encoded bytes instead of records, so the record types need no equality operator. A
// field the reader loses would come out with its default in the second encoding.
template <uint16_t Op>
void roundTrip(CNetMsgLayer& layer)
{
    SCOPED_TRACE(Op);
    NetMsg<Op> record;
    Filler filler;
    // The comma fold fills the fields from left to right, in the order fields() lists them, and
    // through references, so the record itself changes.
    std::apply([&](auto&... f) { (filler.fill(f), ...); }, record.fields());
    const std::vector<uint8_t> bytes = encode(layer, record);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(int32_t(bytes.size()), netmsgPayloadSize(bytes.data()) + 2);
    EXPECT_EQ(int32_t(bytes.size()), netmsgMessageLength(bytes.data(), int32_t(bytes.size())));
    NetMsg<Op> back;
    ASSERT_TRUE(netmsgRead(bytes.data(), int32_t(bytes.size()), back));
    EXPECT_EQ(encode(layer, back), bytes);
    if (bytes.size() > 2) {
        NetMsg<Op> cut;
        EXPECT_FALSE(netmsgRead(bytes.data(), int32_t(bytes.size()) - 1, cut)) << "a cut message must not read";
    }
}

template <uint16_t... Ops>
void roundTripAll(CNetMsgLayer& layer, std::integer_sequence<uint16_t, Ops...>)
{
    (roundTrip<Ops>(layer), ...);
}

TEST(NetMsgCatalogue, EveryMessageRoundTripsAtItsCatalogueSize)
{
    test::FakeShell shell;
    CNetMsgLayer layer(&shell);
    roundTripAll(layer, NetMsgCatalogueOpcodes{});
    roundTripAll(layer, NetMsgSessionCheckOpcodes{});
    int32_t rows = 0;
    netmsgCatalogueRows(rows);
    // The two opcode lists together must be as long as the catalogue, so a row added without its
    // opcode in either list fails here instead of going untested.
    EXPECT_EQ(int32_t(NetMsgCatalogueOpcodes::size() + NetMsgSessionCheckOpcodes::size()), rows);
}

TEST(NetMsgCatalogue, SizesOfFixedAndCountedOpcodes)
{
    struct Case {
        std::vector<uint8_t> msg;
        int32_t payload;
    };
    // Counted cases stop right after their count, since the size follows from the count alone.
    // TALKTO has sender, party and count in 6 bytes, plus 3 of text: 9. Navigation points take 4
    // bytes each, 2 + 2 * 4 = 10, and preselected objects 6 each, 4 + 3 * 6 = 22. An unknown
    // opcode gives 0, while -1 marks a bad count.
    const Case cases[] = {
        {{0x01, 0x00}, 608},                                             // player table
        {{0x03, 0x00}, 78},                                              // one player record
        {{0x09, 0x00}, 512},                                             // two map texts
        {{0x2E, 0x00}, 143},                                             // build complex
        {{0x36, 0x00}, 20},                                              // shot with height change
        {{0x11, 0x00, 0, 0, 0xFF, 0xFF, 3, 0}, 9},                       // TALKTO, 3 text bytes
        {{0xAA, 0x00, 2, 0}, 10},                                        // two navigation points
        {{0xDC, 0x00, 0, 0, 3, 0}, 22},                                  // three preselected objects
        {{0x26, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0}, 17},          // stream file name of 5
        {{0x11, 0x00, 0, 0, 0, 0, 0xFF, 0xFF}, -1},                      // negative count
        {{0x34, 0x12}, 0},                                               // unknown opcode
        {{0x05, 0x80}, 0},                                               // object prefix
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg[0] | (c.msg[1] << 8));
        EXPECT_EQ(netmsgPayloadSize(c.msg.data()), c.payload);
    }
}

TEST(NetMsgCatalogue, TalkToFromSlotZeroToEverybodyHasItsGoldenBytes)
{
    test::FakeShell shell;
    CNetMsgLayer layer(&shell);
    NetMsg<NETMSG_TALKTO> talk;
    talk.senderSlot = 0;
    talk.party = -1;
    talk.text.text = "hi";
    // Opcode, sender 0, party -1 as FF FF, then a count of 3 for "hi": the terminator is counted
    // and sent.
    const std::vector<uint8_t> expected = {0x11, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x68, 0x69, 0x00};
    EXPECT_EQ(encode(layer, talk), expected);
}

TEST(NetMsgCatalogue, TextsStayInsideTheirFieldAndTerminated)
{
    test::FakeShell shell;
    CNetMsgLayer layer(&shell);
    NetMsg<NETMSG_SETSESSIONNAME> name;
    std::memset(name.sessionName.text, 'x', sizeof name.sessionName.text);  // unterminated
    const std::vector<uint8_t> bytes = encode(layer, name);
    // Two opcode bytes and a 64-byte field. The writer gives up the last of the 64 characters for
    // the terminator, leaving 63.
    ASSERT_EQ(bytes.size(), 66u);
    EXPECT_EQ(bytes[65], 0);
    EXPECT_EQ(bytes[64], 'x');

    std::vector<uint8_t> forged = bytes;
    forged[65] = 'y';  // a peer's unterminated text
    NetMsg<NETMSG_SETSESSIONNAME> read;
    ASSERT_TRUE(netmsgRead(forged.data(), int32_t(forged.size()), read));
    EXPECT_EQ(std::strlen(read.sessionName.c_str()), 63u);
}

TEST(NetMsgCatalogue, ReaderRefusesNegativeCountsAndCountsPastTheEnd)
{
    // FF FF reads as a count of -1. In the second message the count asks for 9 bytes behind the
    // first 8, so 17 in all, but the array holds 11.
    const uint8_t negative[] = {0x11, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t beyond[] = {0x11, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x09, 0x00, 'h', 'i', 0};
    NetMsg<NETMSG_TALKTO> talk;
    EXPECT_FALSE(netmsgRead(negative, int32_t(sizeof negative), talk));
    EXPECT_FALSE(netmsgRead(beyond, int32_t(sizeof beyond), talk));
    EXPECT_EQ(netmsgMessageLength(negative, int32_t(sizeof negative)), -1);
    EXPECT_EQ(netmsgMessageLength(beyond, int32_t(sizeof beyond)), -1);
}

TEST(NetMsgCatalogue, PlayerRecordWritesItsPaddingAsZero)
{
    _NETPLAYER player;
    player.sParty = 3;
    player.name.set("a name that is far too long to fit in thirty-four bytes");
    player.sInputMode = 1;
    player.lInputModeTimer = 30000;
    uint8_t bytes[kNetPlayerRecordSize];
    // A fill other than zero, so that padding the encoder leaves untouched would show as 0xAB.
    std::memset(bytes, 0xAB, sizeof bytes);
    netPlayerEncode(player, bytes);
    EXPECT_EQ(bytes[42], 0);
    EXPECT_EQ(bytes[43], 0);
    EXPECT_EQ(bytes[50], 0);
    EXPECT_EQ(bytes[51], 0);
    EXPECT_EQ(bytes[35], 0);
    EXPECT_EQ(bytes[70], 1);
    // Byte 35 is the last of the 34 name bytes, which begin at byte 2; the text must still end
    // after 33 characters.
    bytes[35] = 'z';  // an unterminated name from a peer
    const _NETPLAYER back = netPlayerDecode(bytes);
    EXPECT_EQ(std::strlen(back.name.c_str()), 33u);
    EXPECT_EQ(back.sParty, 3);
    EXPECT_EQ(back.lInputModeTimer, 30000);
}

}  // namespace
}  // namespace zq
