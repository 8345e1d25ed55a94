// The engine side of the script debugger: stops, stepping and the run-to line.

#include "zqscript_lib/runtime/scriptdebugger.h"

#include <cstdio>

#include "zqgen_lib/time/perfcounter.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/values/scriptvarstring.h"

namespace zq {

// Decides before each line whether a script thread halts there, and answers what the debugger
// windows ask about threads, variables and source lines. A halt goes through stop(), which pauses
// the script, selects the thread and raises the flag that takeStopFlag hands out once. The actions
// then set the run state, and stepping over or out also sets runToLine. Continuing goes through
// RS_CONTINUE: the next check turns it into RS_RUNNING and lets that one line run unchecked, so
// that a thread can leave the breakpoint it stands on.
bool CScriptDebugger::stopsBefore(CScriptThread& thread, const CScriptLine& line)
{
    if (!script)
        return false;
    if (script->runState == CScript::RS_CONTINUE) {
        script->runState = CScript::RS_RUNNING;
        return false;
    }
    if (script->runState != CScript::RS_RUNNING)
        return false;
    const bool selected = static_cast<int32_t>(thread.threadId) == selectedThreadId;
    const int32_t kind = breakpointKind(line);
    if (kind == BREAK_ALL || (kind == BREAK_SELECTED && selected)) {
        stop(thread);
        return true;
    }
    // runToLine is an index among the compiled lines, not a source line number, and serves once.
    // Breakpoints are tested first, so a stop at one on the way leaves it set.
    if (selected && thread.lineIndex == runToLine) {
        runToLine = SCRIPT_NONE;
        stop(thread);
        return true;
    }
    // Time is looked at only between lines: with breakMs 500 and a slice begun at 1000, the first
    // check at 1500 or later stops the thread.
    if (breakMs > 0 && GetTimeMs() - m_sliceStartMs >= breakMs) {
        stop(thread);
        return true;
    }
    return false;
}

void CScriptDebugger::beginSlice()
{
    m_sliceStartMs = GetTimeMs();
}

void CScriptDebugger::stop(CScriptThread& thread)
{
    script->runState = CScript::RS_PAUSED;
    selectedThreadId = static_cast<int32_t>(thread.threadId);
    stopFlag = 1;
}

CScriptThread* CScriptDebugger::selectedThread() const
{
    // The id is tested before the cast below, which would turn -1 into 4294967295 and look that
    // up.
    if (!script || selectedThreadId == -1)
        return nullptr;
    return script->threads.findById(static_cast<uint32_t>(selectedThreadId));
}

bool CScriptDebugger::setStepOutLine()
{
    const CScriptThread* thread = selectedThread();
    const CScriptVar* frame = thread ? thread->vars.innermostFunctionBlock() : nullptr;
    if (!frame) {
        runToLine = SCRIPT_NONE;
        return false;
    }
    // The frame's marker holds the index a return jumps to, as enterFunction stored it: a call at
    // index 40 leaves 41 here.
    runToLine = const_cast<CScriptVar*>(frame)->getValue();
    return true;
}

bool CScriptDebugger::setStepOverLine()
{
    const CScriptThread* thread = selectedThread();
    if (!thread) {
        runToLine = SCRIPT_NONE;
        return false;
    }
    runToLine = thread->lineIndex + 1;
    return true;
}

int32_t CScriptDebugger::currentSourceLine() const
{
    const CScriptThread* thread = selectedThread();
    const CScriptLine* line = thread ? thread->currentLine() : nullptr;
    return line ? line->sourceLine : -1;
}

CScriptCodePart* CScriptDebugger::currentCodePart() const
{
    const CScriptThread* thread = selectedThread();
    const CScriptLine* line = thread ? thread->currentLine() : nullptr;
    return line ? line->codePart : nullptr;
}

CScriptThread* CScriptDebugger::threadAt(int32_t position) const
{
    if (!script || position < 0)
        return nullptr;
    // The chain from the topmost parent down to the script.
    std::vector<const CScript*> chain;
    for (const CScript* s = script; s; s = s->getParentScript())
        chain.insert(chain.begin(), s);
    for (const CScript* s : chain) {
        if (position < s->threads.count())
            return s->threads.at(position);
        // With 2 threads in the parent and 3 here, position 3 becomes 3 - 2 = 1 and gives this
        // script's second thread.
        position -= s->threads.count();
    }
    return nullptr;
}

CScriptLine* CScriptDebugger::lineBySourceLine(const CScriptCodePart& part, int32_t sourceLine)
{
    const int32_t index = sourceLine - 1;
    if (index < 0 || index >= static_cast<int32_t>(part.linesBySource.size()))
        return nullptr;
    return part.linesBySource[static_cast<size_t>(index)];
}

int32_t CScriptDebugger::breakpointKind(const CScriptLine& line)
{
    if (line.flags & CScriptLine::LF_BREAK_ALL)
        return BREAK_ALL;
    return (line.flags & CScriptLine::LF_BREAK_SELECTED) ? BREAK_SELECTED : 0;
}

void CScriptDebugger::toggleBreakpoint(CScriptLine& line, int32_t kind)
{
    // Read before the bits are cleared, since it tells removing from changing: kind 1 toggled with
    // 2 becomes 2, and toggled with 2 again becomes none.
    const bool had = breakpointKind(line) == kind;
    line.flags &= static_cast<uint16_t>(~CScriptLine::LF_BREAKPOINT);
    if (had)
        return;
    if (kind == BREAK_SELECTED)
        line.flags |= CScriptLine::LF_BREAK_SELECTED;
    else if (kind == BREAK_ALL)
        line.flags |= CScriptLine::LF_BREAK_ALL;
}

bool CScriptDebugger::getVarRecord(int32_t position, CScriptDebugVarRecord& record) const
{
    const CScriptThread* thread = selectedThread();
    CScriptVar* var = thread ? thread->vars.varAt(position) : nullptr;
    // Positions from TOP_LEVEL on are codes for top-level variables, not places counted along the
    // stack, so they are refused before the record is touched.
    if (!var || position >= CScriptVars::TOP_LEVEL)
        return false;
    CScriptVar* referenced = var->getReferencedVar();
    record.name = thread->vars.nameAt(position);
    record.isReference = var->isReference();
    record.typeName = var->getTypeName();
    record.varFlags = referenced->varFlags;
    char text[64];
    // An array keeps this raw text; strings and single values replace it below. The longest
    // number, the largest negative float with three decimals, takes 44 characters and fits.
    snprintf(text, sizeof text, "%d<raw>", var->getValue());
    record.value = text;
    if (auto* string = dynamic_cast<CScriptVarString*>(referenced)) {
        record.value = std::string("\"") + (string->getText() ? string->getText() : "") + "\"";
    } else if (!var->isArray()) {
        if (var->isFloat())
            snprintf(text, sizeof text, "%0.3f", double(var->getFloatValue()));
        else
            snprintf(text, sizeof text, "%d", var->getValue());
        record.value = text;
    }
    return true;
}

bool CScriptDebugger::getThreadRecord(int32_t position, CScriptDebugThreadRecord& record) const
{
    CScriptThread* thread = threadAt(position);
    if (!thread)
        return false;
    record.name = thread->name;
    record.threadId = thread->threadId;
    record.flags = thread->flags;
    record.sleepMs = thread->sleepMs;
    record.priorityFactor = thread->priorityFactor;
    record.isRunningNow = thread->script && thread->script->runningThread == thread;
    record.thread = thread;
    record.status.clear();
    // A waiting thread with entries 3 and 8 in the queue reads "[WFL] 3, 8, ". executeLock queues
    // an entry before it asks whether the lock is held, so a number without the mark does not mean
    // waiting.
    if (thread->flags & CScriptThread::TF_LOCKWAIT)
        record.status += "[WFL] ";
    if (thread->script) {
        for (const auto& [threadId, lockValue] : thread->script->lockQueue) {
            if (threadId == static_cast<int32_t>(thread->threadId))
                record.status += std::to_string(lockValue) + ", ";
        }
    }
    return true;
}

bool CScriptDebugger::takeStopFlag()
{
    const bool stopped = stopFlag != 0;
    stopFlag = 0;
    return stopped;
}

void CScriptDebugger::continueRun()
{
    script->runState = CScript::RS_CONTINUE;
}

void CScriptDebugger::singleStep()
{
    script->runState = CScript::RS_STEP;
    stopFlag = 1;
}

void CScriptDebugger::stepOver()
{
    const CScriptThread* thread = selectedThread();
    const CScriptLine* line = thread ? thread->currentLine() : nullptr;
    // Only an expression line is run over to the index after it; other lines, such as an if or a
    // loop's head, may jump past that index and are stepped singly.
    if (!line || line->commandCode != SSC_EXPRESSION) {
        singleStep();
        return;
    }
    setStepOverLine();
    script->runState = CScript::RS_CONTINUE;
}

void CScriptDebugger::stepOut()
{
    if (setStepOutLine()) {
        script->runState = CScript::RS_CONTINUE;
        return;
    }
    // With no call to leave, the script stays paused and the flag is raised as for a fresh stop.
    script->runState = CScript::RS_PAUSED;
    stopFlag = 1;
}

}  // namespace zq
