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

namespace zq {

bool g_menuScriptRestarted = false;

namespace {

constexpr int32_t kMenuRunMs = 20000;
constexpr int32_t kKeepAliveRunMs = 2000;
// The game script's two per-thread scheduling limits.
constexpr int32_t kThreadLimit1 = 300;
constexpr int32_t kThreadLimit2 = 10;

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
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string levelsFolder(const char* levelFile)
{
    const std::string folder = folderOf(levelFile);
    return folder.empty() ? std::string("Levels") : "Levels\\" + folder;
}

// The "script" value of the level settings ("Levels\<level>.ini", section "General").
std::string levelScriptFile(const char* levelFile)
{
    if (!levelFile || !levelFile[0])
        return {};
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
    if (!loader.loadFile(kLoadScriptFile) || !loader.compile() || !loader.runToEnd("Load_AtAppStart"))
        return fail("InitLoadScript", loader);
    return true;
}

bool InitConsoleScript(bool loadOnly)
{
    CScriptEngineSlot& console = shellScripts().console;
    console.define(kDedicatedServerDefine, "0");
    console.reset();
    if (!console.loadFile(kConsoleScriptFile) || !console.compile())
        return fail("InitConsoleScript", console);
    if (loadOnly)
        return true;
    if (!console.runToEnd("consoleInit"))
        return fail("InitConsoleScript", console);
    return true;
}

bool RunServerConsoleScript()
{
    CScriptEngineSlot& console = shellScripts().console;
    console.addIncludeFolder(kIncludeFolder);
    console.define(kDedicatedServerDefine, "1");
    console.reset();
    if (!console.loadFile(kConsoleScriptFile) || !console.compile())
        return fail("InitConsoleScript", console);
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
    if (!menu.start(start ? "main" : "mainDummy") || !menu.process(kMenuRunMs))
        return fail("InitMenuScript", menu);
    return true;
}

void ResetGameScript()
{
    DestroyScriptDebugger();
    shellScripts().game.reset();
    gameIllos().clear();
}

const char* ModScriptDefineValue(char* buffer, int size)
{
    if (g_modToLoad[0])
        std::snprintf(buffer, size_t(size), "\"..\\..\\custom\\mods\\%s\\mod.script\"", g_modToLoad);
    else
        std::snprintf(buffer, size_t(size), "\"..\\mod.script\"");
    return buffer;
}

bool InitGameScript(const char* levelFile)
{
    ShellScripts& scripts = shellScripts();
    CScriptEngineSlot& game = scripts.game;
    ResetGameScript();

    if (levelFile && levelFile[0] && !isSafeGameName(levelFile, true)) {
        dbgLog("[script] refused the level name '%.64s'\n", levelFile);
        return false;
    }
    const std::string levelFolder = levelsFolder(levelFile);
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

    std::string file = g_gameScriptFile;
    if (file.empty())
        file = levelScriptFile(levelFile);
    if (file.empty())
        file = kDefaultLevelScript;
    // The level settings are data: their script is read only from inside the game folder.
    std::string resolved;
    if (!platform::resolveInRoot(platform::currentDirectory(), file, resolved)) {
        dbgLog("[script] refused the script file '%.256s': it is not inside the game folder\n", file.c_str());
        return false;
    }
    game.reset();
    if (!game.loadFile(file.c_str()) || !game.compile())
        return fail("InitGameScript", game);

    const bool client = css_isClient();
    if (!client || css_isHost()) {
        if (!game.start("main"))
            return fail("InitGameScript", game);
    }
    if (client && !game.start("main_client"))
        return fail("InitGameScript", game);
    game.engine().setThreadValues(kThreadLimit1, kThreadLimit2);
    CreateScriptDebugger();
    return true;
}

}  // namespace zq
