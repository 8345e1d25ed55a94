// The developer console's commands: listings of commands and class members, the console window,
// running a script file, formatted printing, reloading game data while the game runs,
// breakpoints, the main window's activation and a shell command for the local user.
#include "scriptif/developer/consolecommands.h"

#include "behaviour/developer/devvariables.h"
#include "commands/developershell.h"
#include "commands/gameshell.h"
#include "gui/debugger/consolewindow.h"
#include "hud/hudcontext.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "platform/process/process.h"
#include "scriptif/developer/debugvariablefunctions.h"
#include "scriptif/mediafunctions/gfxfunctions.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbcell.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "zqscript_lib/scriptorigin.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptdebugger.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zq {

namespace {

constexpr const char* kDashes = "----------------------------------------------------------------------\n";
constexpr int32_t kConsoleVersion = 1098;
constexpr size_t kPrintLimit = 16384;
// The watch box beside the mouse keeps a few lines.
constexpr size_t kWatchLimit = 512;
// The game-control commands that activate and deactivate the main window.
constexpr int32_t kControlActivate = 40;
constexpr int32_t kControlDeactivate = 41;
// The item-database columns that a reload keeps unless the meshes are reloaded too.
constexpr int16_t kKeptColumns[] = {170, 184};

int32_t intArg(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

const char* textArg(CScriptLine* call, int32_t index)
{
    const char* text = scriptParamText(call->getParam(index));
    return text ? text : "";
}

// The script at the top of the caller's parent chain, whose tables the listings show.
const CScript* topmostScript(const CScript* script)
{
    while (script && script->getParentScript())
        script = script->getParentScript();
    return script;
}

// The part of a file text after its last folder separator.
const char* fileNamePart(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c; ++c) {
        if (*c == '\\' || *c == '/')
            name = c + 1;
    }
    return name;
}

// The source line (from 1) of the first code part of the debugged script named like the file text
// (without its folder, compared without case) that has that line; null when there is none.
CScriptLine* debuggerLine(CScriptDebugger* debugger, const char* file, int32_t sourceLine,
                          CScriptCodePart** partOut = nullptr)
{
    if (!debugger || !debugger->script || sourceLine < 1)
        return nullptr;
    const char* name = fileNamePart(file);
    for (const auto& part : debugger->script->codeParts) {
        if (strcasecmp(fileNamePart(part->fileName.c_str()), name) != 0)
            continue;
        if (CScriptLine* line = CScriptDebugger::lineBySourceLine(*part, sourceLine)) {
            if (partOut)
                *partOut = part.get();
            return line;
        }
    }
    return nullptr;
}

// Every object on the party list takes its type's defaults again, once.
void reapplyTypeDefaults()
{
    for (_OBJECT* object : objectPtrsMembers(&objectWorld().partyList))
        reloadTypeDefaults(object);
}

bool cmdConInfo(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    dbgLog("Brimel script console, version %d\n", kConsoleVersion);
    dbgLog("con_showcmds() lists the commands, con_showmembers() the class members\n");
    call->setResult(1);
    return true;
}

bool cmdConSetLines(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(lines)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(1);
    return true;
}

// The console keeps 1 to its capacity of lines.
bool cmdConSetMaxLines(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(lines)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (CDbgConsole* console = developerShell().dbgConsole())
        console->body().setMaxLines(std::clamp(intArg(call, 0), int32_t(1), CDbgConsole::kBodyLines));
    call->setResult(1);
    return true;
}

bool cmdConShowCmds(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("([string])", {"", "string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const char* prefix = call->getParamCount() > 0 ? textArg(call, 0) : nullptr;
    if (prefix)
        dbgLog("Console commands: %s\n", prefix);
    else
        dbgLog("Console commands:\n");
    dbgLog("%s", kDashes);
    const CScript* top = topmostScript(call->script ? call->script : script);
    const size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    for (int32_t i = 0; top && i < top->commands.count(); ++i) {
        const CScriptCommandRow* row = top->commands.getCommand(i);
        if (!row || row->name.empty() || row->name[0] == '_')
            continue;
        if (prefix && row->name.compare(0, prefixLength, prefix) != 0)
            continue;
        scriptSetHelpText(nullptr);
        const char* help = top->commands.getHelp(i);
        if (help)
            dbgLog("%s %s\n", row->name.c_str(), help);
        else
            dbgLog("%s\n", row->name.c_str());
    }
    call->setResult(1);
    return true;
}

bool cmdConShowMembers(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("([string])", {"", "string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const char* prefix = call->getParamCount() > 0 ? textArg(call, 0) : nullptr;
    if (prefix)
        dbgLog("Class members: %s\n", prefix);
    else
        dbgLog("Class members:\n");
    dbgLog("%s", kDashes);
    // The listing makes a variable of each class, which needs the table itself.
    auto* top = const_cast<CScript*>(topmostScript(call->script ? call->script : script));
    const size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    for (int32_t index = top ? top->classes.getBase() : 0; top && index < top->classes.indexEnd(); ++index) {
        const CScriptClassRow* row = top->classes.getClass(index);
        if (!row || (prefix && strncasecmp(row->name.c_str(), prefix, prefixLength) != 0))
            continue;
        CScriptVar* sample = top->classes.createVar(index, "___tmp");
        if (row->members) {
            for (int32_t member = 0; member < row->members->count(); ++member)
                dbgLog("%s.%s\n", row->name.c_str(), row->members->name(member));
        }
        if (sample)
            sample->release();
    }
    call->setResult(1);
    return true;
}

bool cmdConClear(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (CDbgConsole* console = developerShell().dbgConsole())
        console->body().clear();
    call->setResult(1);
    return true;
}

bool cmdConExit(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    developerShell().setConsoleView(false);
    call->setResult(1);
    return true;
}

// Runs "scripts\<name>.script" to its end in an engine of its own below the calling thread. The
// engine never carries the typed-locally mark: a file is not what the user typed.
bool cmdConExecScript(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(string|var(int))", {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScript engine;
    engine.reset();
    const std::string path = std::string("scripts\\") + textArg(call, 0) + ".script";
    bool done = engine.loadFile(path.c_str());
    if (done) {
        engine.setParentThread(script->runningThread ? script->runningThread : script->parentThread);
        done = engine.compile() && engine.run(nullptr) == 0;
    }
    if (!done) {
        const char* error = engine.getError();
        std::string text = error ? error : "";
        if (text.empty() || text.back() != '\n')
            text += '\n';
        dbgLog("%s", text.c_str());
    }
    engine.setParentThread(nullptr);
    call->setResult(done ? 1 : 0);
    return true;
}

// (format, values ...): the formatted text, cut at 16384 characters, with every backslash-n pair
// as a newline, through the debug log.
// (strFormat[,value ...]): the text the developer box beside the mouse watches; no text or an
// empty one ends the watch.
bool cmdDbgWatch(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    if ((op == SCRIPT_OP_CHECK || op == SCRIPT_OP_RUN) && call->getParamCount() >= 1 &&
        !scriptParamIsText(call->getParam(0))) {
        call->setError("first parameter (string) expected...");
        return false;
    }
    const int state = scriptCommandPrologue("([strFormat[,value ...]])", {}, script, call, op);
    if (state <= 0)
        return state == 0;
    std::string text;
    if (call->getParamCount() >= 1 && !scriptFormatParams(textArg(call, 0), call, 1, text))
        return false;
    if (text.size() > kWatchLimit)
        text.resize(kWatchLimit);
    g_hud.debugWatchText = text;
    return true;
}

bool cmdCPrint(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    if ((op == SCRIPT_OP_CHECK || op == SCRIPT_OP_RUN) &&
        (call->getParamCount() < 1 || !scriptParamIsText(call->getParam(0)))) {
        call->setError("first parameter (string) expected...");
        return false;
    }
    const int state = scriptCommandPrologue("(strFormat[,value ...])", {}, script, call, op);
    if (state <= 0)
        return state == 0;
    std::string text;
    if (!scriptFormatParams(textArg(call, 0), call, 1, text))
        return false;
    if (text.size() > kPrintLimit)
        text.resize(kPrintLimit);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    dbgLog("%s", out.c_str());
    call->setResult(0);
    return true;
}

bool cmdDbgHasIdbChanged(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = debugCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(developerShell().itemDbChanged() ? 1 : 0);
    return true;
}

// The values a reload keeps of one cell (numbers only; other cells come as the file has them).
struct KeptCell {
    int16_t item;
    int16_t column;
    int16_t type;
    int32_t longValue;
    float floatValue;
};

bool cmdDbgReloadIdb(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = debugCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    const bool reloadMeshes = GetDevVariable(kDbgReloadMeshes) != 0;
    std::vector<KeptCell> kept;
    if (!reloadMeshes) {
        for (size_t item = 0; item < g_itemDb.items.size(); ++item) {
            for (const int16_t column : kKeptColumns) {
                const CIDbCell* cell = g_itemDb.getCell(int16_t(item), column);
                if (cell && !cell->isMultiValue())
                    kept.push_back({int16_t(item), column, cell->getType(), cell->getLong(0), cell->getFloat(0)});
            }
        }
    }
    developerShell().reloadItemDb();
    if (reloadMeshes) {
        developerShell().reloadTypeMeshes();
    } else {
        for (const KeptCell& value : kept) {
            CIDbCell* cell = g_itemDb.getCell(value.item, value.column);
            if (auto* longCell = dynamic_cast<CIDbCellLong*>(cell); longCell && value.type == CIDbCell::kTypeLong)
                longCell->value = value.longValue;
            else if (auto* floatCell = dynamic_cast<CIDbCellFloat*>(cell); floatCell && value.type == CIDbCell::kTypeFloat)
                floatCell->value = value.floatValue;
        }
    }
    reapplyTypeDefaults();
    call->setResult(1);
    return true;
}

bool cmdDbgHasTdbChanged(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = debugCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(developerShell().textDbChanged() ? 1 : 0);
    return true;
}

bool cmdDbgReloadTdb(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = debugCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    developerShell().reloadTextDbs();
    return true;
}

bool cmdDbgReloadSounds(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = debugCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    developerShell().reloadSounds();
    reapplyTypeDefaults();
    return true;
}

bool cmdDbgSetBreakMs(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = debugCommandPrologue("(lBreakMs)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (CScriptDebugger* debugger = developerShell().scriptDebugger())
        debugger->breakMs = intArg(call, 0);
    call->setResult(1);
    return true;
}

// Toggles the breakpoint (stopping every thread) of the line; no such file or line changes nothing.
bool cmdDbgSetBreak(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = debugCommandPrologue("(strFile, lLineNo)", {"string,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (CScriptLine* line = debuggerLine(developerShell().scriptDebugger(), textArg(call, 0), intArg(call, 1)))
        CScriptDebugger::toggleBreakpoint(*line, CScriptDebugger::BREAK_ALL);
    call->setResult(1);
    return true;
}

// Shows the source line in the debugger's code window and the debugger's windows.
bool cmdDbgGotoLine(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = debugCommandPrologue("(strFile, lLineNo)", {"string,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptCodePart* part = nullptr;
    const int32_t sourceLine = intArg(call, 1);
    if (debuggerLine(developerShell().scriptDebugger(), textArg(call, 0), sourceLine, &part)) {
        developerShell().showSourceLine(part, sourceLine - 1);
        developerShell().setConsoleView(true);
    }
    call->setResult(1);
    return true;
}

// (file, section, name[, scale]): the mesh set of the name loaded again.
bool cmdDbgReloadG3D(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state =
        debugCommandPrologue(nullptr, {"string,string,string", "string,string,string,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const char* name = textArg(call, 2);
    if (CResource* loaded = g_resMeshes.findResource(name)) {
        g_resFinderMeshes.resetByName(name);
        g_resMeshes.remove(name);
        delete loaded;
    }
    const float scale = call->getParamCount() > 3 ? float(intArg(call, 3)) / 100.0f : 1.0f;
    const bool done = GfxLoadMeshSet(textArg(call, 0), textArg(call, 1), name, scale);
    call->setResult(done ? 1 : 0);
    return done;
}

bool cmdWndActivate(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = debugCommandPrologue("(bActivate)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    gameShell().postGameControl(intArg(call, 0) != 0 ? kControlActivate : kControlDeactivate, 0);
    call->setResult(1);
    return true;
}

// (command): the shell's exit status of a command line the local user typed (-1 when the shell
// could not start). A line of any other script (a file, a binding, a mod, a level, the network,
// or a function such a script defines that a typed line calls) is refused with -1.
bool cmdSystem(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = debugCommandPrologue("(strSysCmd)", {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (!isTypedLocally(call->script)) {
        dbgLog("system() refused: not typed at the local console...\n");
        call->setResult(-1);
        return true;
    }
    call->setResult(platform::runProcessAndWait({"/bin/sh", "-c", textArg(call, 0)}));
    return true;
}

}  // namespace

ScriptCommandCallback ConsoleCommandFunction(const char* name)
{
    static const ScriptFunctionEntry functions[] = {
        {"con_info", cmdConInfo},
        {"con_setlines", cmdConSetLines},
        {"con_setmaxlines", cmdConSetMaxLines},
        {"con_showcmds", cmdConShowCmds},
        {"con_showmembers", cmdConShowMembers},
        {"con_clear", cmdConClear},
        {"con_exit", cmdConExit},
        {"con_execscript", cmdConExecScript},
        {"cprint", cmdCPrint},
        {"dbgwatch", cmdDbgWatch},
        {"dbgHasIdbChanged", cmdDbgHasIdbChanged},
        {"dbgreloadidb", cmdDbgReloadIdb},
        {"dbgHasTdbChanged", cmdDbgHasTdbChanged},
        {"dbgreloadtdb", cmdDbgReloadTdb},
        {"dbgreloadsounds", cmdDbgReloadSounds},
        {"dbgsetbreakMs", cmdDbgSetBreakMs},
        {"dbgsetbreak", cmdDbgSetBreak},
        {"dbggotoLine", cmdDbgGotoLine},
        {"dbgReloadG3D", cmdDbgReloadG3D},
        {"wndActivate", cmdWndActivate},
        {"system", cmdSystem}};
    return findScriptFunction(functions, name);
}

}  // namespace zq
