#pragma once
// The level start: one function per step, in a fixed order, each leaving a "[levelstart]" marker in
// the debug log. The ground, the placed objects and their shapes are loaded, the parties set up,
// host and clients wait for each other (each wait with a time limit), the level's game script
// starts and the game state is entered. Starting the map that runs already keeps its ground, its
// object graphics and its compiled script.

#include <cstdint>
#include <string>

namespace zq {

// True from the start of a level's set-up until its script ends the init phase; the game tick
// waits for it.
extern bool g_levelInitPhase;
// The running level's path below "Levels" without extension ("campaign\m1").
extern std::string g_currentLevelPath;
// Set when a script restarted the running map; the game interface clears it once it has seen it.
extern bool g_mapRestarted;

// The object number of the level's minimap object (pool 2); -1 when none.
extern int16_t g_minimapObjectNumber;

// The time limit of a network wait at level start: setting "levelStartTimeout" of section
// "MultiPlayer", in ms.
inline constexpr int32_t kDefaultLevelStartTimeoutMs = 60000;

// levelFile: the map file as the start command names it ("Levels\skirmish1.ini"); the game script
// is the one its level settings name. False when the level did not start: a refused name, a level
// file that is missing, cut short, damaged or not of its format (reported in the log, on the
// dedicated server's console and in a message box; the program is back in the menu), or a network
// wait that ran out.
bool StartLevelSteps(const char* levelFile, const char* mapName, int16_t party);
// The reset a level start and a save-game load run first: input, game clock, object world and
// pools, opsids, delayed events, game events, camera, the network handshake; the level becomes the
// current one, and the party becomes the local player's party.
void ResetInputAndLevelState(const std::string& level, int16_t party);
// The restart of the running map from a script: the objects are deleted, the ground is read again,
// the level grids, placed objects and push circles made anew. Nothing goes to the peers; a client
// creates no placed objects. Without a running map nothing happens. A ground file that can no
// longer serve ends the level as a failed start does: the problem is reported and the program is
// back in the menu.
void RestartLevelSteps(int32_t value);
// Installs StartLevelSteps and RestartLevelSteps as the map layer's level steps, the object-type
// names for the object definitions and the game tick's view-process queries.
void InstallLevelStartSteps();

// Copies the name into the current map name; true when it was that already (the same map).
bool sm_setCurrentMapName(const char* name);
// The game script again from its start label: "main" on a host or in single play, "main_client"
// on a client.
void sm_restartGameScript();
// Tells the menu script the progress step ("menu_setLoadProgress (%d);" run beside its running
// thread); without a running menu script nothing happens.
void sm_setLoadProgress(int32_t step);
// The static push-circle objects of the level's placed tiles.
void sm_addLevelPushCircles();
// Forgets the current map name, so that the next start loads everything anew.
void ForgetCurrentMapName();
// The interface's temporary objects go and the level's minimap object (pool 2) is made; a
// dedicated server makes none. The level start and a save-game load (which empties the pools)
// call it.
void CreateMinimapObject();

}  // namespace zq
