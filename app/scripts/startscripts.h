#pragma once
// The shell's scripts: which file each of its script engines runs, with which include folders,
// defines and start labels. The loader runs during initialisation, the console and menu scripts
// on the first menu frame, the game script at each level start, and a dedicated server runs its
// console script from the command line.

#include <string>

namespace zq {

inline constexpr const char* kIncludeFolder = "Scripts\\include";
inline constexpr const char* kLoadScriptFile = "scripts\\loadGfx.script";
inline constexpr const char* kConsoleScriptFile = "scripts\\console.script";
inline constexpr const char* kMenuScriptFile = "scripts\\menu.script";
inline constexpr const char* kDefaultLevelScript = "Levels\\default.script";
inline constexpr const char* kKeepAliveCode = "while (1) { thread::sleep (2000); } ";
inline constexpr const char* kModScriptDefine = "__MOD_SCRIPT__";
// 1 in the console script of a dedicated server, else 0.
inline constexpr const char* kDedicatedServerDefine = "__DEDICATED_SERVER__";

// Adds "Scripts\include" to the include folders of the game script, the console script and the
// loader (initialisation).
void AddStartupIncludeFolders();

// Each shows "Error in <name>:\n%s" with the engine's last error on failure.
bool InitLoadScript();
bool InitConsoleScript(bool loadOnly);
bool InitMenuScript(bool start);
// The dedicated server's console script from the command line: load, compile, run to its end.
bool RunServerConsoleScript();

void ResetGameScript();
// levelFile: the level's path below "Levels" without extension, as "campaign\m1". With problem
// given, a failure shows no box: problem takes what is wrong instead (the script file and line as
// the engine names them, or the level name or script file refused).
bool InitGameScript(const char* levelFile, std::string* problem = nullptr);

// The value of "__MOD_SCRIPT__", quotes included: the mod's script when a mod is set.
const char* ModScriptDefineValue(char* buffer, int size);

// Whether the menu script was (re)started since the menu frame last looked.
extern bool g_menuScriptRestarted;

}  // namespace zq
