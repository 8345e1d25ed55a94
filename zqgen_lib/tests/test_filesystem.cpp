/*
 * Checks file searches, attributes, copying, deleting and path helpers against a small mixed-case
 * tree that the fixture builds anew for each of its tests. Paths go in with backslashes and in a
 * spelling that often differs from the one on disk, so nearly every call also tests the
 * case-insensitive lookup. Searches hand their hits to a callback that gathers them in a vector,
 * and the tests compare contents and order. The file name helpers work on plain strings and need
 * no tree.
 */
#include "zqgen_lib/io/file.h"
#include "zqgen_lib/io/filenamefuncs.h"
#include "zqgen_lib/io/filesystem.h"

#include "platform/files/path.h"

#include "tempfixture.h"

#include <cstring>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace zq;

namespace {

// The search passes the user pointer through untouched, so it must point to a vector of strings.
// The path is copied into it and need not outlive the call.
void collect(const char* path, void* user)
{
    static_cast<std::vector<std::string>*>(user)->push_back(path);
}

}  // namespace

// The base SetUp runs before the files are written. The tree mixes upper and lower case, has a
// name without a dot (readme) and a folder with one (v1.0), which the pattern and recursion tests
// depend on.
class FileSystemTest : public TempFolder {
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        writeFile("Scripts/Include/x.script", "include");
        writeFile("Scripts/Main.SCRIPT", "main");
        writeFile("Scripts/readme", "no extension");
        writeFile("Scripts/Menu/menu.script", "menu");
        writeFile("Scripts/v1.0/old.script", "skipped by the walk");
    }
    // Cuts the root and one separator off every hit, so expected lists do not depend on where the
    // temporary folder lies. Nothing is sorted here: the order in the expected lists is the order
    // in which findFiles reports.
    std::vector<std::string> find(const std::string& folder, const char* pattern, int32_t flags)
    {
        std::vector<std::string> found;
        findFiles(folder.c_str(), pattern, collect, &found, flags);
        for (std::string& p : found)
            p = p.substr(root.size() + 1);
        return found;
    }
};

TEST_F(FileSystemTest, MixedCaseGamePathsOpenTheirFiles)
{
    _file f;
    ASSERT_TRUE(f.open("rb", path("scripts\\include\\X.SCRIPT").c_str()));
    char buf[16] = {};
    EXPECT_TRUE(f.readBlock(buf, 7));
    EXPECT_STREQ(buf, "include");
    EXPECT_TRUE(fileExists(path("SCRIPTS\\MAIN.script").c_str()));
    // A folder does not count as an existing file.
    EXPECT_FALSE(fileExists(path("scripts\\include").c_str()));
    EXPECT_EQ(getFileLength(path("scripts\\MENU\\Menu.Script").c_str()), 4);
    // A missing file gives 0, the same as an empty one, so the length alone cannot tell them
    // apart.
    EXPECT_EQ(getFileLength(path("scripts\\none").c_str()), 0);
}

TEST_F(FileSystemTest, FindFilesWalksAMixedCaseTree)
{
    // The folder keeps the caller's spelling; the names are those on disk.
    EXPECT_EQ(find(path("scripts"), "*.script", 0), (std::vector<std::string>{"scripts\\Main.SCRIPT"}));
    // The pattern may carry folders of its own, and those too come back in the caller's spelling.
    EXPECT_EQ(find(root, "SCRIPTS\\include\\*.SCRIPT", 0), (std::vector<std::string>{"SCRIPTS\\include\\x.script"}));
    // Recursion enters folders found by "*." (names without a dot), so "v1.0" is not walked.
    EXPECT_EQ(find(path("scripts\\"), "*.script", kFindRecursive),
              (std::vector<std::string>{"scripts\\Main.SCRIPT", "scripts\\Include\\x.script",
                                        "scripts\\Menu\\menu.script"}));
    // "*." matches names without a dot, files as well as folders, which is why readme is listed.
    EXPECT_EQ(find(path("Scripts"), "*.", 0), (std::vector<std::string>{"Scripts\\Include", "Scripts\\Menu",
                                                                        "Scripts\\readme"}));
}

TEST_F(FileSystemTest, FindFilesFlags)
{
    // "*.*" also matches names that have no dot, such as readme and Include.
    const std::vector<std::string> all{"Scripts\\Include", "Scripts\\Main.SCRIPT", "Scripts\\Menu",
                                       "Scripts\\readme", "Scripts\\v1.0"};
    EXPECT_EQ(find(path("Scripts"), "*.*", 0), all);
    // Asking for folders only and files only together cancels out and gives the unfiltered list.
    EXPECT_EQ(find(path("Scripts"), "*.*", kFindFoldersOnly | kFindFilesOnly), all);
    EXPECT_EQ(find(path("Scripts"), "*.*", kFindFoldersOnly),
              (std::vector<std::string>{"Scripts\\Include", "Scripts\\Menu", "Scripts\\v1.0"}));
    EXPECT_EQ(find(path("Scripts"), "*.*", kFindFilesOnly),
              (std::vector<std::string>{"Scripts\\Main.SCRIPT", "Scripts\\readme"}));
    // The four are Main.SCRIPT, readme, x.script and menu.script; old.script is missing because
    // v1.0 is not entered.
    EXPECT_EQ(find(path("Scripts"), "*.*", kFindFilesOnly | kFindRecursive).size(), 4u);
    EXPECT_TRUE(find(path("missing"), "*.*", kFindRecursive).empty());
}

TEST_F(FileSystemTest, DeleteDirectoryRemovesEverythingButNeverFollowsLinks)
{
    // A folder beside the tree, reached from inside it through a link. Deleting the tree has to
    // remove the link and leave this file alone.
    writeFile("outside/keep.txt", "keep");
    std::filesystem::create_directory_symlink(std::filesystem::path(root) / "outside",
                                              std::filesystem::path(root) / "Scripts" / "link");
    ASSERT_TRUE(setFileAttributes(path("scripts\\main.script").c_str(), kFileAttrReadOnly));
    // A read-only folder normally refuses the removal of its entries, so the delete must cope with
    // marks on folders as well as on files.
    ASSERT_TRUE(setFileAttributes(path("scripts\\menu").c_str(), kFileAttrReadOnly));

    // Given a file, the call fails and leaves it in place.
    EXPECT_FALSE(deleteDirectory(path("scripts\\readme").c_str()));
    EXPECT_TRUE(fileExists(path("scripts\\readme").c_str()));

    EXPECT_TRUE(deleteDirectory(path("SCRIPTS").c_str()));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root) / "Scripts"));
    EXPECT_TRUE(fileExists(path("outside\\keep.txt").c_str()));
    EXPECT_FALSE(deleteDirectory(path("scripts").c_str()));
}

TEST_F(FileSystemTest, AttributesOfTheLibrary)
{
    writeFile(".hidden", "h");
    ASSERT_TRUE(setFileAttributes(path(".hidden").c_str(), kFileAttrReadOnly));
    // Nobody set the hidden mark: it comes from the leading dot of the name. That is also why it
    // remains after clearReadOnly.
    EXPECT_EQ(getFileAttributes(path(".HIDDEN").c_str()), kFileAttrHidden | kFileAttrReadOnly);
    ASSERT_TRUE(clearReadOnly(path(".hidden").c_str()));
    EXPECT_EQ(getFileAttributes(path(".hidden").c_str()), kFileAttrHidden);
    EXPECT_TRUE(isWritable(path(".hidden").c_str()));

    EXPECT_NE(getFileAttributes(path("scripts").c_str()) & kFileAttrDirectory, 0u);
    EXPECT_EQ(getFileAttributes(path("scripts\\readme").c_str()), 0u);
    // Hidden and system marks need an extended attribute; where the file system keeps them they are
    // reported back, and setting them never clears read-only.
    if (setFileAttributes(path("scripts\\readme").c_str(), kFileAttrHidden | kFileAttrSystem)) {
        EXPECT_EQ(getFileAttributes(path("scripts\\readme").c_str()), kFileAttrHidden | kFileAttrSystem);
    }
    // A missing file reads as 0, just like an ordinary file without marks.
    EXPECT_EQ(getFileAttributes(path("nothing").c_str()), 0u);
}

TEST_F(FileSystemTest, CopyMoveDeleteAndTimes)
{
    const std::string main = path("scripts\\main.script");
    const uint64_t t = getFileTime(main.c_str());
    // File times count steps of 100 nanoseconds from the year 1601; this many of them lie before
    // 1970.
    EXPECT_GT(t, 116444736000000000ull);  // after 1970
    EXPECT_FALSE(fileTimeChanged(main.c_str(), t));
    EXPECT_EQ(getFileTime(path("none").c_str()), 0u);

    EXPECT_TRUE(copyFile(main.c_str(), path("Copy.script").c_str()));
    EXPECT_TRUE(copyFile(path("scripts\\readme").c_str(), path("copy.script").c_str()));  // overwrites
    // 12 is the length of "no extension", where the first copy, "main", had 4. The second copy
    // thus replaced the file despite the different case of its name.
    EXPECT_EQ(getFileLength(path("COPY.script").c_str()), 12);
    // Unlike copyFile, moveFile refuses a target that exists.
    EXPECT_FALSE(moveFile(path("copy.script").c_str(), main.c_str()));
    EXPECT_TRUE(moveFile(path("copy.script").c_str(), path("Moved.script").c_str()));
    EXPECT_FALSE(fileExists(path("copy.script").c_str()));
    EXPECT_TRUE(deleteFile(path("moved.SCRIPT").c_str()));
    EXPECT_FALSE(deleteFile(path("moved.script").c_str()));
    EXPECT_FALSE(deleteFile(path("scripts").c_str()));

    EXPECT_TRUE(createDirectory(path("NewDir").c_str()));
    // The name differs only in case from the folder just made, so it counts as taken.
    EXPECT_FALSE(createDirectory(path("newdir").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(root) / "NewDir"));
}

TEST(FileNameFuncs, PiecesOfPaths)
{
    char name[32] = "a\\b.script";
    EXPECT_TRUE(CFileNameFuncs::setExtensionScry(name));
    EXPECT_STREQ(name, "a\\b.scry");
    char noext[16] = "noext";
    // Without a dot there is nothing to replace, and the letters are appended without adding one.
    EXPECT_TRUE(CFileNameFuncs::setExtensionScry(noext));
    EXPECT_STREQ(noext, "noextscry");
    char tight[7] = "ab.c";
    // "ab.scry" needs 7 characters and a terminator, one more than the array holds. The call fails
    // and leaves the text as it was.
    EXPECT_FALSE(CFileNameFuncs::setExtensionScry(tight));
    EXPECT_STREQ(tight, "ab.c");

    char buf[32];
    EXPECT_TRUE(CFileNameFuncs::getFolder("x.txt", buf));
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(CFileNameFuncs::getFolder("a\\b\\x.txt", buf));
    EXPECT_STREQ(buf, "a\\b");
    EXPECT_TRUE(CFileNameFuncs::getBaseName("a\\b\\x.y.txt", buf));
    // The base name loses just its last extension.
    EXPECT_STREQ(buf, "x.y");
    EXPECT_TRUE(CFileNameFuncs::getBaseName("plain", buf));
    EXPECT_STREQ(buf, "plain");
    char small[3];
    // A name that does not fit gives false but still leaves a shortened, terminated text, unlike
    // setExtensionScry, which changes nothing.
    EXPECT_FALSE(CFileNameFuncs::getBaseName("a\\long.txt", small));
    EXPECT_STREQ(small, "lo");

    EXPECT_STREQ(CFileNameFuncs::getFileName("a\\b\\x.txt"), "x.txt");
    EXPECT_STREQ(CFileNameFuncs::getFileName("x.txt"), "x.txt");
    EXPECT_STREQ(CFileNameFuncs::getExtension("a.b.txt"), ".txt");
    EXPECT_STREQ(CFileNameFuncs::getExtension("none"), "");
}

TEST_F(FileSystemTest, FoldersAndNamesInGameForm)
{
    const _string module = getModuleDir();
    EXPECT_GT(module.length(), 0);
    EXPECT_EQ(std::strchr(module.text(), '/'), nullptr);
    EXPECT_NE(module.text()[module.length() - 1], '\\');

    // The working directory belongs to the whole process, so it is saved here and put back below
    // for the tests that follow.
    const _string before = getCurrentDir();
    ASSERT_TRUE(setCurrentDir(path("SCRIPTS").c_str()));
    EXPECT_TRUE(fileExists("include\\X.script"));
    const std::string expected = zq::platform::toGamePath(root) + "\\Scripts\\Include\\x.script";
    // Resolves ".." against the current folder and returns the names as spelled on disk, not as
    // passed in.
    EXPECT_STREQ(getFullPath("menu\\..\\INCLUDE\\x.script").text(), expected.c_str());
    EXPECT_STREQ(getCurrentDir().text(), (zq::platform::toGamePath(root) + "\\Scripts").c_str());
    ASSERT_TRUE(setCurrentDir(before.text()));

    const _string temp = getTempName();
    ASSERT_GT(temp.length(), 0);
    // getTempName creates the file as well as naming it, so the caller has to delete it.
    EXPECT_TRUE(fileExists(temp.text()));
    EXPECT_TRUE(deleteFile(temp.text()));
}
