// Script threads and their scheduler: steps, time slices, the error dialog and saving.

#include "zqscript_lib/runtime/scriptthread.h"
#include "zqscript_lib/scriptorigin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/msgbox/msgbox.h"
#include "platform/threads/clock.h"
#include "zqgen_lib/diagnostics/crashlog.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqgen_lib/time/perfdeadline.h"
#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/runtime/scriptdebugger.h"
#include "zqscript_lib/runtime/scriptrunplan.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/values/scriptvarfloat.h"
#include "zqscript_lib/values/scriptvarint.h"

namespace zq {

namespace {
uint32_t g_nextThreadId = 10;
uint32_t g_nextLocalThreadId = kLocalThreadIds;
std::vector<CScriptThread*> g_savedCurrent;
std::string g_mapName;
CScriptThread::CrashLogWriter g_crashLogWriter = nullptr;

constexpr const char* kDialogCaption = "zqScript - unhandled exception";
constexpr const char* kDialogTail =
    "Ignore this error, and step over line ?\n!!!CAUTION!!! stack & stuff can already be corrupted...";

// The performance counter's ticks per millisecond.
double ticksPerMs()
{
    static const double ticks = static_cast<double>(platform::perfFrequency()) / 1000.0;
    return ticks;
}

}  // namespace

// Opens a try bracket of the library's exception mechanism and closes it once.
class CScriptThread::TryBracket {
public:
    explicit TryBracket(bool open) : isOpen(open)
    {
        if (isOpen)
            _exception::tryOpen();
    }
    ~TryBracket() { close(); }
    TryBracket(const TryBracket&) = delete;
    TryBracket& operator=(const TryBracket&) = delete;
    void close()
    {
        if (isOpen)
            _exception::tryClose();
        isOpen = false;
    }

private:
    bool isOpen;
};

void CScriptThread::setMapName(const char* mapName)
{
    g_mapName = mapName ? mapName : "";
}

void CScriptThread::setCrashLogWriter(CrashLogWriter writer)
{
    g_crashLogWriter = writer;
}

CScriptLine* CScriptThread::currentLine() const
{
    return script ? script->lines.getLine(lineIndex) : nullptr;
}

CScriptLine* CScriptThread::nextLine() const
{
    return script ? script->lines.getLine(lineIndex + 1) : nullptr;
}

bool CScriptThread::jumpTo(int32_t index)
{
    if (!script || index >= script->lines.count())
        return false;
    lineIndex = index;
    flags |= TF_JUMPED;
    return true;
}

void CScriptThread::setLineBase(int32_t index)
{
    if (index >= 0) {
        lineBase = 0;
        return;
    }
    int32_t sum = 0;
    for (CScript* parent = script ? script->getParentScript() : nullptr; parent; parent = parent->getParentScript()) {
        sum -= parent->lines.count();
        if (sum <= index) {
            lineBase = sum;
            return;
        }
    }
}

inline bool CScriptThread::endsAtTop() const
{
    return (script->flags & CScript::SF_STARTENTERED) || (flags & TF_CALLED);
}

int32_t CScriptThread::executeLineOrPendingCall(CScriptLine* line)
{
    if (line->flags & (CScriptLine::LF_CALL | CScriptLine::LF_CALLS)) {
        // The last function call among the embedded lines that has not delivered its value yet
        // runs in the line's place (a line of one call finds it at once).
        const std::vector<CScriptParam*>& calls = line->getEmbeddedCalls();
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            auto* pending = static_cast<CScriptParamScriptLine*>(*it);
            if (pending->cv_hasCv())
                continue;
            flags &= ~TF_LINE;
            const int32_t result = scriptExecuteLine(pending);
            pending->cv_setLong(1);
            if (result == SCRIPT_LINE_ERROR)
                line->setError("%s", pending->getError());
            return result;
        }
    }
    flags &= ~TF_LINE;
    return scriptExecuteLine(line);
}

int32_t CScriptThread::offerErrorDialog(CScriptLine* line, const char* exceptionText, bool libraryException)
{
    const char* partName = (line->codePart) ? line->codePart->fileName.c_str() : "";
    char head[1024];
    if (!libraryException) {
        snprintf(head, sizeof head, ".) thread '%s'\n.) codepart: '%s'\n.) line :%d\n\n", name.c_str(), partName,
                 line->sourceLine);
    } else {
        snprintf(head, sizeof head, ".) map: '%s'\n.) thread '%s'\n.) codepart: '%s'\n.) line :%d\n\n",
                 g_mapName.c_str(), name.c_str(), partName, line->sourceLine);
    }
    std::string text = head;
    if (libraryException && exceptionText && exceptionText[0]) {
        text += exceptionText;
        text += "\n\n";
    }
    text += kDialogTail;
    if (g_crashLogWriter)
        g_crashLogWriter(text.c_str());
    else
        _crashlog::append(text.c_str());
    platform::MessageBoxRequest request;
    request.text = text;
    request.caption = kDialogCaption;
    request.type = platform::kMbYesNo | platform::kMbIconError;
    if (platform::messageBoxService().show(request) == platform::kIdYes)
        return SCRIPT_LINE_DONE;
    // Paused as by the pause operation, so that resuming gives back the state it ran in.
    script->setPaused(true, false);
    return SCRIPT_LINE_ERROR;
}

int32_t CScriptThread::step()
{
    CScriptLine* line = currentLine();
    if (!line)
        return SCRIPT_LINE_DONE;
    flags &= ~TF_JUMPED;
    ++s_executedLines;
    // A breakpoint or the run-to line stops the thread before the line runs.
    if (script->debugger && script->debugger->stopsBefore(*this, *line))
        return SCRIPT_LINE_DONE;
    const int32_t startIndex = lineIndex;

    int32_t result = SCRIPT_LINE_DONE;
    if (scriptEmbeddedErrorPending()) {
        std::string earlier;
        scriptTakeEmbeddedError(earlier);  // nothing from an earlier line counts here
    }
    // Inside a slice the bracket is already open (runSlice opens it once for all its lines).
    TryBracket bracket(!s_inSlice);
    try {
        line->resetParams();
        if (line->flags & (CScriptLine::LF_CALL | CScriptLine::LF_CALLS)) {
            result = executeLineOrPendingCall(line);
        } else {
            flags &= ~TF_LINE;
            result = scriptExecuteLine(line);
        }
        // A command that failed inside an operand fails the line.
        if (scriptEmbeddedErrorPending()) {
            std::string embeddedError;
            if (scriptTakeEmbeddedError(embeddedError) && result != SCRIPT_LINE_ERROR) {
                line->setError("%s", embeddedError.c_str());
                result = SCRIPT_LINE_ERROR;
            }
        }
    } catch (const _exception& error) {
        bracket.close();
        result = offerErrorDialog(line, error.text(), true);
    } catch (...) {
        bracket.close();
        result = offerErrorDialog(line, nullptr, false);
    }

    return finishStep(line, startIndex, result);
}

int32_t CScriptThread::finishStep(CScriptLine* line, int32_t startIndex, int32_t result)
{
    if (result == SCRIPT_LINE_DONE || result == SCRIPT_LINE_NEXT_AT_ONCE || result == SCRIPT_LINE_END_SLICE) {
        if (!(flags & TF_JUMPED))
            ++lineIndex;
        if (blockDepth == 0 && endsAtTop())
            end();
    } else if (result == SCRIPT_LINE_ERROR) {
        script->setError("Script-Runtime-Error in line %d: %s", startIndex + 1, line->getError());
    }
    return result;
}

namespace {

// Evaluates an operand for its effects as the expression statement does; expression: the operand
// is known to be a plain expression, evaluated without asking the operand interface.
[[gnu::always_inline]] inline void evaluateForEffect(CScriptParam* param, bool expression)
{
    if (expression) {
        auto* parsed = static_cast<CScriptParamExpression*>(param);
        if (parsed->CScriptParamExpression::isFloat())
            parsed->floatValueInPlace();
        else
            parsed->valueInPlace();
    } else if (param->isFloat()) {
        param->getFloatValue();
    } else {
        param->getValue();
    }
}

// A condition's value, as evaluateForEffect reads it.
[[gnu::always_inline]] inline int32_t conditionValue(CScriptParam* param, bool expression)
{
    if (expression)
        return static_cast<CScriptParamExpression*>(param)->valueInPlace();
    return param->getValue();
}

// The condition of a planned if, while or for line (param: its operand), read straight from the
// stack where the plan decoded it as one operation, else as conditionValue reads it.
[[gnu::always_inline]] inline int32_t plannedCondition(const ScriptPlanEntry& entry, CScriptParam* param,
                                                       bool expression)
{
    int32_t value;
    if (entry.condition && scriptDirectInt(*entry.condition, static_cast<CScriptParamExpression*>(param), value))
        return value;
    return conditionValue(param, expression);
}

// The plain loop at head as one typed program, or null: every operand of the loop line and every
// body line an expression (the body's lines that do nothing aside) with a typed form.
std::unique_ptr<CScriptLoopProgram> makeLoopProgram(const ScriptPlanEntry* entries, int32_t headIndex,
                                                    const ScriptLoopKernel& kernel, const CScriptClasses& classes)
{
    const ScriptPlanEntry& head = entries[headIndex];
    const auto expression = [&head](CScriptParam* param, uint8_t bit) -> CScriptParamExpression* {
        return param && (head.expressions & bit) ? static_cast<CScriptParamExpression*>(param) : nullptr;
    };
    CScriptParamExpression* init = nullptr;
    CScriptParamExpression* step = nullptr;
    CScriptParamExpression* condition = nullptr;
    if (head.kind == ScriptPlanEntry::FOR) {
        init = expression(head.a, ScriptPlanEntry::A_EXPRESSION);
        step = expression(head.c, ScriptPlanEntry::C_EXPRESSION);
        condition = expression(head.b, ScriptPlanEntry::B_EXPRESSION);
        if ((head.a && !init) || (head.c && !step))
            return nullptr;
    } else {
        condition = expression(head.a, ScriptPlanEntry::A_EXPRESSION);
    }
    if (!condition)
        return nullptr;
    // A body with ifs and elses over plain blocks, run without markers: its passes are counted by
    // the lines they run.
    // A body that reads variables by their distance from the stack's top or declares locals at
    // its own level runs without its marker too: its lines' distances are taken down to the stack
    // at the loop line, its locals are cells of the pass's own.
    const bool withLocals = kernel.keepsMarker && !kernel.calls && !kernel.eachLineResets;
    const bool counted =
        withLocals || (!kernel.plain() && !kernel.straight && !kernel.keepsMarker && !kernel.calls && !kernel.eachLineResets);
    if (!kernel.plain() && !counted)
        return nullptr;
    // Only the body's expressions and ifs may call, and only value methods (see
    // CScriptLoopProgram::hasCalls): any other loop that calls is left to its lines before
    // anything is made for it.
    for (int32_t index = headIndex; index < kernel.close; ++index) {
        const ScriptPlanEntry& line = entries[index];
        const std::vector<CScriptParam*>& embedded = line.line->getEmbeddedLines();
        if (embedded.empty())
            continue;
        if (index == headIndex || (line.kind != ScriptPlanEntry::EXPRESSION && line.kind != ScriptPlanEntry::IF))
            return nullptr;
        for (CScriptParam* call : embedded) {
            if (static_cast<CScriptParamScriptLine*>(call)->isFunctionCall())
                return nullptr;
        }
    }
    // The locals declared so far and the names they go by.
    int32_t locals = 0;
    std::vector<const char*> localNames;
    using BodyLine = CScriptLoopProgram::BodyLine;
    std::vector<BodyLine> body;
    // The body's blocks around the line: whether each is a switch's, and for a loop's body the
    // position of its loop line (else -1); the loops the line is in, innermost last.
    std::vector<bool> switchBlocks;
    std::vector<int32_t> blockLoops;
    std::vector<int32_t> loopHeads;
    // Above the body's marker at the line: the markers of its blocks (-1) and the locals declared
    // in them or at the body's level (their numbers), bottom first.
    std::vector<int32_t> above;
    const auto openBlock = [&](bool isSwitch, int32_t loop) {
        switchBlocks.push_back(isSwitch);
        blockLoops.push_back(loop);
        above.push_back(-1);
    };
    const auto closeBlock = [&]() {
        switchBlocks.pop_back();
        blockLoops.pop_back();
        // The block's marker goes, and the locals declared in it with it.
        while (!above.empty() && above.back() >= 0)
            above.pop_back();
        if (!above.empty())
            above.pop_back();
    };
    const auto bodyLine = [&](CScriptParamExpression* expression, int32_t position, BodyLine::Kind kind,
                              int32_t target) {
        BodyLine line;
        line.expression = expression;
        line.position = position;
        line.kind = kind;
        line.target = target;
        line.localsBefore = locals;
        line.depth = static_cast<int32_t>(switchBlocks.size());
        line.above = above;
        return line;
    };
    for (int32_t index = headIndex + 2; index < kernel.close; ++index) {
        const ScriptPlanEntry& line = entries[index];
        const int32_t position = index - headIndex;
        const bool expression = (line.expressions & ScriptPlanEntry::A_EXPRESSION) != 0;
        auto* parsed = static_cast<CScriptParamExpression*>(line.a);
        switch (line.kind) {
        case ScriptPlanEntry::NOP:
            continue;
        case ScriptPlanEntry::EXPRESSION:
            if (!expression)
                return nullptr;
            body.push_back(bodyLine(parsed, position, BodyLine::EXPRESSION, 0));
            continue;
        case ScriptPlanEntry::IF:
            if (!counted || !expression)
                return nullptr;
            body.push_back(bodyLine(parsed, position, BodyLine::IF, line.target - headIndex));
            continue;
        case ScriptPlanEntry::ELSE:
            if (!counted)
                return nullptr;
            body.push_back(bodyLine(nullptr, position, BodyLine::JUMP, line.target - headIndex));
            continue;
        case ScriptPlanEntry::OPEN:
            if (!counted)
                return nullptr;
            if (line.blockKind == CScriptVar::VF_BLOCK_SWITCH) {
                if (!line.a || !expression)
                    return nullptr;
                body.push_back(bodyLine(parsed, position, BodyLine::SWITCH, 0));
                openBlock(true, -1);
                continue;
            }
            if (line.blockKind != 0 || line.blockValue != -1)
                return nullptr;
            openBlock(false, -1);
            continue;
        case ScriptPlanEntry::CLOSE:
            if (!counted || switchBlocks.empty())
                return nullptr;
            if (switchBlocks.back())
                body.push_back(bodyLine(nullptr, position, BodyLine::SWITCH_END, 0));
            if (blockLoops.back() >= 0) {
                body.push_back(bodyLine(nullptr, position, BodyLine::LOOP_END, blockLoops.back()));
                loopHeads.pop_back();
            }
            closeBlock();
            continue;
        case ScriptPlanEntry::FOR:
        case ScriptPlanEntry::WHILE: {
            // A loop inside the body (the plan checked its shape: its body opens on the next line).
            if (!counted || !kernel.nested)
                return nullptr;
            const auto part = [&line](CScriptParam* param, uint8_t bit) -> CScriptParamExpression* {
                return param && (line.expressions & bit) ? static_cast<CScriptParamExpression*>(param) : nullptr;
            };
            BodyLine loopLine = bodyLine(nullptr, position, BodyLine::LOOP, line.target - headIndex);
            if (line.kind == ScriptPlanEntry::FOR) {
                loopLine.init = part(line.a, ScriptPlanEntry::A_EXPRESSION);
                loopLine.step = part(line.c, ScriptPlanEntry::C_EXPRESSION);
                loopLine.expression = part(line.b, ScriptPlanEntry::B_EXPRESSION);
                if ((line.a && !loopLine.init) || (line.c && !loopLine.step))
                    return nullptr;
            } else {
                loopLine.expression = part(line.a, ScriptPlanEntry::A_EXPRESSION);
            }
            if (!loopLine.expression)
                return nullptr;
            body.push_back(loopLine);
            openBlock(false, position);
            loopHeads.push_back(position);
            // Its body's open does nothing more in a pass.
            ++index;
            continue;
        }
        case ScriptPlanEntry::SWITCH:
            if (!counted)
                return nullptr;
            continue;
        case ScriptPlanEntry::CASE: {
            const ScriptSwitchTable* table = line.switchTable;
            if (!counted || !table)
                return nullptr;
            BodyLine caseLine = bodyLine(nullptr, position, BodyLine::CASE, 0);
            caseLine.caseValues = &table->byValue;
            caseLine.caseFrom = line.casePosition;
            for (size_t k = static_cast<size_t>(line.casePosition); k < table->caseLines.size(); ++k)
                caseLine.caseTargets.push_back(table->caseLines[k] + 1 - headIndex);
            caseLine.caseTargets.push_back(table->afterCase.back() - headIndex);
            body.push_back(std::move(caseLine));
            continue;
        }
        case ScriptPlanEntry::DECLARE: {
            // Plain ints or floats of a class known here, at the body's own level or in a block of
            // it, every name new to the body (so that each pass, or each time its block runs,
            // makes them all).
            const ScriptDeclaration* declaration = line.declaration;
            if (!withLocals || !declaration || !declaration->classKnown || !loopHeads.empty() ||
                (!switchBlocks.empty() && switchBlocks.back()) || declaration->names.empty())
                return nullptr;
            const CScriptClassRow* row = classes.getClass(declaration->classIndex);
            if (!row || (row->factory != &CScriptVarInt::factory && row->factory != &CScriptVarFloat::factory))
                return nullptr;
            for (const ScriptDeclaration::Name& declared : declaration->names) {
                for (const char* name : localNames) {
                    if (scriptNameEquals(name, declared.name.c_str()))
                        return nullptr;
                }
                localNames.push_back(declared.name.c_str());
            }
            BodyLine declare = bodyLine(nullptr, position, BodyLine::DECLARE, 0);
            declare.declared = static_cast<int32_t>(declaration->names.size());
            declare.declaresFloat = row->factory == &CScriptVarFloat::factory;
            for (int32_t k = 0; k < declare.declared; ++k)
                above.push_back(locals + k);
            locals += declare.declared;
            body.push_back(declare);
            continue;
        }
        case ScriptPlanEntry::STATEMENT:
            if (!counted || (line.line->commandCode != SSC_BREAK && line.line->commandCode != SSC_CONTINUE))
                return nullptr;
            body.push_back(bodyLine(nullptr, position,
                                    line.line->commandCode == SSC_BREAK ? BodyLine::BREAK : BodyLine::CONTINUE,
                                    loopHeads.empty() ? 0 : loopHeads.back()));
            continue;
        default:
            return nullptr;
        }
    }
    return CScriptLoopProgram::make(init, step, condition, body, counted ? kernel.passLines : 0, withLocals);
}

// Above the body's marker, what the lines of a pass before upTo left on the stack: the markers
// of the blocks around upTo (a switch's with its value from stoppedIn) and the locals declared in
// them or at the body's level, with the values the loop program gave them (localCells, numbered in
// the body's order), bottom first. The declaration's or block's error.
int32_t pushPassState(CScriptThread* thread, const ScriptPlanEntry& open, const ScriptPlanEntry* upTo,
                      CScriptVar* const* localCells, const CScriptLoopProgram::Progress& stoppedIn)
{
    CScriptVars& stack = thread->vars;
    // What lies above the body's marker, bottom first: a block's open line, or a declaration
    // line with the number of its first local (locals are numbered in the body's order).
    struct Above {
        const ScriptPlanEntry* line;
        int32_t firstLocal;  // -1: the block's marker
    };
    std::vector<Above> above;
    int32_t local = 0;
    for (const ScriptPlanEntry* line = &open + 1; line < upTo; ++line) {
        if (line->kind == ScriptPlanEntry::OPEN) {
            above.push_back(Above{line, -1});
        } else if (line->kind == ScriptPlanEntry::CLOSE) {
            // The block's marker goes, and the locals declared in it with it.
            while (!above.empty() && above.back().firstLocal >= 0)
                above.pop_back();
            if (!above.empty())
                above.pop_back();
        } else if (line->kind == ScriptPlanEntry::DECLARE) {
            above.push_back(Above{line, local});
            local += static_cast<int32_t>(line->declaration->names.size());
        }
    }
    int32_t nextSwitch = 0;
    for (const Above& entry : above) {
        const ScriptPlanEntry* line = entry.line;
        if (entry.firstLocal < 0) {
            int32_t value = line->blockValue;
            if (line->blockKind == CScriptVar::VF_BLOCK_SWITCH)
                value = nextSwitch < stoppedIn.switches ? stoppedIn.switchValues[nextSwitch++] : 0;
            const int32_t result = scriptOpenBlock(thread, line->line, line->blockKind, value);
            if (result != SCRIPT_LINE_DONE)
                return result;
            continue;
        }
        int32_t cellAt = entry.firstLocal;
        for (const ScriptDeclaration::Name& declared : line->declaration->names) {
            CScriptVar* const cell = localCells[cellAt++];
            const bool isFloat = cell->valueKind == CScriptVar::VK_FLOAT;
            CScriptVar* var = stack.makeDeclaredCell(isFloat, cell->classIndex);
            if (isFloat)
                static_cast<CScriptVarFloat*>(var)->value = static_cast<CScriptVarFloat*>(cell)->value;
            else
                static_cast<CScriptVarInt*>(var)->value = static_cast<CScriptVarInt*>(cell)->value;
            const bool pushed = declared.shortName ? stack.pushLocalShort(declared.padded, var)
                                                   : stack.add(declared.name.c_str(), var, true);
            if (!pushed) {
                stack.releaseVar(var);
                line->line->setError("variable stack full...");
                return SCRIPT_LINE_ERROR;
            }
        }
    }
    return SCRIPT_LINE_DONE;
}

// The kernel's loop program while it is current.
const CScriptLoopProgram* loopProgramOf(const ScriptPlanEntry* entries, int32_t headIndex,
                                        const ScriptLoopKernel& kernel, const CScriptClasses& classes)
{
    if (!kernel.programTried) {
        kernel.programTried = true;
        kernel.program = makeLoopProgram(entries, headIndex, kernel, classes);
    }
    if (kernel.program && !kernel.program->current())
        kernel.program.reset();
    return kernel.program.get();
}

}  // namespace

// A line of the run plan with exactly the effects that step() and scriptExecuteLine have for
// it, up to the line's result (the caller ends the step).
[[gnu::always_inline]] inline int32_t CScriptThread::runPlanned(const ScriptPlanEntry& entry, bool wholeLoops)
{
    CScriptLine* line = entry.line;
    // The step clears the jumped flag before the operands reset and flag 32 after: nothing in
    // between reads them.
    flags &= ~(TF_JUMPED | TF_LINE);
    ++s_executedLines;
    entry.resetOperands();
    if (entry.kind == ScriptPlanEntry::CALLS) {
        // A line's one script call, pending, runs in the line's place as executeLineOrPendingCall
        // runs it (this thread is the current one while plan lines run).
        if (CScriptParamScriptLine* call = entry.soleCall; call && !call->CScriptParamCached::cv_hasCv()) {
            flags &= ~TF_LINE;
            call->setResult(0);
            const int32_t result = scriptCallFunction(call, this, false) ? SCRIPT_LINE_DONE : SCRIPT_LINE_ERROR;
            call->CScriptParamCached::cv_setLong(1);
            if (result == SCRIPT_LINE_ERROR) {
                line->setError("%s", call->getError());
                return result;
            }
            return wholeLoops && entry.calleeLocals ? CALL_ENTERED : result;
        }
        const int32_t result = executeLineOrPendingCall(line);
        return wholeLoops && result == SCRIPT_LINE_DONE && entry.calleeLocals ? CALL_ENTERED : result;
    }
    line->setResult(0);
    // Jumps stay inside this script's lines (the plan checked the targets).
    auto jumpInside = [this](int32_t target) {
        lineIndex = target;
        flags |= TF_JUMPED;
        lineBase = 0;
    };
    const uint8_t expressions = entry.expressions;
    switch (entry.kind) {
    case ScriptPlanEntry::EXPRESSION:
        evaluateForEffect(entry.a, expressions & ScriptPlanEntry::A_EXPRESSION);
        break;
    case ScriptPlanEntry::IF:
        if (plannedCondition(entry, entry.a, expressions & ScriptPlanEntry::A_EXPRESSION) == 0)
            jumpInside(entry.target);
        break;
    case ScriptPlanEntry::ELSE:
        jumpInside(entry.target);
        break;
    case ScriptPlanEntry::DECLARE:
        return scriptDeclare(this, line, *entry.declaration);
    case ScriptPlanEntry::SWITCH:
        return SCRIPT_LINE_NEXT_AT_ONCE;
    case ScriptPlanEntry::CASE:
        if (caseMatches(entry))
            break;
        jumpInside(entry.target);
        return SCRIPT_LINE_NEXT_AT_ONCE;
    case ScriptPlanEntry::WHILE:
        if (wholeLoops && entry.kernel)
            return LOOP_RUNS_WHOLE;
        flags &= ~TF_LOOPRETURN;
        if (plannedCondition(entry, entry.a, expressions & ScriptPlanEntry::A_EXPRESSION) == 0)
            jumpInside(entry.target);
        break;
    case ScriptPlanEntry::FOR: {
        if (wholeLoops && entry.kernel)
            return LOOP_RUNS_WHOLE;
        const bool returning = (flags & TF_LOOPRETURN) != 0;
        flags &= ~TF_LOOPRETURN;
        if (returning) {
            if (entry.c)
                evaluateForEffect(entry.c, expressions & ScriptPlanEntry::C_EXPRESSION);
        } else if (entry.a) {
            evaluateForEffect(entry.a, expressions & ScriptPlanEntry::A_EXPRESSION);
        }
        if (!entry.b || plannedCondition(entry, entry.b, expressions & ScriptPlanEntry::B_EXPRESSION) == 0)
            jumpInside(entry.target);
        break;
    }
    case ScriptPlanEntry::OPEN:
        if (entry.blockKind == CScriptVar::VF_BLOCK_SWITCH)
            return scriptOpenBlock(this, line, entry.blockKind,
                                   entry.a ? conditionValue(entry.a, expressions & ScriptPlanEntry::A_EXPRESSION) : 0);
        return scriptOpenBlock(this, line, entry.blockKind, entry.blockValue);
    case ScriptPlanEntry::CLOSE:
        if (entry.frameStep == ScriptPlanEntry::FRAME_CLOSE)
            return scriptCloseFrame(this, line);
        return scriptCloseBlock(this, line);
    case ScriptPlanEntry::STATEMENT:
        if (entry.frameStep == ScriptPlanEntry::FRAME_RETURN)
            return scriptReturn(this);
        return scriptExecuteStatement(this, line);
    default:
        break;
    }
    return SCRIPT_LINE_DONE;
}

namespace {

// The cells of a loop program's body locals while it runs: plain ints and floats of the pass's own.
union LoopLocalStore {
    LoopLocalStore() {}
    // The cells hold nothing to take apart.
    ~LoopLocalStore() {}
    CScriptVarInt i;
    CScriptVarFloat f;
};

// Makes the cells of the program's body locals in `store`, each of the class its declaration
// names (positions counted from the loop's head line).
void makeLoopLocals(const CScriptLoopProgram& program, const ScriptPlanEntry* head, LoopLocalStore* store,
                    CScriptVar** cells)
{
    const std::vector<CScriptLoopProgram::Local>& list = program.localList();
    for (size_t k = 0; k < list.size(); ++k) {
        CScriptVar* cell;
        if (list[k].isFloat) {
            auto* var = ::new (&store[k]) CScriptVarFloat();
            var->valueKind = CScriptVar::VK_FLOAT;
            cell = var;
        } else {
            auto* var = ::new (&store[k]) CScriptVarInt();
            var->valueKind = CScriptVar::VK_INT;
            cell = var;
        }
        cell->classIndex = head[list[k].position].declaration->classIndex;
        cells[k] = cell;
    }
}

// The locals of the first line of a call's function (see ScriptPlanEntry::calleeLocals) pushed as
// its declaration makes them, when the call went into the function's body: it made a new frame,
// which holds the parameters alone (a call that makes no frame jumps nowhere, and one made with
// another line base lands elsewhere). False with nothing changed otherwise.
[[gnu::always_inline]] inline bool pushCalleeLocals(CScriptThread* thread, const ScriptPlanEntry& call)
{
    if (thread->lineIndex != call.calleeBody || !(thread->flags & CScriptThread::TF_JUMPED))
        return false;
    const ScriptDeclaration& declaration = *call.calleeLocals;
    // What the class makes, as last looked up while the class table stays.
    uint8_t cells = declaration.cells;
    if (cells == ScriptDeclaration::CELLS_UNKNOWN || declaration.classTable != &thread->script->classes ||
        declaration.classTableEnd != thread->script->classes.indexEnd())
        cells = scriptDeclaredCells(thread, declaration);
    if (cells != ScriptDeclaration::CELLS_INT && cells != ScriptDeclaration::CELLS_FLOAT)
        return false;
    return thread->vars.pushDeclaredCells(declaration.freshTails.data(),
                                          static_cast<int32_t>(declaration.freshTails.size()),
                                          cells == ScriptDeclaration::CELLS_FLOAT, declaration.classIndex);
}

}  // namespace

[[gnu::always_inline]] inline void CScriptThread::declareCalleeLocals(const ScriptPlanEntry& call, int32_t& countdown)
{
    if (scriptEmbeddedErrorPending() || !pushCalleeLocals(this, call))
        return;
    // The call line's end (it jumped: the line stays), then the declaration line's start as
    // runPlanned makes it; the loop ends that line.
    --countdown;
    const ScriptPlanEntry& first = script->runPlan.data()[call.calleeBody];
    flags &= ~(TF_JUMPED | TF_LINE);
    ++s_executedLines;
    first.resetOperands();
    first.line->setResult(0);
}

// The value of the switch whose body is innermost, as a case line compares it.
inline int32_t CScriptThread::switchValue() const
{
    const CScriptVar* marker = vars.innermostBlock();
    return marker ? const_cast<CScriptVar*>(marker)->getValue() : 0;
}

inline bool CScriptThread::caseMatches(const ScriptPlanEntry& entry)
{
    return caseMatches(entry, switchValue());
}

inline bool CScriptThread::caseMatches(const ScriptPlanEntry& entry, int32_t value)
{
    if (const ScriptSwitchTable* table = entry.switchTable)
        return table->firstMatch(value, entry.casePosition) == entry.casePosition;
    // Compared from the last operand to the first, as the statement does.
    CScriptLine* line = entry.line;
    for (int32_t i = line->getParamCount() - 1; i >= 0; --i) {
        if (line->getParam(i)->getValue() == value)
            return true;
    }
    return false;
}

int32_t CScriptThread::runCases(const ScriptPlanEntry& entry, int32_t& countdown)
{
    // The case lines from this one up to the first that matches, at most as many as the grant
    // has left: each counts as a line that ran, those that do not match run the next line at
    // once. Their values are literals: reading them does nothing.
    const ScriptSwitchTable& table = *entry.switchTable;
    const int32_t from = entry.casePosition;
    const int32_t match = table.firstMatch(switchValue(), from);
    const int32_t last = static_cast<int32_t>(table.caseLines.size()) - 1;
    const int32_t upTo = std::min({match, last, from + countdown - 1});
    const int32_t ran = upTo - from + 1;
    flags &= ~(TF_JUMPED | TF_LINE);
    s_executedLines += static_cast<uint32_t>(ran);
    countdown -= ran - 1;
    entry.line->setResult(0);
    // The thread stands as the last case line run leaves it: one that matches goes on into its
    // block as the line after it (it makes no jump itself; the ones before it did), one that
    // does not jumps past its block.
    if (ran > 1)
        lineBase = 0;
    if (upTo == match) {
        lineIndex = table.caseLines[static_cast<size_t>(match)];
        return SCRIPT_LINE_DONE;
    }
    lineIndex = table.afterCase[static_cast<size_t>(upTo)];
    flags |= TF_JUMPED;
    lineBase = 0;
    return SCRIPT_LINE_NEXT_AT_ONCE;
}

template <bool Plain, bool ValuesInPass>
int32_t CScriptThread::runLoopKernel(const ScriptPlanEntry* entries, int32_t& countdown)
{
    const int32_t headIndex = lineIndex;
    const ScriptPlanEntry& head = entries[headIndex];
    const ScriptLoopKernel& kernel = *head.kernel;
    const ScriptPlanEntry& open = entries[headIndex + 1];
    const ScriptPlanEntry& close = entries[kernel.close];
    const int32_t passLines = kernel.passLines;
    const bool keepsMarker = !Plain && kernel.keepsMarker;
    const bool holdsMarker = !Plain && kernel.holdsMarker;
    // The body's marker stays from the pass that pushed it on (see holdsMarker).
    bool markerHeld = false;
    // The call's frame stays on the stack after its function's closing brace, whose effects wait
    // until the next call is made into it or the passes stop (see holdsFrame).
    const bool holdsFrame = !Plain && kernel.holdsFrame && s_stayingFrames;
    bool frameHeld = false;
    // The frame described: the last close let it stay, and the frame has not gone since.
    ScriptStayingFrame staying;
    bool frameKnown = false;
    uint64_t stayingCalls = 0;
    // Takes a staying frame down as the closing brace that left it would have.
    auto letFrameGo = [&]() {
        if (frameHeld) {
            frameHeld = false;
            frameKnown = false;
            scriptTakeDownFrame(this);
        }
    };
    const bool straight = Plain || kernel.straight;
    // The values of the blocks the pass is in, innermost last, while no marker is pushed for them
    // (see blockValuesInPass).
    constexpr bool valuesInPass = !Plain && ValuesInPass;
    int32_t blockValues[ScriptLoopKernel::MAX_PASS_BLOCKS] = {};
    int32_t blocksIn = 0;
    // A straight body with calls counts the lines its functions run as it goes.
    const bool counted = !Plain && kernel.calls;
    const bool isFor = head.kind == ScriptPlanEntry::FOR;
    const uint8_t headExpressions = head.expressions;
    // The loop line calls value methods (whose errors are looked for after it).
    const bool headCommands = !head.line->getEmbeddedLines().empty();
    bool returning = (flags & TF_LOOPRETURN) != 0;
    int32_t passes = 0;
    // The lines of the passes gone round.
    uint64_t linesDone = 0;
    // The line of the pass that runs now, and (in a body with blocks) the lines of the pass before
    // it.
    const ScriptPlanEntry* at = &head;
    int32_t passRan = 0;
    // A jump of a line of this call set the line base.
    bool rebased = false;
    // The values of the switches a counted loop program stopped in.
    CScriptLoopProgram::Progress stoppedIn;
    // A loop program with locals runs its passes without the body's marker, its locals in cells
    // of its own (localCells, made in localStore); bodyInProgram: the pass under way is the
    // program's, its marker, locals and blocks not on the stack yet.
    LoopLocalStore localStore[CScriptLoopProgram::MAX_LOCALS];
    CScriptVar* localCells[CScriptLoopProgram::MAX_LOCALS];
    bool bodyInProgram = false;
    // Above the body's marker, what the lines of the pass under way before upTo left on the
    // stack: the locals they declared, with the values the program gave them, and the markers of
    // the blocks around upTo (a switch's with its value). The declaration's or block's error.
    auto pushBodyState = [&](const ScriptPlanEntry* upTo) -> int32_t {
        return pushPassState(this, open, upTo, localCells, stoppedIn);
    };
    // The bare blocks the pass is in (see ScriptPlanEntry::bareBlock), outermost first: their
    // markers are not on the stack.
    const ScriptPlanEntry* bareOpen[ScriptLoopKernel::MAX_PASS_BLOCKS];
    int32_t bareIn = 0;
    // The thread as running the lines one by one leaves it when the line at `at` has run (or
    // thrown), before the line's end: the body's markers on the stack, the lines counted up to
    // this one, the grant counted down by the lines before it.
    auto standAtLine = [&]() {
        // No line but a call's function's sees its frame.
        letFrameGo();
        s_stayingFrameCalls += stayingCalls;
        const int32_t position = straight && !counted ? static_cast<int32_t>(at - &head) : passRan;
        lineIndex = static_cast<int32_t>(at - entries);
        flags &= ~(TF_JUMPED | TF_LINE | TF_LOOPRETURN);
        if (passes > 0 || rebased)
            lineBase = 0;
        if (bodyInProgram && at > &open && at < &close) {
            // The pass the program stopped in, as its lines would have left the stack.
            bodyInProgram = false;
            scriptOpenBlock(this, open.line, open.blockKind, open.blockValue);
            pushBodyState(at);
        } else if (!keepsMarker && at > &open && at < &close) {
            // The loop's marker and those of the body's blocks around the line, pushed as the
            // lines went into them.
            scriptOpenBlock(this, open.line, open.blockKind, open.blockValue);
            std::vector<const ScriptPlanEntry*> around;
            for (const ScriptPlanEntry* line = &open + 1; line < at; ++line) {
                if (line->kind == ScriptPlanEntry::OPEN)
                    around.push_back(line);
                else if (line->kind == ScriptPlanEntry::CLOSE && !around.empty())
                    around.pop_back();
            }
            for (size_t k = 0; k < around.size(); ++k) {
                const ScriptPlanEntry* block = around[k];
                scriptOpenBlock(this, block->line, block->blockKind,
                                valuesInPass ? blockValues[k] : block->blockValue);
            }
        }
        // The markers of the bare blocks around the line, pushed as the lines went into them.
        for (int32_t k = 0; k < bareIn; ++k)
            scriptOpenBlock(this, bareOpen[k]->line, bareOpen[k]->blockKind, bareOpen[k]->blockValue);
        bareIn = 0;
        s_executedLines += linesDone + uint64_t(position) + 1;
        s_kernelPasses += static_cast<uint64_t>(passes);
        countdown -= position;
    };
    // The call of the line at `at` as the step makes it: its frame returns to the line after it,
    // and the thread goes to the function's first body line. Done, or the line's error.
    auto enterCall = [&]() {
        const ScriptKernelCall& call = *at->kernelCall;
        lineIndex = static_cast<int32_t>(at - entries);
        call.call->setResult(0);
        const bool called = scriptCallFunction(call.call, this, false);
        call.call->cv_setLong(1);
        if (!called) {
            at->line->setError("%s", call.call->getError());
            return SCRIPT_LINE_ERROR;
        }
        rebased = true;
        return SCRIPT_LINE_DONE;
    };
    // Pops a held marker as the body's close that ended the last pass would have.
    auto letMarkerGo = [&]() {
        letFrameGo();
        if (markerHeld) {
            markerHeld = false;
            scriptCloseBlock(this, close.line);
        }
    };
    // The grant holds no further pass: back at the loop line, returning to it, as the body's close
    // leaves the thread.
    auto grantUsed = [&]() {
        letMarkerGo();
        lineIndex = headIndex;
        lineBase = 0;
        flags = (flags & ~TF_LINE) | TF_JUMPED | TF_LOOPRETURN;
        s_executedLines += linesDone;
        s_kernelPasses += static_cast<uint64_t>(passes);
        s_stayingFrameCalls += stayingCalls;
        return KERNEL_RAN;
    };
    // The line at `at` gave a result other than done, or left an embedded command error.
    auto stopAtLine = [&](int32_t result) {
        standAtLine();
        return result;
    };
    // The call line at `at` as a straight body runs it: the call (into the frame that stayed
    // where there is one), the function's lines and its closing brace, which may leave the frame
    // on the stack (see holdsFrame); `at` back at the call line. CALL_RAN, or the result the
    // passes stop with.
    constexpr int32_t CALL_RAN = INT32_MIN;
    bool stayRefused = false;
    // The function of the call whose frame stays, as its straight program over a light frame of
    // the kernel's own (see CScriptBodyPrograms::straightProgram), chosen as the frame that stays
    // is described; null: the call runs its lines one by one in the frame. A call so made reads
    // its arguments as a call into the frame does and runs the function's lines in the light
    // frame; the frame on the stack is left as it stood. Where a line would fail, the light
    // frame's cells are written into the frame's, and that line and the ones after it run one by
    // one in the frame, as if the call had gone into it.
    const bodyprogram::Program* straightProgram = nullptr;
    // Written where a program is chosen (nothing set up as the kernel begins).
    uint8_t straightCellKinds[CScriptBodyPrograms::MAX_STRAIGHT_CELLS];
    bodyprogram::Cell straightCells[CScriptBodyPrograms::MAX_STRAIGHT_CELLS];
    // How such a call reads each argument into its cell, as scriptCallInStayingFrame writes it
    // into the frame's: a number written in the call, a plain global's value as the parameter
    // takes it, an expression of literals and globals evaluated as the call's arguments are. A
    // reference bound to a plain variable is set once (nothing the lines run writes it).
    struct StraightRead {
        enum How : uint8_t { KEEP, INT, FLOAT, INT_TO_INT, INT_TO_FLOAT, FLOAT_TO_INT, FLOAT_TO_FLOAT, EVALUATE };
        How how;
        bool makeInt;
        int32_t i;
        float f;
        CScriptVar* source;
        CScriptParamExpression* expression;
    };
    StraightRead straightReads[ScriptStayingFrame::MAX_CELLS];
    auto chooseStraight = [&](const ScriptKernelCall& kernelCall) -> const bodyprogram::Program* {
        if (!s_bodyPrograms || !kernelCall.variablesOnly || kernelCall.body < 2 || staying.cellCount < 0 ||
            staying.cellCount > ScriptStayingFrame::MAX_CELLS || staying.localCount < 0)
            return nullptr;
        const bodyprogram::Program* program = script->runPlan.bodies.straightProgram(
            this, entries, script->runPlan.size(), kernelCall.body - 2, staying.cellCount, staying.localCount);
        if (!program)
            return nullptr;
        // Each cell of the frame is of its cell's kind in the program, each parameter written by a
        // step StraightRead knows, a reference bound to a plain variable of its kind.
        const auto* plan = static_cast<const CScriptLine::CallPlan*>(staying.plan);
        for (int32_t k = 0; k < staying.cellCount + staying.localCount; ++k) {
            bool refToInt = false;
            const uint8_t cell = CScriptBodyPrograms::straightCell(*program, k, refToInt);
            if (!staying.vars[k] || staying.vars[k]->cell != cell)
                return nullptr;
            straightCellKinds[k] = cell;
            if (k >= staying.cellCount)
                continue;
            const ScriptStayingFrame::Cell& written = staying.cells[k];
            StraightRead& read = straightReads[k];
            read = StraightRead{StraightRead::KEEP, false, 0, 0.0f, nullptr, nullptr};
            read.source = written.source;
            if (cell == CScriptVar::CELL_REF) {
                if (written.write != ScriptStayingFrame::KEEP || !written.source ||
                    written.source->valueKind != (refToInt ? CScriptVar::VK_INT : CScriptVar::VK_FLOAT))
                    return nullptr;
                straightCells[k].ref = -1;
                straightCells[k].real = written.source;
                continue;
            }
            switch (written.write) {
            case ScriptStayingFrame::SET_INT:
                read.how = StraightRead::INT;
                read.i = written.number.i;
                break;
            case ScriptStayingFrame::SET_FLOAT:
                read.how = StraightRead::FLOAT;
                read.f = written.number.f;
                break;
            case ScriptStayingFrame::INT_TO_INT:
                read.how = StraightRead::INT_TO_INT;
                break;
            case ScriptStayingFrame::INT_TO_FLOAT:
                read.how = StraightRead::INT_TO_FLOAT;
                break;
            case ScriptStayingFrame::FLOAT_TO_INT:
                read.how = StraightRead::FLOAT_TO_INT;
                break;
            case ScriptStayingFrame::FLOAT_TO_FLOAT:
                read.how = StraightRead::FLOAT_TO_FLOAT;
                break;
            case ScriptStayingFrame::EVALUATE: {
                if (!plan || static_cast<size_t>(k) >= plan->steps.size())
                    return nullptr;
                const CScriptLine::CallStep& step = plan->steps[static_cast<size_t>(k)];
                read.how = StraightRead::EVALUATE;
                read.makeInt = step.make == CScriptLine::CallStep::MAKE_INT;
                read.expression = static_cast<CScriptParamExpression*>(step.argument);
                break;
            }
            default:
                return nullptr;
            }
            // The cell takes the kind the write makes.
            const bool makesInt = read.how == StraightRead::INT || read.how == StraightRead::INT_TO_INT ||
                                  read.how == StraightRead::FLOAT_TO_INT ||
                                  (read.how == StraightRead::EVALUATE && read.makeInt);
            if (makesInt != (cell == CScriptVar::CELL_INT))
                return nullptr;
        }
        return program;
    };
    auto runCallLine = [&]() __attribute__((always_inline)) -> int32_t {
        CScriptParamScriptLine* const call = at->kernelCall->call;
        int32_t result = SCRIPT_LINE_DONE;
        // The call went into the frame that stayed, its locals with it.
        bool intoStaying = false;
        // The function's line that runs first one by one.
        const ScriptPlanEntry* from = entries + at->kernelCall->body;
        if (frameHeld && straightProgram && vars.topLevelGeneration() == staying.generation) {
            // The call into the frame that stayed, its function's lines in the light frame.
            call->setResult(0);
            for (int32_t k = 0; k < staying.cellCount; ++k) {
                const StraightRead& read = straightReads[k];
                bodyprogram::Cell& cell = straightCells[k];
                switch (read.how) {
                case StraightRead::KEEP:
                    break;
                case StraightRead::INT:
                    cell.i = read.i;
                    break;
                case StraightRead::FLOAT:
                    cell.f = read.f;
                    break;
                case StraightRead::INT_TO_INT:
                    cell.i = static_cast<CScriptVarInt*>(read.source)->value;
                    break;
                case StraightRead::INT_TO_FLOAT:
                    cell.f = static_cast<float>(static_cast<CScriptVarInt*>(read.source)->value);
                    break;
                case StraightRead::FLOAT_TO_INT:
                    cell.i = scriptFloatToInt(static_cast<CScriptVarFloat*>(read.source)->value);
                    break;
                case StraightRead::FLOAT_TO_FLOAT:
                    cell.f = static_cast<CScriptVarFloat*>(read.source)->value;
                    break;
                case StraightRead::EVALUATE: {
                    // As evaluateArguments reads it, the value made as makeEvaluatedCell makes it.
                    CScriptParamExpression* const expression = read.expression;
                    if (expression->CScriptParamExpression::isFloat()) {
                        const float value = expression->CScriptParamExpression::getFloatValue();
                        if (read.makeInt)
                            cell.i = scriptFloatToInt(value);
                        else
                            cell.f = value;
                    } else {
                        const int32_t value = expression->CScriptParamExpression::getValue();
                        if (read.makeInt)
                            cell.i = value;
                        else
                            cell.f = static_cast<float>(value);
                    }
                    break;
                }
                }
            }
            call->cv_setLong(1);
            ++stayingCalls;
            CScriptBodyPrograms::countStraightCall();
            const int32_t stoppedAt = script->runPlan.bodies.runStraight(*straightProgram, straightCells);
            if (stoppedAt < 0) {
                // Its lines and its closing brace ran; the frame stays as it stood.
                passRan += at->kernelCall->close - at->kernelCall->body + 1;
                return CALL_RAN;
            }
            // The frame's cells as the lines before that one left them.
            frameHeld = false;
            for (int32_t k = 0; k < staying.cellCount + staying.localCount; ++k) {
                if (straightCellKinds[k] == CScriptVar::CELL_INT)
                    static_cast<CScriptVarInt*>(staying.vars[k])->value = straightCells[k].i;
                else if (straightCellKinds[k] == CScriptVar::CELL_FLOAT)
                    static_cast<CScriptVarFloat*>(staying.vars[k])->value = straightCells[k].f;
            }
            intoStaying = true;
            passRan += stoppedAt - at->kernelCall->body;
            from = entries + stoppedAt;
        } else if (frameHeld) {
            // The call as enterCall makes it, into the frame that stayed.
            frameHeld = false;
            call->setResult(0);
            if (scriptCallInStayingFrame(staying, this)) {
                call->cv_setLong(1);
                ++stayingCalls;
                intoStaying = true;
            } else {
                frameKnown = false;
                scriptTakeDownFrame(this);
                result = enterCall();
            }
        } else {
            result = enterCall();
        }
        if (result != SCRIPT_LINE_DONE)
            return stopAtLine(result);
        if (scriptEmbeddedErrorPending())
            return stopAtLine(SCRIPT_LINE_DONE);
        const ScriptPlanEntry* const callLine = at;
        const ScriptPlanEntry* const frameClose = entries + at->kernelCall->close;
        for (at = from; at != frameClose; ++at) {
            ++passRan;
            at->resetOperands();
            at->line->setResult(0);
            if (at->kind == ScriptPlanEntry::EXPRESSION) {
                evaluateForEffect(at->a, at->expressions & ScriptPlanEntry::A_EXPRESSION);
                if (scriptEmbeddedErrorPending())
                    return stopAtLine(SCRIPT_LINE_DONE);
            } else if (at->kind == ScriptPlanEntry::DECLARE && !intoStaying) {
                // The body's first lines declare its locals (a frame that stayed
                // has them, set to 0 by the call); the first of them goes on a
                // new frame without looking for its names.
                if (at == entries + callLine->calleeBody && callLine->calleeLocals &&
                    pushCalleeLocals(this, *callLine))
                    continue;
                const int32_t declared = scriptDeclare(this, at->line, *at->declaration);
                if (declared != SCRIPT_LINE_DONE)
                    return stopAtLine(declared);
            }
        }
        ++passRan;
        at->resetOperands();
        at->line->setResult(0);
        // A body of variables alone leaves a known frame as it was.
        if (holdsFrame && ((frameKnown && callLine->kernelCall->variablesOnly) ||
                           (!stayRefused && scriptFrameMayStay(call, this, staying, frameKnown,
                                                               callLine->kernelCall->leadingLocals)))) {
            // A frame described anew chooses how the calls into it run.
            if (!frameKnown)
                straightProgram = chooseStraight(*callLine->kernelCall);
            frameHeld = true;
            frameKnown = true;
        } else {
            // A body with bare blocks asks once per run of passes (its call's arguments seldom
            // change what they are).
            stayRefused = holdsFrame && !straight;
            frameKnown = false;
            const int32_t closed = scriptCloseFrame(this, at->line);
            if (closed != SCRIPT_LINE_DONE)
                return stopAtLine(closed);
        }
        at = callLine;
        return CALL_RAN;
    };
    // Every line of a pass sets its result word to 0, and nothing else writes these lines' words.
    for (const ScriptPlanEntry* line = &head; line <= &close; ++line)
        line->line->setResult(0);
    static_assert(ScriptLoopKernel::RESET_STRIDE == 4, "a pass clears four flags at a time");
    const bool eachLineResets = !Plain && kernel.eachLineResets;
    bool* const* const resetBegin = kernel.resetFlags.data();
    bool* const* const resetEnd = resetBegin + kernel.resetFlags.size();
    // The lines of the pass that leaves the loop: the loop line, or the pass up to a break.
    int32_t leaveLines = 1;
    enum { NOT_CUT, CUT_BREAK, CUT_CONTINUE } cut = NOT_CUT;
    // Where the pass under way goes on after the loop program stopped in its body.
    const ScriptPlanEntry* resumeAt = nullptr;
    // The loop program's condition let the loop go.
    bool programLeft = false;
    // The lines of the pass under way a counted loop program ran before resumeAt.
    int32_t resumePassRan = 2;
    if constexpr (Plain) {
        if (const CScriptLoopProgram* program = loopProgramOf(entries, headIndex, kernel, script->classes)) {
            // Whole passes as one program up to the grant; the line it stops before runs below
            // from its start, and the flags stand as the passes would have left them.
            const bool initFirst = isFor && !returning;
            CScriptLoopProgram::Progress progress;
            CScriptLoopProgram::End end = CScriptLoopProgram::STOPPED;
            auto account = [&](int32_t ranTo) {
                passes = progress.passes;
                linesDone = static_cast<uint64_t>(passes) * static_cast<uint64_t>(passLines);
                countdown -= passes * passLines;
                s_programPasses += static_cast<uint64_t>(passes);
                for (bool* flag : kernel.resetFlags)
                    *flag = false;
                const bool passDone = end == CScriptLoopProgram::BUDGET;
                program->keepRanValues(initFirst && passes == (passDone ? 1 : 0), ranTo);
            };
            // Calls read arguments that keep their values for a pass: each pass begins with the
            // flags cleared, as below.
            bool* const* const resetFrom = program->hasCalls() ? resetBegin : nullptr;
            bool* const* const resetTo = program->hasCalls() ? resetEnd : nullptr;
            for (bool* const* flag = resetFrom; flag != resetTo; flag += ScriptLoopKernel::RESET_STRIDE) {
                *flag[0] = false;
                *flag[1] = false;
                *flag[2] = false;
                *flag[3] = false;
            }
            try {
                end = program->run(returning, (countdown - 1) / passLines, progress, resetFrom, resetTo);
            } catch (...) {
                account(progress.position);
                at = &head + (progress.position <= 1 ? 0 : progress.position);
                standAtLine();
                throw;
            }
            if (end == CScriptLoopProgram::BUDGET) {
                account(passLines);
                return grantUsed();
            }
            if (end == CScriptLoopProgram::ERRED) {
                // A call of the line failed: the line ran, and ends with its error there.
                account(progress.position + 1);
                at = &head + progress.position;
                standAtLine();
                return SCRIPT_LINE_DONE;
            }
            if (end == CScriptLoopProgram::LEFT) {
                account(2);
                programLeft = true;
            } else {
                account(progress.position);
                returning = returning || passes > 0;
                if (progress.position >= 2)
                    resumeAt = &head + progress.position;
            }
        }
    }
    // The blocks the line at `upTo` is in as a pass that pushes no markers keeps them (see
    // blockValuesInPass): the switches' values from the program, -1 for another block.
    auto restoreBlockValues = [&](const ScriptPlanEntry* upTo) {
        bool isSwitch[ScriptLoopKernel::MAX_PASS_BLOCKS] = {};
        blocksIn = 0;
        for (const ScriptPlanEntry* line = &open + 1; line < upTo; ++line) {
            if (line->kind == ScriptPlanEntry::OPEN) {
                isSwitch[blocksIn] = line->blockKind == CScriptVar::VF_BLOCK_SWITCH;
                blockValues[blocksIn++] = line->blockValue;
            } else if (line->kind == ScriptPlanEntry::CLOSE) {
                --blocksIn;
            }
        }
        int32_t next = 0;
        for (int32_t k = 0; k < blocksIn; ++k) {
            if (isSwitch[k])
                blockValues[k] = next < stoppedIn.switches ? stoppedIn.switchValues[next++] : 0;
        }
    };
    if constexpr (!Plain) {
        const CScriptLoopProgram* program = !counted && !eachLineResets && (keepsMarker || !straight)
                                                 ? loopProgramOf(entries, headIndex, kernel, script->classes)
                                                 : nullptr;
        if (program && program->hasLocals()) {
            makeLoopLocals(*program, entries + headIndex, localStore, localCells);
            bodyInProgram = true;
        }
        if (program && program->counted()) {
            // Whole passes with their ifs and elses as one program while the grant holds more than
            // a pass; each pass begins with the flags cleared, as below. The line it stops before
            // runs below from its start.
            for (bool* const* flag = resetBegin; flag != resetEnd; flag += ScriptLoopKernel::RESET_STRIDE) {
                *flag[0] = false;
                *flag[1] = false;
                *flag[2] = false;
                *flag[3] = false;
            }
            CScriptLoopProgram::Progress progress;
            auto account = [&]() {
                passes = progress.passes;
                linesDone = static_cast<uint64_t>(progress.lines);
                countdown -= progress.lines;
                s_programPasses += static_cast<uint64_t>(passes);
                // A jump of the pass under way leaves the line base as the lines' jumps would.
                rebased = rebased || progress.skipped > 0;
            };
            CScriptLoopProgram::End end = CScriptLoopProgram::STOPPED;
            try {
                end = program->run(returning, countdown, progress, resetBegin, resetEnd, localCells);
            } catch (...) {
                account();
                at = &head + (progress.position <= 1 ? 0 : progress.position);
                passRan = progress.position <= 1 ? 0 : progress.position - progress.skipped;
                stoppedIn = progress;
                if (valuesInPass)
                    restoreBlockValues(at);
                standAtLine();
                throw;
            }
            account();
            stoppedIn = progress;
            if (end == CScriptLoopProgram::ERRED) {
                // A call of the line failed: the line ran, and ends with its error there, an if
                // with its jump made, as the line's own run leaves the thread.
                at = &head + progress.position;
                passRan = progress.position - progress.skipped;
                if (valuesInPass)
                    restoreBlockValues(at);
                standAtLine();
                if (progress.jumps) {
                    kernelStopLine = lineIndex;
                    lineIndex = at->target;
                    flags |= TF_JUMPED;
                    lineBase = 0;
                }
                return SCRIPT_LINE_DONE;
            }
            // Only a pass stopped inside the body leaves anything to put on the stack; a straight
            // body's is its marker alone, which the pass below pushes as it goes on.
            bodyInProgram = bodyInProgram && end == CScriptLoopProgram::STOPPED && progress.position >= 2 && !straight;
            if (end == CScriptLoopProgram::BUDGET)
                return grantUsed();
            if (end == CScriptLoopProgram::LEFT) {
                programLeft = true;
                leaveLines = progress.leave;
            } else {
                returning = returning || passes > 0;
                if (progress.position >= 2) {
                    resumeAt = &head + progress.position;
                    resumePassRan = progress.position - progress.skipped;
                }
            }
        }
    }
    try {
        for (;;) {
            if (programLeft)
                break;
            at = &head;
            passRan = 0;
            if (eachLineResets) {
                head.resetOperands();
            } else if (!resumeAt) {
                for (bool* const* flag = resetBegin; flag != resetEnd; flag += ScriptLoopKernel::RESET_STRIDE) {
                    *flag[0] = false;
                    *flag[1] = false;
                    *flag[2] = false;
                    *flag[3] = false;
                }
            }
            // After the loop program the loop line ran in this pass.
            bool goesRound = true;
            if (!resumeAt) {
                if (isFor) {
                    if (returning) {
                        if (head.c)
                            evaluateForEffect(head.c, headExpressions & ScriptPlanEntry::C_EXPRESSION);
                    } else if (head.a) {
                        evaluateForEffect(head.a, headExpressions & ScriptPlanEntry::A_EXPRESSION);
                    }
                    goesRound = head.b && conditionValue(head.b, headExpressions & ScriptPlanEntry::B_EXPRESSION) != 0;
                } else {
                    goesRound = conditionValue(head.a, headExpressions & ScriptPlanEntry::A_EXPRESSION) != 0;
                }
                if (headCommands && scriptEmbeddedErrorPending()) {
                    // A command of the loop line failed: the line ends there (without the body's
                    // marker), past the loop when its condition let it go, as the line's own run
                    // leaves the thread; the error is the loop line's.
                    letMarkerGo();
                    standAtLine();
                    if (!goesRound) {
                        kernelStopLine = lineIndex;
                        lineIndex = kernel.close + 1;
                        flags |= TF_JUMPED;
                        lineBase = 0;
                    }
                    return SCRIPT_LINE_DONE;
                }
            }
            if (!goesRound) {
                letMarkerGo();
                break;
            }
            returning = true;
            at = &open;
            passRan = 1;
            if (eachLineResets)
                open.resetOperands();
            if (keepsMarker && !markerHeld) {
                const int32_t result = scriptOpenBlock(this, open.line, open.blockKind, open.blockValue);
                if (result != SCRIPT_LINE_DONE)
                    return stopAtLine(result);
                markerHeld = holdsMarker;
            }
            int32_t passCount = passLines;
            cut = NOT_CUT;
            if (straight && !counted) {
                for (at = resumeAt ? resumeAt : &open + 1, resumeAt = nullptr; at != &close; ++at) {
                    if (eachLineResets)
                        at->resetOperands();
                    if (at->kind == ScriptPlanEntry::EXPRESSION)
                        evaluateForEffect(at->a, at->expressions & ScriptPlanEntry::A_EXPRESSION);
                    if (scriptEmbeddedErrorPending())
                        return stopAtLine(SCRIPT_LINE_DONE);
                }
            } else if (straight) {
                // Expressions and calls of functions of expressions: every line runs, each call's
                // function's lines (which reset their operands and result word as their steps do)
                // and closing brace in its place.
                for (at = &open + 1, passRan = 2; at != &close; ++at, ++passRan) {
                    if (eachLineResets)
                        at->resetOperands();
                    if (at->kind == ScriptPlanEntry::CALLS) {
                        if (const int32_t stopped = runCallLine(); stopped != CALL_RAN)
                            return stopped;
                    } else if (at->kind == ScriptPlanEntry::EXPRESSION) {
                        evaluateForEffect(at->a, at->expressions & ScriptPlanEntry::A_EXPRESSION);
                        if (scriptEmbeddedErrorPending())
                            return stopAtLine(SCRIPT_LINE_DONE);
                    }
                }
            } else {
                // Expressions, ifs and elses, and the plain blocks they open; jumps go forward
                // inside the body. A call runs its function's lines in its place: they reset
                // their operands and result word each time they run, as their steps do.
                const ScriptPlanEntry* returnTo = nullptr;
                const ScriptPlanEntry* frameClose = nullptr;
                blocksIn = 0;
                at = &open + 1;
                passRan = 2;
                if (resumeAt) {
                    // The pass a counted loop program stopped in goes on at its line.
                    at = resumeAt;
                    passRan = resumePassRan;
                    resumeAt = nullptr;
                    if (valuesInPass)
                        restoreBlockValues(at);
                    if (bodyInProgram) {
                        // The body's marker is on the stack again: its locals and blocks follow.
                        bodyInProgram = false;
                        const int32_t result = pushBodyState(at);
                        if (result != SCRIPT_LINE_DONE)
                            return stopAtLine(result);
                    }
                }
                for (; at != &close; ++passRan) {
                    if (returnTo) {
                        at->resetOperands();
                        at->line->setResult(0);
                    } else if (eachLineResets) {
                        at->resetOperands();
                    }
                    const ScriptPlanEntry* next = at + 1;
                    int32_t result = SCRIPT_LINE_DONE;
                    switch (at->kind) {
                    case ScriptPlanEntry::CALLS: {
                        if (holdsFrame) {
                            // The body's one call, whose frame may stay (see holdsFrame): as a
                            // straight body runs it.
                            if (const int32_t stopped = runCallLine(); stopped != CALL_RAN)
                                return stopped;
                            break;
                        }
                        result = enterCall();
                        if (result != SCRIPT_LINE_DONE)
                            break;
                        if (scriptEmbeddedErrorPending())
                            return stopAtLine(SCRIPT_LINE_DONE);
                        returnTo = next;
                        frameClose = entries + at->kernelCall->close;
                        next = entries + at->kernelCall->body;
                        // The function's first line declares locals: they go on the new frame
                        // without looking for their names, and the line counts as run.
                        if (at->calleeLocals && pushCalleeLocals(this, *at)) {
                            next->resetOperands();
                            next->line->setResult(0);
                            ++next;
                            ++passRan;
                        }
                        break;
                    }
                    case ScriptPlanEntry::EXPRESSION:
                        evaluateForEffect(at->a, at->expressions & ScriptPlanEntry::A_EXPRESSION);
                        if (scriptEmbeddedErrorPending())
                            return stopAtLine(SCRIPT_LINE_DONE);
                        break;
                    case ScriptPlanEntry::IF:
                        if (conditionValue(at->a, at->expressions & ScriptPlanEntry::A_EXPRESSION) == 0) {
                            next = entries + at->target;
                            rebased = true;
                        }
                        if (scriptEmbeddedErrorPending()) {
                            // A command of the condition failed: the line ends there, its jump made
                            // as the line's own run makes it.
                            standAtLine();
                            if (next != at + 1) {
                                kernelStopLine = lineIndex;
                                lineIndex = at->target;
                                flags |= TF_JUMPED;
                                lineBase = 0;
                            }
                            return SCRIPT_LINE_DONE;
                        }
                        break;
                    case ScriptPlanEntry::ELSE:
                        next = entries + at->target;
                        rebased = true;
                        break;
                    case ScriptPlanEntry::DECLARE:
                        result = scriptDeclare(this, at->line, *at->declaration);
                        break;
                    case ScriptPlanEntry::SWITCH:
                        // Its next line runs at once: no line inside a pass asks the clock.
                        break;
                    case ScriptPlanEntry::CASE: {
                        // The innermost block's value: the body's own marker holds the loop line.
                        const int32_t value = !valuesInPass ? switchValue()
                                              : blocksIn > 0 ? blockValues[blocksIn - 1]
                                                             : open.blockValue;
                        if (const ScriptSwitchTable* table = at->switchTable) {
                            // The case lines up to the first that matches count as lines run.
                            const int32_t from = at->casePosition;
                            const int32_t match = table->firstMatch(value, from);
                            const int32_t last = static_cast<int32_t>(table->caseLines.size()) - 1;
                            if (match <= last) {
                                passRan += match - from;
                                next = entries + table->caseLines[static_cast<size_t>(match)] + 1;
                            } else {
                                passRan += last - from;
                                next = entries + table->afterCase[static_cast<size_t>(last)];
                            }
                            rebased = rebased || next != at + 1;
                        } else if (!caseMatches(*at, value)) {
                            next = entries + at->target;
                            rebased = true;
                        }
                        break;
                    }
                    case ScriptPlanEntry::OPEN:
                        if (at->blockKind == CScriptVar::VF_BLOCK_SWITCH) {
                            const int32_t value =
                                at->a ? conditionValue(at->a, at->expressions & ScriptPlanEntry::A_EXPRESSION) : 0;
                            if (valuesInPass)
                                blockValues[blocksIn++] = value;
                            else
                                result = scriptOpenBlock(this, at->line, at->blockKind, value);
                        } else if (keepsMarker) {
                            if (at->bareBlock)
                                bareOpen[bareIn++] = at;
                            else
                                result = scriptOpenBlock(this, at->line, at->blockKind, at->blockValue);
                        } else if (valuesInPass) {
                            blockValues[blocksIn++] = at->blockValue;
                        }
                        break;
                    case ScriptPlanEntry::CLOSE:
                        if (at == frameClose) {
                            // The function's closing brace closes its frame.
                            result = scriptCloseFrame(this, at->line);
                            next = returnTo;
                            returnTo = nullptr;
                            frameClose = nullptr;
                        } else if (keepsMarker) {
                            if (at->bareBlock)
                                --bareIn;
                            else
                                result = scriptCloseBlock(this, at->line);
                        } else if (valuesInPass) {
                            // No call runs in such a pass: this closes one of its blocks.
                            --blocksIn;
                        }
                        break;
                    case ScriptPlanEntry::STATEMENT:
                        // break or continue: the markers down to the loop's go, and the pass
                        // ends without the body's close.
                        if (keepsMarker)
                            result = scriptExecuteStatement(this, at->line);
                        cut = at->line->commandCode == SSC_BREAK ? CUT_BREAK : CUT_CONTINUE;
                        break;
                    default:
                        break;
                    }
                    if (result != SCRIPT_LINE_DONE)
                        return stopAtLine(result);
                    if (cut != NOT_CUT)
                        break;
                    at = next;
                }
                passCount = passRan + 1;
                if (cut == CUT_BREAK) {
                    leaveLines = passCount;
                    break;
                }
            }
            if (cut == NOT_CUT) {
                at = &close;
                if (eachLineResets)
                    close.resetOperands();
                if (keepsMarker && !markerHeld) {
                    const int32_t result = scriptCloseBlock(this, close.line);
                    if (result != SCRIPT_LINE_DONE)
                        return stopAtLine(result);
                }
            }
            ++passes;
            linesDone += static_cast<uint64_t>(passCount);
            countdown -= passCount;
            if (countdown <= passLines)
                return grantUsed();
        }
    } catch (...) {
        // The loop line runs without the body's marker.
        if (at == &head)
            letMarkerGo();
        standAtLine();
        throw;
    }
    // The condition or a break let the loop go: the thread goes on past the body.
    lineIndex = kernel.close + 1;
    lineBase = 0;
    flags = (flags & ~(TF_LINE | TF_LOOPRETURN)) | TF_JUMPED;
    s_executedLines += linesDone + static_cast<uint64_t>(leaveLines);
    s_kernelPasses += static_cast<uint64_t>(passes);
    s_stayingFrameCalls += stayingCalls;
    countdown -= leaveLines;
    return KERNEL_RAN;
}

int32_t CScriptThread::runNestedLoop(const ScriptPlanEntry* entries, int32_t& countdown)
{
    const int32_t headIndex = lineIndex;
    const ScriptPlanEntry& head = entries[headIndex];
    const ScriptLoopKernel& kernel = *head.kernel;
    const CScriptLoopProgram* program = loopProgramOf(entries, headIndex, kernel, script->classes);
    if (!program || !program->counted() || program->hasCalls())
        return LOOP_LINE_ALONE;
    const ScriptPlanEntry& open = entries[headIndex + 1];
    const ScriptPlanEntry& close = entries[kernel.close];
    const bool returning = (flags & TF_LOOPRETURN) != 0;
    // Every line a pass runs sets its result word to 0, and nothing else writes these lines' words.
    for (const ScriptPlanEntry* line = &head; line <= &close; ++line)
        line->line->setResult(0);
    bool* const* const resetBegin = kernel.resetFlags.data();
    bool* const* const resetEnd = resetBegin + kernel.resetFlags.size();
    for (bool* const* flag = resetBegin; flag != resetEnd; flag += ScriptLoopKernel::RESET_STRIDE) {
        *flag[0] = false;
        *flag[1] = false;
        *flag[2] = false;
        *flag[3] = false;
    }
    // A program with locals reads and writes them in cells of the pass's own.
    LoopLocalStore localStore[CScriptLoopProgram::MAX_LOCALS];
    CScriptVar* localCells[CScriptLoopProgram::MAX_LOCALS] = {};
    makeLoopLocals(*program, entries + headIndex, localStore, localCells);
    CScriptLoopProgram::Progress progress;
    // The passes gone round and the lines of the pass under way before its line at position
    // counted; the thread stands at that line: the body's marker, the markers of the blocks around
    // the line (a loop's body among them) and the locals declared in them or the body on the
    // stack, as the lines pushed them.
    auto standAt = [&](int32_t position, int32_t passRan) -> int32_t {
        s_executedLines += static_cast<uint64_t>(progress.lines) + static_cast<uint64_t>(passRan);
        s_kernelPasses += static_cast<uint64_t>(progress.passes);
        s_programPasses += static_cast<uint64_t>(progress.passes);
        countdown -= progress.lines + passRan;
        if (progress.passes > 0 || progress.skipped != 0 || progress.wentBack || returning)
            lineBase = 0;
        const ScriptPlanEntry* at = &head + position;
        lineIndex = static_cast<int32_t>(at - entries);
        if (position < 2)
            return SCRIPT_LINE_DONE;
        scriptOpenBlock(this, open.line, open.blockKind, open.blockValue);
        return pushPassState(this, open, at, localCells, progress);
    };
    CScriptLoopProgram::End end = CScriptLoopProgram::STOPPED;
    try {
        end = program->run(returning, countdown, progress, resetBegin, resetEnd, localCells);
    } catch (...) {
        // The line threw as it ran: it counts, the thread stands in it.
        const int32_t position = progress.position <= 1 ? 0 : progress.position;
        standAt(position, position - (position <= 1 ? 0 : progress.skipped));
        s_executedLines += 1;
        flags &= ~(TF_JUMPED | TF_LINE | TF_LOOPRETURN);
        throw;
    }
    if (end == CScriptLoopProgram::BUDGET) {
        // Back at the loop line, returning to it, as the body's close leaves the thread.
        standAt(0, 0);
        flags = (flags & ~TF_LINE) | TF_JUMPED | TF_LOOPRETURN;
        return KERNEL_RAN;
    }
    if (end == CScriptLoopProgram::LEFT) {
        // The condition or a break let the loop go: the thread goes on past the body.
        standAt(0, progress.leave);
        lineIndex = kernel.close + 1;
        lineBase = 0;
        flags = (flags & ~(TF_LINE | TF_LOOPRETURN)) | TF_JUMPED;
        return KERNEL_RAN;
    }
    // Stopped before a line, which runs from its start as the next line: a loop line goes round
    // (its step) or starts as it stood. A stop at the loop's own line before any pass went round
    // changed nothing: that line runs on its own.
    if (progress.position <= 1) {
        if (progress.passes == 0)
            return LOOP_LINE_ALONE;
        standAt(0, 0);
        flags = (flags & ~TF_LINE) | TF_JUMPED | TF_LOOPRETURN;
        return KERNEL_RAN;
    }
    const int32_t pushed = standAt(progress.position, progress.position - progress.skipped);
    flags = (flags & ~(TF_LINE | TF_LOOPRETURN)) | TF_JUMPED | (progress.returning ? TF_LOOPRETURN : 0);
    // The stack could not take the pass's locals (as their declaration would have failed).
    if (pushed != SCRIPT_LINE_DONE)
        return pushed;
    return KERNEL_RAN;
}

[[gnu::noinline]] bool CScriptThread::runBodyTree(const ScriptPlanEntry* entries, uint32_t planned, int32_t callLine,
                                                  int32_t& countdown)
{
    if (!s_bodyPrograms || scriptEmbeddedErrorPending() || (blockDepth == 1 && endsAtTop()))
        return false;
    // The call line's end (it jumped: the line stays).
    --countdown;
    uint64_t ran = 0;
    if (script->runPlan.bodies.run(this, entries, planned, callLine, countdown, ran)) {
        s_executedLines += ran;
        return true;
    }
    ++countdown;
    return false;
}

int32_t CScriptThread::runLines(uint64_t deadline, int32_t lineLimit)
{
    int32_t result = SCRIPT_LINE_DONE;
    int32_t lines = 0;
    // The next line runs without a time check (after result 3, inside atonce blocks).
    bool atOnce = false;
    // The slice's rules after a line; true when the slice ends with result.
    auto sliceEnds = [&]() {
        atOnce = false;
        switch (result) {
        case SCRIPT_LINE_END:
            flags = (flags | TF_ENDED) & ~TF_RUNNING;
            result = SCRIPT_LINE_DONE;
            return true;
        case SCRIPT_LINE_ERROR:
        case SCRIPT_LINE_END_SLICE:
            return true;
        case SCRIPT_LINE_NEXT_AT_ONCE:
            atOnce = true;
            break;
        default:
            break;
        }
        if (atonceDepth != 0)
            sleepMs = 0;
        else if (flags & TF_SKIP)
            return true;
        if (sleepMs != 0)
            return true;
        if (atonceDepth > 0)
            atOnce = true;
        if (flags & TF_LOCKWAIT)
            return true;
        return ++lines >= lineLimit;
    };
    // The plan's lines run here while nothing the plan leaves out is in play: a debugger, an error
    // an earlier line left, a sleeping, skipping or lock-waiting thread, another current thread,
    // a thread that ends after its next line. None of that changes while plan lines run but by
    // the lines that may end the thread, so it is looked at again only after a step.
    const ScriptPlanEntry* entries = nullptr;
    uint32_t planned = 0;
    auto lookAgain = [&]() {
        script->runPlan.refresh(script->lines);
        entries = script->runPlan.data();
        const bool plain = s_current == this && !script->debugger && !scriptEmbeddedErrorPending() &&
                           !s_stepEveryLine && sleepMs == 0 && !(flags & (TF_SKIP | TF_LOCKWAIT)) &&
                           !(blockDepth == 0 && endsAtTop());
        planned = plain ? script->runPlan.size() : 0;
    };
    lookAgain();
    // Asked before every line; the deadline object reads the clock only every so many lines.
    CPerfDeadline timeUp(deadline);
    for (;;) {
        if (!(flags & TF_RUNNING) || script->runState == CScript::RS_PAUSED)
            return result;
        if (deadline != 0 && atonceDepth == 0 && !atOnce && timeUp.passed())
            return SCRIPT_LINE_TIME_UP;
        // Plan lines one after the other while they run through. The line cap and the deadline's
        // quiet questions make one countdown: the lines granted run with one decrement each, and
        // the last of them asks as every line would (with a replaced clock every line asks).
        int32_t granted = 0;
        int32_t countdown = 0;
        auto grant = [&]() {
            int64_t allowed = lineLimit - lines;
            if (deadline != 0)
                allowed = std::min(allowed, timeUp.quietSteps() + 1);
            granted = static_cast<int32_t>(allowed);
            countdown = granted;
        };
        grant();
        bool failed = false;
        int32_t startIndex = 0;
        // The countdown as a loop's whole passes leave it, also when one of their lines throws.
        int32_t kernelCountdown = 0;
        bool inKernel = false;
        auto leaveKernel = [&]() {
            countdown = kernelCountdown;
            startIndex = kernelStopLine >= 0 ? kernelStopLine : lineIndex;
            kernelStopLine = -1;
            inKernel = false;
        };
        while (static_cast<uint32_t>(lineIndex) < planned && entries[lineIndex].kind != ScriptPlanEntry::STEP) {
            const ScriptPlanEntry& entry = entries[lineIndex];
            startIndex = lineIndex;
            try {
                if (entry.switchTable && countdown > 1)
                    result = runCases(entry, countdown);
                else
                    result = runPlanned(entry, true);
                // A call of a plain function runs its whole call tree as its body's program.
                if (entry.soleCall && (result == SCRIPT_LINE_DONE || result == CALL_ENTERED) && countdown > 2 &&
                    runBodyTree(entries, planned, startIndex, countdown)) {
                    result = SCRIPT_LINE_DONE;
                    continue;
                }
                if (result < 0) {
                    if (result == CALL_ENTERED) {
                        // The function's first line goes with the call where the grant has room.
                        result = SCRIPT_LINE_DONE;
                        if (countdown > 2)
                            declareCalleeLocals(entry, countdown);
                    } else if (result == LOOP_RUNS_WHOLE) {
                        // The loop line's step has begun (what it did so far the kernel does again):
                        // its passes run whole while the grant covers more than one, and a line that
                        // stops them ends below as that line; else the loop line runs on its own.
                        --s_executedLines;
                        const ScriptLoopKernel& kernel = *entry.kernel;
                        // A call's definition is found by the line base: in this script's lines
                        // while it is 0.
                        if (countdown > kernel.passLines && blockDepth <= SCRIPT_MAX_BLOCK_DEPTH - kernel.depth &&
                            !(blockDepth == 0 && endsAtTop()) && !(kernel.calls && lineBase != 0)) {
                            kernelCountdown = countdown;
                            inKernel = true;
                            result = kernel.nested                ? runNestedLoop(entries, kernelCountdown)
                                     : kernel.plain()             ? runLoopKernel<true, false>(entries, kernelCountdown)
                                     : kernel.blockValuesInPass ? runLoopKernel<false, true>(entries, kernelCountdown)
                                                                : runLoopKernel<false, false>(entries, kernelCountdown);
                            leaveKernel();
                            if (result == KERNEL_RAN) {
                                result = SCRIPT_LINE_DONE;
                                continue;
                            }
                            if (result == LOOP_LINE_ALONE)
                                result = runPlanned(entry, false);
                        } else {
                            result = runPlanned(entry, false);
                        }
                    }
                }
            } catch (const _exception& error) {
                if (inKernel)
                    leaveKernel();
                result = offerErrorDialog(entries[startIndex].line, error.text(), true);
                failed = true;
                break;
            } catch (...) {
                if (inKernel)
                    leaveKernel();
                result = offerErrorDialog(entries[startIndex].line, nullptr, false);
                failed = true;
                break;
            }
            // A line whose next line runs at once (a switch, a case that does not match) goes on
            // here while the grant has lines after it: no line inside a grant asks the clock. The
            // grant's last line leaves it to the slice's rules, which skip the next line's ask.
            if (result == SCRIPT_LINE_NEXT_AT_ONCE && countdown > 1)
                result = SCRIPT_LINE_DONE;
            if (result != SCRIPT_LINE_DONE || scriptEmbeddedErrorPending()) {
                // A command that failed inside an operand fails the line.
                std::string embeddedError;
                if (scriptTakeEmbeddedError(embeddedError) && result != SCRIPT_LINE_ERROR) {
                    entries[startIndex].line->setError("%s", embeddedError.c_str());
                    result = SCRIPT_LINE_ERROR;
                }
                failed = true;
                break;
            }
            // The end of the step and the slice's rules for a line that ran through.
            if (!(flags & TF_JUMPED))
                ++lineIndex;
            if (entry.mayEndThread() && blockDepth == 0 && endsAtTop()) {
                end();
                return result;
            }
            if (--countdown == 0) {
                lines += granted;
                if (lines >= lineLimit)
                    return result;
                if (deadline != 0) {
                    timeUp.skipQuiet(granted - 1);
                    if (atonceDepth != 0)
                        timeUp.renew();
                    else if (timeUp.passed())
                        return SCRIPT_LINE_TIME_UP;
                }
                grant();
            }
        }
        // The lines that ran through since the last grant, as if each had been counted and asked.
        const int32_t quiet = granted - countdown;
        lines += quiet;
        if (deadline != 0)
            timeUp.skipQuiet(quiet);
        // Any other line takes the step; a plan line that failed ends its step as step() does.
        if (failed)
            result = finishStep(entries[startIndex].line, startIndex, result);
        else
            result = step();
        if (sliceEnds())
            return result;
        lookAgain();
    }
}

int32_t CScriptThread::runSlice(uint64_t deadline)
{
    int32_t lineLimit = MAX_LINES_PER_SLICE;
    switch (script->runState) {
    case CScript::RS_RUNNING:
    case CScript::RS_CONTINUE:
        break;
    case CScript::RS_STEP:
        lineLimit = 1;
        sleepMs = 0;
        break;
    default:
        return SCRIPT_LINE_DONE;
    }
    if (s_sliceLines > 0) {
        lineLimit = std::min(lineLimit, s_sliceLines);
        deadline = 0;
    }
    if (script->debugger)
        script->debugger->beginSlice();
    // Errors raised while a line runs are thrown: one bracket for all lines of the slice.
    TryBracket bracket(true);
    const bool outerInSlice = s_inSlice;
    s_inSlice = true;
    struct RestoreInSlice {
        bool value;
        ~RestoreInSlice() { CScriptThread::s_inSlice = value; }
    } restore{outerInSlice};
    return runLines(deadline, lineLimit);
}

bool CScriptThread::save(_datastream& stream)
{
    stream.writeText("thread");
    stream << int32_t(1);
    stream.writeText(name.c_str());
    stream << scriptValue1 << scriptValue2 << flags << sleepMs << lineBase << threadId << blockDepth << atonceDepth
           << lineIndex;
    stream.writeFloat(priorityFactor);
    stream.writeText("thread/stack");
    vars.save(stream);
    return true;
}

bool CScriptThread::load(_datastream& stream)
{
    // A damaged record fails: the stream is out of step after it.
    if (!stream.checkMark("thread"))
        return false;
    int32_t version = 0;
    stream >> version;
    if (version != 0 && version != 1)
        return !stream.hasFailed();
    std::string text;
    if (!scriptReadText(stream, text))
        return false;
    name = text;
    stream >> scriptValue1 >> scriptValue2 >> flags >> sleepMs >> lineBase >> threadId >> blockDepth >> atonceDepth >>
        lineIndex;
    priorityFactor = version == 1 ? stream.readFloat() : 1.0f;
    if (stream.hasFailed())
        return false;
    reserveId(threadId);
    return stream.checkMark("thread/stack") && vars.load(stream);
}

CScriptThread::CScriptThread(CScript* owner, const char* threadName)
    : name(threadName ? threadName : ""),
      threadId(owner && (owner->flags & kScriptLocalThreadIds) ? g_nextLocalThreadId++ : nextId()),
      script(owner), vars(this, owner ? &owner->classes : nullptr)
{
    if (script) {
        scriptValue1 = script->scriptValue1;
        scriptValue2 = script->scriptValue2;
    }
}

CScriptThread::~CScriptThread()
{
    vars.clear();
    if (s_current == this)
        setCurrent(nullptr);
    // A saved current thread that goes away is restored as none.
    for (CScriptThread*& saved : g_savedCurrent) {
        if (saved == this)
            saved = nullptr;
    }
}

void CScriptThread::pushCurrent(CScriptThread* thread)
{
    g_savedCurrent.push_back(s_current);
    setCurrent(thread);
}

void CScriptThread::popCurrent()
{
    if (g_savedCurrent.empty()) {
        setCurrent(nullptr);
        return;
    }
    setCurrent(g_savedCurrent.back());
    g_savedCurrent.pop_back();
}

uint32_t CScriptThread::nextId()
{
    return g_nextThreadId++;
}

void CScriptThread::reserveId(uint32_t id)
{
    if (g_nextThreadId <= id && id < kLocalThreadIds)
        g_nextThreadId = id + 1;
}

uint32_t CScriptThread::idCounter()
{
    return g_nextThreadId;
}

void CScriptThread::restoreIdCounter(uint32_t next)
{
    g_nextThreadId = next;
}

CScriptThread* CScriptThreads::create(const char* name)
{
    threads.push_back(std::make_unique<CScriptThread>(script, name));
    return threads.back().get();
}

CScriptThread* CScriptThreads::findById(uint32_t threadId) const
{
    for (const CScriptThreads* list = this; list;) {
        for (const auto& thread : list->threads) {
            if (thread->threadId == threadId)
                return thread.get();
        }
        CScript* parent = list->script ? list->script->getParentScript() : nullptr;
        list = parent ? &parent->threads : nullptr;
    }
    return nullptr;
}

bool CScriptThreads::removeAt(int32_t position)
{
    CScriptThread* thread = at(position);
    if (!thread)
        return false;
    if (position == 0) {
        thread->flags &= ~CScriptThread::TF_RUNNING;
        return false;
    }
    if (script) {
        script->castToAll(static_cast<int32_t>(thread->threadId));
        script->dropLockQueueEntries(thread->threadId);
        if (script->debugger && script->debugger->selectedThread() == thread)
            script->debugger->selectedThreadId = -1;
        if (script->runningThread == thread)
            script->runningThread = nullptr;
    }
    threads.erase(threads.begin() + position);
    return true;
}

int32_t CScriptThreads::process(int32_t elapsedMs)
{
    float weight = 0.0f;
    for (const auto& thread : threads) {
        if (thread->sleepMs == 0 && thread->isRunning() && !(thread->flags & CScriptThread::TF_LOCKWAIT))
            weight += thread->priorityFactor;
    }
    for (int32_t i = 0; i < count(); ++i) {
        const int32_t position = (script->rotationStart + i) % count();
        CScriptThread* thread = threads[position].get();
        script->runningThread = thread;
        if (thread->sleepMs > 0) {
            thread->sleepMs = thread->sleepMs > elapsedMs ? thread->sleepMs - elapsedMs : 0;
            continue;
        }
        const int16_t stateBefore = script->runState;
        CScriptThread::pushCurrent(thread);
        uint64_t slice = 0;
        if (weight > 0.0f) {
            const double ms = double(script->timeFactor) * double(script->timeBudgetMs) *
                              (double(thread->priorityFactor) / double(weight));
            const double ticks = std::trunc(ms * ticksPerMs());
            slice = ticks > 0.0 ? static_cast<uint64_t>(ticks) : 0;
        }
        const uint64_t deadline = perfCounterElapsed() + slice;
        int32_t result = SCRIPT_LINE_DONE;
        if (thread->isRunning())
            result = thread->runSlice(deadline);
        CScriptThread::popCurrent();
        if (result == SCRIPT_LINE_ERROR)
            return SCRIPT_LINE_ERROR;
        if (script->runState == CScript::RS_PAUSED && stateBefore != CScript::RS_PAUSED) {
            script->rotationStart = position;
            break;
        }
    }
    for (int32_t position = 0; position < count();) {
        if ((threads[position]->flags & CScriptThread::TF_ENDED) && removeAt(position))
            continue;
        ++position;
    }
    if (script->runState == CScript::RS_STEP)
        script->runState = CScript::RS_PAUSED;
    else if (script->runState == CScript::RS_CONTINUE)
        script->runState = CScript::RS_RUNNING;
    return SCRIPT_LINE_DONE;
}

void CScriptThreads::clear()
{
    while (!threads.empty()) {
        CScriptThread* thread = threads.back().get();
        if (script)
            script->dropLockQueueEntries(thread->threadId);
        threads.pop_back();
    }
}

}  // namespace zq
