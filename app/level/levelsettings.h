#pragma once
// A level's settings file "Levels\<level>.ini" (section General): the level's game script and the
// starting resources of parties 1 to 8 (ResourcesParty1 ... ResourcesParty8). A missing file or key
// gives empty texts.

#include <string>

namespace zq {

// What the last ReadLevelIni found.
struct LevelSettings {
    std::string levelName;    // empty when no level is read
    std::string scriptName;   // the "script" value; empty when the level names none
    std::string levelFolder;  // "Levels\" plus the level name
};
extern LevelSettings g_levelSettings;

// The settings file of a level, relative to the game folder.
std::string LevelIniPath(const std::string& levelName);

// Reads the level's settings. A name that is not a safe game name (sub-folders allowed) is
// refused with a log line and leaves empty settings; false then.
bool ReadLevelIni(const char* levelName);

// The script the level runs: its "script" value, else "Levels\default.script".
std::string LevelScriptFile();

// Hands ResourcesParty1 ... 8 of the current level to the parties' resources.
void ReadLevelResources();

}  // namespace zq
