// Script state in save games: the record of a script's scheduler values, code parts, lock queue,
// threads and the loose variables their references keep alive, and how it is loaded back into an
// engine compiled from the same sources.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/io/filesystem.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptorigin.h"
#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/values/scriptsaveids.h"
#include "zqscript_lib/values/scriptvarchildren.h"
#include "zqscript_lib/values/scriptvarref.h"

namespace zq {

namespace {

constexpr const char* kLooseVarName = "<loose ref'd var>";
// The fewest bytes a record takes: counts above what remains divided by these are damage.
constexpr int32_t kMinCodePartBytes = 2 + 8;
constexpr int32_t kLockPairBytes = 8;
constexpr int32_t kMinThreadBytes = 8 + 4;
constexpr int32_t kMinLooseVarBytes = 2 + 4 + 2 + 2 + 3 + 3;

// Calls visit for every variable on the stacks of the threads, thread by thread, bottom up.
template <typename Visit>
void forEachStackVar(const CScriptThreads& threads, Visit visit)
{
    for (int32_t t = 0; t < threads.count(); ++t) {
        const CScriptVars& stack = threads.at(t)->vars;
        for (int32_t p = 0; p < stack.count(); ++p)
            visit(stack.varAt(p));
    }
}

// The last-write time of the code part's file; 0 for direct code and files that cannot be read.
uint64_t codePartFileTime(const CScriptCodePart& part)
{
    if (part.folder.empty() && part.fileName == CScriptCodePart::DIRECT_NAME)
        return 0;
    return getFileTime(part.folder.empty() ? part.fileName.c_str() : part.path().c_str());
}

// The loose targets of the references on the threads' stacks, in stack order; a target that
// directly follows itself is kept once.
std::vector<CScriptVar*> looseTargets(const CScriptThreads& threads)
{
    std::vector<CScriptVar*> targets;
    forEachStackVar(threads, [&targets](CScriptVar* var) {
        if (!var->isReference())
            return;
        CScriptVar* target = static_cast<CScriptVarRef*>(var)->getTarget();
        if (!target || !(target->varFlags & CScriptVar::VF_LOOSE))
            return;
        if (targets.empty() || targets.back() != target)
            targets.push_back(target);
    });
    return targets;
}

// Enters the variable's elements and members (not the variable) by their saved identities,
// recursively; references are not followed.
void mapChildren(CScriptVar* var, ScriptIdentityMap& map)
{
    const int32_t n = scriptChildCount(var);
    for (int32_t i = 0; i < n; ++i) {
        CScriptVar* child = scriptChildAt(var, i);
        if (!child)
            continue;
        if (child->savedId != 0)
            map[child->savedId] = child;
        mapChildren(child, map);
    }
}

// Enters every variable on the stacks of the script's threads, with what they own.
void mapStacks(const CScript& script, ScriptIdentityMap& map)
{
    forEachStackVar(script.threads, [&map](CScriptVar* var) {
        if (var->savedId != 0)
            map[var->savedId] = var;
        mapChildren(var, map);
    });
}

// Sets the reference counts of the variable and what it owns to 0.
void clearCounts(CScriptVar* var)
{
    var->refCount = 0;
    const int32_t n = scriptChildCount(var);
    for (int32_t i = 0; i < n; ++i) {
        if (CScriptVar* child = scriptChildAt(var, i))
            clearCounts(child);
    }
}

// A count read from the stream that fits in what remains (each entry at least minBytes).
bool countFits(const _datastream& stream, int32_t count, int32_t minBytes)
{
    return !stream.hasFailed() && count >= 0 && count <= stream.getRemaining() / minBytes;
}

}  // namespace

bool CScript::saveState(_datastream& stream)
{
    return saveState(stream, true);
}

bool CScript::saveState(_datastream& stream, bool sourceTimes)
{
    // One identity numbering for the whole chain: a child's references name its parent's variables.
    CScriptSaveSession session;
    // Without the source times (the state hash's bytes) the parents stay out: they are the
    // program's scripts (its start-up and console), which a dedicated server and a window game
    // start and run each its own way, not the world's.
    if (CScript* parent = getParentScript(); parent && sourceTimes)
        parent->saveState(stream, sourceTimes);

    stream.writeText("script");
    // Where a script's thread ids come from is the program's choice, not the saved state's.
    stream << int32_t(0) << scriptValue1 << scriptValue2 << runTimeMs
           << uint16_t(flags & ~(kScriptTypedLocally | kScriptLocalThreadIds));
    stream.writeFloat(timeBudgetMs);
    // A parent thread of the local range (the console's) has an id of this process only.
    const uint32_t parentId = parentThread ? parentThread->threadId : 0;
    stream << uint32_t(sourceTimes || parentId < kLocalThreadIds ? parentId : 0);

    stream.writeText("script/codeparts");
    stream << static_cast<int16_t>(codeParts.size());
    for (const auto& part : codeParts) {
        stream.writeText(part->path().c_str());
        const uint64_t time = sourceTimes ? codePartFileTime(*part) : 0;
        stream << static_cast<uint32_t>(time) << static_cast<uint32_t>(time >> 32);
    }

    stream.writeText("script/lockqueue");
    stream << static_cast<int32_t>(lockQueue.size());
    for (const auto& [threadId, lockValue] : lockQueue)
        stream << threadId << lockValue;

    stream.writeText("script/threads");
    stream << threads.count();
    for (int32_t t = 0; t < threads.count(); ++t)
        threads.at(t)->save(stream);

    const std::vector<CScriptVar*> loose = looseTargets(threads);
    stream.writeText("vars/loose");
    stream << static_cast<int32_t>(loose.size());
    for (CScriptVar* var : loose) {
        stream.writeText(var->getTypeName());
        stream << scriptSaveId(var) << var->varFlags << scriptSavedRefCount(var);
        stream.writeText("8");
        var->save(stream);
        stream.writeText("8");
    }
    return true;
}

bool CScript::loadCodeParts(_datastream& stream)
{
    if (!stream.checkMark("script/codeparts"))
        return false;
    const int16_t count = stream.readShort();
    if (!countFits(stream, count, kMinCodePartBytes))
        return false;
    if (count != static_cast<int32_t>(codeParts.size())) {
        scriptRaise("savegame corruption: %d codeparts found => %d expected", count,
                    static_cast<int32_t>(codeParts.size()));
        return false;
    }
    std::string saved;
    for (const auto& part : codeParts) {
        const bool textRead = scriptReadText(stream, saved);
        const uint32_t low = stream.readULong();
        const uint64_t time = (uint64_t(stream.readULong()) << 32) | low;
        if (!textRead || stream.hasFailed())
            return false;
        const std::string expected = part->path();
        if (saved != expected) {
            scriptRaise("savegame corruption: codepart-name mismatch '%s' => '%s' expected..", saved.c_str(),
                        expected.c_str());
            return false;
        }
        if (codePartFileTime(*part) != time) {
            scriptRaise("savegame corruption: out-of-date codepart found '%s'..", expected.c_str());
            return false;
        }
    }
    return true;
}

bool CScript::loadLooseVars(_datastream& stream, ScriptIdentityMap& map, std::vector<CScriptVar*>& loose)
{
    if (!stream.checkMark("vars/loose"))
        return false;
    const int32_t count = stream.readLong();
    if (!countFits(stream, count, kMinLooseVarBytes))
        return false;
    std::string className;
    for (int32_t i = 0; i < count; ++i) {
        if (!scriptReadText(stream, className))
            return false;
        const uint32_t identity = stream.readULong();
        const int32_t classIndex = classes.find(className.c_str());
        CScriptVar* var = classes.createVar(classIndex, kLooseVarName);
        if (!var) {
            scriptRaise("savegame corruption: unknown class '%s'..", className.c_str());
            return false;
        }
        loose.push_back(var);
        var->varFlags = stream.readUShort();
        var->refCount = stream.readShort();
        if (!stream.checkMark("8") || !var->load(stream) || !stream.checkMark("8"))
            return false;
        var->savedId = identity;
        map[identity] = var;
        mapChildren(var, map);
    }
    return !stream.hasFailed();
}

bool CScript::loadState(_datastream& stream)
{
    CScript* parent = getParentScript();
    if (parent && !parent->loadState(stream))
        return false;
    lockQueue.clear();
    threads.clear();
    runningThread = nullptr;
    parentThread = nullptr;

    if (!stream.checkMark("script"))
        return false;
    if (stream.readLong() != 0)
        return true;
    if (!loadStateRecord(stream, parent)) {
        dropLoadedThreads();
        return false;
    }
    // A script that was never started runs from where the saved one stood.
    if (runState != RS_RUNNING && runState != RS_PAUSED && runState != RS_STEP && runState != RS_CONTINUE)
        runState = RS_RUNNING;
    return true;
}

bool CScript::loadStateRecord(_datastream& stream, CScript* parent)
{
    scriptValue1 = stream.readLong();
    scriptValue2 = stream.readLong();
    runTimeMs = stream.readLong();
    flags = uint16_t((stream.readUShort() & ~(kScriptTypedLocally | kScriptLocalThreadIds)) |
                     (flags & kScriptLocalThreadIds));
    timeBudgetMs = stream.readFloat();
    timeFactor = 1.0f;
    const uint32_t parentThreadId = stream.readULong();
    if (stream.hasFailed())
        return false;
    if (parentThreadId != 0 && parent) {
        CScriptThread* found = parent->threads.findById(parentThreadId);
        parentThread = found;
        callerThread = CScriptThread::current();
        if (found && !(flags & SF_COMPILED))
            classes.attachParent(found->script);
    }

    if (!loadCodeParts(stream))
        return false;

    if (!stream.checkMark("script/lockqueue"))
        return false;
    const int32_t pairs = stream.readLong();
    if (!countFits(stream, pairs, kLockPairBytes))
        return false;
    for (int32_t i = 0; i < pairs; ++i) {
        const int32_t threadId = stream.readLong();
        const int32_t lockValue = stream.readLong();
        lockQueue.emplace_back(threadId, lockValue);
    }

    if (!stream.checkMark("script/threads"))
        return false;
    const int32_t threadCount = stream.readLong();
    if (!countFits(stream, threadCount, kMinThreadBytes))
        return false;
    for (int32_t i = 0; i < threadCount; ++i) {
        CScriptThread* thread = threads.create(nullptr);
        thread->scriptValue1 = scriptValue1;
        thread->scriptValue2 = -1;
        if (!thread->load(stream))
            return false;
    }

    ScriptIdentityMap map;
    std::vector<CScriptVar*> loose;
    const bool looseRead = loadLooseVars(stream, map, loose);
    std::vector<const CScript*> chain;
    for (const CScript* script = this; script; script = script->getParentScript())
        chain.insert(chain.begin(), script);
    for (const CScript* script : chain)
        mapStacks(*script, map);
    bindReferences(map, loose);
    if (!looseRead) {
        // Bound references keep the counts right: the threads can go as they are.
        threads.clear();
        lockQueue.clear();
    }
    return looseRead;
}

void CScript::dropLoadedThreads()
{
    // Nothing references the variables of a failed load: their saved counts must not keep them.
    forEachStackVar(threads, clearCounts);
    threads.clear();
    lockQueue.clear();
    runningThread = nullptr;
}

void CScript::bindReferences(const ScriptIdentityMap& map, std::vector<CScriptVar*>& loose)
{
    // The reference counts of the loaded variables are those of the references bound here (and,
    // for this script's variables, later by child scripts), not the saved ones: a reference that
    // finds no target must not keep a variable alive. A loose copy no reference takes (one written
    // twice) is released.
    for (CScriptVar* var : loose)
        clearCounts(var);
    forEachStackVar(threads, clearCounts);
    forEachStackVar(threads, [&map](CScriptVar* var) {
        if (!var->isReference())
            return;
        auto* reference = static_cast<CScriptVarRef*>(var);
        const uint32_t identity = reference->getSavedTargetId();
        const auto found = map.find(identity);
        reference->bindLoadedTarget((identity != 0 && found != map.end()) ? found->second : nullptr);
        if (CScriptVar* bound = reference->getTarget())
            ++bound->refCount;
    });
    for (CScriptVar* var : loose) {
        if (var->refCount == 0)
            delete var;
    }
    loose.clear();
}

}  // namespace zq
