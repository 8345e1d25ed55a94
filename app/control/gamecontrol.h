#pragma once
// The game-control commands of bus channel 0: starting, loading, saving and leaving games,
// switching the display mode, pausing, the game speed, the session commands, script text and the
// in-game menu's opening and closing. The
// payload starts with the 32-bit command number; its arguments follow. Commands run when a frame
// dispatches the channel. A payload too short for its command is logged and ignored, and names
// that become paths are checked first: map files must be safe level names below "Levels\", save
// files single safe file names below "savegames\".

#include <cstdint>
#include <string>

namespace zq {

class _datastream;

inline constexpr int16_t kGameControlChannelId = 0;

enum GameControlCommand : int32_t {
    GCC_STARTMAP = 1,
    GCC_STARTSUBMAP = 2,
    GCC_STOPSESSION = 3,
    GCC_LOADGAME = 10,
    GCC_LOADGAME2 = 11,
    GCC_EXITGAME = 20,
    GCC_GFXENGINE_INIT = 30,
    GCC_SWITCHFS = 31,
    GCC_PAUSE = 32,
    GCC_SETSPEED = 33,
    GCC_KILLSESSION = 34,
    GCC_LEAVESESSION = 35,
    GCC_RESTARTMAP = 36,
    GCC_SAVEGAME = 37,
    GCC_LANGUAGECHANGED = 38,
    GCC_SHOWWINDOW = 40,
    GCC_HIDEWINDOW = 41,
    GCC_SETMAXEXECUTIONTIME = 50,
    GCC_DUMPSCRIPTINFO = 51,
    GCC_RUNSCRIPTTEXT = 60,
    GCC_INGAMEMENU = 61
};

// The exit fade of command 20: music and screen over 16 s.
inline constexpr int32_t kExitFadeMs = 16000;
inline constexpr uint32_t kOpaqueBlack = 0xFF000000;

// Set by the commands that start, stop or load a game: the frame that dispatched them ends.
extern bool g_endOfFrame;
// Set by command 20: the menu frame runs the exit sequence once the fade is opaque black (command
// 20 in a level returns to the menu state for it); a dedicated server's main loop runs it at once.
extern bool g_exitRequested;
// The map started last.
extern std::string g_currentMapName;

// The listener of channel 0; always 0.
int32_t OnGameControlCommand(int32_t type, _datastream& payload, void* userData);

// Runs a line of script code in a temporary script linked to the menu script's running thread;
// nothing runs while the menu script has none.
void RunScriptText(const char* text);

// Where the commands send their script text: RunScriptText unless replaced (tests).
using ScriptTextRunner = void (*)(const char* text);
void SetScriptTextRunner(ScriptTextRunner runner);
void RunMenuScriptText(const char* text);

// The escape path out of a game: logs, stops the session, returns to the menu, fades the sounds.
void ProcessEscapeKey();

// Whether a map file of command 1 names a level below "Levels\" ("Levels\" and an extension
// optional) and a save file a single save-game file below "savegames\".
bool IsSafeMapFile(const char* file);
bool IsSafeSaveFile(const char* file);

}  // namespace zq
