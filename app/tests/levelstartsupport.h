#pragma once
// Test support for starting the sample level as the program does: the map name forgotten, the
// start-up include folders, the item database, and the console script compiled and run (the level
// script reaches the game's classes through the running console script).

#include "app/itemdbloader.h"
#include "app/levelstart.h"
#include "app/scriptengineslot.h"
#include "app/startscripts.h"

#include <gtest/gtest.h>

namespace zq::test {

// Call as ASSERT_NO_FATAL_FAILURE(PrepareLevelStart()).
inline void PrepareLevelStart()
{
    ForgetCurrentMapName();
    AddStartupIncludeFolders();
    ASSERT_TRUE(LoadItemDb());
    CScriptEngineSlot& console = shellScripts().console;
    console.reset();
    console.setDirectCode("");
    ASSERT_TRUE(console.compile());
    ASSERT_TRUE(console.runToEnd(""));
}

}  // namespace zq::test
