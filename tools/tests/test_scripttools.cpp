/*
 * Exercises the script scrambling tools and the file deletion steps on real files in a temporary
 * folder. The fixture makes that folder the current one, because the tools are given relative
 * paths, often with backslashes, and walk the scripts and levels folders below it. Tests write
 * input files, queue console keys where a question will be asked, capture the standard output
 * around the call, and then compare both the printed text and the files left on disk. The current
 * folder and the key queue belong to the whole process, so they are put back after a test.
 */
#include "tools/scripttools.h"

#include "platform/files/files.h"
#include "platform/process/console.h"
#include "platform/tests/tempfolder.h"
#include "zqgen_lib/io/crypter.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace zq;
namespace fs = std::filesystem;

namespace {

// Returns the raw bytes. A file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the parent folders first, because opening a stream does not. The temporary stream closes
// at the end of the statement, so a tool called next sees the whole file.
void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sets a file's last-write time to local noon of the given day.
void setWriteDay(const fs::path& path, int year, int month, int day)
{
    std::tm t {};
    // tm counts years from 1900 and months from 0: May 2009 is stored as 109 and 4.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    // A negative value lets mktime work out whether summer time applies on that day, so that noon
    // stays noon.
    t.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&t));
    fs::last_write_time(path, std::chrono::file_clock::from_sys(when));
}

class ScriptToolsTest : public ::testing::Test {
protected:
    // The old folder has to be saved before the change, as TearDown returns to it.
    void SetUp() override
    {
        m_oldDir = fs::current_path();
        fs::current_path(m_temp.path());
        m_root = m_temp.path();
    }
    // Runs before m_temp is destroyed, so the process has already left the folder by then. Keys
    // that a test queued but nobody read are dropped, or they would answer a question in the next
    // test.
    void TearDown() override
    {
        platform::clearConsoleKeys();
        fs::current_path(m_oldDir);
    }

    platform::test::TempFolder m_temp;
    fs::path m_root;
    fs::path m_oldDir;
};

// Mixes text, line ends and the bytes F0 and 01, so that the round trip shows that non-text bytes
// survive.
const std::string kScript = "// menu\nthread::sleep (100);\n\xF0\x01 end\n";

}  // namespace

TEST_F(ScriptToolsTest, ScramblingAndRestoringGiveTheSameBytes)
{
    writeFile(m_root / "scripts/menu/start.script", kScript);
    writeFile(m_root / "levels/m1/level.script", "");
    writeFile(m_root / "other/skip.script", "x");

    testing::internal::CaptureStdout();
    ScriptCrypter(false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("scripts\\menu\\start.script  ... ok .\n"), std::string::npos) << out;
    EXPECT_NE(out.find("levels\\m1\\level.script  ... ok .\n"), std::string::npos) << out;

    const std::string scrambled = readFile(m_root / "scripts/menu/start.scry");
    // Scrambling keeps the length and puts the six-character mark in front: the 36 bytes of
    // kScript become 42. The empty script gives the mark alone.
    ASSERT_EQ(scrambled.size(), kScript.size() + 6);
    EXPECT_EQ(scrambled.substr(0, 6), "[SCRY]");
    EXPECT_EQ(readFile(m_root / "levels/m1/level.scry"), "[SCRY]");
    EXPECT_FALSE(fs::exists(m_root / "other/skip.scry"));
    EXPECT_TRUE(fs::exists(m_root / "scripts/menu/start.script"));

    // With the source gone, the bytes compared below can come only from the scrambled file.
    fs::remove(m_root / "scripts/menu/start.script");
    testing::internal::CaptureStdout();
    ScriptDecrypter();
    const std::string back = testing::internal::GetCapturedStdout();
    EXPECT_NE(back.find("scripts\\menu\\start.scry  ... ok .\n"), std::string::npos) << back;
    EXPECT_EQ(readFile(m_root / "scripts/menu/start.script"), kScript);
    EXPECT_EQ(readFile(m_root / "levels/m1/level.script"), "");
}

TEST_F(ScriptToolsTest, TheDeleteQuestionIgnoresOtherKeysAndNoLeavesEverything)
{
    writeFile(m_root / "scripts/a.script", "a");

    // The x is passed over and the n then answers no, so neither the source nor a scrambled file
    // changes.
    platform::queueConsoleKeys("xn");
    testing::internal::CaptureStdout();
    ScriptCrypter(true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("do you want to proceed [Y/N] ?"), std::string::npos);
    EXPECT_TRUE(fs::exists(m_root / "scripts/a.script"));
    EXPECT_FALSE(fs::exists(m_root / "scripts/a.scry"));

    // The end of the input answers no.
    platform::queueConsoleKeys("");
    testing::internal::CaptureStdout();
    ScriptCrypter(true);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::exists(m_root / "scripts/a.script"));

    // The q is passed over and the capital Y agrees.
    platform::queueConsoleKeys("qY");
    testing::internal::CaptureStdout();
    ScriptCrypter(true);
    const std::string deleted = testing::internal::GetCapturedStdout();
    EXPECT_NE(deleted.find("scripts\\a.script  ... ok  & deleted.\n"), std::string::npos) << deleted;
    EXPECT_FALSE(fs::exists(m_root / "scripts/a.script"));
    // Six bytes of mark and the single byte of the script.
    EXPECT_EQ(readFile(m_root / "scripts/a.scry").size(), 7u);
}

TEST_F(ScriptToolsTest, ShortOrUnreadableInputs)
{
    // Three bytes are shorter than the mark itself. The tool reports ok and the result reads as
    // empty.
    writeFile(m_root / "x.scry", "[SC");
    testing::internal::CaptureStdout();
    unscrambleScriptFile("x.scry", false);
    scrambleScriptFile("missing.script", true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "x.scry  ... ok .\nmissing.script  ... failed.\n");
    EXPECT_EQ(readFile(m_root / "x.script"), "");

    // A target that cannot be written fails that file; the walk goes on and reports the failure.
    writeFile(m_root / "scripts/a.script", "a");
    writeFile(m_root / "scripts/b.script", "b");
    // A folder with the target's name makes opening the output fail, while b.script beside it
    // still goes through.
    fs::create_directories(m_root / "scripts/a.scry");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ScriptCrypter(false));
    const std::string walk = testing::internal::GetCapturedStdout();
    EXPECT_NE(walk.find("scripts\\a.script  ... failed.\n"), std::string::npos) << walk;
    EXPECT_NE(walk.find("scripts\\b.script  ... ok .\n"), std::string::npos) << walk;
    fs::remove(m_root / "scripts/b.script");
    // The same trick in the other direction: b.script is now a folder, so restoring b.scry has
    // nowhere to write and the walk returns false.
    fs::create_directories(m_root / "scripts/b.script");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ScriptDecrypter());
    testing::internal::GetCapturedStdout();
    // Both obstacles go, and the same two walks now return true.
    fs::remove_all(m_root / "scripts/a.scry");
    fs::remove(m_root / "scripts/b.script");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ScriptCrypter(false));
    EXPECT_TRUE(ScriptDecrypter());
    testing::internal::GetCapturedStdout();
}

TEST_F(ScriptToolsTest, DeltaKeepsFilesOfTheDayAndLaterAndDeletesOlderOnes)
{
    writeFile(m_root / "d/new.txt", "n");
    writeFile(m_root / "d/old.txt", "o");
    setWriteDay(m_root / "d/new.txt", 2009, 5, 31);
    setWriteDay(m_root / "d/old.txt", 2009, 5, 30);

    testing::internal::CaptureStdout();
    // The limit is the start of the day: noon on the 31st stays, noon on the 30th goes. Only the
    // deletion prints a line.
    toolDeleteFileIfOlder("d\\new.txt", "2009-05-31");
    toolDeleteFileIfOlder("d\\old.txt", "2009-05-31");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "deleting d\\old.txt ...\n");
    EXPECT_TRUE(fs::exists(m_root / "d/new.txt"));
    EXPECT_FALSE(fs::exists(m_root / "d/old.txt"));

    // A text that names no date deletes nothing.
    uint64_t time = 0;
    // This text has ten characters like a real date, so length alone does not decide. Below, a
    // one-digit month and month 13 are refused, while slashes are accepted as separators.
    EXPECT_FALSE(parseDeltaDate("yesterday!", time));
    EXPECT_FALSE(parseDeltaDate("2009-5-31", time));
    EXPECT_FALSE(parseDeltaDate("2009-13-01", time));
    EXPECT_TRUE(parseDeltaDate("2009/05/31", time));
    toolDeleteFileIfOlder("d\\new.txt", "nonsense");
    EXPECT_TRUE(fs::exists(m_root / "d/new.txt"));
}

TEST_F(ScriptToolsTest, DeletionStepsClearReadOnlyAndRemoveWholeFolders)
{
    writeFile(m_root / "ro.txt", "r");
    // Leaves read permission only, so the step has to lift the protection before it can remove the
    // file.
    fs::permissions(m_root / "ro.txt", fs::perms::owner_read);
    writeFile(m_root / "tree/a/b.txt", "b");

    testing::internal::CaptureStdout();
    toolDeleteFile("ro.txt");
    toolDeleteDir("tree");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "deleting ro.txt ...\ndeleting dir tree ...\n");
    EXPECT_FALSE(fs::exists(m_root / "ro.txt"));
    EXPECT_FALSE(fs::exists(m_root / "tree"));
}

TEST_F(ScriptToolsTest, DeletionStepsNeverReachThroughASymbolicLink)
{
    writeFile(m_root / "outside/test/t.txt", "t");
    writeFile(m_root / "outside/old.txt", "o");
    setWriteDay(m_root / "outside/old.txt", 2001, 1, 1);
    fs::create_directories(m_root / "game");
    // game/levels leads to the outside folder. The first three calls pass through the link in the
    // middle of their path, and the last one names the link itself; the files behind it must
    // survive them all.
    fs::create_directory_symlink(m_root / "outside", m_root / "game/levels");
    fs::current_path(m_root / "game");

    testing::internal::CaptureStdout();
    toolDeleteDir("levels\\test");
    toolDeleteFile("levels\\test\\t.txt");
    toolDeleteFileIfOlder("levels\\old.txt", "2009-05-31");
    toolDeleteDir("levels");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::exists(m_root / "outside/test/t.txt"));
    EXPECT_TRUE(fs::exists(m_root / "outside/old.txt"));
}
