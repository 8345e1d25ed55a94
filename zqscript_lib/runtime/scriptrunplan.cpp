// The run plan: which lines the thread's line loop runs itself, decoded once per compile.

#include "zqscript_lib/runtime/scriptrunplan.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/runtime/scriptexecute.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/values/scriptvar.h"
#include "zqscript_lib/values/scriptvarfloat.h"
#include "zqscript_lib/values/scriptvarint.h"

namespace zq {

namespace {

bool isOpen(const CScriptLine* line)
{
    return line->commandCode == SSC_BLOCKOPEN || line->commandCode == SSC_BLOCKOPEN_FUNCTION;
}

// For every block-open line, the index of its matching block close (-1: never closed), found as
// the step's look-up finds it: opens and closes counted from the open on.
std::vector<int32_t> matchingCloses(const CScriptLines& lines)
{
    const int32_t count = lines.count();
    std::vector<int32_t> closes(static_cast<size_t>(count), -1);
    std::vector<int32_t> open;
    for (int32_t index = 0; index < count; ++index) {
        const CScriptLine* line = lines.getLine(index);
        if (isOpen(line)) {
            open.push_back(index);
        } else if (line->commandCode == SSC_BLOCKCLOSE && !open.empty()) {
            closes[static_cast<size_t>(open.back())] = index;
            open.pop_back();
        }
    }
    return closes;
}

// True when the line's embedded lines are all script-function calls, which its step runs.
bool onlyFunctionCalls(CScriptLine* line)
{
    if (!(line->flags & (CScriptLine::LF_CALL | CScriptLine::LF_CALLS)))
        return false;
    for (CScriptParam* embedded : line->getEmbeddedLines()) {
        if (!static_cast<CScriptParamScriptLine*>(embedded)->isFunctionCall())
            return false;
    }
    return true;
}

// True when the embedded line calls a command that works on its receiver's value and arguments
// alone (see CScriptCommandRow::RF_VALUE): running it does nothing to the thread that a line of
// plain expressions would not.
bool callsValueCommand(CScriptParam* embedded)
{
    if (typeid(*embedded) != typeid(CScriptParamScriptLine))
        return false;
    const auto* call = static_cast<const CScriptParamScriptLine*>(embedded);
    if (!call->isCommandCall() || !(call->flags & CScriptLine::LF_COMPILED) || (call->flags & CScriptLine::LF_YIELD) ||
        !call->script)
        return false;
    const CScriptCommandRow* row = call->script->commands.getCommand(call->commandCode);
    return row && row->callback && (row->resultFlags & CScriptCommandRow::RF_VALUE);
}

// True when the line embeds lines and every one of them calls such a command.
bool onlyValueCommands(CScriptLine* line)
{
    const std::vector<CScriptParam*>& embedded = line->getEmbeddedLines();
    if (embedded.empty() || (line->flags & (CScriptLine::LF_CALL | CScriptLine::LF_CALLS)))
        return false;
    return std::all_of(embedded.begin(), embedded.end(), callsValueCommand);
}

}  // namespace

bool scriptLiteralInt(CScriptParam* param, int32_t& value)
{
    if (!param)
        return false;
    const std::type_info& type = typeid(*param);
    if (type == typeid(CScriptParamValue)) {
        if (param->isFloat())
            return false;
        value = param->getValue();
        return true;
    }
    if (type != typeid(CScriptParamExpression))
        return false;
    // A literal in parentheses: one operand, no operator, no negation.
    auto* expression = static_cast<CScriptParamExpression*>(param);
    if (expression->getOperandCount() != 1 || !expression->operators.empty() ||
        (expression->flags & (CScriptParamExpression::EF_FLOAT | CScriptParamExpression::EF_FLOATMATH |
                              CScriptParamExpression::EF_NOT | CScriptParamExpression::EF_BITNOT)))
        return false;
    return scriptLiteralInt(expression->getOperand(0), value);
}

namespace {

bool isExpression(CScriptParam* param)
{
    return param && typeid(*param) == typeid(CScriptParamExpression);
}

// What a planned line's reset and evaluation need beyond its kind.
void planLine(ScriptPlanEntry& entry)
{
    if (entry.kind == ScriptPlanEntry::CALLS &&
        (entry.line->flags & (CScriptLine::LF_CALL | CScriptLine::LF_CALLS))) {
        const std::vector<CScriptParam*>& calls = entry.line->getEmbeddedCalls();
        if (calls.size() == 1) {
            auto* call = static_cast<CScriptParamScriptLine*>(calls[0]);
            if (call->commandCode == SSC_CALLFUNCTION && (call->flags & CScriptLine::LF_COMPILED))
                entry.soleCall = call;
        }
    }
    const CScriptParam::ResetList& reset = entry.line->getResetPlan();
    if (!reset.others.empty() || reset.flags.size() > ScriptPlanEntry::RESET_FLAGS) {
        entry.reset = ScriptPlanEntry::RESET_LINE;
    } else if (!reset.flags.empty()) {
        entry.reset = ScriptPlanEntry::RESET_FLAGS_ONLY;
        for (size_t index = 0; index < reset.flags.size(); ++index)
            entry.resetFlags[index] = reset.flags[index];
    }
    if (isExpression(entry.a))
        entry.expressions |= ScriptPlanEntry::A_EXPRESSION;
    if (isExpression(entry.b))
        entry.expressions |= ScriptPlanEntry::B_EXPRESSION;
    if (isExpression(entry.c))
        entry.expressions |= ScriptPlanEntry::C_EXPRESSION;
}

// True when the operand reads and writes nothing but literals and variables (no command runs,
// no line is embedded); with topLevel, variables at top-level positions alone (below every block
// marker), which stay where they are whatever lies above them, and else no "->" either (which
// puts a new reference in a variable's place).
bool readsVariablesOnly(CScriptParam* param, bool topLevel)
{
    struct Visit {
        bool topLevel;
        bool result;
    } visit{topLevel, true};
    param->visit(
        [](CScriptParam* visited, void* context) {
            Visit& state = *static_cast<Visit*>(context);
            const std::type_info& type = typeid(*visited);
            if (type == typeid(CScriptParamExpression)) {
                const std::vector<int32_t>& operators = static_cast<CScriptParamExpression*>(visited)->operators;
                if (!state.topLevel && std::find(operators.begin(), operators.end(), SOP_REF) != operators.end())
                    state.result = false;
                return;
            }
            if (type == typeid(CScriptParamValue) || type == typeid(CScriptParamString) ||
                type == typeid(CScriptParamLabel))
                return;
            // A value command reads its receiver and arguments (visited after it) and nothing else
            // on the stack.
            if (state.topLevel && callsValueCommand(visited))
                return;
            if (type != typeid(CScriptParamVar)) {
                state.result = false;
                return;
            }
            auto* var = static_cast<CScriptParamVar*>(visited);
            const int32_t position = var->getStackPosition();
            if (state.topLevel && (position < CScriptVars::TOP_LEVEL || position >= CScriptVars::TOP_LEVEL_END))
                state.result = false;
            if (const CScriptParamVarAccessData* path = var->getAccessPath()) {
                for (const CScriptParamVarAccessData::Level& level : path->levels) {
                    if (level.index && !readsVariablesOnly(level.index, state.topLevel))
                        state.result = false;
                }
            }
        },
        &visit);
    return visit.result;
}

bool readsTopLevelOnly(CScriptParam* param)
{
    return readsVariablesOnly(param, true);
}

// The blocks of a body a whole pass runs: ifs and elses that jump forward past a block inside the
// body, and plain blocks (after an if or an else, or standing alone).
struct BodyBlocks {
    // The markers on the stack at the line looked at (the body's own counts one), and the most.
    int32_t depth = 1;
    int32_t deepest = 1;
    // No block line so far.
    bool straight = true;

    enum Line { NO_BLOCK, RUNS, REFUSED };
    // Takes the body's line at index when it is a block line (the body's close is at end).
    Line take(const ScriptPlanEntry& line, int32_t index, int32_t end)
    {
        switch (line.kind) {
        case ScriptPlanEntry::IF:
        case ScriptPlanEntry::ELSE:
            straight = false;
            return line.target > index && line.target <= end ? RUNS : REFUSED;
        case ScriptPlanEntry::OPEN:
            straight = false;
            deepest = std::max(deepest, ++depth);
            return (line.blockKind == 0 && line.blockValue == -1) || line.blockKind == CScriptVar::VF_BLOCK_SWITCH
                       ? RUNS
                       : REFUSED;
        case ScriptPlanEntry::CLOSE:
            straight = false;
            --depth;
            return RUNS;
        default:
            return NO_BLOCK;
        }
    }
};

// True when every parameter of the function definition is an int or a float by value, or a
// reference.
bool plainParameters(CScriptLine* definition)
{
    if (!(definition->flags & CScriptLine::LF_COMPILED) || !definition->script)
        return false;
    const CScriptClasses& classes = definition->script->classes;
    for (const CScriptLine::CallParam& param : definition->getCallParams()) {
        if (param.byReference)
            continue;
        const CScriptClassRow* row = param.classKnown ? classes.getClass(param.classIndex) : nullptr;
        if (!row || (row->factory != &CScriptVarInt::factory && row->factory != &CScriptVarFloat::factory))
            return false;
    }
    return true;
}

}  // namespace

namespace {

// The line's only embedded line when it is a direct call of a script function whose definition
// lies among the plan's lines, with its block (the label is the definition's index while the
// thread's line base is 0); else null. The step runs the call in the line's place and goes on
// after the line when the function returns: the rest of the line never runs.
CScriptParamScriptLine* lineCallsOneFunction(const std::vector<ScriptPlanEntry>& entries, const ScriptPlanEntry& entry,
                                             int32_t& definition)
{
    const int32_t count = static_cast<int32_t>(entries.size());
    if (entry.kind != ScriptPlanEntry::CALLS || entry.line->commandCode != SSC_EXPRESSION)
        return nullptr;
    // No function-call value for a new thread.
    const std::vector<CScriptParam*>& embedded = entry.line->getEmbeddedLines();
    CScriptParam* const only = embedded.size() == 1 ? embedded[0] : nullptr;
    if (!only || typeid(*only) != typeid(CScriptParamScriptLine))
        return nullptr;
    auto* call = static_cast<CScriptParamScriptLine*>(only);
    if (call->commandCode != SSC_CALLFUNCTION || call->getParamCount() == 0 ||
        !(call->flags & CScriptLine::LF_COMPILED))
        return nullptr;
    const CScriptLine::CallArg& label = call->getCallArgVars()[0];
    definition = label.literalInt;
    if (!label.literal || label.literalFloat || definition < 0 || definition + 2 >= count ||
        entries[static_cast<size_t>(definition)].line->commandCode != SSC_FUNCTION ||
        !isOpen(entries[static_cast<size_t>(definition) + 1].line))
        return nullptr;
    return call;
}

}  // namespace

void CScriptRunPlan::planCalleeLocals()
{
    for (ScriptPlanEntry& entry : entries) {
        int32_t definition = 0;
        if (!lineCallsOneFunction(entries, entry, definition))
            continue;
        const ScriptPlanEntry& first = entries[static_cast<size_t>(definition) + 2];
        const ScriptDeclaration* declaration = first.declaration;
        if (first.kind != ScriptPlanEntry::DECLARE || !declaration || !declaration->classKnown ||
            declaration->freshTails.empty())
            continue;
        CScriptLine* function = entries[static_cast<size_t>(definition)].line;
        if (!(function->flags & CScriptLine::LF_COMPILED) || !function->script)
            continue;
        // The new frame holds the parameters alone: names of their own leave the declaration
        // nothing to find there.
        bool distinct = true;
        for (const CScriptLine::CallParam& param : function->getCallParams()) {
            for (const ScriptDeclaration::Name& name : declaration->names)
                distinct = distinct && param.name.find('[') == std::string::npos &&
                           !scriptNameEquals(param.name.c_str(), name.name.c_str());
        }
        if (!distinct)
            continue;
        entry.calleeLocals = declaration;
        entry.calleeBody = definition + 2;
    }
}

void CScriptRunPlan::planCalls(const std::vector<int32_t>& closes)
{
    const int32_t count = size();
    calls.clear();
    std::vector<int32_t> callLines;
    for (int32_t index = 0; index < count; ++index) {
        const ScriptPlanEntry& entry = entries[static_cast<size_t>(index)];
        int32_t definition = 0;
        CScriptParamScriptLine* call = lineCallsOneFunction(entries, entry, definition);
        if (!call)
            continue;
        const int32_t close = closes[static_cast<size_t>(definition) + 1];
        if (close < 0 || entries[static_cast<size_t>(close)].kind != ScriptPlanEntry::CLOSE ||
            !plainParameters(entries[static_cast<size_t>(definition)].line))
            continue;
        ScriptKernelCall planned;
        planned.call = call;
        planned.body = definition + 2;
        planned.close = close;
        bool runsWhole = true;
        // Declarations that are the body's first lines, of a class known here (their names
        // counted), and any other.
        bool leading = true;
        bool declaresLater = false;
        BodyBlocks blocks;
        for (int32_t at = planned.body; at < close && runsWhole; ++at) {
            const ScriptPlanEntry& line = entries[static_cast<size_t>(at)];
            const BodyBlocks::Line block = blocks.take(line, at, close);
            // A declaration puts its variables above the frame's marker (or a block's), which the
            // function's closing brace (the block's close) takes away again.
            if (line.kind == ScriptPlanEntry::DECLARE && leading && line.declaration &&
                line.declaration->classKnown) {
                planned.leadingLocals += static_cast<int32_t>(line.declaration->names.size());
            } else {
                leading = false;
                declaresLater = declaresLater || line.kind == ScriptPlanEntry::DECLARE;
            }
            runsWhole = block == BodyBlocks::NO_BLOCK
                            ? line.kind == ScriptPlanEntry::EXPRESSION || line.kind == ScriptPlanEntry::NOP ||
                                  line.kind == ScriptPlanEntry::DECLARE
                            : block == BodyBlocks::RUNS;
            if ((line.kind == ScriptPlanEntry::EXPRESSION || line.kind == ScriptPlanEntry::IF) && line.a)
                planned.variablesOnly = planned.variablesOnly && readsVariablesOnly(line.a, false);
        }
        if (!runsWhole)
            continue;
        planned.depth = blocks.deepest;
        planned.straight = blocks.straight && !declaresLater;
        if (declaresLater)
            planned.leadingLocals = 0;
        // A call into a frame that stayed runs no declaration of the body's first lines (the
        // frame has their locals): those leave the frame as it was too.
        planned.variablesOnly = planned.variablesOnly && !declaresLater;
        callLines.push_back(index);
        calls.push_back(planned);
    }
    // The entries point into the finished list.
    for (size_t k = 0; k < callLines.size(); ++k)
        entries[static_cast<size_t>(callLines[k])].kernelCall = &calls[k];
}

void CScriptRunPlan::planBareBlocks(int32_t from, int32_t end, const std::vector<int32_t>& closes)
{
    for (int32_t index = from; index < end; ++index) {
        ScriptPlanEntry& open = entries[static_cast<size_t>(index)];
        const int32_t close = closes[static_cast<size_t>(index)];
        if (open.kind != ScriptPlanEntry::OPEN || open.blockKind != 0 || open.blockValue != -1 || close <= index ||
            close >= end || entries[static_cast<size_t>(close)].kind != ScriptPlanEntry::CLOSE)
            continue;
        bool bare = true;
        for (int32_t inner = index + 1; inner < close && bare; ++inner) {
            const ScriptPlanEntry& line = entries[static_cast<size_t>(inner)];
            switch (line.kind) {
            case ScriptPlanEntry::EXPRESSION:
            case ScriptPlanEntry::IF:
                bare = line.a && line.line->getEmbeddedLines().empty() && readsTopLevelOnly(line.a);
                break;
            case ScriptPlanEntry::OPEN:
                bare = line.blockKind == 0 && line.blockValue == -1;
                break;
            case ScriptPlanEntry::ELSE:
            case ScriptPlanEntry::CLOSE:
            case ScriptPlanEntry::NOP:
                break;
            default:
                bare = false;
                break;
            }
        }
        if (bare) {
            open.bareBlock = true;
            entries[static_cast<size_t>(close)].bareBlock = true;
        }
    }
}

void CScriptRunPlan::planKernels(const std::vector<int32_t>& closes)
{
    const int32_t count = size();
    kernels.clear();
    std::vector<int32_t> loops;
    for (int32_t head = 0; head + 1 < count; ++head) {
        const ScriptPlanEntry& entry = entries[static_cast<size_t>(head)];
        if (entry.kind != ScriptPlanEntry::FOR && entry.kind != ScriptPlanEntry::WHILE)
            continue;
        // The body's marker as the open line pushes it for this loop, closed before the line the
        // loop leaves to.
        const ScriptPlanEntry& open = entries[static_cast<size_t>(head) + 1];
        const int32_t close = closes[static_cast<size_t>(head) + 1];
        if (open.kind != ScriptPlanEntry::OPEN || open.blockKind != CScriptVar::VF_BLOCK_LOOP ||
            open.blockValue != head || close < 0 || entry.target != close + 1 ||
            entries[static_cast<size_t>(close)].kind != ScriptPlanEntry::CLOSE)
            continue;
        ScriptLoopKernel kernel;
        kernel.close = close;
        kernel.passLines = close - head + 1;
        bool runsWhole = true;
        bool leaves = false;
        bool declares = false;
        // A switch alone asks for the markers (its value is read from the innermost one).
        bool switches = false;
        // The body's call lines, and whether its other lines read top-level variables alone.
        int32_t callLines = 0;
        bool othersTopLevel = true;
        BodyBlocks blocks;
        // Loops inside the body (their passes run inside the pass that reaches them), the body
        // closes of those the line is in, and whether one of them declares.
        bool nested = false;
        std::vector<int32_t> innerCloses;
        bool declaresInInner = false;
        for (int32_t index = head + 2; index < close && runsWhole; ++index) {
            const ScriptPlanEntry& line = entries[static_cast<size_t>(index)];
            // Commands run in expressions and conditions alone (and in the loop line), where a pass
            // looks for their errors.
            if (line.kind != ScriptPlanEntry::EXPRESSION && line.kind != ScriptPlanEntry::IF &&
                line.kind != ScriptPlanEntry::CALLS && !line.line->getEmbeddedLines().empty()) {
                runsWhole = false;
                break;
            }
            while (!innerCloses.empty() && innerCloses.back() < index)
                innerCloses.pop_back();
            declaresInInner = declaresInInner || (line.kind == ScriptPlanEntry::DECLARE && !innerCloses.empty());
            if (line.kind == ScriptPlanEntry::FOR || line.kind == ScriptPlanEntry::WHILE) {
                // A loop of the same shape (its body's block opens on the next line and closes
                // inside this body, where the loop goes on after it); the body's marker of each
                // of its passes lies above this body's.
                const ScriptPlanEntry& innerOpen = entries[static_cast<size_t>(index) + 1];
                const int32_t innerClose = closes[static_cast<size_t>(index) + 1];
                runsWhole = innerOpen.kind == ScriptPlanEntry::OPEN &&
                            innerOpen.blockKind == CScriptVar::VF_BLOCK_LOOP && innerOpen.blockValue == index &&
                            innerClose > index + 1 && innerClose < close && line.target == innerClose + 1 &&
                            entries[static_cast<size_t>(innerClose)].kind == ScriptPlanEntry::CLOSE;
                for (CScriptParam* param : {line.a, line.b, line.c}) {
                    if (param && !readsTopLevelOnly(param))
                        kernel.keepsMarker = true;
                }
                nested = true;
                innerCloses.push_back(innerClose);
                kernel.straight = false;
                blocks.straight = false;
                blocks.deepest = std::max(blocks.deepest, ++blocks.depth);
                ++index;
                continue;
            }
            if (line.kind == ScriptPlanEntry::EXPRESSION || line.kind == ScriptPlanEntry::IF) {
                const bool topLevel = readsTopLevelOnly(line.a);
                kernel.keepsMarker = kernel.keepsMarker || !topLevel;
                othersTopLevel = othersTopLevel && topLevel;
            }
            const BodyBlocks::Line block = blocks.take(line, index, close);
            if (block != BodyBlocks::NO_BLOCK) {
                runsWhole = block == BodyBlocks::RUNS;
                continue;
            }
            switch (line.kind) {
            case ScriptPlanEntry::EXPRESSION:
            case ScriptPlanEntry::NOP:
                break;
            case ScriptPlanEntry::SWITCH:
            case ScriptPlanEntry::CASE:
                // The switch's marker holds its value: every marker is pushed and popped as the
                // lines do. A case goes on in its block or past it, inside the body.
                runsWhole = line.kind == ScriptPlanEntry::SWITCH || line.target <= close;
                kernel.straight = false;
                switches = true;
                break;
            case ScriptPlanEntry::DECLARE:
                // Its variables lie above the body's marker, which takes them away every pass:
                // the marker is pushed and popped as the lines do.
                kernel.straight = false;
                kernel.keepsMarker = true;
                declares = true;
                break;
            case ScriptPlanEntry::STATEMENT:
                // Leaves the loop or its pass (no other loop lies inside this one).
                runsWhole = line.line->commandCode == SSC_BREAK || line.line->commandCode == SSC_CONTINUE;
                kernel.straight = false;
                leaves = true;
                break;
            case ScriptPlanEntry::CALLS: {
                // A function whose lines lie outside the loop: its frame goes above the body's
                // marker and blocks, which the pass keeps on the stack as the lines do.
                const ScriptKernelCall* call = line.kernelCall;
                runsWhole = call && (call->close < head || call->body > close);
                if (runsWhole) {
                    ++callLines;
                    kernel.calls = true;
                    kernel.keepsMarker = true;
                    kernel.straight = kernel.straight && call->straight;
                    kernel.passLines += call->close - call->body + 1;
                    kernel.depth = std::max(kernel.depth, blocks.depth + call->depth);
                }
                break;
            }
            default:
                runsWhole = false;
                break;
            }
        }
        if (!runsWhole)
            continue;
        kernel.straight = kernel.straight && blocks.straight;
        kernel.depth = std::max(kernel.depth, blocks.deepest);
        if (switches) {
            // Nothing else reads the markers: the pass keeps the values of its blocks itself.
            kernel.blockValuesInPass = !kernel.keepsMarker && kernel.depth <= ScriptLoopKernel::MAX_PASS_BLOCKS;
            kernel.keepsMarker = !kernel.blockValuesInPass;
        }
        const auto topLevelOnly = [](CScriptParam* param) { return !param || readsTopLevelOnly(param); };
        kernel.holdsMarker =
            kernel.keepsMarker && !leaves && !declares && topLevelOnly(entry.a) && topLevelOnly(entry.b) && topLevelOnly(entry.c);
        kernel.holdsFrame = kernel.holdsMarker && kernel.straight && callLines == 1 && othersTopLevel;
        for (int32_t index = head; index <= close; ++index) {
            const CScriptParam::ResetList& reset = entries[static_cast<size_t>(index)].line->getResetPlan();
            kernel.eachLineResets = kernel.eachLineResets || !reset.others.empty();
            kernel.resetFlags.insert(kernel.resetFlags.end(), reset.flags.begin(), reset.flags.end());
        }
        while (kernel.resetFlags.size() % ScriptLoopKernel::RESET_STRIDE != 0)
            kernel.resetFlags.push_back(&ScriptPlanEntry::s_resetSink);
        // A body with loops runs its passes as one loop program alone: one without switches or
        // calls, whose loops inside declare nothing.
        kernel.nested = nested;
        if (nested && (kernel.calls || switches || declaresInInner || kernel.eachLineResets))
            continue;
        if (kernel.calls && kernel.keepsMarker && !kernel.blockValuesInPass &&
            kernel.depth <= ScriptLoopKernel::MAX_PASS_BLOCKS) {
            planBareBlocks(head + 2, close, closes);
            // A body whose blocks are all bare pushes nothing above its one call's frame, which
            // may then stay as in a straight body, when the function's body is straight.
            bool bare = kernel.holdsMarker && callLines == 1 && othersTopLevel;
            for (int32_t index = head + 2; index < close && bare; ++index) {
                const ScriptPlanEntry& line = entries[static_cast<size_t>(index)];
                if (line.kind == ScriptPlanEntry::OPEN || line.kind == ScriptPlanEntry::CLOSE)
                    bare = line.bareBlock;
                else if (line.kind == ScriptPlanEntry::CALLS)
                    bare = line.kernelCall && line.kernelCall->straight;
            }
            kernel.holdsFrame = kernel.holdsFrame || bare;
        }
        loops.push_back(head);
        kernels.push_back(std::move(kernel));
    }
    // The entries point into the finished list.
    for (size_t k = 0; k < loops.size(); ++k)
        entries[static_cast<size_t>(loops[k])].kernel = &kernels[k];
}

namespace {
// The entry tails of a declaration whose names a fresh block takes in one push (see
// ScriptDeclaration::freshTails).
void planFreshTails(ScriptDeclaration& declaration)
{
    const std::vector<ScriptDeclaration::Name>& names = declaration.names;
    if (!declaration.classKnown || names.empty() || names.size() > ScriptDeclaration::FRESH_NAMES)
        return;
    for (size_t k = 0; k < names.size(); ++k) {
        if (!names[k].shortName)
            return;
        for (size_t j = 0; j < k; ++j) {
            if (scriptNameEquals(names[j].name.c_str(), names[k].name.c_str()))
                return;
        }
    }
    for (const ScriptDeclaration::Name& name : names) {
        std::array<char, ScriptDeclaration::PADDED + 1> tail{};
        memcpy(tail.data(), name.padded, ScriptDeclaration::PADDED);
        declaration.freshTails.push_back(tail);
        declaration.freshFolded.push_back(name.folded);
    }
}
}  // namespace

void CScriptRunPlan::planDeclarations(const std::vector<int32_t>& declared)
{
    declarations.clear();
    declarations.reserve(declared.size());
    for (const int32_t index : declared) {
        ScriptPlanEntry& entry = entries[static_cast<size_t>(index)];
        ScriptDeclaration declaration;
        declaration.classKnown = scriptLiteralInt(entry.line->getParam(1), declaration.classIndex);
        // The names as the statement reads them: text operands from the third on, empty ones
        // left out.
        for (int32_t k = 2; k < entry.line->getParamCount(); ++k) {
            CScriptParam* param = entry.line->getParam(k);
            if (!param || strcmp(param->getTypeName(), "string") != 0)
                continue;
            const char* text = static_cast<CScriptParamString*>(param)->getText();
            if (!text || !*text)
                continue;
            ScriptDeclaration::Name name;
            name.name = text;
            if (name.name.size() >= 2 && name.name.compare(name.name.size() - 2, 2, "[]") == 0)
                name.name.resize(name.name.size() - 2);
            name.shortName = name.name.size() < ScriptDeclaration::PADDED && name.name[0] != '_';
            if (name.shortName)
                memcpy(name.padded, name.name.c_str(), name.name.size());
            name.folded = scriptFoldName(name.name.c_str());
            declaration.names.push_back(std::move(name));
        }
        planFreshTails(declaration);
        declarations.push_back(std::move(declaration));
    }
    // The entries point into the finished list.
    for (size_t k = 0; k < declared.size(); ++k)
        entries[static_cast<size_t>(declared[k])].declaration = &declarations[k];
}

void CScriptRunPlan::planSwitches(const std::vector<int32_t>& closes)
{
    const int32_t count = size();
    switches.clear();
    std::vector<int32_t> bodies;
    for (int32_t open = 0; open < count; ++open) {
        const ScriptPlanEntry& entry = entries[static_cast<size_t>(open)];
        const int32_t close = closes[static_cast<size_t>(open)];
        if (entry.kind != ScriptPlanEntry::OPEN || entry.blockKind != CScriptVar::VF_BLOCK_SWITCH || close < 0)
            continue;
        // The body: case lines, each followed by its block, up to the body's close.
        ScriptSwitchTable table;
        bool constant = true;
        int32_t at = open + 1;
        while (constant && at < close) {
            const ScriptPlanEntry& line = entries[static_cast<size_t>(at)];
            if (line.kind != ScriptPlanEntry::CASE || line.target > close || line.line->getParamCount() == 0) {
                constant = false;
                break;
            }
            const int32_t position = static_cast<int32_t>(table.caseLines.size());
            for (int32_t k = 0; k < line.line->getParamCount() && constant; ++k) {
                int32_t value = 0;
                constant = scriptLiteralInt(line.line->getParam(k), value);
                table.byValue.emplace_back(value, position);
            }
            table.caseLines.push_back(at);
            table.afterCase.push_back(line.target);
            at = line.target;
        }
        if (!constant || at != close || table.caseLines.empty())
            continue;
        std::sort(table.byValue.begin(), table.byValue.end());
        bodies.push_back(open);
        switches.push_back(std::move(table));
    }
    // The entries point into the finished list.
    for (size_t k = 0; k < bodies.size(); ++k) {
        const ScriptSwitchTable& table = switches[k];
        for (size_t position = 0; position < table.caseLines.size(); ++position) {
            ScriptPlanEntry& line = entries[static_cast<size_t>(table.caseLines[position])];
            line.switchTable = &table;
            line.casePosition = static_cast<int32_t>(position);
        }
    }
}

void CScriptRunPlan::planConditions()
{
    // The condition operand of a line, when it is a plain expression.
    auto conditionOf = [](const ScriptPlanEntry& entry) -> CScriptParam* {
        switch (entry.kind) {
        case ScriptPlanEntry::IF:
        case ScriptPlanEntry::WHILE:
            return (entry.expressions & ScriptPlanEntry::A_EXPRESSION) ? entry.a : nullptr;
        case ScriptPlanEntry::FOR:
            return (entry.expressions & ScriptPlanEntry::B_EXPRESSION) ? entry.b : nullptr;
        default:
            return nullptr;
        }
    };
    conditions.clear();
    size_t count = 0;
    for (const ScriptPlanEntry& entry : entries)
        count += conditionOf(entry) ? 1 : 0;
    // Sized once: the entries keep pointers into it (the count is the most it takes).
    conditions.reserve(count);
    for (ScriptPlanEntry& entry : entries) {
        ScriptDirectOperation operation;
        // A condition of top-level variables alone keeps its registers from run to run already.
        if (CScriptParam* condition = conditionOf(entry);
            condition && scriptPlanDirectOperation(condition, operation) &&
            (operation.left.fromTop || (operation.rightVar && operation.right.fromTop))) {
            conditions.push_back(operation);
            entry.condition = &conditions.back();
        }
    }
}

void CScriptRunPlan::build(const CScriptLines& lines)
{
    const int32_t count = lines.count();
    const std::vector<int32_t> closes = matchingCloses(lines);
    // The line after the block that opens right after the line at index; -1 when the step would
    // not jump there (no block, a block never closed, or nothing after it).
    auto afterBlock = [&](int32_t index) -> int32_t {
        const int32_t openIndex = index + 1;
        if (openIndex >= count || lines.getLine(openIndex)->commandCode != SSC_BLOCKOPEN)
            return -1;
        const int32_t close = closes[static_cast<size_t>(openIndex)];
        return close >= 0 && close + 1 < count ? close + 1 : -1;
    };

    entries.assign(static_cast<size_t>(count), ScriptPlanEntry{});
    bodies.clear();
    std::vector<int32_t> declared;
    for (int32_t index = 0; index < count; ++index) {
        CScriptLine* line = lines.getLine(index);
        ScriptPlanEntry& entry = entries[static_cast<size_t>(index)];
        entry.line = line;
        // Lines with embedded commands (which may change anything about the thread), and lines
        // that were never compiled, take the step. Embedded script-function calls run one by one
        // as the step runs them.
        if (!(line->flags & CScriptLine::LF_COMPILED))
            continue;
        // Lines whose embedded lines all call value commands run here as lines of expressions
        // (an expression, a condition, a loop line or a switch's value); any other with them takes
        // the step.
        const bool embeds = !line->getEmbeddedLines().empty();
        const bool valueCommands = embeds && onlyValueCommands(line);
        if (embeds && !valueCommands && !onlyFunctionCalls(line))
            continue;
        const bool withCalls = embeds && !valueCommands;
        const int32_t paramCount = line->getParamCount();
        if (scriptStatementDoesNothing(line->commandCode)) {
            if (valueCommands)
                continue;
            entry.kind = withCalls ? ScriptPlanEntry::CALLS : ScriptPlanEntry::NOP;
            continue;
        }
        switch (line->commandCode) {
        case SSC_EXPRESSION:
            entry.a = line->getParam(0);
            entry.kind = entry.a ? ScriptPlanEntry::EXPRESSION : ScriptPlanEntry::NOP;
            break;
        case SSC_SWITCH:
            entry.kind = ScriptPlanEntry::SWITCH;
            break;
        case SSC_CASE:
            entry.target = afterBlock(index);
            entry.kind = entry.target < 0 ? ScriptPlanEntry::STATEMENT : ScriptPlanEntry::CASE;
            break;
        case SSC_VARDEF:
            entry.kind = ScriptPlanEntry::DECLARE;
            declared.push_back(index);
            break;
        case SSC_FUNCTION:
        case SSC_CALLFUNCTION:
        case SSC_BREAK:
        case SSC_CONTINUE:
        case SSC_RETURN:
        case SSC_CLASS:
            entry.kind = ScriptPlanEntry::STATEMENT;
            if (line->commandCode == SSC_RETURN)
                entry.frameStep = ScriptPlanEntry::FRAME_RETURN;
            break;
        case SSC_IF: {
            // The plain form runs here: a condition without further operands.
            int32_t target = afterBlock(index);
            if (target < 0 || paramCount != 1) {
                entry.kind = ScriptPlanEntry::STATEMENT;
                break;
            }
            if (lines.getLine(target)->commandCode == SSC_ELSE && ++target >= count)
                break;
            entry.a = line->getParam(0);
            entry.target = target;
            entry.kind = ScriptPlanEntry::IF;
            break;
        }
        case SSC_ELSE:
        case SSC_WHILE:
            entry.target = afterBlock(index);
            if (entry.target < 0 || (line->commandCode == SSC_WHILE && paramCount != 1)) {
                entry.kind = ScriptPlanEntry::STATEMENT;
                break;
            }
            entry.a = line->getParam(0);
            entry.kind = line->commandCode == SSC_ELSE ? ScriptPlanEntry::ELSE : ScriptPlanEntry::WHILE;
            break;
        case SSC_FOR:
            entry.target = afterBlock(index);
            if (entry.target < 0) {
                entry.kind = ScriptPlanEntry::STATEMENT;
                break;
            }
            entry.a = line->getParam(0);
            entry.b = line->getParam(1);
            entry.c = line->getParam(2);
            entry.kind = ScriptPlanEntry::FOR;
            break;
        case SSC_BLOCKOPEN: {
            // The line before decides the kind of block: plain blocks and loop bodies are decoded
            // here; switch, atonce and lock bodies, and a first line (whose line before lies in a
            // parent script), look it up when they run.
            entry.kind = ScriptPlanEntry::STATEMENT;
            if (index == 0)
                break;
            const int32_t before = lines.getLine(index - 1)->commandCode;
            if (before == SSC_WHILE || before == SSC_FOR) {
                entry.blockKind = CScriptVar::VF_BLOCK_LOOP;
                entry.blockValue = index - 1;
            } else if (before == SSC_SWITCH) {
                // The switch's value is taken when its body opens (the switch line runs just
                // before and reset its operand).
                if (entries[static_cast<size_t>(index) - 1].kind != ScriptPlanEntry::SWITCH)
                    break;
                entry.blockKind = CScriptVar::VF_BLOCK_SWITCH;
                entry.a = lines.getLine(index - 1)->getParam(0);
            } else if (before == SSC_ATONCE || before == SSC_LOCK) {
                break;
            }
            entry.kind = ScriptPlanEntry::OPEN;
            break;
        }
        case SSC_BLOCKCLOSE:
            entry.kind = ScriptPlanEntry::CLOSE;
            break;
        default:
            break;
        }
        if (withCalls && entry.kind != ScriptPlanEntry::STEP)
            entry.kind = ScriptPlanEntry::CALLS;
        if (valueCommands && entry.kind != ScriptPlanEntry::EXPRESSION && entry.kind != ScriptPlanEntry::IF &&
            entry.kind != ScriptPlanEntry::WHILE && entry.kind != ScriptPlanEntry::FOR &&
            entry.kind != ScriptPlanEntry::SWITCH) {
            entry = ScriptPlanEntry{};
            entry.line = line;
            continue;
        }
        if (entry.kind != ScriptPlanEntry::STEP)
            planLine(entry);
    }
    // The closing line of each function body.
    for (int32_t index = 0; index + 1 < count; ++index) {
        if (lines.getLine(index)->commandCode != SSC_FUNCTION || !isOpen(lines.getLine(index + 1)))
            continue;
        const int32_t close = closes[static_cast<size_t>(index) + 1];
        if (close >= 0 && entries[static_cast<size_t>(close)].kind == ScriptPlanEntry::CLOSE)
            entries[static_cast<size_t>(close)].frameStep = ScriptPlanEntry::FRAME_CLOSE;
    }
    planDeclarations(declared);
    planCalleeLocals();
    planCalls(closes);
    planKernels(closes);
    planSwitches(closes);
    planConditions();
    builtFrom = lines.changes();
    built = true;
}

}  // namespace zq
