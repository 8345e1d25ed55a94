#pragma once
// The command line. ParseUpdateSwitches reads the update switches first; ParseCommandLine then
// evaluates the rest: values for start-up and the scripts, the log modes, the dedicated-server
// role, and the tool modes, which do their work on the terminal and end the program.
//
// Switches are "-key" or "-key:value"; keys are compared case-sensitively. A value longer than its
// buffer is rejected with a log line.

#include <cstdint>

namespace zq {

inline constexpr int kSessionNameSize = 64;
inline constexpr int kSwitchValueSize = 256;
inline constexpr int kUpdateFolderSize = 1024;

// Values set by switches.
extern char g_sessionName[kSessionNameSize];        // "ds"
extern char g_runAtMenuScript[kSwitchValueSize];    // "rf"
extern char g_packageResetText[kSwitchValueSize];   // "rs"
extern char g_gameScriptFile[kSwitchValueSize];     // "fms", "cmd", "fmsn"
extern char g_sessionHost[kSwitchValueSize];        // "xfjs", first part
extern char g_sessionPort[kSwitchValueSize];        // "xfjs", second part
extern char g_updateFolder[kUpdateFolderSize];      // "-fup:"

// "-seed:<n>": every level starts the game's random generator from this seed (g_levelSeedSet).
extern bool g_levelSeedSet;
extern uint32_t g_levelSeed;

// Flags set by switches.
extern bool g_dedicatedServer;      // "ds", "ls"
extern bool g_gameScriptOwnFolder;  // "fmsn"
extern bool g_forceUpdate;          // "-fu"
extern bool g_forceWindowed;        // "windowed": the settings reader clears the full-screen flag
extern bool g_lbFlag;               // "lb", "ls": nothing reads it
extern uint8_t g_gfxOptionNph;      // "nph": an option byte of the graphics engine

// The exit code of the tool mode that ran: 0 when it succeeded, 1 when it failed.
extern int32_t g_toolExitCode;

// The word file "-ue" writes when it names none, below the write root.
inline constexpr const char* kDefaultWordFile = "brimel.uew";

// What a line starts, read without evaluating it, as ParseCommandLine will: a tool mode when a tool
// switch comes before any switch that ends the evaluation ("-rf:", "-rs:"), a dedicated server
// when "-ds:<name>" (a name that fits) or "-ls" comes before that end, else a player's game.
enum class StartMode { PlayersGame, DedicatedServer, Tool };
StartMode ReadStartMode(const char* commandLine);

// Evaluates "-fu" and "-fup:folder"; the line is not changed. Returns 1.
int32_t ParseUpdateSwitches(const char* commandLine);

// Evaluates the line, which it splits in place at spaces. 1 when a tool mode ran (the caller ends
// the program), else 0.
int32_t ParseCommandLine(char* commandLine);

// The values of all switches as before any line was read (for tests).
void ResetCommandLineValues();

}  // namespace zq
