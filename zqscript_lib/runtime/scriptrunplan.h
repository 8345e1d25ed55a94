#pragma once
// CScriptRunPlan: the compiled lines of one script decoded for the thread's line loop: per line,
// whether the loop may run it itself and what running it needs (operands, jump targets, the kind
// of block it opens).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "zqscript_lib/program/scriptexpressionprogram.h"
#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/runtime/scriptbodyprogram.h"
#include "zqscript_lib/runtime/scriptexecute.h"

namespace zq {

class CScriptParam;
class CScriptParamScriptLine;

// True when the operand is an integer literal, bare or in parentheses, whose value is then given:
// reading it has no effect and always gives that value.
bool scriptLiteralInt(CScriptParam* param, int32_t& value);

// A call statement whose function a loop's whole passes run as its lines would: a call of a
// script function of the same script, written as a line of its own (no other embedded lines),
// whose parameters are ints, floats and references and whose body holds only what a whole pass
// runs (expressions, lines that do nothing, declarations, plain ifs and elses with their blocks).
struct ScriptKernelCall {
    // The embedded call the line runs.
    CScriptParamScriptLine* call = nullptr;
    // The function's first body line (after its definition and block opening) and its closing
    // brace, which closes the frame and goes back to the line after the call.
    int32_t body = 0;
    int32_t close = 0;
    // The most block markers the call has on the stack at once: its frame and the body's blocks.
    int32_t depth = 1;
    // The body holds expressions and lines that do nothing alone, after declarations of its
    // first lines (leadingLocals names, each made as one cell of a plain int or float).
    bool straight = true;
    int32_t leadingLocals = 0;
    // The body's lines read and write variables and nothing else (no command runs): running them
    // leaves the frame's entries, references and flags as they are (its first lines'
    // declarations aside, which a call into a frame that stayed does not run).
    bool variablesOnly = true;
};

// A for or while loop whose passes the thread's line loop runs whole, without each line's own
// bookkeeping. A pass is the loop line (its step or initialisation and its condition), the
// body's block open, the body's lines (expressions, lines that do nothing, declarations, plain
// ifs and elses over such lines with their blocks, break and continue) and the body's block
// close; none of them can end the slice, sleep or wait. A body line may call a function
// (see ScriptKernelCall): the pass then runs the call, the function's lines and its closing brace
// in the line's place.
struct ScriptLoopKernel {
    // The body's block close: the body's lines lie between the loop line + 2 and it.
    int32_t close = 0;
    // The most lines a pass that goes round counts: the loop line to the block close and the
    // lines of the functions its calls run (all of them in a straight body).
    int32_t passLines = 0;
    // The most block markers a pass has on the stack at once: the body's and those of its blocks.
    int32_t depth = 1;
    // The body holds expressions, lines that do nothing and calls of straight functions alone
    // (every pass runs every line).
    bool straight = true;
    // The body reads variables by their distance from the stack's top: its block marker is
    // pushed and popped every pass as the lines would. Otherwise nothing a pass runs can see the
    // marker, and it is left out while passes run through.
    bool keepsMarker = false;
    // The body calls functions (their frames lie above the body's marker: it is kept).
    bool calls = false;
    // A body with switches that reads no variable by its distance from the stack's top: a pass
    // pushes no marker, it keeps the value of each block it is in (a switch's value, -1 for
    // another block) for the case lines, which read the innermost one, and the markers are pushed
    // where a line stops the passes. At most MAX_PASS_BLOCKS blocks deep, the loop's own included.
    static constexpr int32_t MAX_PASS_BLOCKS = 16;
    bool blockValuesInPass = false;
    // A kept marker may stay on the stack from one pass to the next, popped only where the
    // passes stop: the loop line reads nothing but top-level variables, and no break or continue
    // takes the marker away in the middle of a pass.
    bool holdsMarker = false;
    // A straight body with one call that holds its marker may also keep the call's frame from one
    // pass to the next, taken down where the passes stop (see scriptFrameMayStay): the body's
    // other lines read nothing but top-level variables (nor do the loop line and, as the call's
    // plan says, its arguments), so nothing but the call's function sees the frame. So may a body
    // whose blocks are all bare (see ScriptPlanEntry::bareBlock) with one call of a straight
    // function: its call runs as a straight body's does.
    bool holdsFrame = false;
    // The cached-value flags the pass's lines clear before they run, cleared together before the
    // loop line runs: no line reads another's. With eachLineResets, a line resets more than flags
    // and every line runs its own reset instead. The list is filled up to a multiple of
    // RESET_STRIDE with the entries' sink (see ScriptPlanEntry).
    static constexpr size_t RESET_STRIDE = 4;
    std::vector<bool*> resetFlags;
    bool eachLineResets = false;

    // The body holds loops: its passes run as one loop program (with the inner loops' passes in
    // it) or the loop line runs on its own.
    bool nested = false;

    // The common kind: a straight body without marker and with flag resets alone.
    bool plain() const { return straight && !keepsMarker && !eachLineResets; }

    // A plain loop whose lines all have typed forms runs as one program (made when the loop first
    // runs whole; null when it has none).
    mutable std::unique_ptr<CScriptLoopProgram> program;
    mutable bool programTried = false;
};

// The case lines written one after the other in a switch body (each followed by its block and
// nothing else), all of whose values are integer literals: for a switch value and a case line, the
// first case line at or after it that matches is found by a sorted search instead of testing the
// lines in between one by one.
struct ScriptSwitchTable {
    // The case lines in order, and for each the line after its block (where a case that does not
    // match goes).
    std::vector<int32_t> caseLines;
    std::vector<int32_t> afterCase;
    // (value, position in caseLines) for every value of every case, ascending.
    std::vector<std::pair<int32_t, int32_t>> byValue;

    // The position of the first case at or after position from that matches value, or
    // caseLines.size() when none does.
    int32_t firstMatch(int32_t value, int32_t from) const
    {
        const auto found = std::lower_bound(byValue.begin(), byValue.end(), std::make_pair(value, from));
        return found != byValue.end() && found->first == value ? found->second
                                                               : static_cast<int32_t>(caseLines.size());
    }
};

struct ScriptPlanEntry {
    enum Kind : uint8_t {
        STEP,        // anything else: the thread's step runs it
        NOP,         // a statement that does nothing when it runs
        EXPRESSION,  // a: the expression
        IF,          // a: the condition; target: where a false condition goes
        ELSE,        // target: the line after its block
        DECLARE,     // a declaration line: declaration holds its names
        SWITCH,      // the switch line: its body's open takes the value; the next line runs at once
        CASE,        // target: the line after its block; switchTable: the case lines it belongs to
        WHILE,       // a: the condition; target: the line after the loop
        FOR,         // a: the initialisation, b: the condition, c: the step; target: the line after the loop
        OPEN,        // a plain block, a loop body (blockKind and blockValue make its marker) or a
                     // switch body (a: the switch line's value)
        CLOSE,
        STATEMENT,   // another statement that leaves the thread's sleep, skip and lock wait alone
        CALLS,       // any of these with script-function calls embedded in its operands
    };

    // Which operands are expressions, evaluated without asking the operand what it is.
    enum : uint8_t { A_EXPRESSION = 1, B_EXPRESSION = 2, C_EXPRESSION = 4 };
    // The most cached-value flags a line's reset clears from the entry itself.
    static constexpr size_t RESET_FLAGS = 4;
    // What the line's operand reset does: nothing, clear the entry's flags, the line's own reset.
    enum Reset : uint8_t { RESET_NONE, RESET_FLAGS_ONLY, RESET_LINE };
    // Where unused reset flags point: clearing it has no effect.
    static inline bool s_resetSink = false;

    // Kinds from here on may open or close blocks or change the script's flags: the thread's
    // end rules are looked at after them.
    bool mayEndThread() const { return kind >= OPEN; }
    // The line's operand reset: none, the flags it clears, or the line's own reset when it does more.
    void resetOperands() const
    {
        if (reset == RESET_NONE)
            return;
        if (reset == RESET_LINE) {
            line->resetParams();
            return;
        }
        *resetFlags[0] = false;
        *resetFlags[1] = false;
        *resetFlags[2] = false;
        *resetFlags[3] = false;
    }

    CScriptLine* line = nullptr;
    // A loop line whose passes run whole (null: the loop runs line by line).
    const ScriptLoopKernel* kernel = nullptr;
    // A call line whose function a whole pass can run (null: a loop that holds it runs line by
    // line).
    const ScriptKernelCall* kernelCall = nullptr;
    // A case line among constant cases (null: its values are read when it runs), and its position
    // in the table's case lines.
    const ScriptSwitchTable* switchTable = nullptr;
    int32_t casePosition = 0;
    const ScriptDeclaration* declaration = nullptr;
    // A call line of one function of this script whose first body line (at calleeBody) declares
    // int or float locals of a known class, none named as a parameter: that line's names. Where
    // the grant covers the call and that line, the loop makes the locals with the call (see
    // CScriptThread::declareCalleeLocals).
    const ScriptDeclaration* calleeLocals = nullptr;
    int32_t calleeBody = 0;
    // A call line whose one embedded call is a compiled call of a script function: that call,
    // which the line runs in its place while it has not delivered its value (null: the line
    // looks for its pending call).
    CScriptParamScriptLine* soleCall = nullptr;
    // An if or while line's condition (a for line's: b) that is one operation on plain variables
    // ("n < 2"), read straight from the stack where it can be (null: the expression is asked).
    const ScriptDirectOperation* condition = nullptr;
    CScriptParam* a = nullptr;
    CScriptParam* b = nullptr;
    CScriptParam* c = nullptr;
    bool* resetFlags[RESET_FLAGS] = {&s_resetSink, &s_resetSink, &s_resetSink, &s_resetSink};
    int32_t target = 0;
    int32_t blockValue = -1;
    uint16_t blockKind = 0;
    Kind kind = STEP;
    // A return statement (kind STATEMENT) and a function body's closing line (kind CLOSE) take
    // their own short steps.
    enum FrameStep : uint8_t { FRAME_NONE, FRAME_RETURN, FRAME_CLOSE };
    FrameStep frameStep = FRAME_NONE;
    uint8_t expressions = 0;
    Reset reset = RESET_NONE;
    // A plain block (its open and close lines) inside the body of a loop whose passes run whole
    // with calls, holding expressions, ifs and elses of top-level variables and plain blocks of
    // the same kind alone: nothing in it sees its marker, which a pass pushes only where it stops
    // inside the block (see CScriptThread::runLoopKernel).
    bool bareBlock = false;
};

class CScriptRunPlan {
public:
    // The entry of a line of the script (index >= 0), or null for a line outside the plan. The
    // plan must be current (see refresh).
    const ScriptPlanEntry* at(int32_t index) const
    {
        return static_cast<uint32_t>(index) < entries.size() ? &entries[static_cast<uint32_t>(index)] : nullptr;
    }
    const ScriptPlanEntry* data() const { return entries.data(); }
    uint32_t size() const { return static_cast<uint32_t>(entries.size()); }
    // Rebuilds the plan when the lines changed since it was built.
    void refresh(const CScriptLines& lines)
    {
        if (!built || builtFrom != lines.changes())
            build(lines);
    }
    // The programs of the plain functions' bodies (made as their calls first run).
    CScriptBodyPrograms bodies;

private:
    void build(const CScriptLines& lines);
    // Describes the call lines whose functions whole passes can run, then the loops whose passes
    // can run whole (closes: see build).
    void planCalls(const std::vector<int32_t>& closes);
    void planKernels(const std::vector<int32_t>& closes);
    // Marks the bare blocks (see ScriptPlanEntry::bareBlock) among the lines from `from` up to
    // `end` (a loop's body).
    void planBareBlocks(int32_t from, int32_t end, const std::vector<int32_t>& closes);
    // Decodes the names of the declaration lines at the indexes.
    void planDeclarations(const std::vector<int32_t>& declared);
    // Finds the call lines whose functions declare locals on their first body line (see
    // ScriptPlanEntry::calleeLocals).
    void planCalleeLocals();
    // Finds the switch bodies whose case lines all have literal values.
    void planSwitches(const std::vector<int32_t>& closes);
    // Decodes the conditions of the if, while and for lines that are one operation on plain
    // variables (see ScriptPlanEntry::condition).
    void planConditions();

    std::vector<ScriptPlanEntry> entries;
    std::vector<ScriptLoopKernel> kernels;
    std::vector<ScriptKernelCall> calls;
    std::vector<ScriptSwitchTable> switches;
    std::vector<ScriptDeclaration> declarations;
    std::vector<ScriptDirectOperation> conditions;
    uint32_t builtFrom = 0;
    bool built = false;
};

}  // namespace zq
