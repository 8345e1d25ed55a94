/*
 * Checks when and where log text ends up for each log mode: off, console, buffered and immediate,
 * for the general log and the network log. Each test sets the global mode variables, writes
 * through the log functions and then compares the files in a temporary folder with the exact text
 * expected. Console output is caught by a sink that collects it in a global list. The modes and
 * the sink are process-wide, so the fixture puts them back after each test.
 */
#include "app/reports/logfiles.h"

#include "platform/files/userfolders.h"
#include "platform/tests/readfile.h"
#include "platform/tests/scopedenv.h"
#include "platform/tests/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace zq;

namespace {

using zq::platform::test::readFile;

// Global because the sink is a plain function that carries no state of its own; SetUp empties it
// so that tests can count entries.
std::vector<std::string> g_console;

void collectConsole(const char* line)
{
    g_console.push_back(line);
}

// Runs each test in a fresh game folder that is also the write root, with HOME and the XDG user
// folders inside it too (the log writer opens its file again at the last flush).
class LogFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(m_temp.path());
        platform::setPortableMode(true);
        g_console.clear();
        setLogConsoleSink(collectConsole);
    }
    void TearDown() override
    {
        // Closing comes first, while the temporary folder is still current and portable mode is
        // on, so that a last flush lands there and not in the folder the tests were started from.
        LogFilesClose();
        g_logMode = kLogConsole;
        g_netLogMode = kLogOff;
        setLogConsoleSink(nullptr);
        platform::setPortableMode(false);
        // The members are destroyed after TearDown, so the process has left the temporary folder
        // by the time m_temp goes.
        std::filesystem::current_path(m_oldDir);
    }
    std::string logText() const { return readFile(m_temp.path() + "/log.txt"); }
    std::string netLogText() const { return readFile(m_temp.path() + "/netLog.txt"); }
    bool logExists() const { return std::filesystem::exists(m_temp.path() + "/log.txt"); }

    platform::test::TempFolder m_temp;
    // Built from m_temp's path, so it must stay declared after m_temp; it is also destroyed before
    // it.
    platform::test::TestUserFolders m_userFolders{m_temp.path()};
    std::filesystem::path m_oldDir;
};

}  // namespace

TEST_F(LogFilesTest, BufferedModeFlushesTheOlderLinesBeforeALineThatReachesTheThreshold)
{
    g_logMode = kLogBuffered;
    LogFilesInit();
    const std::string line(999, 'a');
    for (int i = 0; i < 4; ++i)
        LogPrintf("%s\n", line.c_str());  // 4 x 1000 bytes stay in the buffer
    EXPECT_FALSE(logExists());
    LogPrintf("%s\n", std::string(998, 'b').c_str());  // 4000 + 999 = 4999: flush first
    // Only the four older lines are in the file. The line that triggered the flush waits in the
    // buffer until LogFlush adds its 999 bytes.
    EXPECT_EQ(logText().size(), 4000u);
    EXPECT_EQ(logText().find('b'), std::string::npos);
    LogFlush();
    EXPECT_EQ(logText().size(), 4999u);
    // Buffered lines are shown in the console as well.
    EXPECT_EQ(g_console.size(), 5u);
}

TEST_F(LogFilesTest, ImmediateModeWritesEveryLineAtOnceAndKeepsPercentSignsOfFinishedTexts)
{
    g_logMode = kLogImmediate;
    LogFilesInit();
    LogPrintf("first %d\n", 1);
    EXPECT_EQ(logText(), "first 1\n");
    LogWriteText("100%s done\n");
    EXPECT_EQ(logText(), "first 1\n100%s done\n");
}

// A script's print output is on the terminal and in the console window already: the file modes
// write it to the file without showing it again, the other modes drop it.
TEST_F(LogFilesTest, PrintedTextReachesTheFileOnlyAndIsNotShownAgain)
{
    struct Case {
        int16_t mode;
        const char* file;
    };
    const Case cases[] = {{kLogOff, ""}, {kLogConsole, ""}, {kLogBuffered, "before\nprinted 7 \nafter\n"},
                          {kLogImmediate, "before\nprinted 7 \nafter\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Closes the previous case's log before its file is removed, so each mode starts without
        // old text. The mode is changed only afterwards, so the close still runs under the old
        // one.
        LogFilesClose();
        std::filesystem::remove(m_temp.path() + "/log.txt");
        g_console.clear();
        g_logMode = c.mode;
        LogPrintf("before\n");
        LogWriteFileText("printed ");
        // The two pieces must join into one line in the file: nothing is added between them, and
        // they keep their place between the LogPrintf lines.
        LogWriteFileText("7 \n");
        LogPrintf("after\n");
        LogFlush();
        // The off and console modes leave no file, so the comparison with an empty text relies on
        // readFile returning one for a missing file.
        EXPECT_EQ(logText(), c.file);
        for (const std::string& line : g_console)
            EXPECT_EQ(line.find("printed"), std::string::npos) << line;
    }
}

TEST_F(LogFilesTest, ConsoleAndOffModesWriteNoFileEvenWhenFlushed)
{
    g_logMode = kLogConsole;
    g_netLogMode = kLogConsole;
    LogFilesInit();
    LogPrintf("to the console\n");
    LogFlush();
    NetLogFlush();
    EXPECT_FALSE(logExists());
    EXPECT_FALSE(std::filesystem::exists(m_temp.path() + "/netLog.txt"));
    ASSERT_EQ(g_console.size(), 4u);  // the three banner lines and the line
    EXPECT_EQ(g_console.back(), "to the console\n");

    // The mode is changed without a new LogFilesInit: the next LogPrintf already follows it, and
    // the count stays at 4.
    g_logMode = kLogOff;
    LogPrintf("dropped\n");
    EXPECT_EQ(g_console.size(), 4u);
}

TEST_F(LogFilesTest, ANetworkLogStartsWithTheBannerAndShowsNothingInTheConsole)
{
    g_netLogMode = kLogBuffered;
    LogFilesInit();
    NetLogPrintf("[net] %s\n", "joined");
    // The banner and the first line both wait in the buffer; the file appears only with the flush.
    EXPECT_FALSE(std::filesystem::exists(m_temp.path() + "/netLog.txt"));
    NetLogFlush();
    EXPECT_EQ(netLogText(),
              "\n\n\n************************************************\n"
              "*** Start:\n"
              "************************************************\n\n"
              "[net] joined\n");
    EXPECT_TRUE(g_console.empty());
    // Every flush appends.
    NetLogPrintf("again\n");
    NetLogFlush();
    EXPECT_EQ(netLogText().substr(netLogText().size() - 6), "again\n");
}

TEST_F(LogFilesTest, ALineLongerThanTheLineBufferIsCut)
{
    g_logMode = kLogImmediate;
    LogFilesInit();
    LogWriteText(std::string(5000, 'x').c_str());
    // One place of the line buffer is kept for the closing zero, so the text loses everything from
    // character kLogLineSize on.
    EXPECT_EQ(logText().size(), size_t(kLogLineSize - 1));
}

TEST_F(LogFilesTest, WithoutPortableModeTheLogGoesToTheUserDataFolder)
{
    // Undoes what SetUp switched on. The user folders are redirected into the temporary folder, so
    // the test leaves the real ones alone.
    platform::setPortableMode(false);
    g_logMode = kLogImmediate;
    LogFilesInit();
    LogPrintf("here\n");
    LogFilesClose();
    EXPECT_FALSE(logExists());
    EXPECT_EQ(readFile(m_temp.path() + "/userdata/Brimel/log.txt"), "here\n");
}
