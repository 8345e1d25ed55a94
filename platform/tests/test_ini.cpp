#include "platform/files/ini.h"

#include "platform/tests/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace zq::platform;
namespace fs = std::filesystem;

namespace {

class Ini : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_temp.path().empty());
        dir = m_temp.path();
        path = (dir / "Brimel.ini").string();
    }

    void write(const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    std::string contents() const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string get(const char* section, const char* key, const char* def = "DEF", size_t size = 256)
    {
        char buf[256];
        iniGetString(path, section, key, def, buf, size);
        return buf;
    }

    zq::platform::test::TempFolder m_temp;
    fs::path dir;
    std::string path;
};

TEST_F(Ini, ReadsWithTheProfileRules)
{
    write("; settings\r\n"
          "[General]\r\n"
          "  Name  =  \"  quoted value \"  \r\n"
          "nextTip=12\r\n"
          "Single='x'\r\n"
          "Half=\"open\r\n"
          "Empty=\r\n"
          "NAME=second\r\n"
          "[general]\r\n"
          "Other=in the second section\r\n"
          "[Video]\n"
          "Width = 1024\n");
    EXPECT_EQ(get("general", "name"), "  quoted value ");  // first match, case folded
    EXPECT_EQ(get("GENERAL", "Single"), "x");
    EXPECT_EQ(get("General", "Half"), "\"open");
    EXPECT_EQ(get("General", "Empty"), "");
    EXPECT_EQ(get("General", "Other"), "DEF");  // only the first section counts
    EXPECT_EQ(get("video", "width"), "1024");   // "\n" lines too
    EXPECT_EQ(get("Video", "Height"), "DEF");
    EXPECT_EQ(get("Missing", "Width"), "DEF");
    EXPECT_EQ(get("Video", "Height", nullptr), "");

    EXPECT_EQ(iniGetInt(path, "General", "nextTip", 0), 12);
    EXPECT_EQ(iniGetInt(path, "General", "Name", 5), 0);   // not a number
    EXPECT_EQ(iniGetInt(path, "General", "None", 5), 5);   // absent
    EXPECT_FALSE(iniRead(path, "General", "Nope").has_value());
}

TEST_F(Ini, ResultsAreCutToTheBuffer)
{
    write("[a]\nk=abcdefgh\n");
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(iniGetString(path, "a", "k", "", buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(iniGetString(path, "a", "k", "", buf, 0), 0u);
    EXPECT_EQ(buf[0], 'a');
}

TEST_F(Ini, MissingFileGivesDefaults)
{
    EXPECT_EQ(get("General", "nextTip", "7"), "7");
    EXPECT_EQ(iniGetInt(path, "General", "nextTip", 3), 3);
}

TEST_F(Ini, EveryReadSeesTheFileAsItIsNow)
{
    write("[s]\nk=1\n");
    EXPECT_EQ(iniGetInt(path, "s", "k", 0), 1);
    write("[s]\nk=2\n");
    EXPECT_EQ(iniGetInt(path, "s", "k", 0), 2);
}

TEST_F(Ini, WritesKeepTheOtherLines)
{
    write("; comment\r\n[General]\r\nA = 1\r\nnexttip=4\r\n\r\n[Video]\r\nW=640\r\n");
    ASSERT_TRUE(iniWriteString(path, "general", "nextTip", "5"));
    EXPECT_EQ(contents(), "; comment\r\n[General]\r\nA = 1\r\nnextTip=5\r\n\r\n[Video]\r\nW=640\r\n");

    ASSERT_TRUE(iniWriteString(path, "General", "B", "two"));
    EXPECT_EQ(contents(), "; comment\r\n[General]\r\nA = 1\r\nnextTip=5\r\nB=two\r\n\r\n[Video]\r\nW=640\r\n");

    ASSERT_TRUE(iniWriteString(path, "Net", "Port", "6000"));
    EXPECT_EQ(contents(),
              "; comment\r\n[General]\r\nA = 1\r\nnextTip=5\r\nB=two\r\n\r\n[Video]\r\nW=640\r\n[Net]\r\nPort=6000\r\n");

    ASSERT_TRUE(iniWriteString(path, "General", "A", nullptr));
    EXPECT_EQ(get("General", "A"), "DEF");
    EXPECT_EQ(get("General", "B"), "two");

    // No temporary file is left behind.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(Ini, WriteCreatesTheFileAndRefusesLineBreaks)
{
    ASSERT_TRUE(iniWriteString(path, "General", "nextTip", "1"));
    EXPECT_EQ(contents(), "[General]\r\nnextTip=1\r\n");
    EXPECT_FALSE(iniWriteString(path, "General", "key", "two\r\nlines"));
    EXPECT_FALSE(iniWriteString(path, "General", "a=b", "x"));
    EXPECT_FALSE(iniWriteString(path, "Gen]eral", "a", "x"));
    EXPECT_EQ(contents(), "[General]\r\nnextTip=1\r\n");
    EXPECT_FALSE(iniWriteString((dir / "no" / "such" / "x.ini").string(), "a", "b", "c"));
}

}  // namespace

namespace {

TEST_F(Ini, GamePathsResolveWithoutCase)
{
    fs::create_directories(dir / "Data");
    {
        std::ofstream out(dir / "Data" / "Level.INI", std::ios::binary);
        out << "[Map]\r\nName=Crater\r\n";
    }
    const std::string gamePath = dir.string() + "\\data\\level.ini";
    EXPECT_EQ(iniRead(gamePath, "map", "name").value_or(""), "Crater");
    ASSERT_TRUE(iniWriteString(gamePath, "Map", "Players", "4"));
    EXPECT_EQ(iniGetInt((dir / "Data" / "Level.INI").string(), "Map", "Players", 0), 4);
    EXPECT_FALSE(fs::exists(dir / "data"));
}

}  // namespace
