#pragma once
// CScriptExpressionProgram: an expression tree flattened once into one list of instructions over
// an accumulator and a small value stack, run in one loop. Nested expressions are inlined,
// literals are read in place, plain variables through registers (their stack positions resolved
// when the program starts and again after a call or the tree's code, or, for a program of
// top-level variables only, kept from run to run while the stack's top level stays; a plain int
// or float is read and written in place), every other operand (a call, a variable with an access
// path) through its operand; the plain operators and the simple assignments run inline and
// everything else (errors included) takes the tree's own operator code, so the result is exactly
// the tree's.
//
// An expression of variables without access paths, elements of arrays named by one plain index,
// members named by a path of members, calls of value methods on plain variables (see
// methodOperand), literals and nested expressions, joined by the plain operators and the simple
// assignments to its first operand, gets a second, typed form: one
// operation per step with its operator and its operands' places folded into its kind, dispatched
// from the end of the one before. Its nested expressions keep no values: those are read only by a
// second evaluation of an expression that ended without its value (after an error at the top), by
// ".." lists and by the tree's other assignment forms, and a typed form has none of them (an
// operation at the top that may fail, a division by a variable, leaves the expression to the
// general form). A typed form runs while its variables are on the stack (and the variable of a
// "variable = (expression)" at the top is no variable of another type, which the tree reads
// first), the general form otherwise. The variables of a program of locals only (a function's
// parameters and variables) are read in place on the stack, found by their distance from its top;
// those of a program of locals and top-level variables as well, the top-level ones by their
// position from the stack's first entry.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "zqscript_lib/program/scriptcommandset.h"

namespace zq {

class CScriptParam;
class CScriptParamExpression;
class CScriptParamScriptLine;
class CScriptParamVar;
class CScriptVar;
class CScriptVars;

class CScriptExpressionProgram {
public:
    // The program of the expression read as an integer (float: as a float).
    CScriptExpressionProgram(CScriptParamExpression* root, bool asFloat);

    // One indirect call to the form picked when the program was made.
    int32_t runInt() const { return intEntry(*this); }
    float runFloat() const { return floatEntry(*this); }
    // Made for the tree as it stood: the ends of its operand and operator lists that still match
    // say the program is current (every operand or operator added or removed moves an end; a list
    // moved to new storage leaves its old end behind).
    bool matches(const void* operandsEnd, const void* operatorsEnd) const
    {
        return operandsEnd == operands && operatorsEnd == operators;
    }

    // Programs made while this is off keep to the general form (tests compare the two).
    static void setTypedForms(bool on) { s_typedForms = on; }
    bool hasTypedForm() const { return !typed.empty(); }

private:
    friend class CScriptLoopProgram;
    static constexpr int32_t kNoRegister = -1;

    enum Kind : uint8_t {
        // acc = the operand (LOAD) or acc = acc <op> operand (APPLY), in integer (I) or float (F).
        LOAD_I_CONST,
        LOAD_I_VAR,
        LOAD_I_OPERAND,
        APPLY_I_CONST,
        APPLY_I_VAR,
        APPLY_I_OPERAND,
        LOAD_I_VAR_APPLY_CONST,  // acc = variable a <op> literal b (the literal is the next slot)
        LOAD_I_VAR_APPLY_VAR,    // acc = variable a <op> variable b (the next slot)
        LOAD_F_CONST,
        LOAD_F_VAR,
        LOAD_F_OPERAND,
        APPLY_F_CONST,
        APPLY_F_VAR,
        APPLY_F_OPERAND,
        LOAD_F_VAR_APPLY_CONST,  // acc = variable a <op> literal f
        LOAD_F_VAR_APPLY_VAR,    // acc = variable a <op> variable b
        // A nested expression as an operand (ENTER) or as the first operand (ENTER_LOAD) of an
        // integer (float) expression: ENTER saves the accumulator; a nested expression that
        // already has its value in this line is read and its code skipped (jump to a).
        ENTER_I,
        ENTER_F,
        ENTER_LOAD_I,
        ENTER_LOAD_F,
        // A nested expression ends (its not/bit-not flags and its cached value), its value taken
        // to the enclosing expression's arithmetic (float to integer when they differ); LEAVE
        // restores the saved accumulator and applies op with the nested value as operand.
        LEAVE_I_IN_I,
        LEAVE_F_IN_I,
        LEAVE_F_IN_F,
        FINISH_I,
        FINISH_F,
        FINISH_F_IN_I,
        // "variable = (nested expression)" at the top: BEGIN reads a variable of another type as
        // the tree would (a plain one needs no read), the nested expression loads, END assigns
        // and ends the expression.
        ASSIGN_BEGIN_I,
        ASSIGN_BEGIN_F,
        ASSIGN_END_I,
        ASSIGN_END_F,
        END,
    };

    struct Instruction {
        Kind kind;
        uint8_t op = 0xff;    // the operator code of an APPLY, ENTER or LEAVE (0xff: none)
        uint32_t slot = 0;    // the operand's slot in owner
        int32_t a = 0;        // a literal, a variable's register, or a jump target
        int32_t b = 0;        // the literal (register) of LOAD_I_VAR_APPLY_CONST (_VAR)
        float f = 0.0f;       // a float literal
        int32_t first = -1;   // the register of owner's first operand when it is a plain variable
        int32_t fail = 0;     // where an error in owner's evaluation goes on: owner's closing instruction
        CScriptParamExpression* owner = nullptr;
        CScriptParamExpression* nested = nullptr;  // ENTER, LEAVE, FINISH
        bool inlineNested = false;  // ENTER: the nested expression is the next instruction alone
        // An operand that names an element of an array variable by one index (see elementOperand):
        // the reference and the register of its array variable; the same for owner's first operand.
        CScriptParamVar* element = nullptr;
        int32_t elementRegister = kNoRegister;
        CScriptParamVar* firstElement = nullptr;
        int32_t firstElementRegister = kNoRegister;
        // The register of the element's index when that is a plain variable alone or with an
        // integer literal added or subtracted (the literal added, as the index adds it).
        int32_t indexRegister = kNoRegister;
        int32_t firstIndexRegister = kNoRegister;
        int32_t indexAdded = 0;
        int32_t firstIndexAdded = 0;
        // An operand that calls a value method (see methodOperand): the call and its command's
        // callback; elementRegister is the register of its receiver.
        CScriptParamScriptLine* call = nullptr;
        ScriptCommandCallback callback = nullptr;
    };

    union Value {
        int32_t i;
        float f;
    };

    static uint32_t rightSlot(const Instruction& ins);
    // The instruction's operator as the tree applies it, with owner's operand of rightSlot as
    // right side.
    static bool applyIntSlow(const Instruction& ins, int32_t& left, int32_t b);
    static bool applyFloatSlow(const Instruction& ins, float& left, float b);
    static int32_t operandInt(const Instruction& ins, uint32_t slot);
    static float operandFloat(const Instruction& ins, uint32_t slot);
    // Variables are read through registers: vars[k] is the variable at varPositions[k].
    void resolveVars(CScriptVar** vars) const;
    // The registers of a program that reads top-level variables only, kept from one run to the
    // next while the running stack's top-level generation stays; null when they cannot be kept
    // (a local, no running stack, a position outside the stack's top level).
    CScriptVar** keptRegisters() const;
    CScriptVar** keepRegisters(const CScriptVars* running) const;
    int32_t varInt(CScriptVar** vars, const Instruction& ins, int32_t reg, uint32_t slot) const;
    float varFloat(CScriptVar** vars, const Instruction& ins, int32_t reg, uint32_t slot) const;
    bool applyInt(CScriptVar** vars, const Instruction& ins, int32_t& acc, int32_t b) const;
    bool applyFloat(CScriptVar** vars, const Instruction& ins, float& acc, float b) const;
    static int32_t varIntOther(CScriptVar* var);
    static float varFloatOther(CScriptVar* var);

    static void finishInt(CScriptParamExpression* expression, int32_t& acc, bool& aborted);
    static void finishFloat(CScriptParamExpression* expression, float& acc, bool& aborted);

    // Appends the closing instruction of an expression whose code starts at begin.
    void close(CScriptParamExpression* expression, size_t begin, const Instruction& closing);
    void emitExpression(CScriptParamExpression* expression, bool asFloat, int32_t depth);
    void emitOperand(CScriptParamExpression* owner, size_t index, bool asFloat, bool load, int32_t depth);
    void fuseRootAssignment(CScriptParamExpression* root, bool asFloat);
    // Runs the program: its result, an integer or a float as the program was made.
    Value run() const;
    Value runOnHeap() const;
    // vars: the registers, resolved.
    Value runWith(Value* stack, CScriptVar** vars) const;
    int32_t fusedInt(CScriptVar** vars, const Instruction& ins, CScriptParamExpression* expression) const;
    float fusedFloat(CScriptVar** vars, const Instruction& ins, CScriptParamExpression* expression) const;
    static constexpr int32_t kLocalStack = 32;
    static constexpr size_t kLocalVars = 16;
    // The program of "variable <op> literal" or "variable <op> variable" ("i < 10", "i++",
    // "i < n"), without the run loop.
    int32_t runSingleInt() const;
    int32_t runSingleIntAny() const;
    float runSingleFloat() const;

    int32_t registerOf(int32_t stored);

    // One operation of the typed form: its kind names the shape (where the operands come from and
    // where the result goes) and the operator.
    struct TypedOp {
        uint16_t kind = 0;
        uint8_t op = 0xff;  // the operator code, for the tree's error on a zero divisor
        int32_t a = 0;      // a register
        int32_t b = 0;      // a second register
        union {
            int32_t i;
            float f;
        } literal{0};
        int32_t first = kNoRegister;  // the register an assignment writes
        int32_t fail = -1;            // where the evaluation goes on after an error (-1: none)
        CScriptParamExpression* owner = nullptr;
        // An element operation: the reference (a names its array variable's register, b its index's
        // when that is a plain variable alone or with literal.i added, else kNoRegister) and its
        // index.
        // A call of a value method: the call and its command's callback in their place (a: its
        // receiver's register).
        union {
            CScriptParamVar* element = nullptr;
            CScriptParamScriptLine* call;
        };
        union {
            CScriptParamExpression* index = nullptr;
            ScriptCommandCallback callback;
        };
    };
    // The reference of an operand that names an element of an array variable by one index whose
    // expression reads literals and plain variables only (nothing in it changes the stack), else
    // null.
    static CScriptParamVar* elementOperand(CScriptParam* param);
    // The reference of an operand that names a member of a class instance by a path of members
    // alone ("b.x", "b.pos.x"), else null. Its operations are the element ones without an index
    // (TypedOp::index null): the member reached from the variable in register a, a plain int or
    // float in place, anything else as the reference reads and writes it.
    static CScriptParamVar* memberOperand(CScriptParam* param);
    // The call of an operand that calls a value method (a command marked RF_VALUE, which changes
    // nothing but its receiver's value) on a receiver that is a plain variable, with arguments
    // that read literals, texts and variables only (nothing in them calls or changes the stack),
    // else null; callback: its command's callback. Its operations read the value as the operand
    // gives it: the cached one, or the command called straight with the variable in register a.
    static bool plainExpression(CScriptParamExpression* expression, int32_t depth);
    static bool plainArgument(CScriptParam* param);
    // An argument that reads literals, texts and top-level variables alone. The command finds a
    // variable by its stack position, and a loop program leaves the markers of the loop's blocks
    // off the stack: a variable found by its distance from the top would be another one.
    static bool topLevelArgument(CScriptParam* param, int32_t depth = 0);
    static CScriptParamScriptLine* methodOperand(CScriptParam* param, ScriptCommandCallback& callback);
    // An element read as the operand reads it (a plain element of the arithmetic in place) and a
    // simple assignment to owner's first operand as the tree makes it (the element written in
    // place while its index keeps its value); var: the array variable's register.
    // The float accumulator and right side (af, bf) go through and come back, so that the run
    // loops keep them in machine registers (an int value has 8 bytes of its own, so that it comes
    // back in a register of its own rather than packed with a float through memory).
    struct ElementInt {
        int32_t value;
        int32_t unused = 0;
        float af;
        float bf;
    };
    struct ElementFloat {
        float value;
        float af;
        float bf;
    };
    // The element's index as its expression gives it (indexVar: the plain variable alone in it).
    static int32_t elementIndex(const TypedOp& op, CScriptVar* indexVar);
    // The register of the plain variable an index reads alone or with an integer literal added or
    // subtracted (no flags, integer arithmetic; added: what it adds), else kNoRegister.
    int32_t plainIndexRegister(CScriptParamVar* element, int32_t& added);
    static ElementInt elementInt(const TypedOp& op, CScriptVar* var, CScriptVar* indexVar, float af, float bf);
    static ElementFloat elementFloat(const TypedOp& op, CScriptVar* var, CScriptVar* indexVar, float af, float bf);
    static ElementInt methodInt(const TypedOp& op, CScriptVar* receiver, float af, float bf);
    static ElementFloat methodFloat(const TypedOp& op, CScriptVar* receiver, float af, float bf);
    static ElementInt setElementInt(const TypedOp& op, CScriptVar* var, int32_t b, float af, float bf);
    static ElementFloat setElementFloat(const TypedOp& op, CScriptVar* var, float b, float af, float bf);
    // Translates the general form into the typed one; false (nothing made) when some part of it
    // has no typed form.
    bool buildTyped(CScriptParamExpression* root);
    bool translate(CScriptParamExpression* root, size_t& at, std::vector<int32_t>& resume);
    void emitFlags(CScriptParamExpression* expression, bool asFloat);
    // The registers for a typed run (kept or resolved into local), null when the general form must
    // run: a variable outside the stack.
    CScriptVar** typedRegisters(CScriptVar** local) const;
    CScriptVar** resolveTypedRegisters(CScriptVar** local) const;
    CScriptVar** resolveSingleRegisters(CScriptVar** local) const;
    CScriptVar** singleRegisters(CScriptVar** local) const;
    const char* frameRegisters() const;
    static void keepValue(CScriptParamExpression* root, int32_t value);
    static void keepValue(CScriptParamExpression* root, float value);
    static constexpr size_t kSingleVars = 2;
    // The typed form's value (the general form's when the typed one cannot run).
    // Mixed: a program of locals and top-level variables (see mixedPlaces).
    template <bool Mixed>
    Value runTyped() const;
    Value runGeneral() const;
    // A typed form of one operation and its end ("i < 10", "i++", "x * 0.5"): no run loop.
    int32_t runTypedSingleInt() const;
    float runTypedSingleFloat() const;
    template <typename T>
    T runTypedSingleAs() const;
    // The same for one operator on kept plain variables of the arithmetic T, a function of its own
    // per operator (anything else goes on as runTypedSingle*). RIGHT_VAR: a variable on the right,
    // else the literal; SET: an assignment to the first operand.
    template <typename T, int32_t OP, bool RIGHT_VAR, bool SET>
    static T single(const CScriptExpressionProgram& program);
    void pickSingle();
    // The entries of runInt and runFloat: the form the program runs in.
    void pickEntries();
    static int32_t entryGeneralInt(const CScriptExpressionProgram& program);
    static float entryGeneralFloat(const CScriptExpressionProgram& program);
    static int32_t entryTypedInt(const CScriptExpressionProgram& program);
    static float entryTypedFloat(const CScriptExpressionProgram& program);
    static int32_t entryTypedMixedInt(const CScriptExpressionProgram& program);
    static float entryTypedMixedFloat(const CScriptExpressionProgram& program);
    static int32_t entryTypedSingleInt(const CScriptExpressionProgram& program);
    // A method call alone (see methodOnly).
    Value runMethodOnly() const;
    static int32_t entryMethodInt(const CScriptExpressionProgram& program);
    static float entryMethodFloat(const CScriptExpressionProgram& program);
    static float entryTypedSingleFloat(const CScriptExpressionProgram& program);
    // The general form, when the typed one cannot run.
    int32_t runGeneralInt() const;
    float runGeneralFloat() const;
    struct IntOutcome {
        int32_t value;
        bool ok;
    };
    struct FloatOutcome {
        float value;
        bool ok;
    };
    static IntOutcome failInt(const TypedOp& op, int32_t left, int32_t b);
    static FloatOutcome failFloat(const TypedOp& op, float left, float b);

    // typed as runTyped runs it: its registers (a, b, first) as byte offsets from the register
    // base, the register file or, for a program of locals only, the running stack's topmost
    // entry (see frameLocals).
    void makeTypedRun();

    static inline bool s_typedForms = true;
    std::vector<TypedOp> typed;
    std::vector<TypedOp> typedRun;
    int32_t touchRegister = kNoRegister;
    int32_t touchOffset = 0;  // touchRegister's offset in typedRun
    // Every variable is a local (a parameter or a variable of the running frame, found by its
    // distance from the stack's top): the typed form reads them in place on the stack while it
    // holds more entries than frameReach, the largest distance.
    bool frameLocals = false;
    // Locals and top-level variables (more than one operation): both are read in place, a local
    // below the stack's topmost entry, a top-level variable above its first, while the stack holds
    // more entries than frameReach, the largest distance or top-level position.
    bool mixedPlaces = false;
    int32_t frameReach = 0;
    bool typedSingle = false;
    // The typed form is a value method's call alone and the end: no run loop.
    bool methodOnly = false;
    int32_t (*intEntry)(const CScriptExpressionProgram&) = &entryGeneralInt;
    float (*floatEntry)(const CScriptExpressionProgram&) = &entryGeneralFloat;

    std::vector<Instruction> code;
    // The stored stack positions of the plain variables the program reads, one per register.
    std::vector<int32_t> varPositions;
    mutable std::vector<CScriptVar*> kept;
    mutable uint64_t keptGeneration = 0;
    bool allTopLevel = false;
    bool onHeap = false;
    bool floatResult = false;
    bool singleInt = false;
    bool singleFloat = false;
    int32_t maxStack = 0;
    int32_t stackDepth = 0;
    const void* operands = nullptr;
    const void* operators = nullptr;
};

// A for or while loop whose lines (the initialisation, the step, the condition and a body of
// expressions, or of expressions, ifs, elses, break, continue and switches over literal cases)
// all have typed forms, joined into one program: the initialisation or the step, the condition as
// a compare and a jump out, the body's lines one after the other with their forward jumps, and a
// jump back, over one register file of plain variables and arrays resolved once per run (a
// variable of another type leaves the run to the lines). It runs whole passes up to a budget and
// stops at the start of a line that would divide by zero or read or write an element it cannot
// (outside the array, of another type), before that line wrote anything, so that the line runs
// again through its expression. Positions count lines within a pass as the thread does: the loop line 0, the
// body's open 1, the body's lines from 2.
class CScriptLoopProgram {
public:
    // A line of the body at its position: an expression, an if's condition (a false one goes on
    // at the line at target), an else (goes on at target), a break or a continue. Block lines that
    // do nothing in a whole pass are left out; they count as lines all the same.
    // A switch body's open takes the value of its expression (SWITCH), its close drops it
    // (SWITCH_END); a case line among literal cases (CASE) finds the first case from its own on
    // that matches the innermost switch's value by a sorted search.
    struct BodyLine {
        // A loop inside the body: its line (LOOP: init, step and expression its condition, target
        // the line after its body), its body's close (LOOP_END: goes back to the loop line at
        // target); a break or continue inside it leaves or goes round that loop (target: its line).
        enum Kind : uint8_t { EXPRESSION, IF, JUMP, BREAK, CONTINUE, SWITCH, SWITCH_END, CASE, DECLARE, LOOP, LOOP_END };
        CScriptParamExpression* expression = nullptr;
        int32_t position = 0;
        Kind kind = EXPRESSION;
        int32_t target = 0;
        CScriptParamExpression* init = nullptr;
        CScriptParamExpression* step = nullptr;
        // In a program with locals: the body's locals declared before the line, and what lies
        // above the body's marker where the line reads the stack by its distance from the top,
        // bottom first: the markers of the blocks the line is in (-1) and the locals declared in
        // them or at the body's level, still there (their numbers). DECLARE: its locals are
        // localsBefore to localsBefore + declared - 1, floats when declaresFloat.
        int32_t localsBefore = 0;
        int32_t depth = 0;
        std::vector<int32_t> above;
        int32_t declared = 0;
        bool declaresFloat = false;
        // CASE: the (value, case) pairs of the switch's cases in ascending order, this line's
        // case, and the lines where the cases from it on go on when they match (the line after
        // each case line), then where no match goes on.
        const std::vector<std::pair<int32_t, int32_t>>* caseValues = nullptr;
        int32_t caseFrom = 0;
        std::vector<int32_t> caseTargets;
    };
    // The most switches a counted program's pass is in at once.
    static constexpr int32_t MAX_SWITCHES = 16;
    // The program of the loop, or null when some line has no typed form, the condition could
    // stop or a line writes before a point where it could stop. init and step may be null.
    // passLines: 0 for a body of expressions alone (every pass runs all its lines); for a body
    // with ifs and elses, the lines of a pass that runs every line (the loop line to the body's
    // close): its passes are counted by the lines they run (see run).
    // withLocals: the body's marker is left off the stack while passes run (the loop line and
    // the body's lines read variables by their distance from the stack's top, the body declares
    // int and float locals at its own level): the body's lines read the stack as it stands at
    // the loop line, the locals are the caller's cells (see run), which a declaration sets to 0.
    static std::unique_ptr<CScriptLoopProgram> make(CScriptParamExpression* init, CScriptParamExpression* step,
                                                    CScriptParamExpression* condition,
                                                    const std::vector<BodyLine>& body, int32_t passLines = 0,
                                                    bool withLocals = false);
    // The passes are counted by their lines (a body with ifs and elses).
    bool counted() const { return passLines > 0; }
    // The most locals a program with locals declares in its body.
    static constexpr int32_t MAX_LOCALS = 16;
    // A program with locals: its locals, in the order the body declares them.
    struct Local {
        bool isFloat = false;
        // The body line that declares it.
        int32_t position = 0;
    };
    bool hasLocals() const { return withLocals; }
    const std::vector<Local>& localList() const { return locals; }

    // Every line's program is still the one joined.
    bool current() const;

    enum End : uint8_t {
        BUDGET,   // passes reached the budget
        LEFT,     // the condition let the loop go (in pass `passes`)
        STOPPED,  // stopped before the line at `position` of pass `passes` (or it threw there)
        ERRED,    // the line at `position` ran, and a method it called failed (see hasCalls)
    };
    // Where a run stands: the passes gone round, the line (0: the loop line's initialisation or
    // step, 1: its condition, from 2: the body's lines) that runs now.
    // A counted program also gives the lines of the passes gone round and the lines of the pass
    // under way its jumps skipped so far (the lines before position that did not run).
    struct Progress {
        int32_t passes = 0;
        int32_t position = 0;
        int32_t lines = 0;
        int32_t skipped = 0;
        // LEFT: the lines of the pass that left the loop (the loop line, or the pass up to a break).
        int32_t leave = 1;
        // STOPPED: the values of the switches the line is in, innermost last.
        int32_t switches = 0;
        int32_t switchValues[MAX_SWITCHES] = {};
        // STOPPED at a loop line inside the body: it goes round (runs its step), else it starts.
        bool returning = false;
        // A loop inside the body went round (its lines count again): the pass jumped.
        bool wentBack = false;
        // ERRED at an if: its condition was false (the line jumps past its block).
        bool jumps = false;
    };
    // Expressions and ifs of the body (not those in a loop inside it) may call value methods: each
    // such line runs whole, and where a call failed the run ends after it (ERRED) with the error
    // noted for the line, as the line leaves it. Such a program takes the cached-value flags
    // (see run) also when its passes are not counted, as its calls' arguments keep their values.
    bool hasCalls() const { return calls; }
    // Runs up to budget passes (budget > 0); returning: the loop line runs its step, else its
    // initialisation, first. It raises no error (progress.position is set when it stops).
    // A counted program takes as budget the lines the grant has left (more than passLines) and
    // runs passes while more than passLines are left after them; it clears the cached-value flags
    // from resetBegin to resetEnd (four at a time) as each pass after the first begins.
    // A program with locals reads and writes them in localCells (one plain int or float per
    // local, as localList says). A program with calls clears the flags as each pass after the
    // first begins also when its passes are not counted.
    End run(bool returning, int32_t budget, Progress& progress, bool* const* resetBegin = nullptr,
            bool* const* resetEnd = nullptr, CScriptVar* const* localCells = nullptr) const;
    // After a run, with every cached-value flag of the loop's lines cleared: the expressions that
    // ran in the pass under way (up to, not including, the line at position) keep their values
    // again, as they did when they ran; initRan: that pass ran the initialisation.
    void keepRanValues(bool initRan, int32_t position) const;

private:
    static constexpr size_t kMaxRegisters = 64;
    struct Line {
        CScriptParamExpression* expression = nullptr;
        const CScriptExpressionProgram* program = nullptr;
        bool asFloat = false;
        int32_t position = 0;
        // Where the line's register block starts in the register file.
        int32_t registers = 0;
        // A body line of a program with locals (see BodyLine), while the program is made.
        const std::vector<int32_t>* above = nullptr;
        // A loop's condition: nothing in it may stop (the line's initialisation or step ran).
        bool condition = false;
        // The line may call value methods (see hasCalls).
        bool callsAllowed = false;
    };
    bool join(const Line& line);
    // The register file as the lines' programs would resolve their registers now (the locals in
    // localCells); false when a variable is not one the program can run with.
    [[gnu::noinline]] bool resolve(CScriptVar** file, CScriptVar* const* localCells) const;
    // Appends an operation of the line at position.
    void push(const CScriptExpressionProgram::TypedOp& op, int32_t position, bool returning = false);

    std::vector<Line> lines;  // init (if any), step (if any), condition, the body's lines
    // The lines' operations one after the other, their registers moved to the lines' blocks of
    // the one register file; opPositions[k]: the position of the line of ops[k].
    std::vector<CScriptExpressionProgram::TypedOp> ops;
    std::vector<int32_t> opPositions;
    // Whether an operation is part of a loop line's step (where it stops, that line goes round).
    std::vector<uint8_t> opReturning;
    std::vector<int32_t> varPositions;
    // The local a register reads (a program with locals), or -1 for a variable of the stack.
    std::vector<int32_t> registerLocals;
    std::vector<Local> locals;
    // Where the locals' cells lie in the register file while the program runs.
    size_t localBase = 0;
    bool withLocals = false;
    bool calls = false;
    // How the operations use each register: a variable read or written, an array whose elements
    // are read or written, a method's receiver (a register used as an array or a receiver alone
    // may hold a variable of another type).
    static constexpr uint8_t USED_AS_VALUE = 1;
    static constexpr uint8_t USED_AS_ARRAY = 2;
    // The receiver of a method call: any variable (the command reads it its own way).
    static constexpr uint8_t USED_AS_RECEIVER = 4;
    std::vector<uint8_t> registerUses;
    // The case lines' searches (a CASE operation's a), their targets as operations.
    struct CaseJump {
        const std::vector<std::pair<int32_t, int32_t>>* values = nullptr;
        int32_t from = 0;
        int32_t count = 0;  // the cases from `from` on
        // For the case from + k that matches (k < count), or no match (k == count): the operation
        // to go on at and the lines skipped.
        std::vector<int32_t> ops;
        std::vector<int32_t> skipped;
    };
    std::vector<CaseJump> caseJumps;
    size_t entryInit = 0;
    size_t entryStep = 0;
    int32_t passLines = 0;
    bool hasInit = false;
    bool hasStep = false;
};

}  // namespace zq
