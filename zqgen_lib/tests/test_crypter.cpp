/*
 * Exercises a byte cipher that adds a repeating ten-character key, first on memory buffers and
 * then through files that carry a six-byte tag. The key is one setting shared by CCrypter objects,
 * so a test that changes it has to put the default back. The file test converts a name to the scry
 * extension, writes through it, inspects the raw bytes and reads the text back.
 */
#include "zqgen_lib/io/crypter.h"
#include "zqgen_lib/io/filenamefuncs.h"

#include "tempfixture.h"

#include <cstring>

using zq::CCrypter;

TEST(Crypter, ScrambleIsReversibleAndKeyedByPosition)
{
    CCrypter crypter;
    uint8_t all[300];
    for (int i = 0; i < 300; ++i)
        all[i] = uint8_t(i);
    // 0xff plus a key character overflows eight bits, so the round trip also covers wrap-around in
    // both directions.
    all[1] = 0xff;
    uint8_t copy[300];
    std::memcpy(copy, all, sizeof all);
    crypter.scramble(copy, 300);
    EXPECT_NE(std::memcmp(copy, all, sizeof all), 0);
    crypter.unscramble(copy, 300);
    EXPECT_EQ(std::memcmp(copy, all, sizeof all), 0);

    // Byte i uses key character i mod 10; a count of 0 changes nothing.
    uint8_t a[12] = {};
    uint8_t b[11] = {};
    crypter.scramble(a, 12);
    crypter.scramble(b, 11);
    EXPECT_EQ(std::memcmp(a, b, 11), 0);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(a[i], uint8_t(CCrypter::kDefaultKey[i % 10])) << i;
    uint8_t zero[1] = {7};
    crypter.scramble(zero, 0);
    EXPECT_EQ(zero[0], 7);
}

TEST(Crypter, KeyIsASettingWithTheBuiltInDefault)
{
    EXPECT_STREQ(CCrypter::getKey(), CCrypter::kDefaultKey);
    EXPECT_FALSE(CCrypter::setKey("short"));
    EXPECT_FALSE(CCrypter::setKey(nullptr));
    ASSERT_TRUE(CCrypter::setKey("0123456789"));
    uint8_t b[2] = {0, 0};
    CCrypter().scramble(b, 2);
    EXPECT_EQ(b[0], '0');
    EXPECT_EQ(b[1], '1');
    // Later tests compute expected bytes from kDefaultKey and would fail if the replacement key
    // stayed set.
    ASSERT_TRUE(CCrypter::setKey(CCrypter::kDefaultKey));
}

using CrypterFiles = TempFolder;

TEST_F(CrypterFiles, ScryFilesRoundTrip)
{
    char name[256];
    std::snprintf(name, sizeof name, "%s", path("Scripts\\Menu.script").c_str());
    ASSERT_TRUE(zq::CFileNameFuncs::setExtensionScry(name));
    const std::string source = "func main()\r\n{\r\n\tprint(\"\xff\");\r\n}\r\n";
    CCrypter crypter;
    // The folder is created in lower case while the name says Scripts with a backslash, so writing
    // has to resolve both differences.
    std::filesystem::create_directory(std::filesystem::path(root) / "scripts");
    ASSERT_TRUE(crypter.writeFile(name, source.data(), int32_t(source.size())));

    const std::vector<uint8_t> bytes = readBytes("scripts/Menu.scry");
    ASSERT_EQ(bytes.size(), source.size() + 6);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "[SCRY]");
    EXPECT_EQ(bytes[6], uint8_t('f' + CCrypter::kDefaultKey[0]));
    // The key position counts from the start of the text, not of the file: byte 16 is text byte
    // 10, and 10 mod 10 selects key character 0 again.
    EXPECT_EQ(bytes[16], uint8_t(source[10] + CCrypter::kDefaultKey[0]));

    std::string back;
    ASSERT_TRUE(crypter.readFile(path("SCRIPTS\\menu.SCRY").c_str(), back));
    EXPECT_EQ(back, source);

    // Three bytes can't hold the six-byte tag, so the read must fail just as it does for a file
    // that doesn't exist.
    writeFile("tiny.scry", "[SC");
    EXPECT_FALSE(crypter.readFile(path("tiny.scry").c_str(), back));
    EXPECT_FALSE(crypter.readFile(path("none.scry").c_str(), back));
}
