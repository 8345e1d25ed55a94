/*
 * Drives _file through real files in a temporary folder: a test writes in one mode, then compares
 * the raw bytes or reopens the file and reads the values back in the order they were written.
 * Binary and text mode store texts differently, and the expected bytes pin down both forms. Other
 * cases feed in wrong headers, damaged counts and missing files and expect the calls to report
 * failure through their results. Several tests open the next file on the same object without
 * closing it first.
 */
#include "zqgen_lib/io/file.h"
#include "zqgen_lib/io/serialbuffer.h"

#include "tempfixture.h"

#include <cstring>

using zq::_file;
using zq::CSerialBuffer;

using FileTest = TempFolder;

TEST_F(FileTest, TextEncodingsOfBothModes)
{
    _file f;
    ASSERT_TRUE(f.open("wb", path("bin.dat").c_str()));
    EXPECT_FALSE(f.isTextMode());
    EXPECT_TRUE(f.writeText("ab"));
    EXPECT_TRUE(f.writeRaw("cd"));
    f.close();
    // In binary mode writeText puts a 16-bit count first, 3 for two letters and the terminator,
    // then the text with its zero. writeRaw adds the zero but no count, which makes 5 + 3 = 8
    // bytes.
    EXPECT_EQ(readBytes("bin.dat"), (std::vector<uint8_t>{0x03, 0x00, 'a', 'b', 0x00, 'c', 'd', 0x00}));

    ASSERT_TRUE(f.open("wt", path("text.txt").c_str()));
    EXPECT_TRUE(f.isTextMode());
    EXPECT_TRUE(f.writeText("ab"));
    EXPECT_TRUE(f.writeRaw("cd"));
    // No argument follows the text, and "%d" must reach the file unchanged: print may not treat
    // its text as a format here.
    EXPECT_TRUE(f.print("%d\n"));
    f.close();
    EXPECT_EQ(readBytes("text.txt"), (std::vector<uint8_t>{'a', 'b', 'c', 'd', '%', 'd', '\n'}));
}

TEST_F(FileTest, ValuesTextsAndBuffersRoundTrip)
{
    _file f;
    ASSERT_TRUE(f.open("wb", path("Round.bin").c_str()));
    EXPECT_TRUE(f.writeBlock(_file::kMagic, _file::kMagicLength));
    EXPECT_TRUE(f.writeLong(-5));
    EXPECT_TRUE(f.writeULong(0xDEADBEEF));
    EXPECT_TRUE(f.writeShort(-2));
    EXPECT_TRUE(f.writeUShort(60000));
    EXPECT_TRUE(f.writeChar(-1));
    EXPECT_TRUE(f.writeUChar(255));
    EXPECT_TRUE(f.writeFloat(0.25f));
    EXPECT_TRUE(f.writeText("hello"));
    EXPECT_TRUE(f.writeText("second"));
    CSerialBuffer sb(8);
    sb.writeLong(11).writeLong(22);
    EXPECT_TRUE(f.writeSerialBuffer(sb));
    f.close();
    // Every value lowest byte first.
    const std::vector<uint8_t> bytes = readBytes("Round.bin");
    // 18 bytes in writing order: -5 is FB FF FF FF, 60000 is 0xEA60 and so 60 EA, and 0.25f is
    // 0x3E800000 and so 00 00 80 3E.
    const std::vector<uint8_t> values = {0xFB, 0xFF, 0xFF, 0xFF, 0xEF, 0xBE, 0xAD, 0xDE, 0xFE, 0xFF, 0x60,
                                         0xEA, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3E};
    // Stops the test when the file is too short, because the iterator range below would run past
    // the end of the vector.
    ASSERT_GE(bytes.size(), size_t(_file::kMagicLength) + values.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + _file::kMagicLength,
                                   bytes.begin() + _file::kMagicLength + int(values.size())),
              values);

    // The file was created as "Round.bin", so this open also relies on the lookup ignoring case.
    ASSERT_TRUE(f.open("rb", path("ROUND.BIN").c_str()));
    EXPECT_TRUE(f.checkMagic());
    int32_t l;
    uint32_t ul;
    int16_t s;
    uint16_t us;
    int8_t c;
    uint8_t uc;
    float fl;
    EXPECT_TRUE(f.readLong(l));
    EXPECT_TRUE(f.readULong(ul));
    EXPECT_TRUE(f.readShort(s));
    EXPECT_TRUE(f.readUShort(us));
    EXPECT_TRUE(f.readChar(c));
    EXPECT_TRUE(f.readUChar(uc));
    EXPECT_TRUE(f.readFloat(fl));
    EXPECT_EQ(l, -5);
    EXPECT_EQ(ul, 0xDEADBEEFu);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(us, 60000);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(uc, 255);
    EXPECT_EQ(fl, 0.25f);
    char text[16];
    EXPECT_TRUE(f.readText(text));
    EXPECT_STREQ(text, "hello");
    std::unique_ptr<char[]> alloc;
    EXPECT_TRUE(f.readTextAlloc(alloc));
    EXPECT_STREQ(alloc.get(), "second");
    CSerialBuffer back(4);
    back.writeUChar(9);
    // The buffer holds one byte and has room for 4. The 8 bytes read are appended behind it, so it
    // has to grow and ends at position 1 + 8 = 9.
    EXPECT_TRUE(f.readSerialBuffer(back));
    EXPECT_EQ(back.getPosition(), 9);
    back.seek(1);
    EXPECT_EQ(back.readLong(), 11);
    EXPECT_EQ(back.readLong(), 22);
    EXPECT_FALSE(f.hasError());
    EXPECT_FALSE(f.readLong(l));  // at the end
    EXPECT_TRUE(f.isEof());
}

TEST_F(FileTest, ChecksSetTheErrorFlag)
{
    // Eight bytes of wrong magic, the short 1 and the long 2. The explicit length 14 keeps the
    // embedded zeros, which would otherwise end the string.
    writeFile("bad.bin", std::string("zqzqccx\0\x01\x00\x02\x00\x00\x00", 14));
    _file f;
    ASSERT_TRUE(f.open("rb", path("bad.bin").c_str()));
    EXPECT_FALSE(f.checkMagic());
    EXPECT_TRUE(f.hasError());
    f.clearError();
    EXPECT_FALSE(f.hasError());
    // Passes only if the failed checkMagic still moved past its eight bytes.
    EXPECT_TRUE(f.checkShort(1));
    EXPECT_FALSE(f.checkLong(3));
    EXPECT_TRUE(f.hasError());

    // An object that was never opened counts as failed and at its end, and its calls return
    // failure values instead of touching a stream.
    _file closed;
    int32_t v = 0;
    EXPECT_TRUE(closed.hasError());
    EXPECT_TRUE(closed.isEof());
    EXPECT_FALSE(closed.readLong(v));
    EXPECT_FALSE(closed.writeLong(v));
    EXPECT_EQ(closed.tell(), 0);
    EXPECT_EQ(closed.readAll(0), nullptr);
}

TEST_F(FileTest, DamagedCountsNeverOverrunTheCaller)
{
    // A text that claims 10 bytes, then a value behind it.
    writeFile("long.bin", std::string("\x0a\x00" "abcdefghi\0" "\x07\x00\x00\x00", 16));
    _file f;
    ASSERT_TRUE(f.open("rb", path("long.bin").c_str()));
    char small[4] = {};
    // Ten bytes do not fit into four: the call fails, yet it leaves the first three characters and
    // a terminator.
    EXPECT_FALSE(f.readText(small));
    EXPECT_STREQ(small, "abc");
    int32_t after = 0;
    EXPECT_TRUE(f.readLong(after));  // the reader moved past the whole text
    EXPECT_EQ(after, 7);

    // Counts beyond the end of the file read nothing.
    writeFile("short.bin", std::string("\x20\x00" "ab", 4));
    ASSERT_TRUE(f.open("rb", path("short.bin").c_str()));
    // Starts out non-null so that the check below proves the failed read resets the pointer. The
    // count is 0x20 = 32, with two bytes behind it.
    std::unique_ptr<char[]> alloc(new char[1]);
    EXPECT_FALSE(f.readTextAlloc(alloc));
    EXPECT_EQ(alloc, nullptr);

    writeFile("sb.bin", std::string("\xff\xff\xff\x7f" "abcd", 8));
    ASSERT_TRUE(f.open("rb", path("sb.bin").c_str()));
    CSerialBuffer sb(4);
    EXPECT_FALSE(f.readSerialBuffer(sb));
    // The count 0x7FFFFFFF has four bytes behind it. An unchanged capacity shows that it was
    // rejected before any memory was reserved for it.
    EXPECT_EQ(sb.getCapacity(), 4);
    EXPECT_EQ(sb.getPosition(), 0);

    writeFile("neg.bin", std::string("\xff\xff\xff\xff", 4));
    ASSERT_TRUE(f.open("rb", path("neg.bin").c_str()));
    // The same four bytes read as a signed long give -1, which must fail as well.
    EXPECT_FALSE(f.readSerialBuffer(sb));
}

TEST_F(FileTest, TextModeReadsLinesWithoutCarriageReturns)
{
    writeFile("Lines.txt", "one\r\ntwo\r\n\r\nlast");
    _file f;
    ASSERT_TRUE(f.open("rt", path("lines.TXT").c_str()));
    char line[16];
    EXPECT_EQ(f.readLine(sizeof line, line), 4);
    EXPECT_STREQ(line, "one\n");
    EXPECT_EQ(f.readLine(sizeof line, line), 4);
    EXPECT_EQ(f.readLine(sizeof line, line), 1);
    EXPECT_EQ(f.readLine(3, line), 2);  // at most n - 1 characters
    EXPECT_STREQ(line, "la");
    EXPECT_EQ(f.readLine(sizeof line, line), 2);
    EXPECT_EQ(f.readLine(sizeof line, line), 0);

    // The line reads have already reached the end, so a count of 0 has to mean the whole file from
    // its start, not the rest. Dropping three carriage returns turns 16 bytes into 13.
    const char* all = f.readAll(0);
    ASSERT_NE(all, nullptr);
    EXPECT_STREQ(all, "one\ntwo\n\nlast");
    EXPECT_EQ(f.getReadAllSize(), 13);

    ASSERT_TRUE(f.open("rb", path("lines.txt").c_str()));
    EXPECT_EQ(f.readAll(0), std::string("one\r\ntwo\r\n\r\nlast"));
    // Offset 5 lies just behind "one\r\n", as binary mode counts the carriage return.
    ASSERT_TRUE(f.seekFromStart(5));
    EXPECT_EQ(f.tell(), 5);
    EXPECT_EQ(f.readAll(3), std::string("two"));
    ASSERT_TRUE(f.seekFromEnd(-2));
    EXPECT_EQ(f.readAll(10), std::string("st"));
    // Ten bytes were asked for and two were left; the size reports what was really read.
    EXPECT_EQ(f.getReadAllSize(), 2);
}

TEST_F(FileTest, OpeningFailsForMissingFiles)
{
    _file f;
    EXPECT_FALSE(f.open("rb", path("nothing\\here.bin").c_str()));
    EXPECT_FALSE(f.open("rb", root.c_str()));
    EXPECT_FALSE(f.isOpen());
    EXPECT_FALSE(zq::isLogFileOpen());
    // Called with no log open, which must do no harm.
    zq::flushLogFile();
}
