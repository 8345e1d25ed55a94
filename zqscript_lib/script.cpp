// The script engine object: setting up its tables, loading sources, locks and the parent link.

#include "zqscript_lib/script.h"

#include <cstdio>
#include <cstring>

#include "zqscript_lib/compiler/scriptsourcefile.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/runtime/scriptexecute.h"
#include "zqscript_lib/values/scriptvararray.h"
#include "zqscript_lib/values/scriptvarblock.h"
#include "zqscript_lib/values/scriptvardimarray.h"
#include "zqscript_lib/values/scriptvarfile.h"
#include "zqscript_lib/values/scriptvarfloat.h"
#include "zqscript_lib/values/scriptvarint.h"
#include "zqscript_lib/values/scriptvarkeyvalue.h"
#include "zqscript_lib/values/scriptvarpfcall.h"
#include "zqscript_lib/values/scriptvarserialbuffer.h"
#include "zqscript_lib/values/scriptvarstring.h"
#include "zqscript_lib/values/scriptvarthread.h"
#include "zqscript_lib/values/scriptvartimer.h"

namespace zq {

namespace {

// The part of a game path after its last backslash.
std::string fileNameOf(const std::string& path)
{
    // With no backslash the path comes back whole; one that ends in a backslash gives an empty
    // name. "ui\menu.txt" gives "menu.txt".
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder of a game path without the trailing backslash; "" when there is none.
std::string folderOf(const std::string& path)
{
    // A file directly under a leading backslash also gives "", so callers can't tell it from a
    // path that has no folder.
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The path with the text after its last "." replaced by "scry" ("scry" appended without a dot).
std::string scrambledPathOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return path + "scry";
    // dot + 1 keeps the dot itself: "ui\menu.txt" becomes "ui\menu.scry", while a plain "menu"
    // took the branch above and became "menuscry".
    return path.substr(0, dot + 1) + "scry";
}

// The callback of the command a line calls when its row is a value method's.
ScriptCommandCallback valueMethodOf(const CScriptLine* line)
{
    // A line that belongs to no script has no command table to look in, so it ends as a null
    // callback, just like a row without RF_VALUE.
    const CScriptCommandRow* row = line->script ? line->script->commands.getCommand(line->commandCode) : nullptr;
    return row && (row->resultFlags & CScriptCommandRow::RF_VALUE) ? row->callback : nullptr;
}

}  // namespace

CScript::CScript(uint16_t initialFlags) : flags(initialFlags)
{
    // No threads exist yet, so this only sets the engine's own pair, the same 3 and -1 a
    // CScriptThread starts with.
    setThreadValues(3, -1);
    registerBuiltins();
    CScriptParamScriptLine::setRunner(scriptRunEmbeddedLine);
    CScriptParamScriptLine::setMethodHooks(valueMethodOf, scriptNoteEmbeddedError);
}

CScript::~CScript()
{
    // Done before clear() destroys this engine's threads, so the process-wide current thread is
    // again the one noted in setParentThread. setCurrent also switches the running variable stack
    // to that thread's.
    if (callerThread)
        CScriptThread::setCurrent(callerThread);
    clear();
}

// The order matters: the array classes look up their element classes by name, so the value classes
// have to be in the table first.
void CScript::registerBuiltins()
{
    // 1. The value classes, in this order ("bool" shares the factory of "int").
    classes.addClass("int", nullptr, CScriptVarInt::factory, 0);
    classes.addClass("bool", nullptr, CScriptVarInt::factory, 0);
    classes.addClass("block", nullptr, CScriptVarBlock::factory, 0);
    classes.addClass("float", nullptr, CScriptVarFloat::factory, CScriptClassRow::CF_FLOAT);
    classes.addClass("thread", nullptr, CScriptVarThread::factory, 0);
    classes.addClass("string", nullptr, CScriptVarString::factory, 0);
    classes.addClass("pfc", nullptr, CScriptVarPFCall::factory, 0);
    classes.addClass("file", nullptr, CScriptVarFile::factory, 0);
    classes.addClass("serialbuffer", nullptr, CScriptVarSerialbuffer::factory, 0);
    classes.addClass("dimarray", nullptr, CScriptVarDimArray::factory, 0);
    classes.addClass("keyvalue", nullptr, CScriptVarKeyValue::factory, 0);
    classes.addClass("timer", nullptr, CScriptVarTimer::factory, 0);

    // 2. The methods of the value types, in this order.
    CScriptVarThread::registerCommands(&commands);
    scriptAddArrayMethods(&commands, nullptr);
    CScriptVarPFCall::registerCommands(&commands);
    CScriptVarString::registerCommands(&commands);
    CScriptVarFile::registerCommands(&commands);
    CScriptVarSerialbuffer::registerCommands(&commands);
    CScriptVarDimArray::registerCommands(&commands);
    CScriptVarKeyValue::registerCommands(&commands);
    CScriptVarTimer::registerCommands(&commands);

    // 3. The array classes.
    addArrayClass(classes.find("int"), CScriptVarIntArray::factory);
    addArrayClass(classes.find("string"), CScriptVarStringArray::factory);
    // These share the general array factory, while int and string have array classes of their own.
    // "block" and "dimarray" get no array class here.
    static const char* const generic[] = {"bool", "float", "thread", "pfc", "file", "serialbuffer", "keyvalue", "timer"};
    for (const char* element : generic)
        addArrayClass(classes.find(element), CScriptVarArray::factory);

    // 4. The find methods of "array.int" and "array.string", then the built-in commands.
    commands.add("array.int.find", CScriptVarIntArray::cmdFind, false);
    commands.add("array.string.find", CScriptVarStringArray::cmdFind, false);
    struct Builtin {
        const char* name;
        ScriptCommandCallback callback;
    };
    static const Builtin builtins[] = {{"pfunc", scriptCmdPfunc},
                                       {"print", scriptCmdPrint},
                                       {"dump", scriptCmdDump},
                                       {"setMaxExecutionMs", scriptCmdSetMaxExecutionMs}};
    for (const Builtin& builtin : builtins) {
        // A name already in the table keeps its callback; the built-in is added only when the
        // lookup finds nothing.
        if (commands.find(builtin.name) == SCRIPT_NONE)
            commands.add(builtin.name, builtin.callback, false);
    }
}

// Drops the loaded script but keeps what the engine was set up with: classes, commands, include
// folders and the parent link stay, and the defines go back to the predefined ones.
void CScript::reset()
{
    codeParts.clear();
    // With the flag off, a later setParentThread attaches the class table to the parent again. The
    // cast is there because ~ widens the value to int.
    flags &= static_cast<uint16_t>(~SF_COMPILED);
    lines.clear();
    labels.clear();
    defines = predefines;
    lineTexts.clear();
    threads.clear();
    lockQueue.clear();
    runningThread = nullptr;
    compileVars = nullptr;
}

// Unlike reset(), this also empties the command and class tables and does not register the
// built-ins again. The lines go first, since they refer to commands by their code in that table.
void CScript::clear()
{
    lines.clear();
    commands.clear();
    classes.clear();
    labels.clear();
    defines.clear();
    // Copies predefines into defines again, so after clear() the defines hold the predefined set
    // rather than nothing.
    reset();
    lineTexts.clear();
    includeFolders.clear();
    threads.clear();
    compileVars = nullptr;
    runningThread = nullptr;
    parentThread = nullptr;
}

// Tries the plain file and then its scrambled twin, first beside the including file, then in each
// include folder in the order added. The first hit wins and becomes a new code part.
bool CScript::loadFile(const char* fileName)
{
    if (!fileName) {
        setError("No script-file given...");
        return false;
    }
    const CScriptCodePart* including = currentCodePart();
    std::string path = (including && !including->folder.empty()) ? including->folder + "\\" + fileName
                                                                    : std::string(fileName);
    std::string text;
    bool scrambled = false;
    bool found = scriptReadSourceFile(path, text);
    if (!found)
        found = scrambled = scriptReadScrambledFile(scrambledPathOf(path), text);
    for (size_t i = 0; !found && i < includeFolders.size(); ++i) {
        // Only the bare file name is kept: "ui\menu.txt" with the include folder "inc" is tried as
        // "inc\menu.txt". path is overwritten on each round, so the error below names the last
        // place tried.
        path = includeFolders[i] + "\\" + fileNameOf(fileName);
        found = scriptReadSourceFile(path, text);
        if (!found)
            found = scrambled = scriptReadScrambledFile(scrambledPathOf(path), text);
    }
    if (!found) {
        setError("Cannot find script-file '%s'...\n", path.c_str());
        return false;
    }
    // The part gets the path really read, and its folder becomes the starting point for files it
    // includes itself.
    addCodePart(scrambled ? scrambledPathOf(path).c_str() : path.c_str(), text.c_str());
    if (flags & SF_VERBOSE)
        printf("%s\n", path.c_str());
    return true;
}

bool CScript::resetAndLoadFile(const char* fileName)
{
    // The old script is gone even when the new file can't be found.
    reset();
    return loadFile(fileName);
}

bool CScript::setDirectCode(const char* text)
{
    reset();
    addCodePart(CScriptCodePart::DIRECT_NAME, text);
    return true;
}

void CScript::addCodePart(const char* path, const char* text)
{
    const std::string fullPath(path ? path : "");
    auto part = std::make_unique<CScriptCodePart>();
    part->fileName = fileNameOf(fullPath);
    part->folder = folderOf(fullPath);
    // The text stops at its first zero, as a C text would.
    part->text = text ? text : "";
    // The cursor points into the part's own text. The part is held by pointer, so growth of
    // codeParts doesn't move the text, but changing text afterwards would leave the cursor
    // dangling.
    part->cursor = part->text.c_str();
    part->cursorLineStart = part->cursor;
    // The number of lines compiled so far, so the part's first line gets this index.
    part->firstLine = lines.count();
    codeParts.push_back(std::move(part));
}

void CScript::addIncludeFolder(const char* folder)
{
    includeFolders.emplace_back(folder ? folder : "");
}

CScriptCodePart* CScript::currentCodePart() const
{
    // Searched from the back because an included file is added after the one including it; once it
    // is marked done, the including part is current again.
    for (auto it = codeParts.rbegin(); it != codeParts.rend(); ++it) {
        if (!((*it)->partFlags & CScriptCodePart::PF_DONE))
            return it->get();
    }
    return nullptr;
}

void CScript::dropCurrentCodePart()
{
    const CScriptCodePart* current = currentCodePart();
    for (auto it = codeParts.begin(); it != codeParts.end(); ++it) {
        // With no unfinished part, current is null and matches no entry, so nothing is erased. The
        // return matters too, as erase invalidates the iterator.
        if (it->get() == current) {
            codeParts.erase(it);
            return;
        }
    }
}

void CScript::setThreadValues(int32_t value1, int32_t value2)
{
    scriptValue1 = value1;
    scriptValue2 = value2;
    // Threads that already exist take the new values as well, not just the engine's own pair.
    for (int32_t i = 0; i < threads.count(); ++i) {
        threads.at(i)->scriptValue1 = value1;
        threads.at(i)->scriptValue2 = value2;
    }
}

bool CScript::addCommand(const char* name, ScriptCommandCallback callback, bool floatResult)
{
    // An engine with a parent thread refuses new commands; the caller sees only false.
    if (parentThread)
        return false;
    return commands.add(name, callback, floatResult);
}

bool CScript::addClass(const char* name, ScriptMembersInit membersInit, ScriptVarFactory factory,
                       uint32_t classFlags)
{
    return classes.addClass(name, membersInit, factory, classFlags);
}

bool CScript::addArrayClass(int32_t elementClass, ScriptVarFactory factory, const char* arrayClassName)
{
    std::string name;
    if (arrayClassName) {
        name = arrayClassName;
    } else {
        // An index without a class name, such as that of a failed lookup, ends here with false.
        // Otherwise element "int" gives "array.int".
        const char* elementName = classes.getName(elementClass);
        if (!elementName)
            return false;
        name = std::string("array.") + elementName;
    }
    if (!classes.addArrayClassRow(name.c_str(), factory, elementClass))
        return false;
    const int32_t arrayClass = classes.find(name.c_str());
    CScriptClassRow* row = classes.getClass(arrayClass);
    // The row gets its members before the factory is handed it for the prototype.
    CScriptVarArray::membersInit(row);
    // The prototype exists only so the array methods can be registered for this class, and is
    // released right after. Without a factory the class is still added, but without those methods,
    // and the result is true.
    CScriptVar* prototype = factory ? factory("", &classes, row, arrayClass) : nullptr;
    if (prototype) {
        prototype->classIndex = arrayClass;
        scriptAddArrayMethods(&commands, prototype);
        prototype->release();
    }
    return true;
}

void CScript::addLockQueueEntry(int32_t threadId, int32_t lockValue)
{
    lockQueue.emplace_back(threadId, lockValue);
}

void CScript::dropLockQueueEntries(uint32_t threadId)
{
    // The queue stores ids as signed, so the id is converted once to compare like with like.
    const int32_t id = static_cast<int32_t>(threadId);
    // Removes every entry of the thread, however many locks it waits for; the others keep their
    // order.
    std::erase_if(lockQueue, [id](const std::pair<int32_t, int32_t>& entry) { return entry.first == id; });
}

const CScriptTableLink* scriptTableLink(const CScript* script)
{
    return script;
}

void CScript::setParentThread(CScriptThread* thread)
{
    parentThread = thread;
    // Notes the thread current at the time of this call, which may differ from the parent given;
    // the destructor makes it current again.
    callerThread = CScriptThread::current();
    // Once compiled, the class table keeps the link it has, and only the thread pointers change. A
    // null thread attaches a null parent.
    if (!(flags & SF_COMPILED))
        classes.attachParent(thread ? thread->script : nullptr);
}

}  // namespace zq
