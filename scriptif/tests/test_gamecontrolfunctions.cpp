// The game-control script functions: game::exit posts command 20 and stops the thread that called
// it while the script's other threads run on; game::stopMap posts command 3, fades the game's
// sounds out and stops its caller.
#include <gtest/gtest.h>

#include "commands/tests/fakeshell.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/gamefunctions/gamecontrolfunctions.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <cstdint>
#include <vector>

namespace zq {
namespace {

std::vector<int32_t> g_commands;

int32_t recordCommand(int32_t, _datastream& payload, void*)
{
    g_commands.push_back(payload.readLong());
    return 0;
}

// Records the game-control commands posted while it lives (the bus is the program's one bus).
class GameControlFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        _message::getInstance().dispatchAll(kGameControlChannel);
        _message::getInstance().addListener(kGameControlChannel, recordCommand);
        g_commands.clear();
        scriptRecord().clear();
    }
    void TearDown() override
    {
        _message::getInstance().removeListener(kGameControlChannel, recordCommand, nullptr);
        g_commands.clear();
    }

    std::vector<int32_t> takeCommands()
    {
        g_commands.clear();
        _message::getInstance().dispatchAll(kGameControlChannel);
        return g_commands;
    }
};

TEST_F(GameControlFunctions, ExitPostsCommandTwentyAndTheCallerRunsNoFurther)
{
    // Run to its end as the console and "-rf:" run a text: the run returns with the caller stopped.
    CScriptIG script;
    ASSERT_TRUE(runScriptText(script, "record(1); record(game::exit()); record(2);")) << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(takeCommands(), std::vector<int32_t>{kExitGameCommand});
    for (int pass = 0; pass < 5; ++pass)
        script.process(100);
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1})) << "the caller stays stopped";
    EXPECT_TRUE(takeCommands().empty()) << "posted once";
}

TEST_F(GameControlFunctions, StopMapPostsCommandThreeFadesTheSoundsAndTheCallerRunsNoFurther)
{
    test::FakeShell shell;
    installGameShell(&shell);
    CScriptIG script;
    const bool ran = runScriptText(script, "record(1); record(game::stopMap()); record(2);");
    installGameShell(nullptr);
    ASSERT_TRUE(ran) << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(takeCommands(), std::vector<int32_t>{kStopSessionCommand});
    EXPECT_EQ(shell.soundFadeOuts, 1);
    for (int pass = 0; pass < 5; ++pass)
        script.process(100);
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1})) << "the caller stays stopped";
}

TEST_F(GameControlFunctions, ExitStopsOnlyTheCallingThread)
{
    CScriptIG script;
    addRecordCommand(script);
    script.addCodePart("<direct>",
                       "int n;\n"
                       "prototype counter();\n"
                       "thread::create(@counter(), \"counter\");\n"
                       "thread::sleep(10);\n"
                       "game::exit();\n"
                       "record(-1);\n"
                       "function counter() { while (1) { n = n + 1; record(n); thread::sleep(10); } }\n");
    ASSERT_TRUE(script.compile()) << script.getError();
    ASSERT_TRUE(script.start(nullptr));
    // Passes until the other thread has counted to 5 (each pass's time slice may be short on a
    // busy machine).
    for (int pass = 0; pass < 1000 && scriptRecord().ints.size() < 5; ++pass)
        script.process(20);
    EXPECT_EQ(takeCommands(), std::vector<int32_t>{kExitGameCommand});
    ASSERT_GE(scriptRecord().ints.size(), 5u) << "the other thread ran on";
    for (const int32_t value : scriptRecord().ints)
        EXPECT_GT(value, 0) << "the line after game::exit never ran";
}

}  // namespace
}  // namespace zq
