// The shell's script engines by class: the loader holds the game's functions, the console, menu
// and keep-alive engines also the console commands, and the level script only the built-ins.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/scripts/scriptengineslot.h"
#include "scriptif/engines/scripteventlistener.h"
#include "scriptif/engines/scriptig.h"
#include "zqscript_lib/runtime/scriptthread.h"
#include "zqscript_lib/scriptorigin.h"

namespace zq {
namespace {

TEST(ScriptEngineSlots, EachSlotHoldsTheEngineOfItsClass)
{
    ShellScripts& scripts = shellScripts();
    EXPECT_NE(dynamic_cast<CScriptIG*>(&scripts.loader.engine()), nullptr);
    EXPECT_EQ(dynamic_cast<CScriptDbgConsole*>(&scripts.loader.engine()), nullptr);
    for (CScriptEngineSlot* slot : {&scripts.console, &scripts.menu, &scripts.keepAlive})
        EXPECT_NE(dynamic_cast<CScriptDbgConsole*>(&slot->engine()), nullptr) << slot->name();
    EXPECT_EQ(dynamic_cast<CScriptIG*>(&scripts.game.engine()), nullptr);

    EXPECT_NE(scripts.loader.engine().commands.find("game::pause"), SCRIPT_NONE);
    EXPECT_EQ(scripts.loader.engine().commands.find("dbgsetvar"), SCRIPT_NONE);
    EXPECT_NE(scripts.console.engine().commands.find("dbgsetvar"), SCRIPT_NONE);
    // Not a row of the level script's own: unknown, or reached through a parent (a negative index)
    // once a level has linked it below the loader.
    EXPECT_LT(scripts.game.engine().commands.find("game::pause"), 0) << "a row of the level script's own";

    const auto& casters = scriptEventListener().casters();
    EXPECT_EQ(std::count(casters.begin(), casters.end(), &scripts.game.engine()), 1)
        << "the thread-end listener hears the level script";
}

// Only the level's script draws thread ids from the counter a save keeps: what the loader, the
// console, the menus and the keep-alive script run (a window game runs menus a dedicated server
// never does) leaves the level's thread ids as they would be.
TEST(ScriptEngineSlots, OnlyTheLevelScriptsThreadsTakeTheWorldsThreadIds)
{
    ShellScripts& scripts = shellScripts();
    for (CScriptEngineSlot* slot : {&scripts.loader, &scripts.console, &scripts.menu, &scripts.keepAlive}) {
        SCOPED_TRACE(slot->name());
        const uint32_t before = CScriptThread::idCounter();
        slot->reset();
        slot->setDirectCode("");
        ASSERT_TRUE(slot->compile()) << slot->lastError();
        ASSERT_TRUE(slot->runToEnd(""));
        EXPECT_EQ(CScriptThread::idCounter(), before);
        slot->reset();
    }
    // The same run in the level's script takes the world's ids.
    const uint32_t before = CScriptThread::idCounter();
    scripts.game.reset();
    scripts.game.setDirectCode("");
    ASSERT_TRUE(scripts.game.compile()) << scripts.game.lastError();
    ASSERT_TRUE(scripts.game.runToEnd(""));
    EXPECT_GT(CScriptThread::idCounter(), before);
    scripts.game.reset();
}

}  // namespace
}  // namespace zq
