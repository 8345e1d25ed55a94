/*
 * Checks a byte buffer with a cursor, a size and a capacity. Writes and reads both move the same
 * cursor, so written data is read back only after rewind or seek. Owned buffers grow by their grow
 * step, while buffers over external data refuse changes. Failures set a flag and raise a message:
 * the handler receives it, or it is thrown inside a try bracket. The last test observes both ways.
 */
#include "zqgen_lib/io/serialbuffer.h"
#include "zqgen_lib/diagnostics/exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using zq::CSB;
using zq::CSerialBuffer;

TEST(SerialBuffer, ValuesRoundTripLittleEndian)
{
    // The capacity of 8 is less than the 24 bytes written, so the round trip also crosses growth.
    CSerialBuffer b(8);
    b.writeLong(-2).writeULong(0xA1B2C3D4u).writeShort(-3).writeUShort(0xBEEF).writeChar(-4).writeUChar(200);
    b.writeBool(true).writeFloat(1.5f).writeBlock("xyz", 3).writeRawText("hi");
    ASSERT_EQ(b.getSize(), 4 + 4 + 2 + 2 + 1 + 1 + 1 + 4 + 3 + 2);
    const uint8_t* d = b.getData();
    // The second value occupies bytes 4 to 7, lowest byte first. The USHORT-sized value starts at
    // 10, and the block at 19 after the four bytes of the float.
    EXPECT_EQ(d[4], 0xD4);
    EXPECT_EQ(d[7], 0xA1);
    EXPECT_EQ(d[10], 0xEF);
    EXPECT_EQ(std::memcmp(d + 19, "xyzhi", 5), 0);

    b.rewind();
    EXPECT_EQ(b.readLong(), -2);
    EXPECT_EQ(b.readULong(), 0xA1B2C3D4u);
    EXPECT_EQ(b.readShort(), -3);
    EXPECT_EQ(b.readUShort(), 0xBEEF);
    EXPECT_EQ(b.readChar(), -4);
    EXPECT_EQ(b.readUChar(), 200);
    EXPECT_TRUE(b.readBool());
    EXPECT_EQ(b.readFloat(), 1.5f);
    char block[3];
    EXPECT_TRUE(b.readBlock(block, 3));
    EXPECT_EQ(std::memcmp(block, "xyz", 3), 0);
    // Raw text is stored with neither a length nor a zero, so the two characters already in the
    // destination set how many bytes are read.
    char text[] = "..";
    EXPECT_TRUE(b.readRawText(text));
    EXPECT_STREQ(text, "hi");
    EXPECT_EQ(b.getRemaining(), 0);
    EXPECT_FALSE(b.hasFailed());
}

TEST(SerialBuffer, GrowsInWholeGrowSteps)
{
    CSerialBuffer b(4);
    b.writeLong(7);
    EXPECT_EQ(b.getCapacity(), 4);
    b.writeUChar(1);
    EXPECT_EQ(b.getCapacity(), 8);  // 4 + 4 × (1 / 4 + 1)
    b.writeBlock("abc", 3);
    EXPECT_EQ(b.getCapacity(), 8);
    const char nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The buffer is full at 8, so all 9 bytes are lacking and three steps of 4 are added.
    b.writeBlock(nine, 9);
    EXPECT_EQ(b.getCapacity(), 20);  // 8 + 4 × (9 / 4 + 1)
    EXPECT_EQ(b.getSize(), 17);
    b.rewind();
    EXPECT_EQ(b.readLong(), 7);  // growth kept the old bytes
}

TEST(SerialBuffer, SizeIsTheHighWaterMark)
{
    CSerialBuffer b(16);
    for (int i = 0; i < 10; ++i)
        b.writeUChar(uint8_t(i));
    ASSERT_TRUE(b.seek(0));
    // Overwriting earlier bytes moves the cursor but does not shorten the data.
    b.writeShort(0x7777);
    EXPECT_EQ(b.getSize(), 10);
    EXPECT_EQ(b.getPosition(), 2);
    EXPECT_FALSE(b.seek(17));
    EXPECT_FALSE(b.seek(-1));
    EXPECT_EQ(b.getPosition(), 2);
    b.seekEnd();
    EXPECT_EQ(b.getPosition(), 10);
    // A skip may pass the size as long as it stays within the capacity of 16: 10 + 3 = 13 raises
    // the size, whereas 13 + 4 = 17 and 13 - 14 = -1 are refused. canTake also measures against
    // the capacity, which leaves 3.
    EXPECT_TRUE(b.skip(3));
    EXPECT_EQ(b.getSize(), 13);
    EXPECT_FALSE(b.skip(4));  // beyond the capacity
    EXPECT_FALSE(b.skip(-14));
    EXPECT_TRUE(b.canTake(3));
    EXPECT_FALSE(b.canTake(4));
}

TEST(SerialBuffer, ExternalDataIsReadOnly)
{
    const uint8_t bytes[6] = {1, 0, 0, 0, 2, 0};
    CSB b(bytes, 6);
    EXPECT_TRUE(b.isExternal());
    EXPECT_EQ(b.getRemaining(), 6);
    EXPECT_EQ(b.getGrowStep(), 0);
    b.writeLong(99);
    EXPECT_TRUE(b.hasFailed());
    EXPECT_EQ(b.getPosition(), 0);
    EXPECT_EQ(bytes[0], 1);
    // The refused write left the cursor at 0, so reading starts at the first byte even though the
    // failure flag is set.
    EXPECT_EQ(b.readLong(), 1);
    EXPECT_EQ(b.readShort(), 2);
    EXPECT_FALSE(b.cut(0, 1));
    b.seekEnd();
    b.clear();  // reported, yet cursor and size are reset
    EXPECT_EQ(b.getPosition(), 0);
    EXPECT_EQ(b.getSize(), 0);
}

TEST(SerialBuffer, CutRemovesBytesAndMovesTheCursor)
{
    CSerialBuffer b(10);
    for (int i = 0; i < 10; ++i)
        b.writeUChar(uint8_t(i));
    // Position first, then count: bytes 2, 3 and 4 go, and the cursor at the end moves back by 3.
    ASSERT_TRUE(b.cut(2, 3));
    EXPECT_EQ(b.getSize(), 7);
    EXPECT_EQ(b.getPosition(), 7);
    const uint8_t expect[7] = {0, 1, 5, 6, 7, 8, 9};
    EXPECT_EQ(std::memcmp(b.getData(), expect, 7), 0);
    EXPECT_FALSE(b.cut(8, 3));
    EXPECT_FALSE(b.cut(-1, 1));
    EXPECT_FALSE(b.cut(0, 0));

    // A cursor in front of the cut stays; one inside it goes to the cut's start.
    ASSERT_TRUE(b.seek(1));
    ASSERT_TRUE(b.cut(2, 2));
    EXPECT_EQ(b.getPosition(), 1);
    // The data is now 0, 1, 7, 8, 9. The cursor at 3 lies within the cut of bytes 2 and 3, so it
    // lands on 2.
    ASSERT_TRUE(b.seek(3));
    ASSERT_TRUE(b.cut(2, 2));
    EXPECT_EQ(b.getPosition(), 2);
    EXPECT_EQ(b.getSize(), 3);
}

TEST(SerialBuffer, ReadsNeverPassTheSize)
{
    CSerialBuffer b(16);
    b.writeShort(5).writeUChar(9);
    b.rewind();
    EXPECT_EQ(b.readShort(), 5);
    EXPECT_EQ(b.readLong(), 0);  // one byte left: no value, cursor to the size
    EXPECT_TRUE(b.hasFailed());
    EXPECT_EQ(b.getPosition(), 3);
    char block[4] = {1, 1, 1, 1};
    // A refused block read clears the destination's old content, as the first byte shows, and does
    // not move the cursor.
    EXPECT_FALSE(b.readBlock(block, 4));
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(b.getPosition(), 3);
    b.clear();
    EXPECT_FALSE(b.hasFailed());
}

TEST(SerialBuffer, BuffersThatCannotGrowRefuseWrites)
{
    CSerialBuffer none;
    none.writeLong(1).writeBlock("ab", 2);
    EXPECT_EQ(none.getSize(), 0);
    EXPECT_EQ(none.getCapacity(), 0);
    EXPECT_TRUE(none.hasFailed());

    CSerialBuffer fixed;
    // The arguments are cursor, capacity and grow step. With a step of 0 the buffer takes exactly
    // one long and then refuses the next byte.
    fixed.resize(0, 4, 0);
    fixed.writeLong(3);
    EXPECT_FALSE(fixed.hasFailed());
    fixed.writeUChar(1);
    EXPECT_TRUE(fixed.hasFailed());
    EXPECT_EQ(fixed.getSize(), 4);
}

TEST(SerialBuffer, ResizeAndReleaseForRestoredBuffers)
{
    CSerialBuffer b(4);
    b.writeLong(1);
    // The size restarts at 0 although the cursor is placed at 6, so the long written before no
    // longer counts as content.
    b.resize(6, 32, 16);
    EXPECT_EQ(b.getPosition(), 6);
    EXPECT_EQ(b.getSize(), 0);
    EXPECT_EQ(b.getCapacity(), 32);
    EXPECT_EQ(b.getGrowStep(), 16);
    b.resize(40, 8, 8);  // a cursor beyond the capacity is kept inside
    EXPECT_EQ(b.getPosition(), 8);
    b.release();
    EXPECT_EQ(b.getData(), nullptr);
    EXPECT_EQ(b.getCapacity(), 0);
    EXPECT_FALSE(b.isExternal());
}

namespace {

// The handler is a plain function without a context argument, so the messages are gathered in a
// global that SetUp clears.
std::vector<std::string> g_raised;

void recordRaise(const zq::_string& message, bool)
{
    g_raised.push_back(message.text());
}

class RaisedTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_raised.clear();
        zq::_exception::setHandler(recordRaise);
    }
    // Taking the handler out here keeps recordRaise from collecting messages of later tests.
    void TearDown() override { zq::_exception::setHandler(nullptr); }
};

}  // namespace

TEST_F(RaisedTexts, SerialBufferReportsItsFailures)
{
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    CSerialBuffer external(bytes, 6);
    external.writeLong(1);
    external.cut(0, 1);
    external.clear();
    CSerialBuffer none;
    none.writeUChar(1);
    EXPECT_EQ(g_raised, (std::vector<std::string>{"csb is readonly...", "csb is readonly...",
                                                  "CSerialBuffer::clear: csb is readonly...",
                                                  "CSerialBuffer::write: csb cannot grow..."}));

    // Inside a try bracket the report is thrown, and the buffer is left as it was.
    CSerialBuffer ro(bytes, 6);
    // tryOpen and tryClose must be paired. EXPECT_THROW catches the exception, so tryClose is
    // still reached.
    zq::_exception::tryOpen();
    EXPECT_THROW(ro.writeShort(3), zq::_exception);
    zq::_exception::tryClose();
    EXPECT_EQ(ro.getPosition(), 0);
    EXPECT_EQ(bytes[0], 1);
}
