// The shell's script engines by class: the loader holds the game's functions, the console, menu
// and keep-alive engines also the console commands, and the level script only the built-ins.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/scripts/scriptengineslot.h"
#include "scriptif/engines/scripteventlistener.h"
#include "scriptif/engines/scriptig.h"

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

}  // namespace
}  // namespace zq
