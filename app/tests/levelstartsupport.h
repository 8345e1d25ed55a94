#pragma once
// Test support for starting the sample level as the program does: the map name forgotten, the
// start-up include folders, the item database, and the console script compiled and run (the level
// script reaches the game's classes through the running console script); and releasing what the
// level start loaded.

#include "app/level/levelstart.h"
#include "app/scripts/scriptengineslot.h"
#include "app/scripts/startscripts.h"
#include "app/typedata/itemdbloader.h"
#include "app/typedata/unitgfx.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"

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

// The unit graphics tables, meshes, graphics, type tile groups and the item database.
inline void ReleaseLevelStartResources()
{
    ForgetUnitGfxTables();
    g_resFinderMeshes.resetAll();
    g_resGfx.freeAll();
    g_resMeshes.freeAll();
    FreeTypeTileGroupsAndNames();
    g_itemDb.clear();
}

}  // namespace zq::test
