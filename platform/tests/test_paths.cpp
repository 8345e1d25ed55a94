#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/tests/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace zq::platform;
namespace fs = std::filesystem;

namespace {

class TempTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_temp.path().empty());
        root = m_temp.path();
    }
    void write(const std::string& rel, const std::string& content)
    {
        fs::create_directories((fs::path(root) / rel).parent_path());
        std::ofstream(fs::path(root) / rel, std::ios::binary) << content;
    }
    std::string read(const std::string& linuxPath)
    {
        std::ifstream in(linuxPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    zq::platform::test::TempFolder m_temp;
    std::string root;
};

}  // namespace

TEST_F(TempTree, ResolvesEveryComponentWithoutCase)
{
    write("Scripts/Include/x.script", "hello");
    const std::string resolved = resolvePath(root + "\\scripts\\include\\X.SCRIPT");
    EXPECT_EQ(resolved, root + "/Scripts/Include/x.script");
    FILE* f = openFile(root + "\\SCRIPTS\\include\\x.Script", "rb");
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    EXPECT_EQ(fread(buf, 1, sizeof buf, f), 5u);
    EXPECT_STREQ(buf, "hello");
    fclose(f);
}

TEST_F(TempTree, ExactNameWinsAndNewFilesKeepTheirCase)
{
    write("data/A.txt", "upper");
    write("data/a.txt", "lower");
    EXPECT_EQ(resolvePath(root + "\\DATA\\a.txt"), root + "/data/a.txt");
    EXPECT_EQ(resolvePath(root + "\\DATA\\A.txt"), root + "/data/A.txt");

    EXPECT_EQ(resolvePath(root + "\\Data\\New\\Sub\\File.TXT"), root + "/data/New/Sub/File.TXT");
    FILE* f = openFile(root + "\\DATA\\NewFile.Bin", "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(fs::exists(fs::path(root) / "data" / "NewFile.Bin"));
}

TEST_F(TempTree, PathsFromOutsideStayInsideTheRoot)
{
    write("Maps/One/level.dat", "x");
    std::string out;
    ASSERT_TRUE(resolveInRoot(root, "maps\\one\\LEVEL.DAT", out));
    EXPECT_EQ(out, root + "/Maps/One/level.dat");
    ASSERT_TRUE(resolveInRoot(root, "maps\\..\\maps\\one\\..\\one\\level.dat", out));
    EXPECT_EQ(out, root + "/Maps/One/level.dat");

    const char* refused[] = {"\\etc\\passwd", "/etc/passwd", "c:\\windows", "C:x", "..\\x", "maps\\..\\..\\x",
                             "maps/../../x"};
    for (const char* path : refused) {
        out = "unchanged";
        EXPECT_FALSE(resolveInRoot(root, path, out)) << path;
        EXPECT_EQ(out, "unchanged") << path;
    }
}

TEST(Wildcard, WindowsRules)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "readme", true},      {"*.*", "a.b.c", true},       {"*", "anything.x", true},
        {"*.", "folder", true},       {"*.", "file.txt", false},    {"*.txt", "A.TXT", true},
        {"*.txt", "a.txt.bak", false}, {"a?c", "abc", true},         {"a?c", "ac", false},
        {"data.*", "data", true},     {"data.*", "DATA.idb", true}, {"*.script", "x.SCRIPT", true},
        {"x*y*z", "xaaybbz", true},   {"x*y*z", "xaaybb", false},   {"name.", "name", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchWildcard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST_F(TempTree, ListingDoesNotTreatLinksAsFolders)
{
    write("Sub/file.txt", "x");
    write("other.dat", "y");
    fs::create_directory_symlink(fs::path(root) / "Sub", fs::path(root) / "link");
    std::vector<DirEntry> entries;
    ASSERT_TRUE(listDirectory(root, "*.*", entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "link");
    EXPECT_FALSE(entries[0].isDirectory);
    EXPECT_EQ(entries[1].name, "other.dat");
    EXPECT_EQ(entries[2].name, "Sub");
    EXPECT_TRUE(entries[2].isDirectory);

    ASSERT_TRUE(listDirectory(root, "*.", entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "link");
    EXPECT_EQ(entries[1].name, "Sub");
}

TEST_F(TempTree, TextModeTurnsCrLfIntoLf)
{
    write("t.txt", "a\r\nb\rc\r\n\r\nend\r");
    FILE* f = openFile(root + "/T.TXT", "rt");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buf[4];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    fclose(f);
    EXPECT_EQ(text, "a\nb\rc\n\nend\r");

    f = openFile(root + "/t.txt", "rb");
    ASSERT_NE(f, nullptr);
    char raw[32];
    EXPECT_EQ(fread(raw, 1, sizeof raw, f), 14u);
    fclose(f);
}

TEST(FileTime, ConvertsBothWays)
{
    EXPECT_EQ(unixToFileTime(0, 0), 116444736000000000ull);
    EXPECT_EQ(unixToFileTime(1, 500), 116444736010000005ull);
    int64_t s = 0;
    int64_t ns = 0;
    fileTimeToUnix(116444736010000005ull, s, ns);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(ns, 500);
}

TEST_F(TempTree, ReplacingFileLeavesOldOrNewNeverHalf)
{
    write("save.dat", "old");
    {
        ReplacingFile file;
        FILE* f = file.create(root + "\\SAVE.DAT");
        ASSERT_NE(f, nullptr);
        fputs("half", f);
        // Dropped without commit: the old file stays and no temporary file is left.
    }
    EXPECT_EQ(read(root + "/save.dat"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);

    ReplacingFile file;
    FILE* f = file.create(root + "\\save.dat");
    ASSERT_NE(f, nullptr);
    fputs("new", f);
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(read(root + "/save.dat"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

TEST_F(TempTree, ReplacingContentsKeepsTheTargetsPermissions)
{
    write("private.cfg", "old text");
    fs::permissions(root + "/private.cfg", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(replaceFileContents(root + "/private.cfg", std::string_view("new\0bytes", 9)));
    EXPECT_EQ(read(root + "/private.cfg"), std::string("new\0bytes", 9));
    EXPECT_EQ(fs::status(root + "/private.cfg").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(replaceFileContents(root + "/empty.cfg", ""));
    EXPECT_EQ(read(root + "/empty.cfg"), "");
    EXPECT_FALSE(replaceFileContents(root + "/missing/x.cfg", "x"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
}

TEST_F(TempTree, InfoAttributesAndCopies)
{
    write(".hidden", "abc");
    FileInfo info;
    ASSERT_TRUE(getFileInfo(root + "\\.HIDDEN", info));
    EXPECT_TRUE(info.hidden);
    EXPECT_FALSE(info.readOnly);
    EXPECT_EQ(info.size, 3);
    ASSERT_TRUE(setReadOnly(root + "\\.hidden", true));
    ASSERT_TRUE(getFileInfo(root + "\\.hidden", info));
    EXPECT_TRUE(info.readOnly);
    if (getuid() != 0) {
        EXPECT_FALSE(canOpenFile(root + "\\.hidden", true));
    }
    EXPECT_TRUE(canOpenFile(root + "\\.hidden", false));

    ASSERT_TRUE(copyFile(root + "\\.hidden", root + "\\Copy.txt"));
    EXPECT_EQ(read(root + "/Copy.txt"), "abc");
    ASSERT_TRUE(getFileInfo(root + "\\copy.txt", info));
    EXPECT_TRUE(info.readOnly);
    EXPECT_FALSE(moveFile(root + "\\copy.txt", root + "\\.hidden"));
    EXPECT_TRUE(moveFile(root + "\\copy.txt", root + "\\Moved.txt"));
    EXPECT_FALSE(canOpenFile(root + "\\copy.txt", false));
    EXPECT_FALSE(canOpenFile(root, false));
}
