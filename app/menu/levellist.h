#pragma once
// The list of playable levels that the menu scripts show: every level settings file "*.ini" below
// "Levels", with its display name (the value "Name" of the section "General"), sorted by path.

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

inline constexpr int32_t kMaxLevels = 1024;

// Level paths below "Levels" without extension ("campaign\m1"), and display names; the first
// g_levelCount entries are in use.
extern char* g_levelPaths[kMaxLevels];
extern char* g_levelNames[kMaxLevels];
extern int32_t g_levelCount;

// Scans folder (as "Levels") and its sub-folders and sorts the list. count is where the next level
// goes (0 for a fresh list). Levels beyond kMaxLevels are left out with a log line.
void LoadLevelList(const char* folder, int32_t& count);
// Sorts both tables together by the level path, without case, stable.
void SortLevelList(int32_t count);
// Empties the list.
void ClearLevelList();

// The level settings files ("Levels\my level.ini") the last scans left out because their names hold
// other characters than letters, digits, '_' and '-' (such a level could not be started), or
// because the list was full; emptied by ClearLevelList.
const std::vector<std::string>& LevelsLeftOut();
// What the player is told of them: one line per file with the reason; empty when none was left out.
std::string LevelsLeftOutText();

}  // namespace zq
