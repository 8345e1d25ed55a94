// Line execution: statements, blocks, loops, calls and command calls for the current thread.

#include "zqscript_lib/runtime/scriptexecute.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "zqgen_lib/diagnostics/exception.h"
#include "zqscript_lib/program/scriptoperators.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/runtime/scriptthread.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/values/scriptvarblock.h"
#include "zqscript_lib/values/scriptvarfloat.h"
#include "zqscript_lib/values/scriptvarint.h"
#include "zqscript_lib/values/scriptvarref.h"

namespace zq {

namespace {

// "block" is the third class every engine registers; a child's class table continues its
// parent's indexes, so the index is the same in every script.
constexpr int32_t kBlockClass = 2;

// jump for a target outside the thread's own lines.
[[gnu::noinline]] void jumpOutside(CScriptThread* thread, int32_t index)
{
    if (!thread->jumpTo(index))
        return;
    if (index >= 0)
        thread->lineBase = 0;
    else
        thread->setLineBase(index);
}

// Jumps and takes the line base of the target (a target in a parent script's lines).
inline void jump(CScriptThread* thread, int32_t index)
{
    // A line of the thread's own script: what jumpTo does, inline.
    if (index >= 0 && thread->script && index < thread->script->lines.count()) {
        thread->lineIndex = index;
        thread->flags |= CScriptThread::TF_JUMPED;
        thread->lineBase = 0;
        return;
    }
    jumpOutside(thread, index);
}

// A new or recycled marker set up for its block (a recycled one has no reference left).
inline void setUpMarker(CScriptVarBlock* marker, uint16_t kind, int32_t value)
{
    marker->savedId = 0;
    marker->classIndex = kBlockClass;
    marker->varFlags = kind;
    marker->value = value;
}

// Pushes a block marker; false (with the error on the line) when the thread already nests
// as deep as its saved depth can count.
bool markerFits(CScriptThread* thread, CScriptLine* line)
{
    if (thread->blockDepth < SCRIPT_MAX_BLOCK_DEPTH)
        return true;
    line->setError("blocks nested too deep (more than %d blocks and calls)...", SCRIPT_MAX_BLOCK_DEPTH);
    return false;
}

// A spare marker or a new one, set up.
inline CScriptVarBlock* newMarker(CScriptThread* thread, uint16_t kind, int32_t value)
{
    CScriptVarBlock* marker = thread->vars.takeSpareMarker();
    if (!marker)
        marker = new CScriptVarBlock();
    setUpMarker(marker, kind, value);
    return marker;
}

bool pushMarker(CScriptThread* thread, CScriptLine* line, const char* name, uint16_t kind, int32_t value)
{
    if (!markerFits(thread, line))
        return false;
    CScriptVarBlock* marker = newMarker(thread, kind, value);
    if (name == SCRIPT_BLOCK_NAME)
        thread->vars.pushBlockMarker(marker);
    else
        thread->vars.pushMarker(name, marker);
    ++thread->blockDepth;
    return true;
}

// Pops the innermost marker, of the given kind, with everything above it and undoes what its
// block holds (atonce depth, lock entry); the marker's value.
inline int32_t popMarkerOfKind(CScriptThread* thread, uint16_t kind)
{
    --thread->blockDepth;
    if (kind & (CScriptVar::VF_BLOCK_ATONCE | CScriptVar::VF_BLOCK_LOCK)) {
        if (kind & CScriptVar::VF_BLOCK_ATONCE)
            --thread->atonceDepth;
        if (kind & CScriptVar::VF_BLOCK_LOCK)
            thread->script->releaseLock(static_cast<int32_t>(thread->threadId));
    }
    if (kind & CScriptVar::VF_BLOCK_FUNCTION)
        return thread->vars.popFrame();
    return thread->vars.popBlock();
}

// The same for whatever marker is innermost (none: the stack is emptied).
int32_t popMarker(CScriptThread* thread)
{
    const CScriptVar* marker = thread->vars.innermostBlock();
    return popMarkerOfKind(thread, marker ? marker->varFlags : 0);
}

// Counts markers from the innermost one up to the first that matches, never past the innermost
// function frame (break and continue stay inside their function); -1 when none matches.
template <typename Match>
int32_t findMarker(const CScriptThread* thread, Match match, bool crossFrames)
{
    const int32_t count = thread->vars.blockCount();
    for (int32_t n = 0; n < count; ++n) {
        CScriptVar* marker = thread->vars.markerFromTop(n);
        if (match(thread, marker, n))
            return n;
        if (!crossFrames && thread->vars.isFunctionFrameFromTop(n))
            return -1;
    }
    return -1;
}

void evaluate(CScriptParam* param)
{
    if (!param)
        return;
    if (param->isFloat())
        param->getFloatValue();
    else
        param->getValue();
}

bool conditionOf(CScriptParam* param)
{
    return param && param->getValue() != 0;
}

// The distance from a block-open line to its matching close; 0 when the block never closes.
int32_t blockSpanOf(CScriptLine* open, CScriptThread* thread, int32_t openIndex)
{
    if (open->blockSpan > 0)
        return open->blockSpan;
    const CScriptLines& lines = thread->script->lines;
    int32_t depth = 0;
    for (int32_t index = openIndex;; ++index) {
        const CScriptLine* line = lines.getLine(index);
        if (!line)
            return 0;
        if (line->commandCode == SSC_BLOCKOPEN || line->commandCode == SSC_BLOCKOPEN_FUNCTION)
            ++depth;
        else if (line->commandCode == SSC_BLOCKCLOSE && --depth == 0) {
            open->blockSpan = index - openIndex;
            return open->blockSpan;
        }
    }
}

// The index of the line after the block that opens at openIndex; 0x80000000 when there is none.
int32_t lineAfterBlock(CScriptThread* thread, int32_t openIndex)
{
    CScriptLine* open = thread->script->lines.getLine(openIndex);
    if (!open || open->commandCode != SSC_BLOCKOPEN) {
        _exception::raise("jumpOverBlock() called at non-blockopen - instruction...");
        return SCRIPT_NONE;
    }
    const int32_t span = blockSpanOf(open, thread, openIndex);
    if (span > 0)
        return openIndex + span + 1;
    if (CScriptLine* line = thread->currentLine())
        line->setError("block opened in line %d is never closed...", openIndex + 1);
    return SCRIPT_NONE;
}

int32_t commandResult(CScriptLine* line)
{
    CScript* script = line->script;
    const CScriptCommandRow* row = script ? script->commands.getCommand(line->commandCode) : nullptr;
    if (!row || !row->callback) {
        if (!line->hasError())
            line->setError("unknown command %d...", line->commandCode);
        return SCRIPT_LINE_ERROR;
    }
    CScriptVar* receiver = nullptr;
    if (line->receiver) {
        receiver = line->receiver->getVar();
        if (receiver && receiver->isReference())
            receiver = receiver->getReferencedVar();
    }
    if (!row->callback(receiver, script, line, SCRIPT_OP_RUN))
        return SCRIPT_LINE_ERROR;
    return (line->flags & CScriptLine::LF_YIELD) ? SCRIPT_LINE_END_SLICE : SCRIPT_LINE_DONE;
}

int32_t executeBlockOpen(CScriptThread* thread, CScriptLine* line)
{
    const CScriptLine* previous = thread->script->lines.getLine(thread->lineIndex - 1);
    const int32_t code = previous ? previous->commandCode : SSC_NOP;
    bool pushed = false;
    switch (code) {
    case SSC_WHILE:
    case SSC_FOR:
        pushed = pushMarker(thread, line, SCRIPT_BLOCK_NAME, CScriptVar::VF_BLOCK_LOOP, thread->lineIndex - 1);
        break;
    case SSC_SWITCH: {
        CScriptParam* value = previous->getParam(0);
        pushed = pushMarker(thread, line, SCRIPT_BLOCK_NAME, CScriptVar::VF_BLOCK_SWITCH, value ? value->getValue() : 0);
        break;
    }
    case SSC_ATONCE:
        pushed = pushMarker(thread, line, SCRIPT_BLOCK_NAME, CScriptVar::VF_BLOCK_ATONCE, -1);
        if (pushed)
            ++thread->atonceDepth;
        break;
    case SSC_LOCK:
        pushed = pushMarker(thread, line, SCRIPT_BLOCK_NAME, CScriptVar::VF_BLOCK_LOCK, -1);
        break;
    default:
        pushed = pushMarker(thread, line, SCRIPT_BLOCK_NAME, 0, -1);
        break;
    }
    return pushed ? SCRIPT_LINE_DONE : SCRIPT_LINE_ERROR;
}

int32_t executeBlockClose(CScriptThread* thread, CScriptLine* line)
{
    const CScriptVar* marker = thread->vars.innermostBlock();
    if (!marker) {
        line->setError("block closed that was never opened...");
        return SCRIPT_LINE_ERROR;
    }
    const uint16_t kind = marker->varFlags;
    const int32_t target = popMarkerOfKind(thread, kind);
    if (target == -1 || (kind & CScriptVar::VF_BLOCK_SWITCH))
        return SCRIPT_LINE_DONE;
    jump(thread, target);
    if (kind & CScriptVar::VF_BLOCK_LOOP)
        thread->flags |= CScriptThread::TF_LOOPRETURN;
    return SCRIPT_LINE_DONE;
}

// The text of a string operand ("" for any other operand).
const char* textOf(CScriptParam* param)
{
    if (!param || strcmp(param->getTypeName(), "string") != 0)
        return "";
    const char* text = static_cast<CScriptParamString*>(param)->getText();
    return text ? text : "";
}

int32_t executeVarDef(CScriptThread* thread, CScriptLine* line)
{
    CScriptParam* classParam = line->getParam(1);
    if (!classParam)
        return SCRIPT_LINE_DONE;
    const int32_t classIndex = classParam->getValue();
    CScriptClasses& classes = thread->script->classes;
    std::string trimmed;
    for (int32_t i = 2; i < line->getParamCount(); ++i) {
        const char* name = textOf(line->getParam(i));
        if (!*name)
            continue;
        const size_t length = strlen(name);
        if (length >= 2 && name[length - 2] == '[' && name[length - 1] == ']') {
            trimmed.assign(name, length - 2);
            name = trimmed.c_str();
        }
        if (thread->vars.find(name, true) != SCRIPT_NONE)
            continue;
        CScriptVar* var = classes.createVar(classIndex, name);
        if (!var) {
            line->setError("cannot create variable '%s' of class %d...", name, classIndex);
            return SCRIPT_LINE_ERROR;
        }
        if (!thread->vars.add(name, var, true)) {
            var->release();
            line->setError("variable stack full...");
            return SCRIPT_LINE_ERROR;
        }
    }
    return SCRIPT_LINE_DONE;
}

int32_t executeIf(CScriptThread* thread, CScriptLine* line)
{
    if (conditionOf(line->getParam(0))) {
        for (int32_t i = 1; i < line->getParamCount(); ++i)
            line->getParam(i)->getValue();
        return SCRIPT_LINE_DONE;
    }
    int32_t target = lineAfterBlock(thread, thread->lineIndex + 1);
    if (target == SCRIPT_NONE)
        return SCRIPT_LINE_ERROR;
    const CScriptLine* after = thread->script->lines.getLine(target);
    if (after && after->commandCode == SSC_ELSE)
        ++target;
    jump(thread, target);
    return SCRIPT_LINE_DONE;
}

int32_t skipBlock(CScriptThread* thread)
{
    return scriptJumpOverBlock(thread) ? SCRIPT_LINE_DONE : SCRIPT_LINE_ERROR;
}

int32_t executeWhile(CScriptThread* thread, CScriptLine* line)
{
    thread->flags &= ~CScriptThread::TF_LOOPRETURN;
    if (!conditionOf(line->getParam(0)))
        return skipBlock(thread);
    for (int32_t i = 1; i < line->getParamCount(); ++i)
        evaluate(line->getParam(i));
    return SCRIPT_LINE_DONE;
}

int32_t executeFor(CScriptThread* thread, CScriptLine* line)
{
    const bool returning = (thread->flags & CScriptThread::TF_LOOPRETURN) != 0;
    thread->flags &= ~CScriptThread::TF_LOOPRETURN;
    evaluate(line->getParam(returning ? 2 : 0));
    if (!conditionOf(line->getParam(1)))
        return skipBlock(thread);
    return SCRIPT_LINE_DONE;
}

int32_t executeFunction(CScriptThread* thread, CScriptLine* line)
{
    CScript* script = thread->script;
    if (script->startLabel == -1 || (script->flags & CScript::SF_STARTENTERED))
        return skipBlock(thread);
    if (!pushMarker(thread, line, SCRIPT_FRAME_NAME, 0, -1))
        return SCRIPT_LINE_ERROR;
    jump(thread, script->startLabel + 2);
    script->flags |= CScript::SF_STARTENTERED;
    return SCRIPT_LINE_DONE;
}

int32_t executeCase(CScriptThread* thread, CScriptLine* line)
{
    const CScriptVar* marker = thread->vars.innermostBlock();
    const int32_t value = marker ? const_cast<CScriptVar*>(marker)->getValue() : 0;
    for (int32_t i = line->getParamCount() - 1; i >= 0; --i) {
        if (line->getParam(i)->getValue() == value)
            return SCRIPT_LINE_DONE;
    }
    return scriptJumpOverBlock(thread) ? SCRIPT_LINE_NEXT_AT_ONCE : SCRIPT_LINE_ERROR;
}

// A break with no loop around it inside its function: it leaves the innermost switch (nothing
// when there is none). The switch body's close is found by counting, from the break on, the
// closes of the blocks popped with it.
int32_t leaveSwitch(CScriptThread* thread)
{
    const int32_t n = findMarker(
        thread, [](const CScriptThread*, CScriptVar* m, int32_t) { return (m->varFlags & CScriptVar::VF_BLOCK_SWITCH) != 0; },
        false);
    if (n < 0)
        return SCRIPT_LINE_DONE;
    const CScriptLines& lines = thread->script->lines;
    int32_t open = 0;
    int32_t closed = 0;
    int32_t target = SCRIPT_NONE;
    for (int32_t index = thread->lineIndex + 1; const CScriptLine* line = lines.getLine(index); ++index) {
        if (line->commandCode == SSC_BLOCKOPEN || line->commandCode == SSC_BLOCKOPEN_FUNCTION) {
            ++open;
        } else if (line->commandCode == SSC_BLOCKCLOSE) {
            if (open > 0) {
                --open;
            } else if (++closed == n + 1) {
                target = index + 1;
                break;
            }
        }
    }
    if (target == SCRIPT_NONE) {
        if (CScriptLine* line = thread->currentLine())
            line->setError("switch left by break is never closed...");
        return SCRIPT_LINE_ERROR;
    }
    for (int32_t i = 0; i <= n; ++i)
        popMarker(thread);
    jump(thread, target);
    return SCRIPT_LINE_DONE;
}

int32_t executeBreak(CScriptThread* thread)
{
    if (thread->blockDepth == 0)
        return SCRIPT_LINE_DONE;
    const int32_t n = findMarker(
        thread, [](const CScriptThread*, CScriptVar* m, int32_t) { return (m->varFlags & CScriptVar::VF_BLOCK_LOOP) != 0; },
        false);
    if (n < 0)
        return leaveSwitch(thread);
    int32_t head = -1;
    for (int32_t i = 0; i <= n; ++i)
        head = popMarker(thread);
    jump(thread, head);
    const int32_t target = lineAfterBlock(thread, head + 1);
    if (target == SCRIPT_NONE)
        return SCRIPT_LINE_ERROR;
    jump(thread, target);
    return SCRIPT_LINE_DONE;
}

int32_t executeContinue(CScriptThread* thread)
{
    if (thread->blockDepth == 0)
        return SCRIPT_LINE_DONE;
    const int32_t n = findMarker(
        thread,
        [](const CScriptThread*, CScriptVar* m, int32_t) {
            return (m->varFlags & CScriptVar::VF_BLOCK_LOOP) != 0 && m->getValue() != -1;
        },
        false);
    if (n < 0)
        return SCRIPT_LINE_DONE;
    int32_t head = -1;
    for (int32_t i = 0; i <= n; ++i)
        head = popMarker(thread);
    thread->flags |= CScriptThread::TF_LOOPRETURN;
    jump(thread, head);
    return SCRIPT_LINE_DONE;
}

int32_t returnFromBlocks(CScriptThread* thread);

int32_t executeReturn(CScriptThread* thread)
{
    if (thread->blockDepth == 0)
        return SCRIPT_LINE_DONE;
    return returnFromBlocks(thread);
}

// executeReturn once the thread is known to be in a block.
int32_t returnFromBlocks(CScriptThread* thread)
{
    // The common return: plain blocks inside a call's frame, popped one by one as below, then the
    // frame, without the search for it first (which finds that frame). Any other marker on the way
    // leaves the rest to the general steps, which find the same frame from there.
    CScriptVars& vars = thread->vars;
    while (const CScriptVar* marker = vars.innermostBlock()) {
        if (marker->varFlags == CScriptVar::VF_BLOCK_FUNCTION && vars.innermostIsFunctionFrame()) {
            --thread->blockDepth;
            const int32_t target = vars.popFrame();
            if (target != -1)
                jump(thread, target);
            return SCRIPT_LINE_DONE;
        }
        if (marker->varFlags != 0 || vars.innermostIsFunctionFrame())
            break;
        popMarker(thread);
    }
    const int32_t n = findMarker(
        thread, [](const CScriptThread* t, CScriptVar*, int32_t k) { return t->vars.isFunctionFrameFromTop(k); },
        true);
    if (n < 0) {
        // No frame to return to: the thread has nowhere to go and ends.
        while (thread->vars.blockCount() > 0)
            popMarker(thread);
        thread->end();
        thread->jumpTo(thread->lineIndex);
        return SCRIPT_LINE_END_SLICE;
    }
    int32_t target = -1;
    for (int32_t i = 0; i <= n; ++i)
        target = popMarker(thread);
    // The start function's frame holds -1: the thread goes on after the return line and ends
    // there, its blocks being closed.
    if (target != -1)
        jump(thread, target);
    return SCRIPT_LINE_DONE;
}

int32_t executeLock(CScriptThread* thread, CScriptLine* line)
{
    CScriptParam* param = line->getParam(0);
    const int32_t value = param ? param->getValue() : 0;
    const int32_t id = static_cast<int32_t>(thread->threadId);
    CScript* script = thread->script;
    if (thread->flags & CScriptThread::TF_LOCKWAIT) {
        if (script->holdsLock(id, value)) {
            thread->flags &= ~CScriptThread::TF_LOCKWAIT;
            return SCRIPT_LINE_DONE;
        }
        thread->jumpTo(thread->lineIndex);
        return SCRIPT_LINE_DONE;
    }
    script->addLockQueueEntry(id, value);
    if (script->holdsLock(id, value))
        return SCRIPT_LINE_DONE;
    thread->flags |= CScriptThread::TF_LOCKWAIT;
    thread->jumpTo(thread->lineIndex);
    return SCRIPT_LINE_DONE;
}

int32_t executeStatement(CScriptThread* thread, CScriptLine* line)
{
    switch (line->commandCode) {
    case SSC_VARDEF:
        return executeVarDef(thread, line);
    case SSC_BLOCKOPEN:
        return executeBlockOpen(thread, line);
    case SSC_BLOCKCLOSE:
        return executeBlockClose(thread, line);
    case SSC_IF:
        return executeIf(thread, line);
    case SSC_ELSE:
    case SSC_CLASS:
        return skipBlock(thread);
    case SSC_WHILE:
        return executeWhile(thread, line);
    case SSC_FOR:
        return executeFor(thread, line);
    case SSC_FUNCTION:
        return executeFunction(thread, line);
    case SSC_CALLFUNCTION:
        return scriptCallFunction(line, thread, false) ? SCRIPT_LINE_DONE : SCRIPT_LINE_ERROR;
    case SSC_SWITCH:
        return SCRIPT_LINE_NEXT_AT_ONCE;
    case SSC_CASE:
        return executeCase(thread, line);
    case SSC_BREAK:
        return executeBreak(thread);
    case SSC_CONTINUE:
        return executeContinue(thread);
    case SSC_RETURN:
        return executeReturn(thread);
    case SSC_LOCK:
        return executeLock(thread, line);
    case SSC_SKIP:
        thread->flags |= CScriptThread::TF_SKIP;
        return SCRIPT_LINE_DONE;
    case SSC_BLOCKOPEN_FUNCTION:
        line->setError("calling SSC_BLOCKOPEN_FUNCTION, yikes...");
        _exception::raise("calling SSC_BLOCKOPEN_FUNCTION, yikes...");
        return SCRIPT_LINE_ERROR;
    case SSC_CALLFUNCTIONPROTOTYPE:
        line->setError("calling unresolved SSC_CALLFUNCTIONPROTOTYPE, yikes...");
        _exception::raise("calling unresolved SSC_CALLFUNCTIONPROTOTYPE, yikes...");
        return SCRIPT_LINE_ERROR;
    default:
        line->setError("unknown statement 0x%08X...", static_cast<uint32_t>(line->commandCode));
        return SCRIPT_LINE_ERROR;
    }
}

// An argument as a call reads it (every field set by readArgument).
struct Argument {
    CScriptVar* var;
    int32_t member;
    bool isFloat;
    union {
        int32_t value;
        float floatValue;
    };
};

// Reads one argument of a call: its variable (for a by-reference parameter the variable and
// member its reference reaches) and its value. decoded says what the operand is (a variable
// reference, a number written in the call), running is the running thread's stack. A reference
// without access path is looked up once: its variable is what getVar, resolveTarget and the value
// read would each find again.
void readArgument(Argument& arg, CScriptParam* argument, const CScriptLine::CallArg& decoded, bool byReference,
                  const CScriptVars* running)
{
    arg.member = -1;
    if (!argument) {
        arg.var = nullptr;
        arg.isFloat = false;
        arg.value = 0;
        return;
    }
    if (decoded.literal) {
        arg.var = nullptr;
        arg.isFloat = decoded.literalFloat;
        if (arg.isFloat)
            arg.floatValue = decoded.literalFloatValue;
        else
            arg.value = decoded.literalInt;
        return;
    }
    CScriptParamVar* varOperand = decoded.var;
    if (varOperand && running && !varOperand->hasAccessPath()) {
        if (CScriptVar* var = running->varAtStored(varOperand->getStackPosition())) {
            arg.var = var;
            arg.isFloat = varOperand->isFloat();
            if (arg.isFloat)
                arg.floatValue = scriptVarGetFloat(var);
            else
                arg.value = scriptVarGetInt(var);
            return;
        }
    }
    arg.var = argument->getVar();
    if (byReference && varOperand) {
        const ScriptVarTarget resolved = varOperand->resolveTarget();
        arg.var = resolved.var;
        arg.member = resolved.member;
    }
    arg.isFloat = argument->isFloat();
    if (arg.isFloat)
        arg.floatValue = argument->getFloatValue();
    else
        arg.value = argument->getValue();
}

// A by-value parameter variable of its declared class holding the argument's value, as the class
// table would make it and the value functions would set it; int and float variables are made
// directly, with their value (simple: they are no block markers). What a literal class makes is
// looked up once per class table (tableEnd: where the table ends now).
CScriptVar* makeParameter(CScriptClasses& classes, int32_t tableEnd, const CScriptLine::CallParam& param,
                          const Argument& arg, bool& simple)
{
    using Param = CScriptLine::CallParam;
    const bool cached = param.classKnown && param.classTable == &classes && param.classTableEnd == tableEnd;
    uint8_t make = cached ? param.make : uint8_t(Param::MAKE_UNKNOWN);
    int32_t classIndex = param.classIndex;
    CScriptClassRow* row = nullptr;
    if (make == Param::MAKE_UNKNOWN || make == Param::MAKE_BY_CLASS) {
        if (!param.classKnown && !param.classOperand)
            return nullptr;
        if (!param.classKnown)
            classIndex = param.classOperand->getValue();
        row = classes.getClass(classIndex);
        if (!row || !row->factory)
            return nullptr;
        make = row->factory == &CScriptVarInt::factory     ? Param::MAKE_INT
               : row->factory == &CScriptVarFloat::factory ? Param::MAKE_FLOAT
                                                           : Param::MAKE_BY_CLASS;
        if (param.classKnown) {
            param.classTable = &classes;
            param.classTableEnd = tableEnd;
            param.make = make;
        }
    }
    simple = make != Param::MAKE_BY_CLASS;
    CScriptVar* var;
    if (make == Param::MAKE_INT) {
        var = new CScriptVarInt(arg.isFloat ? scriptFloatToInt(arg.floatValue) : arg.value);
        var->valueKind = CScriptVar::VK_INT;
    } else if (make == Param::MAKE_FLOAT) {
        auto* made = new CScriptVarFloat();
        made->value = arg.isFloat ? arg.floatValue : static_cast<float>(arg.value);
        made->valueKind = CScriptVar::VK_FLOAT;
        var = made;
    } else {
        var = row->factory(param.name.c_str(), &classes, row, classIndex);
        if (!var)
            return nullptr;
        if (arg.isFloat)
            var->setFloatValue(arg.floatValue);
        else
            var->setValue(arg.value);
    }
    var->classIndex = classIndex;
    return var;
}

// A new thread that runs a function sees the creating thread's top-level variables: a reference
// to each under its name, unless the name is already taken.
void inheritTopLevel(CScriptThread* target)
{
    CScriptThread* current = CScriptThread::current();
    if (!current)
        return;
    CScriptVars& from = current->vars;
    for (int32_t p = 0; p < from.count(); ++p) {
        CScriptVar* var = from.varAt(p);
        if (strcmp(var->getTypeName(), "block") == 0)
            break;
        const char* name = from.nameAt(p);
        if (target->vars.find(name, true) != SCRIPT_NONE)
            continue;
        target->vars.add(name, new CScriptVarRef(var, -1), true);
    }
}

}  // namespace

namespace {
std::string g_embeddedError;
}  // namespace

void scriptRunEmbeddedLine(CScriptLine* line)
{
    if (scriptExecuteLine(line) == SCRIPT_LINE_ERROR)
        scriptNoteEmbeddedError(line);
}

void scriptNoteEmbeddedError(const CScriptLine* line)
{
    if (CScriptParamScriptLine::embeddedErrorPending)
        return;
    CScriptParamScriptLine::embeddedErrorPending = true;
    g_embeddedError = line ? line->getError() : "";
}

bool scriptTakeEmbeddedError(std::string& text)
{
    if (!CScriptParamScriptLine::embeddedErrorPending)
        return false;
    CScriptParamScriptLine::embeddedErrorPending = false;
    text.swap(g_embeddedError);
    g_embeddedError.clear();
    return true;
}

bool scriptStatementDoesNothing(int32_t commandCode)
{
    switch (commandCode) {
    case SSC_NOP:
    case SSC_INCLUDE:
    case SSC_DEFINE:
    case SSC_VDEFINE:
    case SSC_SKIPIF:
    case SSC_BREAKPOINT:
    case SSC_ATONCE:
    case SSC_PROTOTYPE:
        return true;
    default:
        return false;
    }
}

namespace {
// Kept apart, so that the short paths below stay leaves that save no registers.
[[gnu::noinline]] int32_t closeBlockGeneral(CScriptThread* thread, CScriptLine* line)
{
    const CScriptVar* marker = thread->vars.innermostBlock();
    if (marker && marker->varFlags == CScriptVar::VF_BLOCK_FUNCTION)
        line->closesFrame = true;
    return executeBlockClose(thread, line);
}

// A function's frame closing (its marker innermost, of no other kind): executeBlockClose's
// effects without its general steps. False (nothing done) for any other innermost marker.
inline bool closeFrame(CScriptThread* thread)
{
    const CScriptVar* marker = thread->vars.innermostBlock();
    if (!marker || marker->varFlags != CScriptVar::VF_BLOCK_FUNCTION)
        return false;
    --thread->blockDepth;
    const int32_t target = thread->vars.popFrame();
    if (target != -1)
        jump(thread, target);
    return true;
}

[[gnu::noinline]] int32_t openBlockGeneral(CScriptThread* thread, CScriptLine* line, uint16_t kind, int32_t value)
{
    return pushMarker(thread, line, SCRIPT_BLOCK_NAME, kind, value) ? SCRIPT_LINE_DONE : SCRIPT_LINE_ERROR;
}
}  // namespace

int32_t scriptOpenBlock(CScriptThread* thread, CScriptLine* line, uint16_t kind, int32_t value)
{
    // A loop's body takes back the marker its last round gave up.
    if (thread->blockDepth < SCRIPT_MAX_BLOCK_DEPTH) {
        if (CScriptVarBlock* marker = thread->vars.pushSpareBlockMarker()) {
            setUpMarker(marker, kind, value);
            ++thread->blockDepth;
            return SCRIPT_LINE_DONE;
        }
    }
    return openBlockGeneral(thread, line, kind, value);
}

namespace {
// A loop's body or a plain block closing with nothing to undo, going back to a line of the
// thread's own script or on: executeBlockClose's effects without its general steps.
inline int32_t closePlainBlock(CScriptThread* thread, CScriptLine* line)
{
    if (CScriptVarBlock* marker = thread->vars.plainTopMarker()) {
        const uint16_t kind = marker->varFlags;
        const int32_t target = marker->value;
        if (kind == CScriptVar::VF_BLOCK_SWITCH) {
            // A switch body's value is no line to go back to.
            thread->vars.popPlainMarker(marker);
            --thread->blockDepth;
            return SCRIPT_LINE_DONE;
        }
        if (!(kind & (CScriptVar::VF_BLOCK_ATONCE | CScriptVar::VF_BLOCK_LOCK | CScriptVar::VF_BLOCK_SWITCH)) &&
            (target == -1 || (target >= 0 && target < thread->script->lines.count()))) {
            thread->vars.popPlainMarker(marker);
            --thread->blockDepth;
            if (target != -1) {
                thread->lineIndex = target;
                thread->lineBase = 0;
                thread->flags |= (kind & CScriptVar::VF_BLOCK_LOOP)
                                     ? CScriptThread::TF_JUMPED | CScriptThread::TF_LOOPRETURN
                                     : CScriptThread::TF_JUMPED;
            }
            return SCRIPT_LINE_DONE;
        }
    } else if (const CScriptVarBlock* inner = thread->vars.cellBlockMarker()) {
        // Locals declared in the block lie above its marker: the pop takes cells apart as a
        // frame's pop does (and anything else the general way, with the same steps).
        const uint16_t kind = inner->varFlags;
        const int32_t target = inner->value;
        if ((kind == 0 || kind == CScriptVar::VF_BLOCK_LOOP || kind == CScriptVar::VF_BLOCK_SWITCH) &&
            (kind == CScriptVar::VF_BLOCK_SWITCH || target == -1 ||
             (target >= 0 && target < thread->script->lines.count()))) {
            thread->vars.popFrame();
            --thread->blockDepth;
            if (target != -1 && kind != CScriptVar::VF_BLOCK_SWITCH) {
                thread->lineIndex = target;
                thread->lineBase = 0;
                thread->flags |= (kind & CScriptVar::VF_BLOCK_LOOP)
                                     ? CScriptThread::TF_JUMPED | CScriptThread::TF_LOOPRETURN
                                     : CScriptThread::TF_JUMPED;
            }
            return SCRIPT_LINE_DONE;
        }
    }
    return closeBlockGeneral(thread, line);
}

// Kept apart: the frame's pop inline needs registers that a plain block's close does not.
[[gnu::noinline]] int32_t closeFrameOrBlock(CScriptThread* thread, CScriptLine* line)
{
    if (closeFrame(thread))
        return SCRIPT_LINE_DONE;
    return closePlainBlock(thread, line);
}
}  // namespace

int32_t scriptCloseBlock(CScriptThread* thread, CScriptLine* line)
{
    if (line->closesFrame)
        return closeFrameOrBlock(thread, line);
    return closePlainBlock(thread, line);
}

int32_t scriptCloseFrame(CScriptThread* thread, CScriptLine* line)
{
    if (closeFrame(thread))
        return SCRIPT_LINE_DONE;
    return scriptCloseBlock(thread, line);
}

int32_t scriptReturn(CScriptThread* thread)
{
    if (thread->blockDepth == 0)
        return SCRIPT_LINE_DONE;
    // Plain blocks with nothing above their markers (an if's block holding the return) go as
    // popBlock takes them, one after the other, as the general steps below would.
    CScriptVars& vars = thread->vars;
    while (CScriptVarBlock* marker = vars.plainBlockOnTop()) {
        vars.popPlainMarker(marker);
        --thread->blockDepth;
    }
    // The call's frame innermost now (a leaf's return from its if's block): popped here as
    // returnFromBlocks pops it first.
    if (const CScriptVar* marker = vars.innermostBlock();
        marker && marker->varFlags == CScriptVar::VF_BLOCK_FUNCTION && vars.innermostIsFunctionFrame()) {
        --thread->blockDepth;
        const int32_t target = vars.popFrame();
        if (target != -1)
            jump(thread, target);
        return SCRIPT_LINE_DONE;
    }
    return returnFromBlocks(thread);
}

static_assert(ScriptDeclaration::PADDED == CScriptVars::SHORT_NAME, "a padded name is an entry's inline name");

uint8_t scriptDeclaredCells(const CScriptThread* thread, const ScriptDeclaration& declaration)
{
    const CScriptClasses& classes = thread->script->classes;
    const int32_t tableEnd = classes.indexEnd();
    if (declaration.cells != ScriptDeclaration::CELLS_UNKNOWN && declaration.classTable == &classes &&
        declaration.classTableEnd == tableEnd)
        return declaration.cells;
    const CScriptClassRow* row = classes.getClass(declaration.classIndex);
    declaration.cells = row && row->factory == &CScriptVarInt::factory     ? ScriptDeclaration::CELLS_INT
                        : row && row->factory == &CScriptVarFloat::factory ? ScriptDeclaration::CELLS_FLOAT
                                                                           : ScriptDeclaration::CELLS_NONE;
    declaration.classTable = &classes;
    declaration.classTableEnd = tableEnd;
    return declaration.cells;
}

int32_t scriptDeclare(CScriptThread* thread, CScriptLine* line, const ScriptDeclaration& declaration)
{
    int32_t classIndex = declaration.classIndex;
    uint8_t cells;
    if (declaration.classKnown) {
        cells = scriptDeclaredCells(thread, declaration);
    } else {
        CScriptParam* classParam = line->getParam(1);
        if (!classParam)
            return SCRIPT_LINE_DONE;
        classIndex = classParam->getValue();
        const CScriptClassRow* row = thread->script->classes.getClass(classIndex);
        cells = row && row->factory == &CScriptVarInt::factory     ? ScriptDeclaration::CELLS_INT
                : row && row->factory == &CScriptVarFloat::factory ? ScriptDeclaration::CELLS_FLOAT
                                                                   : ScriptDeclaration::CELLS_NONE;
    }
    CScriptClasses& classes = thread->script->classes;
    // Plain ints and floats are made in cells inside a block (the block's close takes them apart
    // again); anything else by its class.
    CScriptVars& vars = thread->vars;
    const bool inBlock = vars.blockCount() > 0;
    const bool intCell = inBlock && cells == ScriptDeclaration::CELLS_INT;
    const bool floatCell = inBlock && cells == ScriptDeclaration::CELLS_FLOAT;
    if ((intCell || floatCell) && !declaration.freshTails.empty() &&
        vars.pushFreshCells(declaration.freshTails.data(), declaration.freshFolded.data(),
                            static_cast<int32_t>(declaration.freshTails.size()), floatCell, classIndex))
        return SCRIPT_LINE_DONE;
    for (const ScriptDeclaration::Name& declared : declaration.names) {
        const char* name = declared.name.c_str();
        if (vars.findInnermost(name, declared.folded) != SCRIPT_NONE)
            continue;
        CScriptVar* var =
            intCell || floatCell ? vars.makeDeclaredCell(floatCell, classIndex) : classes.createVar(classIndex, name);
        if (!var) {
            line->setError("cannot create variable '%s' of class %d...", name, classIndex);
            return SCRIPT_LINE_ERROR;
        }
        const bool pushed = declared.shortName ? vars.pushLocalShort(declared.padded, var) : vars.add(name, var, true);
        if (!pushed) {
            vars.releaseVar(var);
            line->setError("variable stack full...");
            return SCRIPT_LINE_ERROR;
        }
    }
    return SCRIPT_LINE_DONE;
}

int32_t scriptExecuteStatement(CScriptThread* thread, CScriptLine* line)
{
    return executeStatement(thread, line);
}

bool scriptJumpOverBlock(CScriptThread* thread)
{
    const int32_t target = lineAfterBlock(thread, thread->lineIndex + 1);
    if (target == SCRIPT_NONE)
        return false;
    jump(thread, target);
    return true;
}

int32_t scriptBalancedSleepDelay(const CScript* script, uint32_t threadId)
{
    const int32_t period = script->slotPeriodMs;
    const int32_t slots = script->slotCount;
    if (period <= 0 || slots <= 0)
        return 0;
    const int32_t slotStart = (period / slots) * static_cast<int32_t>(threadId % static_cast<uint32_t>(slots));
    const int32_t position = static_cast<int32_t>(static_cast<uint32_t>(script->runTimeMs) % static_cast<uint32_t>(period));
    return slotStart > position ? slotStart - position : period + slotStart - position;
}

namespace {

bool g_callPlans = true;

// The arguments of one call, read before the first parameter exists: on the native stack for
// up to eight parameters.
class CallArguments {
public:
    explicit CallArguments(size_t count)
    {
        if (count > std::size(few)) {
            many.resize(count);
            args = many.data();
        }
    }
    Argument& operator[](size_t k) { return args[k]; }
    const Argument* data() const { return args; }

private:
    Argument few[8];
    std::vector<Argument> many;
    Argument* args = few;
};

// The call's frame on the target: its marker (the return to the line after the call) and the
// jump into the function's body after the definition and its block's opening. False (with the
// error on the call line) when the target nests too deep.
bool enterFunction(CScriptLine* call, CScriptThread* target, int32_t definitionIndex)
{
    if (!pushMarker(target, call, SCRIPT_FRAME_NAME, CScriptVar::VF_BLOCK_FUNCTION, target->lineIndex + 1))
        return false;
    jump(target, definitionIndex + 2);
    return true;
}

void pushParameters(CScriptThread* target, CScriptLine* definition, const Argument* args);

// A call by its operands alone: every step looked up again.
bool callGeneral(CScriptLine* call, CScriptThread* target)
{
    CScriptParam* labelParam = call->getParam(0);
    if (!labelParam)
        return true;
    const std::vector<CScriptLine::CallArg>& decoded = call->getCallArgVars();
    const CScriptLine::CallArg& label = decoded[0];
    const int32_t labelIndex = label.literal && !label.literalFloat ? label.literalInt : labelParam->getValue();
    const int32_t definitionIndex = labelIndex + target->lineBase;
    CScriptLine* definition = target->script->lines.getLine(definitionIndex);
    if (!definition)
        return true;
    const std::vector<CScriptLine::CallParam>& declared = definition->getCallParams();
    const int32_t paramCount = static_cast<int32_t>(declared.size());

    CallArguments args(static_cast<size_t>(paramCount));
    const int32_t argCount = call->getParamCount() - 1;  // a short call leaves the rest unset
    const CScriptVars* running = CScriptVars::running();
    for (int32_t k = 0; k < paramCount; ++k) {
        const bool given = k < argCount;
        readArgument(args[k], given ? call->params[k + 1] : nullptr, decoded[given ? k + 1 : 0],
                     declared[k].byReference, running);
    }

    if (!enterFunction(call, target, definitionIndex))
        return false;

    pushParameters(target, definition, args.data());
    return true;
}

// Pushes the parameters of the definition, made from the arguments, into the new frame.
void pushParameters(CScriptThread* target, CScriptLine* definition, const Argument* args)
{
    const std::vector<CScriptLine::CallParam>& declared = definition->getCallParams();
    const int32_t paramCount = static_cast<int32_t>(declared.size());
    CScriptClasses& classes = target->script->classes;
    const int32_t tableEnd = classes.indexEnd();
    CScriptVars& vars = target->vars;
    // The new frame holds only the parameters made before: distinct names cannot collide.
    const bool distinct = definition->callParamsDistinct();
    for (int32_t k = 0; k < paramCount; ++k) {
        const CScriptLine::CallParam& param = declared[k];
        const Argument& arg = args[k];
        CScriptVar* var = nullptr;
        bool simple = false;
        if (param.byReference) {
            if (!arg.var)
                continue;
            // A reference to a marker would count as a marker on the stack. The new reference
            // shows the type its argument shows (both reach the same target).
            simple = arg.var->valueKind != CScriptVar::VK_OTHER || !CScriptVars::isMarker(arg.var);
            var = new CScriptVarRef(arg.var, arg.member);
        } else {
            var = makeParameter(classes, tableEnd, param, arg, simple);
            if (!var)
                continue;
        }
        bool added;
        if (!distinct || !simple)
            added = vars.add(param.name.c_str(), var, distinct);
        else if (param.shortName)
            added = vars.pushLocalShort(param.paddedName, var);
        else
            added = vars.pushLocal(param.name.c_str(), var);
        if (!added)
            var->release();
    }
}

// True when the argument is an expression of literals and variables without access paths joined
// by operators that write nothing: reading it has no effects, so when it is read beside the call's
// other arguments makes no difference.
bool readsWithoutEffects(CScriptParam* argument)
{
    if (typeid(*argument) != typeid(CScriptParamExpression))
        return false;
    bool pure = true;
    argument->visit(
        [](CScriptParam* visited, void* context) {
            bool& result = *static_cast<bool*>(context);
            const std::type_info& type = typeid(*visited);
            if (type == typeid(CScriptParamExpression)) {
                for (const int32_t op : static_cast<CScriptParamExpression*>(visited)->operators) {
                    if (!directoperation::plainIntOperator(op) && !directoperation::dividingOperator(op))
                        result = false;
                }
                return;
            }
            if (type == typeid(CScriptParamValue))
                return;
            if (type != typeid(CScriptParamVar) || static_cast<CScriptParamVar*>(visited)->hasAccessPath())
                result = false;
        },
        &pure);
    return pure;
}

// Whether an argument that reads without effects (see readsWithoutEffects) reads top-level
// variables alone and cannot fail (no division or remainder): a call into a frame that stayed
// evaluates it with the frame on the stack.
bool readsTopLevelWithoutFailing(CScriptParam* argument)
{
    bool plain = true;
    argument->visit(
        [](CScriptParam* visited, void* context) {
            bool& result = *static_cast<bool*>(context);
            const std::type_info& type = typeid(*visited);
            if (type == typeid(CScriptParamExpression)) {
                for (const int32_t op : static_cast<CScriptParamExpression*>(visited)->operators) {
                    if (directoperation::dividingOperator(op))
                        result = false;
                }
                return;
            }
            if (type == typeid(CScriptParamVar)) {
                const int32_t position = static_cast<CScriptParamVar*>(visited)->getStackPosition();
                if (position < CScriptVars::TOP_LEVEL || position >= CScriptVars::TOP_LEVEL_END)
                    result = false;
            }
        },
        &plain);
    return plain;
}

// Makes the call line's plan for the target; null when the call takes the general steps: a label
// that is no number written in the call, a definition outside the thread's own lines (or one
// whose body would lie outside them), parameters sharing a name or with a name too long for its
// entry.
[[gnu::noinline]] CScriptLine::CallPlan* makeCallPlan(CScriptLine* call, CScriptThread* target)
{
    using Step = CScriptLine::CallStep;
    if (call->getParamCount() == 0)
        return nullptr;
    const std::vector<CScriptLine::CallArg>& decoded = call->getCallArgVars();
    const CScriptLine::CallArg& label = decoded[0];
    if (!label.literal || label.literalFloat)
        return nullptr;
    CScript* script = target->script;
    const int32_t definitionIndex = label.literalInt + target->lineBase;
    if (definitionIndex < 0 || definitionIndex >= script->lines.count() - 2)
        return nullptr;
    CScriptLine* definition = script->lines.getLine(definitionIndex);
    const std::vector<CScriptLine::CallParam>& declared = definition->getCallParams();
    if (!definition->callParamsDistinct())
        return nullptr;
    CScriptClasses& classes = script->classes;
    if (declared.size() > CScriptLine::CallPlan::MAX_PARAMETERS)
        return nullptr;
    std::vector<Step> steps(declared.size());
    CScriptVars::FrameSlot slots[CScriptLine::CallPlan::MAX_PARAMETERS];
    const int32_t argCount = call->getParamCount() - 1;
    for (int32_t k = 0; k < static_cast<int32_t>(steps.size()); ++k) {
        const CScriptLine::CallParam& param = declared[static_cast<size_t>(k)];
        if (!param.shortName)
            return nullptr;
        Step& step = steps[static_cast<size_t>(k)];
        memcpy(slots[k].entryTail, param.paddedName, sizeof(param.paddedName));
        step.decoded = &decoded[0];
        if (k < argCount) {
            const CScriptLine::CallArg& arg = decoded[static_cast<size_t>(k) + 1];
            step.argument = call->params[static_cast<size_t>(k) + 1];
            step.decoded = &arg;
            if (arg.literal && arg.literalFloat) {
                step.read = Step::READ_FLOAT;
                step.literalFloat = arg.literalFloatValue;
            } else if (arg.literal) {
                step.read = Step::READ_INT;
                step.literalInt = arg.literalInt;
            } else if (arg.var && !arg.var->hasAccessPath()) {
                step.read = Step::READ_STACK;
                step.stackPosition = arg.var->getStackPosition();
                step.stackPlace = CScriptVars::placeOf(step.stackPosition);
                step.stackFloat = arg.var->isFloat();
            } else {
                step.read = Step::READ_OPERAND;
            }
        }
        if (param.byReference) {
            step.make = Step::MAKE_REF;
        } else if (param.classKnown) {
            const CScriptClassRow* row = classes.getClass(param.classIndex);
            step.classIndex = param.classIndex;
            if (row && row->factory == &CScriptVarInt::factory)
                step.make = Step::MAKE_INT;
            else if (row && row->factory == &CScriptVarFloat::factory)
                step.make = Step::MAKE_FLOAT;
        }
    }
    bool direct = true;
    bool evaluates = false;
    bool topLevelReads = true;
    ScriptDirectOperation operations[CScriptLine::CallPlan::MAX_PARAMETERS];
    for (size_t k = 0; k < steps.size(); ++k) {
        Step& step = steps[k];
        CScriptVars::FrameSlot& slot = slots[k];
        slot.classIndex = step.classIndex;
        const bool literal = step.read == Step::READ_INT || step.read == Step::READ_FLOAT;
        const bool evaluated =
            step.read == Step::READ_OPERAND && step.argument && readsWithoutEffects(step.argument);
        if (step.make == Step::MAKE_INT) {
            slot.cell = CScriptVar::CELL_INT;
            // A number for an int parameter as makeParameter converts it.
            if (literal)
                step.literalCell.i =
                    step.read == Step::READ_FLOAT ? scriptFloatToInt(step.literalFloat) : step.literalInt;
            step.direct = literal                   ? Step::DIRECT_LITERAL_INT
                          : evaluated                     ? Step::DIRECT_EXPRESSION
                          : step.read != Step::READ_STACK ? Step::DIRECT_NONE
                          : step.stackFloat               ? Step::DIRECT_FLOAT_TO_INT
                                                          : Step::DIRECT_INT_TO_INT;
        } else if (step.make == Step::MAKE_FLOAT) {
            slot.cell = CScriptVar::CELL_FLOAT;
            if (literal)
                step.literalCell.f =
                    step.read == Step::READ_FLOAT ? step.literalFloat : static_cast<float>(step.literalInt);
            step.direct = literal                   ? Step::DIRECT_LITERAL_FLOAT
                          : evaluated                     ? Step::DIRECT_EXPRESSION
                          : step.read != Step::READ_STACK ? Step::DIRECT_NONE
                          : step.stackFloat               ? Step::DIRECT_FLOAT_TO_FLOAT
                                                          : Step::DIRECT_INT_TO_FLOAT;
        } else if (step.make == Step::MAKE_REF && step.read == Step::READ_STACK) {
            slot.cell = CScriptVar::CELL_REF;
            step.direct = Step::DIRECT_STACK_REF;
        }
        direct = direct && step.direct != Step::DIRECT_NONE;
        // One operation on plain variables is read as the frame is made.
        if (step.direct == Step::DIRECT_EXPRESSION && scriptPlanDirectOperation(step.argument, operations[k]))
            step.direct = Step::DIRECT_OPERATION;
        evaluates = evaluates || step.direct == Step::DIRECT_EXPRESSION;
        // A division of top-level variables is read straight in a frame that stayed, where a
        // divisor it leaves to the expression takes the frame down first.
        const bool topLevelOperation = step.direct == Step::DIRECT_OPERATION && !operations[k].left.fromTop &&
                                       (!operations[k].rightVar || !operations[k].right.fromTop);
        topLevelReads = topLevelReads && (literal || (step.read == Step::READ_STACK && !step.stackPlace.fromTop) ||
                                          topLevelOperation ||
                                          (evaluated && readsTopLevelWithoutFailing(step.argument)));
    }
    CScriptLine::CallPlan& plan = call->newCallPlan();
    plan.direct = direct;
    plan.evaluates = evaluates;
    plan.topLevelReads = topLevelReads;
    plan.tableStamp = script->stamp();
    plan.lineBase = target->lineBase;
    plan.definition = definition;
    plan.definitionIndex = definitionIndex;
    plan.paramCount = static_cast<int32_t>(steps.size());
    plan.steps = std::move(steps);
    std::copy(std::begin(slots), std::end(slots), std::begin(plan.slots));
    std::copy(std::begin(operations), std::end(operations), std::begin(plan.operations));
    return &plan;
}

// Whether the plan was made for the target's script tables as they stand and its line base: one
// compare for both (a stamp is never 0, so that a plan made before the last change never matches,
// and names one script's tables in one state).
inline bool planIsCurrent(const CScriptLine::CallPlan& plan, const CScriptThread* target)
{
    return ((plan.tableStamp ^ target->script->currentStamp()) |
            static_cast<uint32_t>(plan.lineBase ^ target->lineBase)) == 0;
}

// The call line's plan for the target when it is still current, else a new one (or null).
inline CScriptLine::CallPlan* callPlanFor(CScriptLine* call, CScriptThread* target)
{
    CScriptLine::CallPlan* plan = call->getCallPlan();
    if (plan && planIsCurrent(*plan, target))
        return plan;
    return makeCallPlan(call, target);
}

// Reads an argument as the plan says, with readArgument's results.
inline void readPlanned(Argument& arg, const CScriptLine::CallStep& step, const CScriptVars* running)
{
    using Step = CScriptLine::CallStep;
    arg.member = -1;
    switch (step.read) {
    case Step::READ_NONE:
        arg.var = nullptr;
        arg.isFloat = false;
        arg.value = 0;
        return;
    case Step::READ_INT:
        arg.var = nullptr;
        arg.isFloat = false;
        arg.value = step.literalInt;
        return;
    case Step::READ_FLOAT:
        arg.var = nullptr;
        arg.isFloat = true;
        arg.floatValue = step.literalFloat;
        return;
    case Step::READ_STACK:
        if (CScriptVar* var = running ? running->varAtStored(step.stackPosition) : nullptr) {
            arg.var = var;
            arg.isFloat = step.stackFloat;
            // A reference parameter leaves the value unused: a plain one is not even read.
            if (step.make == Step::MAKE_REF && var->valueKind != CScriptVar::VK_OTHER)
                return;
            if (arg.isFloat)
                arg.floatValue = scriptVarGetFloat(var);
            else
                arg.value = scriptVarGetInt(var);
            return;
        }
        break;
    default:
        break;
    }
    readArgument(arg, step.argument, *step.decoded, step.make == Step::MAKE_REF, running);
}

// A planned call's frame counted and the jump into the function's body (the plan checked that it
// lies in the thread's own lines).
inline void enterPlannedBody(CScriptThread* target, const CScriptLine::CallPlan& plan)
{
    ++target->blockDepth;
    target->lineIndex = plan.definitionIndex + 2;
    target->flags |= CScriptThread::TF_JUMPED;
    target->lineBase = 0;
}

// The planned call's frame marker, pushed into the room reserveFrame made, and the jump into the
// function's body (the plan checked that it lies in the thread's own lines).
inline void enterPlannedFrame(CScriptThread* target, const CScriptLine::CallPlan& plan)
{
    target->vars.pushFrameMarker(newMarker(target, CScriptVar::VF_BLOCK_FUNCTION, target->lineIndex + 1));
    enterPlannedBody(target, plan);
}

// The value of a direct step's cell as it reads its argument: an int, a float, or the plain
// variable a reference stands for. argument() gives the variable at the argument's place (null
// when there is none) and is asked only for a step that reads one. False when the argument is not
// what the plan expects: no variable at its place, a plain int or float read that finds no
// variable of that kind (after following a plain reference), a reference's variable that is no
// plain value. The reads have no effects.
template <class Argument>
inline bool directValue(const CScriptLine::CallStep& step, Argument&& argument, CScriptVars::FrameValue& value)
{
    using Step = CScriptLine::CallStep;
    // The plain variable a value step reads, when it is of the kind the step expects.
    auto plainOfKind = [&](uint8_t kind) -> CScriptVar* {
        CScriptVar* from = argument();
        if (!from)
            return nullptr;
        from = scriptVarPlainTarget(from);
        return from->valueKind == kind ? from : nullptr;
    };
    switch (step.direct) {
    case Step::DIRECT_LITERAL_INT:
    case Step::DIRECT_LITERAL_FLOAT:
        value = step.literalCell;
        return true;
    case Step::DIRECT_INT_TO_INT:
        if (CScriptVar* from = plainOfKind(CScriptVar::VK_INT)) {
            value.i = static_cast<CScriptVarInt*>(from)->value;
            return true;
        }
        return false;
    case Step::DIRECT_INT_TO_FLOAT:
        if (CScriptVar* from = plainOfKind(CScriptVar::VK_INT)) {
            value.f = static_cast<float>(static_cast<CScriptVarInt*>(from)->value);
            return true;
        }
        return false;
    case Step::DIRECT_FLOAT_TO_INT:
        if (CScriptVar* from = plainOfKind(CScriptVar::VK_FLOAT)) {
            value.i = scriptFloatToInt(static_cast<CScriptVarFloat*>(from)->value);
            return true;
        }
        return false;
    case Step::DIRECT_FLOAT_TO_FLOAT:
        if (CScriptVar* from = plainOfKind(CScriptVar::VK_FLOAT)) {
            value.f = static_cast<CScriptVarFloat*>(from)->value;
            return true;
        }
        return false;
    case Step::DIRECT_STACK_REF: {
        CScriptVar* from = argument();
        if (!from || from->valueKind == CScriptVar::VK_OTHER)
            return false;
        value.target = scriptVarPlainTarget(from);
        return true;
    }
    default:
        // No direct step: the general steps take the call.
        return false;
    }
}

// The cell of an operation step made in its block from the operation's value as readArgument
// would take the expression's (a float expression's float value, another's int value), converted
// as makeParameter converts it; null when the expression must be asked (see scriptDirectValue).
inline CScriptVar* makeOperationCell(const CScriptLine::CallStep& step, const ScriptDirectOperation& operation,
                                     const CScriptVars::Reader& stack, void* block)
{
    using Step = CScriptLine::CallStep;
    ScriptDirectValue value;
    if (!scriptDirectValue(operation, static_cast<CScriptParamExpression*>(step.argument), stack, value))
        return nullptr;
    if (operation.math == ScriptDirectOperation::INT) {
        if (step.make == Step::MAKE_INT)
            return CScriptVars::makeIntCellIn(block, value.i, step.classIndex);
        return CScriptVars::makeFloatCellIn(block, static_cast<float>(value.i), step.classIndex);
    }
    if (operation.floatResult) {
        if (step.make == Step::MAKE_INT)
            return CScriptVars::makeIntCellIn(block, scriptFloatToInt(value.f), step.classIndex);
        return CScriptVars::makeFloatCellIn(block, value.f, step.classIndex);
    }
    // A float comparison read as an int.
    const int32_t read = scriptFloatToInt(value.f);
    if (step.make == Step::MAKE_INT)
        return CScriptVars::makeIntCellIn(block, read, step.classIndex);
    return CScriptVars::makeFloatCellIn(block, static_cast<float>(read), step.classIndex);
}

// The reference cell of a direct step whose variable is of another kind (a script-class object,
// a string, an array, a reference to a member), made as the general steps make it: the value read
// first as they read it (reading some kinds gives them a handle), then the reference to the
// variable as a whole. Null for a block marker, which the general steps do not put in a cell.
[[gnu::noinline]] CScriptVar* makeObjectRefCell(const CScriptLine::CallStep& step, CScriptVar* from, void* block)
{
    if (step.stackFloat)
        static_cast<void>(scriptVarGetFloat(from));
    else
        static_cast<void>(scriptVarGetInt(from));
    if (CScriptVars::isMarker(from))
        return nullptr;
    auto* var = ::new (block) CScriptVarRef(from, -1);
    var->cell = CScriptVar::CELL_REF;
    return var;
}

// The cell of a direct step made in its block from the argument it reads, or null when the
// argument is not what the plan expects: what directValue reads, made as the step's kind says
// (each kind makes one kind of cell), in one dispatch.
inline CScriptVar* makeDirectCell(const CScriptLine::CallStep& step, const CScriptVars::Reader& stack, void* block)
{
    using Step = CScriptLine::CallStep;
    // The plain variable a value step reads, when it is of the kind the step expects.
    auto plainOfKind = [&](uint8_t kind) -> CScriptVar* {
        CScriptVar* from = stack.varAt(step.stackPlace);
        if (!from)
            return nullptr;
        from = scriptVarPlainTarget(from);
        return from->valueKind == kind ? from : nullptr;
    };
    switch (step.direct) {
    case Step::DIRECT_LITERAL_INT:
        return CScriptVars::makeIntCellIn(block, step.literalCell.i, step.classIndex);
    case Step::DIRECT_LITERAL_FLOAT:
        return CScriptVars::makeFloatCellIn(block, step.literalCell.f, step.classIndex);
    case Step::DIRECT_INT_TO_INT:
        if (CScriptVar* from = plainOfKind(CScriptVar::VK_INT))
            return CScriptVars::makeIntCellIn(block, static_cast<CScriptVarInt*>(from)->value, step.classIndex);
        return nullptr;
    case Step::DIRECT_INT_TO_FLOAT:
        if (CScriptVar* from = plainOfKind(CScriptVar::VK_INT))
            return CScriptVars::makeFloatCellIn(block, static_cast<float>(static_cast<CScriptVarInt*>(from)->value),
                                                step.classIndex);
        return nullptr;
    case Step::DIRECT_FLOAT_TO_INT:
        if (CScriptVar* from = plainOfKind(CScriptVar::VK_FLOAT))
            return CScriptVars::makeIntCellIn(block, scriptFloatToInt(static_cast<CScriptVarFloat*>(from)->value),
                                              step.classIndex);
        return nullptr;
    case Step::DIRECT_FLOAT_TO_FLOAT:
        if (CScriptVar* from = plainOfKind(CScriptVar::VK_FLOAT))
            return CScriptVars::makeFloatCellIn(block, static_cast<CScriptVarFloat*>(from)->value, step.classIndex);
        return nullptr;
    case Step::DIRECT_STACK_REF: {
        CScriptVar* from = stack.varAt(step.stackPlace);
        if (!from)
            return nullptr;
        if (from->valueKind == CScriptVar::VK_OTHER)
            return makeObjectRefCell(step, from, block);
        return CScriptVars::makeRefCellIn(block, scriptVarPlainTarget(from));
    }
    default:
        return nullptr;
    }
}

[[gnu::noinline]] bool callPlanned(CScriptLine* call, CScriptThread* target, const CScriptLine::CallPlan& plan,
                                   const Argument* evaluated = nullptr);

// The values of a plan's expression arguments, read in order as readArgument reads them, before
// anything of the frame is made (the expressions read the running stack by distance from its top).
[[gnu::noinline]] void evaluateArguments(const CScriptLine::CallPlan& plan, Argument* evaluated)
{
    for (size_t k = 0; k < plan.steps.size(); ++k) {
        const CScriptLine::CallStep& step = plan.steps[k];
        if (step.direct != CScriptLine::CallStep::DIRECT_EXPRESSION)
            continue;
        auto* expression = static_cast<CScriptParamExpression*>(step.argument);
        Argument& arg = evaluated[k];
        arg.var = nullptr;
        arg.member = -1;
        arg.isFloat = expression->CScriptParamExpression::isFloat();
        if (arg.isFloat)
            arg.floatValue = expression->CScriptParamExpression::getFloatValue();
        else
            arg.value = expression->CScriptParamExpression::getValue();
    }
}

// The cell of an expression step made in its block from the value read before, as makeParameter
// takes it.
inline CScriptVar* makeEvaluatedCell(const CScriptLine::CallStep& step, const Argument& arg, void* block)
{
    if (step.make == CScriptLine::CallStep::MAKE_INT)
        return CScriptVars::makeIntCellIn(block, arg.isFloat ? scriptFloatToInt(arg.floatValue) : arg.value,
                                          step.classIndex);
    return CScriptVars::makeFloatCellIn(block, arg.isFloat ? arg.floatValue : static_cast<float>(arg.value),
                                        step.classIndex);
}

// A call by a plan of direct steps only: each argument read and its cell made in one step, the
// frame's entries written as they go and taken at the end (expression arguments evaluated before
// the frame's room is made). Without a running stack (the reads' stack), with an argument that is
// not what the plan expects or a frame that does not fit, callPlanned's general steps take the
// call (nothing changed before but the expressions' reads, whose values it takes), and the plan's
// later calls too.
[[gnu::noinline]] bool callDirect(CScriptLine* call, CScriptThread* target, const CScriptLine::CallPlan& plan)
{
    const CScriptVars* running = CScriptVars::running();
    if (!running || target->blockDepth >= SCRIPT_MAX_BLOCK_DEPTH || plan.directRefused)
        return callPlanned(call, target, plan);
    const CScriptLine::CallStep* const steps = plan.steps.data();
    Argument evaluated[CScriptLine::CallPlan::MAX_PARAMETERS];
    if (plan.evaluates)
        evaluateArguments(plan, evaluated);
    // The reads' stack as it stands once the frame's room is made (the first cell's turn), when
    // nothing on it moves any more.
    CScriptVars::Reader stack;
    bool operationAsks = false;
    CScriptVarBlock* marker = target->vars.pushCellFrame(plan.slots, plan.paramCount, [&](int32_t k, void* block) {
        if (k == 0)
            stack = CScriptVars::Reader(*running);
        const CScriptLine::CallStep& step = steps[k];
        if (step.direct == CScriptLine::CallStep::DIRECT_EXPRESSION)
            return makeEvaluatedCell(step, evaluated[k], block);
        if (step.direct == CScriptLine::CallStep::DIRECT_OPERATION) {
            CScriptVar* cell = makeOperationCell(step, plan.operations[k], stack, block);
            operationAsks = !cell;
            return cell;
        }
        return makeDirectCell(step, stack, block);
    });
    if (!marker) {
        // An operation whose expression must be asked leaves this call alone to the general steps
        // (an expression read already gives the value it kept).
        if (!operationAsks)
            plan.directRefused = true;
        return callPlanned(call, target, plan, plan.evaluates ? evaluated : nullptr);
    }
    setUpMarker(marker, CScriptVar::VF_BLOCK_FUNCTION, target->lineIndex + 1);
    enterPlannedBody(target, plan);
    return true;
}

// A call by its plan: what callGeneral does, with the definition, its parameters and the way
// each argument is read known beforehand, the frame's entries reserved at once and the plain
// parameters made in the stack's cells. evaluated: the values of the expression steps, read
// already (null: read here).
[[gnu::noinline]] bool callPlanned(CScriptLine* call, CScriptThread* target, const CScriptLine::CallPlan& plan,
                                   const Argument* evaluated)
{
    using Step = CScriptLine::CallStep;
    const Step* const first = plan.steps.data();
    const Step* const end = first + plan.steps.size();
    const size_t paramCount = plan.steps.size();
    Argument args[CScriptLine::CallPlan::MAX_PARAMETERS];
    const CScriptVars* running = CScriptVars::running();
    Argument* arg = args;
    for (const Step* step = first; step != end; ++step, ++arg) {
        if (evaluated && step->direct == Step::DIRECT_EXPRESSION)
            *arg = evaluated[step - first];
        else
            readPlanned(*arg, *step, running);
    }

    CScriptVars& vars = target->vars;
    if (!vars.reserveFrame(static_cast<int32_t>(paramCount))) {
        // The stack is (nearly) full: the general steps push what still fits.
        if (!enterFunction(call, target, plan.definitionIndex))
            return false;
        pushParameters(target, plan.definition, args);
        return true;
    }
    if (!markerFits(target, call))
        return false;
    enterPlannedFrame(target, plan);

    arg = args;
    for (const Step* each = first; each != end; ++each, ++arg) {
        const Step& step = *each;
        const char* name = plan.slots[each - first].entryTail;
        CScriptVar* var;
        switch (step.make) {
        case Step::MAKE_INT:
            var = vars.makeIntCell(arg->isFloat ? scriptFloatToInt(arg->floatValue) : arg->value);
            var->classIndex = step.classIndex;
            break;
        case Step::MAKE_FLOAT:
            var = vars.makeFloatCell(arg->isFloat ? arg->floatValue : static_cast<float>(arg->value));
            var->classIndex = step.classIndex;
            break;
        case Step::MAKE_REF:
            if (!arg->var)
                continue;
            // A reference to a marker would count as a marker on the stack.
            if (arg->var->valueKind == CScriptVar::VK_OTHER && CScriptVars::isMarker(arg->var)) {
                vars.add(name, new CScriptVarRef(arg->var, arg->member), true);
                continue;
            }
            var = vars.makeRefCell(arg->var, arg->member);
            break;
        default: {
            bool simple = false;
            CScriptClasses& classes = target->script->classes;
            const CScriptLine::CallParam& param = plan.definition->getCallParams()[static_cast<size_t>(each - first)];
            var = makeParameter(classes, classes.indexEnd(), param, *arg, simple);
            if (!var)
                continue;
            if (!simple) {
                vars.add(name, var, true);
                continue;
            }
            break;
        }
        }
        vars.pushReservedShort(name, var);
    }
    return true;
}

}  // namespace

void scriptUseCallPlans(bool use)
{
    g_callPlans = use;
}

namespace {

// scriptCallFunction for any call but one by a current plan of direct steps.
[[gnu::noinline]] bool callOther(CScriptLine* call, CScriptThread* target, bool inherit)
{
    if (inherit)
        inheritTopLevel(target);
    if (!g_callPlans)
        return callGeneral(call, target);
    if (const CScriptLine::CallPlan* plan = callPlanFor(call, target))
        return plan->direct ? callDirect(call, target, *plan) : callPlanned(call, target, *plan);
    return callGeneral(call, target);
}

}  // namespace

bool scriptCallFunction(CScriptLine* call, CScriptThread* target, bool inherit)
{
    // The common call, kept apart from the others so that it saves no registers for them.
    if (!inherit && g_callPlans) {
        const CScriptLine::CallPlan* plan = call->getCallPlan();
        if (plan && plan->direct && planIsCurrent(*plan, target))
            return callDirect(call, target, *plan);
    }
    return callOther(call, target, inherit);
}

namespace {

// How a call writes the cell of a direct step into a frame that stayed, its argument's variable
// (null for a number) as it stands now; false when the call cannot be made so.
bool describeStayingCell(const CScriptLine::CallStep& step, const ScriptDirectOperation& operation, CScriptVar* var,
                         CScriptVar* source, ScriptStayingFrame::Cell& cell)
{
    using Step = CScriptLine::CallStep;
    using Frame = ScriptStayingFrame;
    cell.source = source;
    switch (step.direct) {
    case Step::DIRECT_LITERAL_INT:
        cell.write = Frame::SET_INT;
        cell.number.i = step.literalCell.i;
        return true;
    case Step::DIRECT_LITERAL_FLOAT:
        cell.write = Frame::SET_FLOAT;
        cell.number.f = step.literalCell.f;
        return true;
    case Step::DIRECT_EXPRESSION:
        cell.write = Frame::EVALUATE;
        return true;
    case Step::DIRECT_OPERATION:
        // One that cannot fail is evaluated as before.
        cell.write = directoperation::dividingOperator(operation.op) ? Frame::OPERATION : Frame::EVALUATE;
        return true;
    default:
        break;
    }
    if (!source)
        return false;
    // A variable that is a reference itself is followed on every call.
    if (source->valueKind == CScriptVar::VK_REF_PLAIN) {
        cell.write = Frame::READ;
        return true;
    }
    switch (step.direct) {
    case Step::DIRECT_INT_TO_INT:
    case Step::DIRECT_INT_TO_FLOAT:
        cell.write = step.direct == Step::DIRECT_INT_TO_INT ? Frame::INT_TO_INT : Frame::INT_TO_FLOAT;
        return source->valueKind == CScriptVar::VK_INT;
    case Step::DIRECT_FLOAT_TO_INT:
    case Step::DIRECT_FLOAT_TO_FLOAT:
        cell.write = step.direct == Step::DIRECT_FLOAT_TO_INT ? Frame::FLOAT_TO_INT : Frame::FLOAT_TO_FLOAT;
        return source->valueKind == CScriptVar::VK_FLOAT;
    case Step::DIRECT_STACK_REF:
        // Bound to this variable, which stays while the generation does; one of another kind that
        // is no reference itself has its value read on every call.
        if (source->valueKind == CScriptVar::VK_OTHER) {
            cell.write = Frame::OBJECT;
            return !source->isReference() && static_cast<CScriptVarRef*>(var)->getTarget() == source;
        }
        cell.write = Frame::KEEP;
        return static_cast<CScriptVarRef*>(var)->getTarget() == source;
    default:
        return false;
    }
}

// The cells of a frame that stayed written out of the common steps: a division's (false when its
// divisor is left to the expression: the frame goes down and the call goes the general way first)
// and an object reference's, whose value is read as the call's arguments read it (reading some
// kinds gives them a handle).
[[gnu::noinline]] bool writeStayingCell(const ScriptStayingFrame& frame, int32_t k, CScriptThread* thread)
{
    const ScriptStayingFrame::Cell& cell = frame.cells[k];
    const auto* plan = static_cast<const CScriptLine::CallPlan*>(frame.plan);
    const CScriptLine::CallStep& step = plan->steps[static_cast<size_t>(k)];
    if (cell.write == ScriptStayingFrame::OBJECT) {
        if (step.stackFloat)
            static_cast<void>(scriptVarGetFloat(cell.source));
        else
            static_cast<void>(scriptVarGetInt(cell.source));
        return true;
    }
    // As the call makes its cell (see makeOperationCell).
    const ScriptDirectOperation& operation = plan->operations[k];
    ScriptDirectValue value;
    if (!scriptDirectValue(operation, static_cast<CScriptParamExpression*>(step.argument),
                           CScriptVars::Reader(thread->vars), value))
        return false;
    CScriptVar* const var = frame.vars[k];
    const int32_t asRead = operation.math == ScriptDirectOperation::INT ? value.i : scriptFloatToInt(value.f);
    if (step.make == CScriptLine::CallStep::MAKE_INT)
        static_cast<CScriptVarInt*>(var)->value = asRead;
    else if (operation.math == ScriptDirectOperation::INT || !operation.floatResult)
        static_cast<CScriptVarFloat*>(var)->value = static_cast<float>(asRead);
    else
        static_cast<CScriptVarFloat*>(var)->value = value.f;
    return true;
}

}  // namespace

bool scriptFrameMayStay(CScriptLine* call, CScriptThread* thread, ScriptStayingFrame& frame, bool known,
                        int32_t locals)
{
    static_assert(ScriptStayingFrame::MAX_CELLS == CScriptVars::MAX_FRAME_CELLS, "a staying frame holds any cell frame");
    const CScriptLine::CallPlan* plan = call->getCallPlan();
    CScriptVars& vars = thread->vars;
    if (known) {
        return plan == frame.plan && planIsCurrent(*plan, thread) && frame.localCount == locals &&
               vars.frameStillStands(frame.vars, frame.cellCount + frame.localCount, frame.stackCount);
    }
    if (!g_callPlans || !plan || !plan->direct || !plan->topLevelReads || !planIsCurrent(*plan, thread) ||
        CScriptVars::running() != &vars || locals < 0 || locals > ScriptStayingFrame::MAX_CELLS ||
        !vars.frameStandsAsMade(plan->slots, plan->paramCount, locals))
        return false;
    const int32_t topLevel = vars.topLevelEnd();
    const CScriptVars::Reader stack(vars);
    const CScriptVars::FrameCells cells(vars);
    for (int32_t k = 0; k < plan->paramCount; ++k) {
        const CScriptLine::CallStep& step = plan->steps[static_cast<size_t>(k)];
        frame.vars[k] = cells[k];
        // A variable below the first marker stays while the generation does.
        const bool reads = step.direct != CScriptLine::CallStep::DIRECT_LITERAL_INT &&
                           step.direct != CScriptLine::CallStep::DIRECT_LITERAL_FLOAT &&
                           step.direct != CScriptLine::CallStep::DIRECT_EXPRESSION;
        if (reads && (step.stackPlace.fromTop || step.stackPlace.index >= topLevel))
            return false;
        if (!describeStayingCell(step, plan->operations[k], cells[k], reads ? stack.varAt(step.stackPlace) : nullptr,
                                 frame.cells[k]))
            return false;
    }
    for (int32_t k = 0; k < locals; ++k)
        frame.vars[plan->paramCount + k] = cells[plan->paramCount + k];
    frame.localCount = locals;
    frame.plan = plan;
    frame.cellCount = plan->paramCount;
    frame.stackCount = vars.count();
    frame.generation = vars.topLevelGeneration();
    return true;
}

bool scriptCallInStayingFrame(const ScriptStayingFrame& frame, CScriptThread* thread)
{
    using Frame = ScriptStayingFrame;
    if (thread->vars.topLevelGeneration() != frame.generation)
        return false;
    for (int32_t k = 0; k < frame.cellCount; ++k) {
        const Frame::Cell* const cell = &frame.cells[k];
        CScriptVar* const var = frame.vars[k];
        // Each cell is cast to its own type alone.
        auto asInt = [var]() { return static_cast<CScriptVarInt*>(var); };
        auto asFloat = [var]() { return static_cast<CScriptVarFloat*>(var); };
        switch (cell->write) {
        case Frame::SET_INT:
            asInt()->value = cell->number.i;
            break;
        case Frame::SET_FLOAT:
            asFloat()->value = cell->number.f;
            break;
        case Frame::INT_TO_INT:
            asInt()->value = static_cast<CScriptVarInt*>(cell->source)->value;
            break;
        case Frame::INT_TO_FLOAT:
            asFloat()->value = static_cast<float>(static_cast<CScriptVarInt*>(cell->source)->value);
            break;
        case Frame::FLOAT_TO_INT:
            asInt()->value = scriptFloatToInt(static_cast<CScriptVarFloat*>(cell->source)->value);
            break;
        case Frame::FLOAT_TO_FLOAT:
            asFloat()->value = static_cast<CScriptVarFloat*>(cell->source)->value;
            break;
        case Frame::KEEP:
            break;
        default: {
            using Step = CScriptLine::CallStep;
            const Step& step = static_cast<const CScriptLine::CallPlan*>(frame.plan)->steps[static_cast<size_t>(k)];
            if (cell->write == Frame::EVALUATE) {
                // As evaluateArguments reads it, the value made as makeEvaluatedCell makes it.
                auto* expression = static_cast<CScriptParamExpression*>(step.argument);
                if (expression->CScriptParamExpression::isFloat()) {
                    const float value = expression->CScriptParamExpression::getFloatValue();
                    if (step.make == Step::MAKE_INT)
                        asInt()->value = scriptFloatToInt(value);
                    else
                        asFloat()->value = value;
                } else {
                    const int32_t value = expression->CScriptParamExpression::getValue();
                    if (step.make == Step::MAKE_INT)
                        asInt()->value = value;
                    else
                        asFloat()->value = static_cast<float>(value);
                }
                break;
            }
            if (cell->write != Frame::READ) {
                if (!writeStayingCell(frame, k, thread))
                    return false;
                break;
            }
            // Through a reference variable, whose target may differ from call to call.
            CScriptVars::FrameValue value;
            if (!directValue(step, [cell]() { return cell->source; }, value))
                return false;
            if (step.make == Step::MAKE_INT)
                asInt()->value = value.i;
            else if (step.make == Step::MAKE_FLOAT)
                asFloat()->value = value.f;
            else if (static_cast<CScriptVarRef*>(var)->getTarget() != value.target)
                return false;
            break;
        }
        }
    }
    // The body's first lines declare its locals afresh.
    for (int32_t k = frame.cellCount; k < frame.cellCount + frame.localCount; ++k) {
        CScriptVar* const var = frame.vars[k];
        if (var->cell == CScriptVar::CELL_FLOAT)
            static_cast<CScriptVarFloat*>(var)->value = 0.0f;
        else
            static_cast<CScriptVarInt*>(var)->value = 0;
    }
    return true;
}

void scriptTakeDownFrame(CScriptThread* thread)
{
    --thread->blockDepth;
    thread->vars.popFrame();
}

namespace {

// scriptExecuteLine for any line but a script function's call, kept apart so that the call
// saves no registers for the statements.
[[gnu::noinline]] int32_t executeOtherLine(CScriptLine* line)
{
    if (scriptStatementDoesNothing(line->commandCode))
        return SCRIPT_LINE_DONE;
    switch (line->commandCode) {
    case SSC_EXPRESSION:
        evaluate(line->getParam(0));
        return SCRIPT_LINE_DONE;
    case SSC_END:
        return SCRIPT_LINE_END;
    default:
        break;
    }
    if (line->isCommandCall())
        return commandResult(line);
    CScriptThread* thread = CScriptThread::current();
    if (!thread || !thread->script) {
        line->setError("statement without a running thread...");
        return SCRIPT_LINE_ERROR;
    }
    return executeStatement(thread, line);
}

}  // namespace

int32_t scriptExecuteLine(CScriptLine* line)
{
    if (!line)
        return SCRIPT_LINE_ERROR;
    if (!(line->flags & CScriptLine::LF_COMPILED)) {
        line->setError("Line not compiled...");
        return SCRIPT_LINE_ERROR;
    }
    line->setResult(0);
    // A command's call (a method's included), without the statement switch.
    if (line->isCommandCall())
        return commandResult(line);
    // A script function's call, without the statement switch.
    if (line->commandCode == SSC_CALLFUNCTION) {
        CScriptThread* thread = CScriptThread::current();
        if (thread && thread->script)
            return scriptCallFunction(line, thread, false) ? SCRIPT_LINE_DONE : SCRIPT_LINE_ERROR;
    }
    return executeOtherLine(line);
}

}  // namespace zq
