// Starting and running a compiled script: start, run to the end, one pass per frame, pause.

#include <cstring>

#include "zqscript_lib/script.h"
#include "zqscript_lib/support/scriptnames.h"
#include "zqscript_lib/values/scriptvarref.h"

namespace zq {

bool CScript::holdsLock(int32_t threadId, int32_t lockValue) const
{
    for (const auto& [id, value] : lockQueue) {
        // The first entry with a lock value is the holder and later ones wait: with (1, 5), (2, 5)
        // queued, thread 2 holds lock 5 only once thread 1's entry is gone.
        if (value == lockValue)
            return id == threadId;
    }
    return false;
}

void CScript::releaseLock(int32_t threadId)
{
    // Removes just the newest entry of the thread, so a thread queued several times needs one call
    // for each.
    for (auto it = lockQueue.rbegin(); it != lockQueue.rend(); ++it) {
        if (it->first == threadId) {
            // erase() needs a forward iterator; base() points one element past the reverse one,
            // hence the step by std::next.
            lockQueue.erase(std::next(it).base());
            return;
        }
    }
}

bool CScript::start(const char* startLabelName)
{
    // Threads of an earlier run go first, even if the checks below then fail.
    threads.clear();
    runningThread = nullptr;
    flags &= static_cast<uint16_t>(~SF_STARTENTERED);
    runTimeMs = 0;
    if (!(flags & SF_COMPILED)) {
        setError("script was not compiled...");
        return false;
    }
    if (startLabelName) {
        const int32_t found = labels.find(scriptLowerName(startLabelName).c_str(), CScriptLabelRow::KIND_LABEL);
        if (found == SCRIPT_NONE) {
            setError("startlabel '%s' not found", startLabelName);
            return false;
        }
        startLabel = found;
    } else {
        startLabel = -1;
    }
    CScriptThread* mainThread = threads.create("_mainThread");
    if (lines.count() > 0) {
        mainThread->lineIndex = 0;
        // Without lines the main thread gets neither a start line nor the jump flag.
        mainThread->flags |= CScriptThread::TF_JUMPED;
    }
    if (parentThread) {
        CScriptVars& from = parentThread->vars;
        // Gives the main thread references to the parent thread's variables, from the bottom of
        // its stack up. The first block ends the walk unless SF_ALLPARENTVARS is set, in which
        // case blocks are only skipped. Names the main thread already has are left alone.
        for (int32_t p = 0; p < from.count(); ++p) {
            CScriptVar* var = from.varAt(p);
            const char* className = classes.getName(var->getClassIndex());
            const bool isBlock = strcmp(var->getTypeName(), "block") == 0 || (className && strcmp(className, "block") == 0);
            if (isBlock) {
                if (!(flags & SF_ALLPARENTVARS))
                    break;
                continue;
            }
            const char* name = from.nameAt(p);
            if (mainThread->vars.find(name, false) != SCRIPT_NONE)
                continue;
            mainThread->vars.add(name, new CScriptVarRef(var, -1), true);
        }
    }
    runState = RS_CONTINUE;
    return true;
}

int32_t CScript::run(const char* startLabelName)
{
    if (!start(startLabelName))
        return SCRIPT_LINE_ERROR;
    if (!(flags & SF_COMPILED)) {
        setError("Cannot execute: Script is not compiled...");
        return SCRIPT_LINE_ERROR;
    }
    while (isRunning()) {
        // Pausing ends the loop with the threads kept, as isRunning() alone might never become
        // false.
        if (runState == RS_PAUSED)
            return SCRIPT_LINE_DONE;
        const int32_t result = threads.process(RUN_PASS_MS);
        advanceRunTime(RUN_PASS_MS);
        const bool mainAloneAndEnded =
            threads.count() == 1 && (threads.at(0)->flags & CScriptThread::TF_ENDED);
        // An error counts only while something besides an ended main thread remains; otherwise
        // isRunning() decides whether to go on.
        if (result == SCRIPT_LINE_ERROR && !mainAloneAndEnded)
            return SCRIPT_LINE_ERROR;
    }
    return SCRIPT_LINE_DONE;
}

// The script's running time wraps like a millisecond clock (after about 24.8 days of script time).
void CScript::advanceRunTime(int32_t ms)
{
    // Added as unsigned because signed overflow is undefined: 2147483647 + 1 becomes -2147483648.
    runTimeMs = static_cast<int32_t>(static_cast<uint32_t>(runTimeMs) + static_cast<uint32_t>(ms));
}

int32_t CScript::process(int32_t elapsedMs)
{
    const int32_t result = threads.process(elapsedMs);
    advanceRunTime(elapsedMs);
    // A lone, ended thread reports the end whatever the pass returned.
    if (threads.count() == 1 && (threads.at(0)->flags & CScriptThread::TF_ENDED))
        return SCRIPT_LINE_END;
    return result;
}

void CScript::setPaused(bool pause, bool withParents)
{
    if (withParents) {
        if (CScript* parent = getParentScript())
            parent->setPaused(pause, true);
    }
    if (pause) {
        // A second pause must not save RS_PAUSED as the state to return to, or resuming would
        // leave the script paused.
        if (runState != RS_PAUSED) {
            savedRunState = runState;
            runState = RS_PAUSED;
        }
    } else if (runState == RS_PAUSED) {
        runState = savedRunState;
    }
}

bool CScript::isRunning() const
{
    for (int32_t i = 0; i < threads.count(); ++i) {
        if (threads.at(i)->isRunning())
            return true;
    }
    return false;
}

}  // namespace zq
