/*
 * Covers a binary stream that writes and reads through one shared position, including damaged
 * input, copying, and error reports through the exception handler. Writes leave the position
 * behind the data, so tests rewind before reading back. Texts are stored as a two-byte length
 * followed by their characters, and marks are such texts compared with an expected word. A stream
 * built over outside bytes is read-only, whereas its copies own their buffer and can grow.
 */
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/datastream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using zq::_datastream;

namespace {

std::vector<uint8_t> bytesOf(const _datastream& s)
{
    return std::vector<uint8_t>(s.getData(), s.getData() + s.getSize());
}

}  // namespace

TEST(DataStream, TextsAreLengthPrefixed)
{
    // The argument is the grow step; eight bytes are written, so the buffer has to grow beyond a
    // single step of 4.
    _datastream s(4);
    s.writeText("ab").writeText(nullptr).writeText("");
    // The length comes low byte first and no terminator is stored. A null pointer is written like
    // an empty text, as length 0.
    EXPECT_EQ(bytesOf(s), (std::vector<uint8_t>{0x02, 0x00, 0x61, 0x62, 0x00, 0x00, 0x00, 0x00}));
    s.rewind();
    // The buffer starts with other characters so that a read which forgets the terminator shows
    // up.
    char text[8] = "junk";
    EXPECT_TRUE(s.readText(text));
    EXPECT_STREQ(text, "ab");
    EXPECT_TRUE(s.readText(text));
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(s.readText(text));
    EXPECT_EQ(s.getRemaining(), 0);
}

TEST(DataStream, OperatorsRoundTrip)
{
    _datastream s(16);
    const char block[3] = {'x', 'y', 'z'};
    s << int32_t(-1) << uint32_t(7) << int16_t(-2) << uint16_t(65535) << int8_t(-3) << uint8_t(250) << true
      << 2.25f << _datastream::block{block, 3};
    EXPECT_EQ(s.getSize(), 4 + 4 + 2 + 2 + 1 + 1 + 1 + 4 + 3);
    s.rewind();
    int32_t a;
    uint32_t b;
    int16_t c;
    uint16_t d;
    int8_t e;
    uint8_t f;
    bool g;
    float h;
    char out[3];
    // Values carry no type tags in the stream, so they must be read with the same types and in the
    // same order as they were written.
    s >> a >> b >> c >> d >> e >> f >> g >> h >> _datastream::blockOut{out, 3};
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, 7u);
    EXPECT_EQ(c, -2);
    EXPECT_EQ(d, 65535);
    EXPECT_EQ(e, -3);
    EXPECT_EQ(f, 250);
    EXPECT_TRUE(g);
    EXPECT_EQ(h, 2.25f);
    EXPECT_EQ(std::memcmp(out, "xyz", 3), 0);
    EXPECT_FALSE(s.hasFailed());
}

TEST(DataStream, MarksCatchLayoutMismatches)
{
    _datastream s(32);
    s.writeText("map").writeText("mop").writeText("ma");
    s.rewind();
    EXPECT_TRUE(s.checkMark("map"));
    // Each three-letter mark takes 2 + 3 = 5 bytes, so the marks start at 0, 5 and 10. A match
    // moves past the whole mark, while a mismatch stops after the length, at 5 + 2 = 7.
    EXPECT_EQ(s.getPosition(), 5);
    EXPECT_FALSE(s.checkMark("map"));
    EXPECT_EQ(s.getPosition(), 7);  // right after the length word
    s.seek(10);
    EXPECT_FALSE(s.checkMark("map"));  // shorter stored mark
    EXPECT_EQ(s.getPosition(), 12);

    // A mark whose length points past the end is refused without reading beyond the data.
    const uint8_t cut[4] = {0x03, 0x00, 'm', 'a'};
    _datastream r(cut, 4);
    EXPECT_FALSE(r.checkMark("map"));
    EXPECT_EQ(r.getPosition(), 2);
}

TEST(DataStream, DamagedTextLengthsNeverReadPastTheData)
{
    struct Case {
        std::vector<uint8_t> bytes;
        bool ok;
        const char* text;
    };
    // The target holds four characters, so at most three plus the terminator fit. A length of 6
    // with all six bytes present therefore still fails, yet yields "abc". Length bytes 0xff 0xff
    // read as -1 in a signed short.
    const Case cases[] = {
        {{0x05, 0x00, 'a', 'b'}, false, ""},             // longer than what remains
        {{0xff, 0xff, 'a', 'b'}, false, ""},             // negative
        {{0x01}, false, ""},                             // no room for the length
        {{0x06, 0x00, 'a', 'b', 'c', 'd', 'e', 'f'}, false, "abc"},  // cut to the caller's buffer
        {{0x03, 0x00, 'a', 'b', 'c'}, true, "abc"},
    };
    for (const Case& c : cases) {
        _datastream s(c.bytes.data(), int32_t(c.bytes.size()));
        char text[4] = "zzz";
        EXPECT_EQ(s.readText(text), c.ok);
        EXPECT_STREQ(text, c.text);
        // The position ends behind the data in failed cases too, so nothing more can be read from
        // a damaged text.
        EXPECT_EQ(s.getPosition(), int32_t(c.bytes.size()));
        EXPECT_EQ(s.hasFailed(), !c.ok);
    }
}

TEST(DataStream, CopiesAreOwned)
{
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    _datastream external(bytes, 6);
    // Moves the position to 2, which shows that a copy takes over the read position along with the
    // bytes.
    external.readShort();
    _datastream copy(external);
    EXPECT_FALSE(copy.isExternal());
    EXPECT_EQ(copy.getGrowStep(), _datastream::kCopyGrowStep);
    EXPECT_EQ(copy.getPosition(), 2);
    EXPECT_EQ(copy.getSize(), 6);
    copy.seekEnd();
    copy << int32_t(9);
    EXPECT_EQ(copy.getSize(), 10);
    // The copied buffer holds exactly 6 bytes; adding 4 needs 10, which costs one grow step of 128
    // and gives 134.
    EXPECT_EQ(copy.getCapacity(), 6 + 128);
    EXPECT_FALSE(copy.hasFailed());

    _datastream assigned(4);
    assigned = external;  // takes the grow step as it is
    EXPECT_FALSE(assigned.isExternal());
    EXPECT_EQ(assigned.getGrowStep(), 0);
    EXPECT_EQ(std::memcmp(assigned.getData(), bytes, 6), 0);
    EXPECT_TRUE(assigned.matchesStart(bytes, 6));
    // The stream has six bytes, and so does the array, so the size must be compared before any
    // seventh byte is touched.
    EXPECT_FALSE(assigned.matchesStart(bytes, 7));

    _datastream owned(8);
    owned << int32_t(5);
    _datastream second(owned);
    EXPECT_EQ(second.getGrowStep(), 8);
}

TEST(DataStream, SetValueMakesASingleValueStream)
{
    _datastream s(128);
    for (int i = 0; i < 25; ++i)
        s << int32_t(i);
    ASSERT_EQ(s.getSize(), 100);
    // Setting a value replaces the 100 bytes already written instead of appending to them.
    s.setULong(0xCAFEBABE);
    EXPECT_EQ(s.getSize(), 4);
    s.rewind();
    EXPECT_EQ(s.readULong(), 0xCAFEBABE);
    s.setShort(-5);
    EXPECT_EQ(s.getSize(), 2);
    s.setUShort(7);
    EXPECT_EQ(bytesOf(s), (std::vector<uint8_t>{7, 0}));

    zq::writeGlobalStreamLong(42);
    EXPECT_EQ(zq::getGlobalStream().getSize(), 4);
    zq::getGlobalStream().rewind();
    EXPECT_EQ(zq::getGlobalStream().readLong(), 42);
}

TEST(DataStream, OverlongTextsAreCutToTheLengthLimit)
{
    std::string big(40000, 'q');
    _datastream s(64);
    s.writeText(big.c_str());
    EXPECT_TRUE(s.hasFailed());
    // The two length bytes come on top of the cut text. The length is read back as a signed short,
    // so the limit can't exceed 32767.
    EXPECT_EQ(s.getSize(), 2 + _datastream::kMaxTextLength);
    s.rewind();
    EXPECT_EQ(s.readShort(), _datastream::kMaxTextLength);
}

namespace {

// Collects raised messages in order; a test clears it before installing recordRaise.
std::vector<std::string> g_raised;

void recordRaise(const zq::_string& message, bool)
{
    g_raised.push_back(message.text());
}

}  // namespace

TEST(DataStreamRaise, MarkMismatchesAndReadOnlyWrites)
{
    g_raised.clear();
    zq::_exception::setHandler(recordRaise);
    _datastream s(32);
    s.writeText("mop");
    s.rewind();
    // No try bracket is open here, so raising calls the handler and returns, and checkMark can
    // still report false.
    EXPECT_FALSE(s.checkMark("map"));
    const uint8_t bytes[2] = {0, 0};
    _datastream ro(bytes, 2);
    ro.writeText("x");
    EXPECT_EQ(g_raised, (std::vector<std::string>{"_datastream check: expected mark 'map' not found...",
                                                  "csb is readonly..."}));
    EXPECT_EQ(ro.getSize(), 2);

    // A save-game reader brackets its work: the mismatch aborts the reading.
    s.rewind();
    // With a bracket open the same mismatch throws out of checkMark, so the line after the call
    // must not be reached.
    zq::_exception::tryOpen();
    try {
        s.checkMark("map");
        ADD_FAILURE() << "not thrown";
    } catch (const zq::_exception& e) {
        EXPECT_STREQ(e.text(), "_datastream check: expected mark 'map' not found...");
    }
    zq::_exception::tryClose();
    zq::_exception::setHandler(nullptr);
}
