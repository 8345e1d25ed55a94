/*
 * Checks how the start-up turns a command line into global settings, and two small rules for
 * folders and names. A line goes through ParseCommandLine, which stores what it accepts in globals
 * and returns 0 when the start-up may go on, or 1 when a tool has run, whose result is then in
 * g_toolExitCode. Because those globals outlive a call, the tests reset them between lines that
 * must not influence one another. ReadStartMode has to predict the same outcome from the unparsed
 * line, so a change to the switches must keep the two in step.
 */
#include "app/startup/commandline.h"

#include "app/frame/gametick.h"
#include "app/reports/logfiles.h"
#include "app/startup/appmain.h"
#include "zqgen_lib/io/gamenames.h"
#include "apptestfolder.h"
#include "platform/process/console.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "sound/soundnet.h"
#include "zqgen_lib/colour/pixellayout16.h"

#include <gtest/gtest.h>

#include <string>

using namespace zq;

namespace {

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override { ResetCommandLineValues(); }
    void TearDown() override { ResetCommandLineValues(); }

    // The line is kept in a member because the parser needs a writable buffer and changes it.
    // Nothing is reset here, so values from an earlier call in the same test remain.
    int32_t parse(std::string line)
    {
        m_line = std::move(line);
        return ParseCommandLine(m_line.data());
    }

    test::GameFolder m_folder;
    platform::ScopedQueuedMessageBox m_box;
    std::string m_line;
};

}  // namespace

TEST_F(CommandLineTest, FlagsAndValuesOfTheSwitchTable)
{
    // The plain word and the unknown switch "-zz" are passed over without an error. The value of
    // "-xfjs" is divided at its second colon into host and port.
    EXPECT_EQ(parse("game.exe -nosound -windowed -nph -fms:Levels\\x.script -xfjs:10.0.0.1:27961 -lnfi unknown -zz"), 0);
    EXPECT_TRUE(g_soundEngine.getFlags() & CSoundEngine::kNoSound);
    EXPECT_TRUE(g_forceWindowed);
    EXPECT_EQ(g_gfxOptionNph, 1);
    EXPECT_STREQ(g_gameScriptFile, "Levels\\x.script");
    EXPECT_FALSE(g_gameScriptOwnFolder);
    EXPECT_STREQ(g_sessionHost, "10.0.0.1");
    EXPECT_STREQ(g_sessionPort, "27961");
    EXPECT_EQ(g_netLogMode, kLogImmediate);
    EXPECT_FALSE(g_dedicatedServer);

    // "-fmsn" fills the same file name as "-fms" but also sets the own-folder flag.
    EXPECT_EQ(parse("-fmsn:own.script -ls -lb"), 0);
    EXPECT_STREQ(g_gameScriptFile, "own.script");
    EXPECT_TRUE(g_gameScriptOwnFolder);
    EXPECT_TRUE(g_dedicatedServer);
    EXPECT_TRUE(g_lbFlag);

    // The script tools work in the pixel layout 2.
    SetPixelLayout16(1);
    testing::internal::CaptureStdout();
    // The result is 1 even for a command that does not exist: the line still asked for a tool.
    // Layout 1 was set beforehand so that finding 2 proves the switch changed it.
    EXPECT_EQ(parse("-ss:nosuchcommand -windowed"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(g_pixelLayout16.selector, 2);
    EXPECT_EQ(g_pixelLayout16.redMask, 0x7C00);
}

TEST_F(CommandLineTest, EvaluationOrderEdgeCases)
{
    // "rf" ends the evaluation: the later switch is not read.
    EXPECT_EQ(parse("-rf:start.script -windowed"), 0);
    EXPECT_STREQ(g_runAtMenuScript, "start.script");
    EXPECT_FALSE(g_forceWindowed);

    EXPECT_EQ(parse("-rs:reset -lf"), 0);
    EXPECT_STREQ(g_packageResetText, "reset");
    // "rs" ends the evaluation as "rf" does: "-lf" is not read and the mode stays at its reset
    // value, where "-lf" would have given kLogBuffered.
    EXPECT_EQ(g_logMode, kLogConsole);

    // The later log switch wins.
    EXPECT_EQ(parse("-lf -lfi"), 0);
    EXPECT_EQ(g_logMode, kLogImmediate);
    EXPECT_EQ(parse("-lfi -lf"), 0);
    EXPECT_EQ(g_logMode, kLogBuffered);

    // "-fup:" is an update switch only; "-xfjs" without a port stores nothing.
    ResetCommandLineValues();
    EXPECT_EQ(parse("-fup:patches -xfjs:hostonly -cmd:c.script"), 0);
    EXPECT_STREQ(g_updateFolder, "");
    EXPECT_STREQ(g_sessionHost, "");
    EXPECT_STREQ(g_gameScriptFile, "c.script");
    // The update switches are read by a separate call, which copes with the double space and the
    // stray word.
    EXPECT_EQ(ParseUpdateSwitches("-fu  -fup:patches x"), 1);
    EXPECT_TRUE(g_forceUpdate);
    EXPECT_STREQ(g_updateFolder, "patches");

    // Keys are case-sensitive, and a colon counts only inside the word.
    EXPECT_EQ(parse("-Windowed -WINDOWED -cy: -"), 0);
    EXPECT_FALSE(g_forceWindowed);
}

TEST_F(CommandLineTest, ValuesLongerThanTheirBufferAreRejected)
{
    // 63 characters are the longest session name accepted; with the closing zero they take 64
    // bytes.
    EXPECT_EQ(parse("-ds:" + std::string(63, 's')), 0);
    EXPECT_TRUE(g_dedicatedServer);
    EXPECT_EQ(std::string(g_sessionName).size(), 63u);

    ResetCommandLineValues();
    // One character more and the value is dropped whole, not cut short. The switch then has no
    // effect either, so the game does not become a dedicated server, yet the result is still 0.
    EXPECT_EQ(parse("-ds:" + std::string(64, 's') + " -fms:" + std::string(256, 'f')), 0);
    EXPECT_FALSE(g_dedicatedServer);
    EXPECT_STREQ(g_sessionName, "");
    EXPECT_STREQ(g_gameScriptFile, "");

    // A script file outside the game folder is refused too.
    EXPECT_EQ(parse("-fms:..\\..\\etc\\x.script -cmd:/etc/passwd"), 0);
    EXPECT_STREQ(g_gameScriptFile, "");
    // The path enters one folder and climbs two, so it ends outside although it does not begin
    // with "..".
    EXPECT_EQ(parse("-rf:scripts\\..\\..\\x.script -windowed"), 0);
    EXPECT_STREQ(g_runAtMenuScript, "");
    EXPECT_FALSE(g_forceWindowed);  // the switch still ends the evaluation
}

// The order of the switches matters: "-sn" runs the check as soon as it is reached, so an "-oc"
// after it comes too late to make it wait.
TEST_F(CommandLineTest, ACompileCheckWaitsForAKeyOnlyAfterASuccessAndOnlyWithTheConsoleSwitch)
{
    m_folder.write("good.script", "function main() { }\n");
    struct Case {
        const char* line;
        int32_t exitCode;
        bool waits;
    } cases[] = {
        {"-oc -sn:good.script", 0, true},
        {"-sn:good.script -oc", 0, false},
        {"-oc -sn:missing.script", 1, false},
    };
    for (const Case& c : cases) {
        // One key is queued to show whether the check waited. If it did, the key is used up and
        // the next read gives -1; otherwise 'k' is still there.
        platform::queueConsoleKeys("k");
        testing::internal::CaptureStdout();
        EXPECT_EQ(parse(c.line), 1) << c.line;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_toolExitCode, c.exitCode) << c.line;
        EXPECT_EQ(platform::readConsoleKey(), c.waits ? -1 : 'k') << c.line;
        // A key left by a case that did not wait would otherwise be found by the next one.
        platform::clearConsoleKeys();
    }
}

// The start-up reads the mode before it evaluates the line (a tool mode runs no online check, a
// player's game needs a display): the evaluation must then find the same.
TEST_F(CommandLineTest, TheStartModeIsWhatTheEvaluationFinds)
{
    // A tool switch outranks a server switch on either side of it, but "-rf" and "-rs" hide
    // whatever follows: "-ds:srv -rs:x -ue" stays a server. A 64-character session name is
    // refused, so that line is a player's game. The last case holds near misses, such as wrong
    // case or extra letters, which must not start a tool.
    const StartMode player = StartMode::PlayersGame, server = StartMode::DedicatedServer, tool = StartMode::Tool;
    const struct Case {
        std::string line;
        StartMode mode;
    } cases[] = {
        {"", player},
        {"-windowed -nosound x", player},
        {"-ds:srv -windowed", server},
        {"-lc -ls", server},
        {"-ds:" + std::string(64, 's'), player},
        {"-sn:missing.script", tool},
        {"-windowed -ue", tool},
        {"-ue:words.uew -ds:srv", tool},
        {"-ds:srv -ss:nosuchcommand", tool},
        {"-delta:soon", tool},
        {"-dcry", tool},
        {"-rf:start.script -ss:nosuchcommand", player},
        {"-rs:x -ls", player},
        {"-ds:srv -rs:x -ue", server},
        {"-cy: -UE -ue2 -ssx -sc -cleanup:x", player},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadStartMode(c.line.c_str()), c.mode) << c.line;
        // Without this, a server switch from the previous case would still be set.
        ResetCommandLineValues();
        // Keys are queued beforehand so that a tool asking for one does not find the queue empty.
        platform::queueConsoleKeys("nn");
        testing::internal::CaptureStdout();
        const int32_t toolRan = parse(c.line);
        testing::internal::GetCapturedStdout();
        platform::clearConsoleKeys();
        EXPECT_EQ(toolRan == 1, c.mode == tool) << c.line;
        // After a tool line the server flag is not compared, since "-ds" may have been read before
        // the tool switch.
        if (c.mode != tool) {
            EXPECT_EQ(g_dedicatedServer, c.mode == server) << c.line;
        }
    }
}

// "-seed:" and "-step:" take whole numbers (the step 1 to 1000 ms); anything else leaves them off.
TEST_F(CommandLineTest, TheSeedAndTheFixedStepTakeWholeNumbers)
{
    // Zero is a valid seed, hence the separate flag. "12a" is refused whole, not read as 12, and
    // the ten-digit seed is refused although it would fit in 32 bits.
    const struct {
        const char* line;
        bool seedSet;
        uint32_t seed;
        int32_t step;
    } cases[] = {
        {"-seed:42 -step:40", true, 42, 40},
        {"-step:1000 -seed:0", true, 0, 1000},
        {"-seed:999999999 -step:1", true, 999999999, 1},
        {"-seed:12a -step:0", false, 0, 0},
        {"-seed:1234567890 -step:1001", false, 0, 0},
        {"-seed: -step:-5", false, 0, 0},
    };
    for (const auto& c : cases) {
        ResetCommandLineValues();
        EXPECT_EQ(parse(c.line), 0) << c.line;
        EXPECT_EQ(g_levelSeedSet, c.seedSet) << c.line;
        EXPECT_EQ(g_levelSeed, c.seed) << c.line;
        EXPECT_EQ(g_fixedFrameStepMs, c.step) << c.line;
    }
    ResetCommandLineValues();
    EXPECT_EQ(g_fixedFrameStepMs, 0);
}

TEST_F(CommandLineTest, TheLineIsSplitInPlace)
{
    EXPECT_EQ(parse("-lc -nosound"), 0);
    // The space after "-lc" has been overwritten with a closing zero, so the buffer now reads as
    // its first word; a caller cannot use the line again after parsing.
    EXPECT_STREQ(m_line.c_str(), "-lc");
}

// The rule appends "\\.." instead of cutting the folder off. "devtools" matches because its ending
// alone is compared, and "tool" covers a path shorter than the five characters.
TEST(ToolsFolderRule, OnlyTheLastFiveCharactersCountAndCaseMatters)
{
    struct Case {
        const char* folder;
        const char* expected;
    } cases[] = {
        {"C:\\Game\\tools", "C:\\Game\\tools\\.."},
        {"C:\\Game\\devtools", "C:\\Game\\devtools\\.."},
        {"C:\\Game\\Tools", "C:\\Game\\Tools"},
        {"tools", "tools\\.."},
        {"tool", "tool"},
        {"\\home\\x\\game", "\\home\\x\\game"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ApplyToolsFolderRule(_string(c.folder)).text(), c.expected) << c.folder;
}

TEST(GameNames, LettersDigitsUnderscoreMinusAndSubfoldersWhereAllowed)
{
    EXPECT_TRUE(isSafeGameName("m1_Big-map", false));
    EXPECT_TRUE(isSafeGameName("campaign\\m1", true));
    EXPECT_FALSE(isSafeGameName("campaign\\m1", false));
    // Subfolders are allowed for these names, so a backslash is refused here for its place:
    // leading, trailing or doubled. A dot is refused anywhere, which rules out extensions as well
    // as "..".
    for (const char* bad : {"", "..", "a/b", "a b", "m1.ini", "\\m1", "m1\\", "a\\\\b", "c:x", "%s"})
        EXPECT_FALSE(isSafeGameName(bad, true)) << bad;
    EXPECT_FALSE(isSafeGameName(std::string(300, 'a').c_str(), true));
}
