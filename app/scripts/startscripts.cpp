// The shell's scripts: the loader, console, menu and game scripts set up, loaded and started, and
// the dedicated server's console script.
#include "app/scripts/startscripts.h"

#include "app/startup/commandline.h"
#include "zqgen_lib/io/gamenames.h"
#include "app/console/scriptdebuggerwindows.h"
#include "app/scripts/scriptengineslot.h"
#include "commands/session/sessions.h"
#include "platform/files/ini.h"
#include "platform/files/files.h"
#include "platform/msgbox/msgbox.h"
#include "platform/files/path.h"
#include "scriptif/classes/gameillos.h"
#include "scriptif/gamefunctions/modtoload.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <cstdio>
#include <string>
#include <vector>

namespace zq {

// InitMenuScript sets this before it loads anything, so it is true even when the menu then fails
// to load.
bool g_menuScriptRestarted = false;

namespace {

constexpr int32_t kMenuRunMs = 20000;
constexpr int32_t kKeepAliveRunMs = 2000;
// The game script's two per-thread scheduling limits.
constexpr int32_t kThreadLimit1 = 300;
constexpr int32_t kThreadLimit2 = 10;

// Logs the script's last error and shows it in a box, and answers false so that callers can return
// the call itself. Texts beyond the buffer are cut by snprintf. The result is logged through "%s",
// so percent signs in a script error are not taken as a format.
bool fail(const char* function, const CScriptEngineSlot& script)
{
    char text[16384];
    std::snprintf(text, sizeof text, "Error in %s:\n%s", function, script.lastError());
    dbgLog("%s\n", text);
    platform::MessageBoxRequest request;
    request.text = text;
    request.caption = "Error";
    request.type = platform::kMbOk | platform::kMbIconError;
    platform::messageBoxService().show(request);
    return false;
}

// The folder part of a level path ("campaign\m1" -> "campaign"; "m1" -> "").
std::string folderOf(const char* levelFile)
{
    const std::string path = levelFile ? levelFile : "";
    // Only the backslash separates folders here: "campaign/m1" counts as a name without a folder.
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string levelsFolder(const char* levelFile)
{
    const std::string folder = folderOf(levelFile);
    // "campaign\m1" gives "Levels\campaign", and "m1" or a null name gives "Levels".
    return folder.empty() ? std::string("Levels") : "Levels\\" + folder;
}

// The "script" value of the level settings ("Levels\<level>.ini", section "General").
std::string levelScriptFile(const char* levelFile)
{
    if (!levelFile || !levelFile[0])
        return {};
    // For "campaign\m1" the settings file is "Levels\campaign\m1.ini". The default is an empty
    // text, which makes InitGameScript fall back to its default script.
    char value[256] = {};
    const std::string ini = std::string("Levels\\") + levelFile + ".ini";
    platform::iniGetString(ini, "General", "script", "", value, sizeof value);
    return value;
}

}  // namespace

void AddStartupIncludeFolders()
{
    ShellScripts& scripts = shellScripts();
    scripts.game.addIncludeFolder(kIncludeFolder);
    scripts.console.addIncludeFolder(kIncludeFolder);
    scripts.loader.addIncludeFolder(kIncludeFolder);
}

bool InitLoadScript()
{
    CScriptEngineSlot& loader = shellScripts().loader;
    loader.reset();
    // The steps depend on each other and stop at the first failure, so lastError() belongs to the
    // step that failed. runToEnd means the loader's work is done when this function returns.
    if (!loader.loadFile(kLoadScriptFile) || !loader.compile() || !loader.runToEnd("Load_AtAppStart"))
        return fail("InitLoadScript", loader);
    return true;
}

bool InitConsoleScript(bool loadOnly)
{
    CScriptEngineSlot& console = shellScripts().console;
    // The define must be in place before the compile below, and it survives the reset between
    // them.
    console.define(kDedicatedServerDefine, "0");
    console.reset();
    if (!console.loadFile(kConsoleScriptFile) || !console.compile())
        return fail("InitConsoleScript", console);
    // The script is compiled by now, so loadOnly still reports missing files and compile errors;
    // it only leaves out the run of "consoleInit".
    if (loadOnly)
        return true;
    if (!console.runToEnd("consoleInit"))
        return fail("InitConsoleScript", console);
    return true;
}

bool RunServerConsoleScript()
{
    CScriptEngineSlot& console = shellScripts().console;
    // The include folder is added here, so this path does not depend on AddStartupIncludeFolders
    // having been called.
    console.addIncludeFolder(kIncludeFolder);
    console.define(kDedicatedServerDefine, "1");
    console.reset();
    if (!console.loadFile(kConsoleScriptFile) || !console.compile())
        return fail("InitConsoleScript", console);
    // The empty label runs the script from its first line, unlike InitConsoleScript, which enters
    // at "consoleInit". Errors from both functions carry the same heading.
    if (!console.runToEnd(""))
        return fail("InitConsoleScript", console);
    return true;
}

bool InitMenuScript(bool start)
{
    ShellScripts& scripts = shellScripts();
    CScriptEngineSlot& menu = scripts.menu;
    g_menuScriptRestarted = true;
    menu.setParent(&scripts.console);
    menu.reset();
    if (!menu.loadFile(kMenuScriptFile) || !menu.compile())
        return fail("InitMenuScript", menu);
    // start only sets up the main thread; process then runs the threads once with kMenuRunMs. With
    // start false the menu is still loaded and compiled, but enters at "mainDummy".
    if (!menu.start(start ? "main" : "mainDummy") || !menu.process(kMenuRunMs))
        return fail("InitMenuScript", menu);
    return true;
}

void ResetGameScript()
{
    // The debugger goes before the code it belongs to is dropped. InitGameScript creates a new one
    // as its last step, so a failed start leaves none behind.
    DestroyScriptDebugger();
    shellScripts().game.reset();
    gameIllos().clear();
}

// The quotation marks are part of the value: for a mod named "abc" it is
// "..\..\custom\mods\abc\mod.script" including the quotes. The returned pointer is the caller's
// buffer, so it lasts only as long as that does.
const char* ModScriptDefineValue(char* buffer, int size)
{
    if (g_modToLoad[0])
        std::snprintf(buffer, size_t(size), "\"..\\..\\custom\\mods\\%s\\mod.script\"", g_modToLoad);
    else
        std::snprintf(buffer, size_t(size), "\"..\\mod.script\"");
    return buffer;
}

// The game script cannot serve: the caller's problem takes the engine's first error (a compile
// error names the file and line) and how many more there are, or the error box shows them all.
bool failGame(const CScriptEngineSlot& script, std::string* problem)
{
    if (!problem)
        return fail("InitGameScript", script);
    std::vector<std::string> lines;
    const std::string text = script.lastError();
    // Splits the error text into its lines that are not blank. "a\r\n\nb" gives "a" and "b", so
    // the problem ends in "a (and 1 more)".
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        at = end + 1;
    }
    *problem = "the level script cannot serve: " + (lines.empty() ? std::string("no reason given") : lines[0]);
    if (lines.size() > 1)
        *problem += " (and " + std::to_string(lines.size() - 1) + " more)";
    return false;
}

bool InitGameScript(const char* levelFile, std::string* problem)
{
    ShellScripts& scripts = shellScripts();
    CScriptEngineSlot& game = scripts.game;
    // Done before any check, so the previous level's script is gone even when the new level name
    // or script file is refused.
    ResetGameScript();

    // The name becomes part of folder and settings paths below, so it is checked before they are
    // built. A null or empty name passes and leads to the "Levels" folder.
    if (levelFile && levelFile[0] && !isSafeGameName(levelFile, true)) {
        dbgLog("[script] refused the level name '%.64s'\n", levelFile);
        if (problem)
            *problem = "the level name is refused";
        return false;
    }
    const std::string levelFolder = levelsFolder(levelFile);
    // With its own folder the game script hangs on the keep-alive script instead of the console. A
    // failing keep-alive script is only logged, and the game script is still loaded.
    if (g_gameScriptOwnFolder) {
        CScriptEngineSlot& keepAlive = scripts.keepAlive;
        keepAlive.reset();
        keepAlive.setDirectCode(kKeepAliveCode);
        if (!keepAlive.compile() || !keepAlive.start("") || !keepAlive.process(kKeepAliveRunMs))
            dbgLog("[script] keep-alive script: %s\n", keepAlive.lastError());
        game.setParent(&keepAlive);
        game.setLevelIncludeFolders({"scripts", "scripts\\include", levelFolder});
    } else {
        game.setParent(&scripts.console);
        game.setLevelIncludeFolders({levelFolder});
    }

    char define[512];
    game.define(kModScriptDefine, ModScriptDefineValue(define, sizeof define));

    // The first name that is not empty wins: g_gameScriptFile, then the level's settings, then
    // kDefaultLevelScript.
    std::string file = g_gameScriptFile;
    if (file.empty())
        file = levelScriptFile(levelFile);
    if (file.empty())
        file = kDefaultLevelScript;
    // The level settings are data: their script is read only from inside the game folder.
    std::string resolved;
    if (!platform::resolveInRoot(platform::currentDirectory(), file, resolved)) {
        dbgLog("[script] refused the script file '%.256s': it is not inside the game folder\n", file.c_str());
        if (problem)
            *problem = "the level script '" + file + "' is refused: it is not inside the game folder";
        return false;
    }
    game.reset();
    if (!game.loadFile(file.c_str()) || !game.compile())
        return failGame(game, problem);

    const bool client = css_isClient();
    // A pure client starts only "main_client", a program that is no client only "main", and a
    // client that is also the host starts both, "main" first.
    if (!client || css_isHost()) {
        if (!game.start("main"))
            return failGame(game, problem);
    }
    if (client && !game.start("main_client"))
        return failGame(game, problem);
    game.engine().setThreadValues(kThreadLimit1, kThreadLimit2);
    CreateScriptDebugger();
    return true;
}

}  // namespace zq
