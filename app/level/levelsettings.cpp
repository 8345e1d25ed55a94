// A level's settings file: its game script and the starting resources of the parties.
#include "app/level/levelsettings.h"

#include "zqgen_lib/io/gamenames.h"
#include "app/level/levelresources.h"
#include "app/scripts/startscripts.h"
#include "platform/files/ini.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <cstdio>

namespace zq {

LevelSettings g_levelSettings;

namespace {

// The starting resources are poured once per level start (the start or game::initend, whichever
// comes first).
bool g_resourcesPoured = false;

inline constexpr const char* kLevelsFolder = "Levels\\";
inline constexpr int32_t kPartiesWithResources = 8;

}  // namespace

std::string LevelIniPath(const std::string& levelName)
{
    // For example, "campaign\m1" becomes "Levels\campaign\m1.ini".
    return kLevelsFolder + levelName + ".ini";
}

bool ReadLevelIni(const char* levelName)
{
    // Both are reset before the name is checked, so a refused name cannot leave the previous
    // level's settings behind, and each read allows one new pouring of resources.
    g_levelSettings = LevelSettings{};
    g_resourcesPoured = false;
    if (!isSafeGameName(levelName, true)) {
        dbgLog("[W] level settings: refused the level name '%.256s'\n", levelName ? levelName : "");
        return false;
    }
    g_levelSettings.levelName = levelName;
    char value[256] = {};
    platform::iniGetString(LevelIniPath(levelName), "General", "script", "", value, sizeof value);
    g_levelSettings.scriptName = value;
    g_levelSettings.levelFolder = kLevelsFolder + g_levelSettings.levelName;
    return true;
}

std::string LevelScriptFile()
{
    // The default is chosen on each call and not stored, so an empty scriptName still shows that
    // the level names no script.
    return g_levelSettings.scriptName.empty() ? std::string(kDefaultLevelScript) : g_levelSettings.scriptName;
}

void ReadLevelResources()
{
    // An empty level name means that no level was read or its name was refused.
    if (g_levelSettings.levelName.empty() || g_resourcesPoured)
        return;
    // Marked before the loop: a second call in the same level would set the stocks back to their
    // starting amounts.
    g_resourcesPoured = true;
    const std::string path = LevelIniPath(g_levelSettings.levelName);
    for (int32_t party = 1; party <= kPartiesWithResources; ++party) {
        char key[32];
        std::snprintf(key, sizeof key, "ResourcesParty%d", party);
        char value[256] = {};
        platform::iniGetString(path, "General", key, "", value, sizeof value);
        // The result is ignored: a party whose text gives no resources keeps its stock, and the
        // loop goes on with the next.
        SetPartyPriceFromText(value, int16_t(party));
    }
}

}  // namespace zq
