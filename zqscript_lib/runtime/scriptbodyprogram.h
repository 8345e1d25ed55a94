#pragma once
// CScriptBodyPrograms: the bodies of a script's plain functions, each compiled once into a typed
// program over a light frame, so that a call of such a function from the line loop runs its whole
// call tree without the variable stack.
//
// A function is plain when its parameters are ints and floats by value or by reference to an int
// or float, and every body line is a declaration of int or float locals, an expression of plain
// variables, literals and nested expressions (an assignment only at the top), an if or else with
// its block, a plain block, a return, the closing brace, or a line that calls a plain function
// and nothing else. Every parameter and local is a cell of the light frame, found by its place
// when the program is made; a reference is a cell of a caller's light frame or a variable of the
// stack's top level (or one the first call's reference stood for).
//
// The light frames count lines exactly as the lines one by one count them. Wherever a line could
// not run as the program runs it (the grant's last line, a zero divisor, the nesting limit), the
// variable stack is first made as the lines one by one would have left it before that line: the
// frames with their markers and return lines, their cells and references, the locals declared so
// far and the blocks open. The line loop then runs that line its own way.

#include <cstdint>
#include <memory>
#include <vector>

namespace zq {

class CScriptThread;
class CScriptVar;
struct ScriptPlanEntry;

namespace bodyprogram {
struct Program;
struct Global;
// A cell of a light frame: an int, a float, or a reference (a cell's index in the light stack, or
// a variable outside the light frames).
struct Cell {
    union {
        int32_t i;
        float f;
        int32_t ref;
    };
    CScriptVar* real;
};
}  // namespace bodyprogram

class CScriptBodyPrograms {
public:
    CScriptBodyPrograms();
    ~CScriptBodyPrograms();
    CScriptBodyPrograms(const CScriptBodyPrograms&) = delete;
    CScriptBodyPrograms& operator=(const CScriptBodyPrograms&) = delete;

    // Forgets every program (the plan's lines changed).
    void clear();

    // After the call line at callLine (a line whose only work is one call of a script function)
    // ran and entered the function's body with a new frame: when the function is plain, its
    // frame leaves the stack and the call tree runs in light frames, line after line, while the
    // countdown of granted lines has more than one line left. Lines run are counted in executed
    // and taken off the countdown. True when it ran: the thread stands before its next line, as
    // the lines one by one leave it (at the line after the call, or at a line inside the tree
    // with the stack made again). False with nothing changed otherwise.
    bool run(CScriptThread* thread, const ScriptPlanEntry* entries, uint32_t count, int32_t callLine,
             int32_t& countdown, uint64_t& executed);

    // Call trees run so far by the programs (tests).
    static uint64_t treesRun() { return s_trees; }

    // A loop's whole passes may run the calls of a straight function (see ScriptKernelCall) as
    // its program over a light frame of their own: the function defined at the line when it is
    // plain, its lines declarations of paramCells + locals cells first, then expressions of float
    // arithmetic and lines that do nothing, and every top-level variable its program reads is a
    // plain int or float now (read through the table made here, good while the stack's top level
    // stays as it is). Null otherwise.
    const bodyprogram::Program* straightProgram(CScriptThread* thread, const ScriptPlanEntry* entries, uint32_t count,
                                                int32_t definition, int32_t paramCells, int32_t locals);
    // The cells of such a program's light frame: its parameters' then its locals'.
    static constexpr int32_t MAX_STRAIGHT_CELLS = 16;
    // The kind of a straight program's cell k (a parameter's, then a local's): CScriptVar::CELL_INT,
    // CELL_FLOAT or CELL_REF (to an int when refToInt).
    static uint8_t straightCell(const bodyprogram::Program& program, int32_t k, bool& refToInt);
    // Runs a straight program's lines over cells whose parameters the call has set (a reference's
    // real target given): -1 when the closing brace was reached, else the line (an index of the
    // plan) it stopped before, which would raise an error (nothing of that line written; the
    // cells hold what the lines before it left).
    int32_t runStraight(const bodyprogram::Program& program, bodyprogram::Cell* cells) const;
    // Calls run so by loops' passes (tests).
    static uint64_t straightCallsRun() { return s_straightCalls; }
    static void countStraightCall() { ++s_straightCalls; }

private:
    // The program of the function defined at the line, or null.
    const bodyprogram::Program* programFor(CScriptThread* thread, const ScriptPlanEntry* entries, uint32_t count,
                                           int32_t definition);
    void build(CScriptThread* thread, const ScriptPlanEntry* entries, uint32_t count, int32_t definition);

    std::vector<std::unique_ptr<bodyprogram::Program>> programs;
    // By definition line: -1 not looked at, -2 none, -3 being made, else the program's index.
    std::vector<int32_t> byDefinition;
    // The top-level variables the programs read.
    std::vector<bodyprogram::Global> globals;
    uint64_t stamp = 0;
    // The top-level variables as straightProgram found them.
    std::vector<bodyprogram::Global> straightGlobals;
    static inline uint64_t s_trees = 0;
    static inline uint64_t s_straightCalls = 0;
};

}  // namespace zq
