#pragma once
// The shell's part of a level start: the clock, pause and object pools back to their start, the
// camera and the bars reset, the level's game script started and the game state entered.

#include <cstdint>
#include <string>

namespace zq {

// True from the start of a level's set-up until its script ends the init phase; the game tick
// waits for it.
extern bool g_levelInitPhase;
// The running level's path below "Levels" without extension ("campaign\m1").
extern std::string g_currentLevelPath;

// levelFile: the map file as the start command names it ("Levels\skirmish1.ini"); the game script
// is the one its level settings name.
void StartLevelSteps(const char* levelFile, const char* mapName, int16_t party);
// Installs StartLevelSteps as the map layer's level-start steps.
void InstallLevelStartSteps();

}  // namespace zq
