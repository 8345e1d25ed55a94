#pragma once
// Line execution: runs one compiled line for the current script thread.
//
// Results: 0 done; 3 done, run the next line at once; 4 done, end the slice; 256 runtime error
// (the line's error text says why); 4096 the end of the script was reached.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/support/scriptnames.h"

namespace zq {

class CScript;
class CScriptLine;
class CScriptThread;
class CScriptVar;

enum : int32_t {
    SCRIPT_LINE_DONE = 0,
    SCRIPT_LINE_NEXT_AT_ONCE = 3,
    SCRIPT_LINE_END_SLICE = 4,
    SCRIPT_LINE_TIME_UP = 5,  // made by a slice only
    SCRIPT_LINE_ERROR = 256,
    SCRIPT_LINE_END = 4096
};

// The deepest a thread's blocks and function calls nest: a saved thread keeps its depth as a
// 16-bit count. A block or call beyond it fails its line ("blocks nested too deep...").
inline constexpr int16_t SCRIPT_MAX_BLOCK_DEPTH = 32767;

int32_t scriptExecuteLine(CScriptLine* line);

// A declaration line's names as the run plan decodes them once: each without "[]", and one
// shorter than PADDED that does not begin with '_' also zero-padded, as a stack entry keeps it.
struct ScriptDeclaration {
    static constexpr size_t PADDED = 23;
    struct Name {
        std::string name;
        char padded[PADDED] = {};
        bool shortName = false;
        // The name's form for the search of the innermost block.
        ScriptFoldedName folded;
    };
    std::vector<Name> names;
    // The class operand is an integer literal: its value, read once.
    bool classKnown = false;
    int32_t classIndex = 0;
    // With a known class, at most eight names, every one short and none the same as another:
    // each name's entry tail (the padded name and its storage tag) and folded form, for a block
    // where none of the names can be found yet and the cells go on in one push. Empty otherwise.
    static constexpr size_t FRESH_NAMES = 8;
    std::vector<std::array<char, PADDED + 1>> freshTails;
    std::vector<ScriptFoldedName> freshFolded;
    // Run side, with a known class: what the class table classTable (while it ends at
    // classTableEnd) makes of it: int cells, float cells, or other variables.
    enum : uint8_t { CELLS_UNKNOWN, CELLS_INT, CELLS_FLOAT, CELLS_NONE };
    mutable uint8_t cells = CELLS_UNKNOWN;
    mutable const void* classTable = nullptr;
    mutable int32_t classTableEnd = 0;
};
// With a known class: whether the declaration makes int cells, float cells or neither
// (CELLS_NONE) in a block of the thread.
uint8_t scriptDeclaredCells(const CScriptThread* thread, const ScriptDeclaration& declaration);

// Statements that do nothing when they run (their work was done by the compiler).
bool scriptStatementDoesNothing(int32_t commandCode);

// The block statements as scriptExecuteLine runs them, for the thread's line loop: opens a block
// with a marker of the kind and value (a plain block or a loop body), closes the innermost block.
int32_t scriptOpenBlock(CScriptThread* thread, CScriptLine* line, uint16_t kind, int32_t value);
int32_t scriptCloseBlock(CScriptThread* thread, CScriptLine* line);
// Any other statement (not a command call) as scriptExecuteLine runs it, for the thread.
int32_t scriptExecuteStatement(CScriptThread* thread, CScriptLine* line);
// A return statement as scriptExecuteStatement runs it: the plain blocks above the call's frame
// go the short way first.
int32_t scriptReturn(CScriptThread* thread);
// A function body's closing line as scriptCloseBlock runs it: the call's frame, when it is
// innermost, goes at once.
int32_t scriptCloseFrame(CScriptThread* thread, CScriptLine* line);
// A declaration line with its names decoded by the run plan: the statement's effects.
int32_t scriptDeclare(CScriptThread* thread, CScriptLine* line, const ScriptDeclaration& declaration);

// Moves the thread past the block that follows its current line. The next line must open a
// block, else the library error "jumpOverBlock() called at non-blockopen - instruction..." is
// raised and the result is false.
bool scriptJumpOverBlock(CScriptThread* thread);

// Sets up the call of a script function on the target thread (call: the definition's line index
// in operand 0, the arguments after it). With inherit (a new thread), the target first receives
// references to the current thread's top-level variables. False (with the error on the call
// line) when the target's blocks and calls already nest SCRIPT_MAX_BLOCK_DEPTH deep.
bool scriptCallFunction(CScriptLine* call, CScriptThread* target, bool inherit);
// A loop whose passes call the same function may keep its frame on the stack from one call to
// the next (see CScriptThread::runLoopKernel): the function's closing brace leaves its effects
// waiting, and the next call writes only its arguments' values into the frame's cells. What the
// calls need of such a frame: its cells, and the variables its arguments read.
struct ScriptStayingFrame {
    static constexpr int32_t MAX_CELLS = 8;
    // How a call writes a cell: the number written in the call, a plain variable's value as the
    // parameter takes it, nothing (a reference bound to a plain variable stays bound to it), or
    // as the plan reads the argument (a variable that is itself a reference).
    // EVALUATE: an expression of literals and top-level variables that cannot fail, evaluated as
    // the call's arguments are. OPERATION: a division or remainder of top-level variables read
    // straight from the stack; a divisor it leaves to the expression takes the frame down and the
    // call the general way. OBJECT: a reference bound to a top-level variable of another kind (a
    // script-class object, a string), whose value is read as the call's arguments read it.
    enum Write : uint8_t {
        SET_INT,
        SET_FLOAT,
        INT_TO_INT,
        INT_TO_FLOAT,
        FLOAT_TO_INT,
        FLOAT_TO_FLOAT,
        KEEP,
        READ,
        EVALUATE,
        OPERATION,
        OBJECT
    };
    struct Cell {
        // The top-level variable the argument reads (null for a number).
        CScriptVar* source = nullptr;
        union {
            int32_t i;
            float f;
        } number{};
        Write write = KEEP;
    };
    // The call's plan the frame was made by (its line's CScriptLine::CallPlan, a nested type
    // this header does not see).
    const void* plan = nullptr;
    int32_t cellCount = 0;
    // The stack's count with the frame on it, and the top-level generation the sources belong to.
    int32_t stackCount = 0;
    uint64_t generation = 0;
    // The frame's cells, and how each is written; after them the cells of the locals the body's
    // first lines declare (localCount), which a call into the frame sets to 0 as the
    // declarations would make them.
    CScriptVar* vars[2 * MAX_CELLS] = {};
    Cell cells[MAX_CELLS];
    int32_t localCount = 0;
};
// At the function's closing brace: true when the frame may stay, described in frame: the call's
// current plan of direct steps made it, its arguments read nothing but numbers and top-level
// variables (which stay where they are while the frame stays), and the frame stands as it was
// made. With known (frame described by an earlier call of this loop), only whether it still
// stands as it was.
// locals: the names the body's first lines declare (see ScriptKernelCall::leadingLocals), whose
// cells stand above the parameters' and stay with them.
bool scriptFrameMayStay(CScriptLine* call, CScriptThread* thread, ScriptStayingFrame& frame, bool known,
                        int32_t locals = 0);
// The call made again into the frame that stayed: each argument read as its plan says and its
// value written into the parameter's cell. False when an argument is not what the plan expects,
// the top-level variables changed or a reference argument names another variable: the frame must
// then be taken down and the call made anew (the values written so far go with the frame).
bool scriptCallInStayingFrame(const ScriptStayingFrame& frame, CScriptThread* thread);
// Takes a frame that stayed down as the function's closing brace does, without its jump.
void scriptTakeDownFrame(CScriptThread* thread);
// Whether calls keep and follow a plan on their line (the default) or look every step up again;
// both ways have the same effects (the tests compare them).
void scriptUseCallPlans(bool use);

// Runs a command or function call embedded in an operand; a failure is noted as below.
void scriptRunEmbeddedLine(CScriptLine* line);

// A command embedded in an operand (a call inside an expression) failed: its error is kept
// until the thread step that runs the outer line takes it, and the outer line fails with it.
void scriptNoteEmbeddedError(const CScriptLine* line);
// Takes the first error noted since the last call; false when there is none.
bool scriptTakeEmbeddedError(std::string& text);
inline bool scriptEmbeddedErrorPending()
{
    return CScriptParamScriptLine::embeddedErrorPending;
}

// Milliseconds until the thread's slot of the script's balanced sleep cycle.
int32_t scriptBalancedSleepDelay(const CScript* script, uint32_t threadId);

}  // namespace zq
