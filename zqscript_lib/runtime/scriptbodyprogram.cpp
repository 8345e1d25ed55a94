// Function bodies run as typed programs over light frames (see scriptbodyprogram.h).

#include "zqscript_lib/runtime/scriptbodyprogram.h"

#include <climits>
#include <cmath>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "zqscript_lib/program/scriptdirectoperation.h"
#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/program/scriptoperators.h"
#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/runtime/scriptexecute.h"
#include "zqscript_lib/runtime/scriptrunplan.h"
#include "zqscript_lib/runtime/scriptthread.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/values/scriptclasses.h"
#include "zqscript_lib/values/scriptvarblock.h"
#include "zqscript_lib/values/scriptvarfloat.h"
#include "zqscript_lib/values/scriptvarint.h"
#include "zqscript_lib/values/scriptvarref.h"
#include "zqscript_lib/values/scriptvars.h"

namespace zq {

namespace bodyprogram {

// What an operand reads: a literal, a cell of the frame (an int, a float, a reference to an int
// or a float), a variable of the stack's top level, a nested expression.
enum Kind : uint8_t { K_CONST, K_INT, K_FLOAT, K_REF_INT, K_REF_FLOAT, K_GLOBAL, K_NESTED };

struct Operand {
    Kind kind = K_CONST;
    // The operator before the operand (0xff for the first).
    uint8_t op = 0xff;
    // The cell, the top-level variable's place in the table, or the nested expression.
    int32_t slot = 0;
    // A literal carries both readings, so readInt() and readFloat() take it without converting.
    // The other kinds leave i and f unused and go by slot.
    int32_t i = 0;
    float f = 0.0f;
};

// An expression's operands, evaluated from left to right in its arithmetic.
struct Expr {
    // Chooses the arithmetic for the whole expression: evalFloat() or evalInt(). Operands of the
    // other type are converted as they are read.
    bool floatMath = false;
    // The common forms of integer arithmetic, read without the general steps: an int cell and a
    // literal or a second int cell joined by an operator that cannot fail, and an int cell or a
    // reference to an int given a value.
    enum Shape : uint8_t { GENERAL, CELL_OP_CONST, CELL_OP_CELL, ASSIGN_CELL, ASSIGN_REF };
    // Set by shapeOf() for two-operand integer expressions; GENERAL sends evalInt() to the loop
    // over the operands.
    Shape shape = GENERAL;
    uint8_t op = 0xff;
    // The cell of the left operand for the four special shapes.
    int32_t a = 0;
    // The literal's value for CELL_OP_CONST, the second operand's cell for CELL_OP_CELL.
    int32_t b = 0;
    // The operands stand next to each other in the program's list, from first to first + count -
    // 1.
    int32_t first = 0;
    int32_t count = 0;
    // Float arithmetic: where its steps start in the program's float steps (-1: none).
    int32_t flat = -1;
};

// Float arithmetic as one list of steps over an accumulator and a small stack: an operand loaded
// or applied with the operator before it (a cell, a literal, a reference's target, any other
// operand as it is read), a nested expression as a push of the accumulator, the nested steps and
// a pop that applies the operator; an assignment at the top as a store after its value. The common
// operators have steps of their own. A straight body's lines (see straightProgram) run as one
// list: their declarations as cells set to 0, their expressions (float arithmetic alone) as their
// steps one after the other.
enum FloatCode : uint8_t {
    // The order of the codes is the order of the label table in runSteps(). A code added or moved
    // here needs the same change there.
    F_LOAD_CONST,
    F_LOAD_CELL,
    F_LOAD_REF,
    F_LOAD_OPERAND,
    // Each of these five: +, -, *, / and another operator (op).
    F_CONST,
    F_CELL = F_CONST + 5,
    F_REF = F_CELL + 5,
    F_POP = F_REF + 5,
    // A cell loaded and a literal (a second cell, slot2) applied to it at once.
    F_CELL_CONST = F_POP + 5,
    F_CELL_CELL = F_CELL_CONST + 5,
    F_APPLY_OPERAND = F_CELL_CELL + 5,
    F_PUSH,
    F_STORE_CELL,
    F_STORE_REF,
    F_ASSIGN_OPERAND,
    F_ZERO_INT,
    F_ZERO_FLOAT,
    F_END,
    F_CODES
};

// The step of an applying kind (F_CONST, F_CELL, F_REF, F_POP, F_CELL_CONST, F_CELL_CELL) for the
// operator.
FloatCode fusedCode(FloatCode kind, uint8_t op)
{
    // The five codes of a kind follow each other as +, -, *, / and the rest, so the operator
    // becomes an offset: F_CELL with SOP_MUL gives F_CELL + 2. The fifth code reads its operator
    // from the step.
    const int32_t offset = op == SOP_ADD ? 0 : op == SOP_SUB ? 1 : op == SOP_MUL ? 2 : op == SOP_DIV ? 3 : 4;
    return static_cast<FloatCode>(kind + offset);
}

struct FloatStep {
    FloatCode code = F_END;
    uint8_t op = 0xff;
    // The cell, the operand's index in the program's operands, or the expression's.
    int32_t slot = 0;
    float f = 0.0f;
    int32_t slot2 = 0;
};

// The deepest a float expression's steps stack values.
constexpr int32_t FLOAT_STACK = 16;

bool isPlainOperator(int32_t op);

// The shape of an expression of integer arithmetic (see Expr::Shape).
void shapeOf(Expr& expr, const Operand* operand)
{
    // Called before the operands enter the program, hence the pointer to the caller's own list.
    // Expressions of one operand or of three and more keep GENERAL.
    if (expr.floatMath || expr.count != 2)
        return;
    const Operand& left = operand[0];
    const Operand& right = operand[1];
    const uint8_t op = right.op;
    // Only the plain assignment has a shape. "a = b + c" arrives here as two operands, a and a
    // nested expression; "a += b" is left to evalGeneralInt(), which reads the old value first.
    if (op == SOP_ASSIGN && (left.kind == K_INT || left.kind == K_REF_INT)) {
        expr.shape = left.kind == K_INT ? Expr::ASSIGN_CELL : Expr::ASSIGN_REF;
        expr.a = left.slot;
        return;
    }
    // Dividing operators can fail on a zero divisor, while the special shapes report success
    // without a test, so these operators have to stay GENERAL.
    if (left.kind != K_INT || op == SOP_DIV || op == SOP_MOD || op == SOP_DIVNEG || op == SOP_MODNEG ||
        !isPlainOperator(op))
        return;
    // If the right operand is neither a literal nor an int cell, the shape stays GENERAL and the
    // op and a set here are not read.
    expr.op = op;
    expr.a = left.slot;
    if (right.kind == K_CONST) {
        expr.shape = Expr::CELL_OP_CONST;
        expr.b = right.i;
    } else if (right.kind == K_INT) {
        expr.shape = Expr::CELL_OP_CELL;
        expr.b = right.slot;
    }
}

enum LineKind : uint8_t { L_NOP, L_DECLARE, L_EXPRESSION, L_IF, L_ELSE, L_OPEN, L_CLOSE, L_RETURN, L_CALL };

// What stands above the frame's cells before a line: declared cells and block markers, each item
// naming the one below it (a line names its topmost item), so that the lines share them.
struct Item {
    // Following below from a line's topmost item gives the line's whole layout from the top down,
    // which makeStack() turns round to rebuild the stack in order.
    int32_t below = -1;
    bool block = false;
    int32_t line = 0;
    const ScriptDeclaration* declaration = nullptr;
    int32_t slotFirst = 0;
    int32_t slotCount = 0;
    bool isFloat = false;
};

// 32 bytes: a line is found by a shift.
struct Line {
    LineKind kind = L_NOP;
    bool isFloat = false;
    // Where an L_IF with a zero condition or an L_ELSE goes on, as a line of the whole plan, not
    // of the body.
    int32_t target = 0;
    // Indexes into the program's exprs and calls, -1 where the line has none.
    int32_t expr = -1;
    int32_t call = -1;
    // The cells an L_DECLARE line sets to 0, counted from the frame's first cell.
    int32_t slotFirst = 0;
    int32_t slotCount = 0;
    // The blocks open inside the frame at the line.
    int32_t blocks = 0;
    // The topmost item standing at the line (-1: none).
    int32_t layoutTop = -1;
};
static_assert(sizeof(Line) == 32, "a line is found by a shift");

// A call's argument: the cell kind of its parameter, and the value (an expression read as a float
// or an int) or the variable a reference stands for.
struct Arg {
    uint8_t cell = CScriptVar::CELL_NONE;
    // Used by arguments passed by value. A reference argument leaves it at -1 and is described by
    // ref alone.
    int32_t expr = -1;
    bool asFloat = false;
    Operand ref;
};

struct Call {
    int32_t definition = 0;
    // Null until build() links the programs. run() uses it without a test, which holds because a
    // program with a callee that has no program is not handed out.
    const Program* callee = nullptr;
    int32_t argFirst = 0;
    int32_t argCount = 0;
};

struct Program {
    // All three are lines of the plan: the function's own line, the first line of its body two
    // further on, and its closing line. The entry for plan line n is lines[n - body].
    int32_t definition = 0;
    int32_t body = 0;
    int32_t close = 0;
    int32_t paramCount = 0;
    // Only the first paramCount entries are filled; they describe the parameters as the real stack
    // holds them.
    CScriptVars::FrameSlot slots[CScriptVars::MAX_FRAME_CELLS];
    // One entry per cell, the parameters first. Each declared variable gets a cell of its own,
    // even when an earlier block that has ended had cells to spare.
    std::vector<Kind> cellKinds;
    int32_t cellCount = 0;
    std::vector<Line> lines;
    std::vector<Item> items;
    std::vector<Expr> exprs;
    std::vector<Operand> operands;
    std::vector<FloatStep> floatSteps;
    // A straight body's lines as one list of steps, and the line of each step (empty: the body is
    // not straight).
    std::vector<FloatStep> straight;
    std::vector<int32_t> straightLines;
    std::vector<Arg> args;
    std::vector<Call> calls;
    // Cleared by build() when some function it calls, directly or further down, has no program.
    bool ok = true;
};

// A top-level variable the programs read, looked up when a call tree starts.
struct Global {
    // The place among the top-level variables, without the TOP_LEVEL offset.
    int32_t index = 0;
    // The kind a reference parameter bound to it needs (K_CONST: none).
    Kind needs = K_CONST;
    // Stays null in the shared table; bindGlobals() fills it in a copy, since the variables have
    // to be looked up anew for each run.
    CScriptVar* var = nullptr;
    bool isFloat = false;
};

struct Frame {
    const Program* program;
    // An index and not a pointer, because the light stack may move when a call makes it grow.
    int32_t base;
    // The line the frame stands at: the call line of a frame that called.
    int32_t line;
    // The plan line to go on with after the return: the one after the call.
    int32_t returnLine;
};

bool isAssignment(int32_t op)
{
    return op == SOP_ASSIGN || op == SOP_ADDSET || op == SOP_SUBSET || op == SOP_MULSET || op == SOP_INC ||
           op == SOP_DEC;
}

// The operators that write nothing.
bool isPlainOperator(int32_t op)
{
    return directoperation::plainIntOperator(op) || directoperation::dividingOperator(op);
}

// A float operator other than an assignment applied as the tree applies it; false where the tree
// raises an error (a zero divisor).
[[gnu::always_inline]] inline bool applyFloatOperator(uint8_t op, float& left, float b)
{
    if (scriptApplyPlainFloat(op, left, b))
        return true;
    switch (op) {
    // Each dividing operator tests its divisor before it touches left, so after a failure the left
    // value is still what it was.
    case SOP_DIV:
        if (b == 0.0f)
            return false;
        left /= b;
        return true;
    case SOP_MOD:
        if (b == 0.0f)
            return false;
        left = std::fmod(left, b);
        return true;
    case SOP_DIVNEG:
        if (b == 0.0f)
            return false;
        left /= -b;
        return true;
    case SOP_MODNEG:
        if (b == 0.0f)
            return false;
        left = -std::fmod(left, b);
        return true;
    case SOP_BITAND:
        // Bit operators work on the converted ints and give the result back as a float: 6.0 and
        // 3.0 make 2.0.
        left = static_cast<float>(scriptFloatToInt(left) & scriptFloatToInt(b));
        return true;
    case SOP_BITOR:
        left = static_cast<float>(scriptFloatToInt(left) | scriptFloatToInt(b));
        return true;
    case SOP_AND:
        left = (scriptFloatToInt(left) != 0 && scriptFloatToInt(b) != 0) ? 1.0f : 0.0f;
        return true;
    case SOP_OR:
        left = (scriptFloatToInt(left) != 0 || scriptFloatToInt(b) != 0) ? 1.0f : 0.0f;
        return true;
    default:
        // An operator that is not known here counts as a failure, which leaves the line to the
        // general evaluation.
        return false;
    }
}

// Makes the float steps of an expression of float arithmetic (see FloatStep).
class FloatFlattener {
public:
    explicit FloatFlattener(Program& program) : program(program) {}

    // The steps of the expression at index, ended; false (nothing kept) when it nests too deep.
    bool flatten(int32_t index)
    {
        // The steps of all expressions share one list. Its length is kept so that a failed attempt
        // can be cut off again; flat then stays -1 and evalFloat() goes over the operands instead.
        const size_t begin = program.floatSteps.size();
        if (!emit(index, 0)) {
            program.floatSteps.resize(begin);
            return false;
        }
        // Fusing touches only the steps from begin on, so the start positions noted for earlier
        // expressions stay right. It comes before F_END is added, while the list ends with this
        // expression.
        fuse(begin);
        FloatStep end;
        end.code = F_END;
        program.floatSteps.push_back(end);
        program.exprs[static_cast<size_t>(index)].flat = static_cast<int32_t>(begin);
        return true;
    }

private:
    // A cell loaded and a literal or a cell applied to it right after become one step.
    void fuse(size_t begin)
    {
        std::vector<FloatStep>& steps = program.floatSteps;
        // Steps are moved down in place: each round reads one or two and writes one, so the
        // writing position cannot pass the reading one. For cells a and b, "a * 2 + b" goes from
        // load a, times 2, plus b to two steps: a times 2, plus b.
        size_t to = begin;
        for (size_t from = begin; from < steps.size(); ++from) {
            FloatStep made = steps[from];
            if (made.code == F_LOAD_CELL && from + 1 < steps.size()) {
                const FloatStep& next = steps[from + 1];
                if (next.code >= F_CONST && next.code < F_CONST + 5) {
                    made.code = static_cast<FloatCode>(F_CELL_CONST + (next.code - F_CONST));
                    made.op = next.op;
                    made.f = next.f;
                    ++from;
                } else if (next.code >= F_CELL && next.code < F_CELL + 5) {
                    made.code = static_cast<FloatCode>(F_CELL_CELL + (next.code - F_CELL));
                    made.op = next.op;
                    made.slot2 = next.slot;
                    ++from;
                }
            }
            steps[to++] = made;
        }
        steps.resize(to);
    }
    void step(FloatCode code, uint8_t op, int32_t slot, float f = 0.0f)
    {
        FloatStep made;
        made.code = code;
        made.op = op;
        made.slot = slot;
        made.f = f;
        program.floatSteps.push_back(made);
    }
    // The operand at position `at` of the operands loaded (apply: applied with its operator).
    bool operand(int32_t at, bool apply, int32_t depth)
    {
        const Operand& operand = program.operands[static_cast<size_t>(at)];
        const uint8_t op = operand.op;
        switch (operand.kind) {
        case K_CONST:
            step(apply ? fusedCode(F_CONST, op) : F_LOAD_CONST, op, 0, operand.f);
            return true;
        case K_FLOAT:
            step(apply ? fusedCode(F_CELL, op) : F_LOAD_CELL, op, operand.slot);
            return true;
        case K_REF_FLOAT:
            step(apply ? fusedCode(F_REF, op) : F_LOAD_REF, op, operand.slot);
            return true;
        case K_NESTED: {
            const Expr& nested = program.exprs[static_cast<size_t>(operand.slot)];
            // The steps know only float arithmetic. compileExpr() already refuses an integer
            // expression nested in a float one, so this guards that rule.
            if (!nested.floatMath)
                return false;
            // As the first operand a nested expression needs no push: the accumulator holds
            // nothing yet, so the nested steps simply leave their value in it.
            if (!apply)
                return emit(operand.slot, depth);
            // depth is the number of values already pushed here. The test allows 15 at most, so
            // runSteps() can push into its 16 places without checking.
            if (depth + 1 >= FLOAT_STACK)
                return false;
            // The left value waits on the stack while the nested steps use the accumulator. "a -
            // (b * c)" becomes load a, push, b times c, and a pop that subtracts the accumulator
            // from the waiting a.
            step(F_PUSH, op, 0);
            if (!emit(operand.slot, depth + 1))
                return false;
            step(fusedCode(F_POP, op), op, 0);
            return true;
        }
        default:
            // Int cells, references to ints and top-level variables have no step of their own.
            // Here the step's slot is the operand's index in the program, not a cell, and
            // readFloat() converts the value.
            step(apply ? F_APPLY_OPERAND : F_LOAD_OPERAND, op, at);
            return true;
        }
    }
    bool emit(int32_t index, int32_t depth)
    {
        const Expr expr = program.exprs[static_cast<size_t>(index)];
        if (!expr.floatMath || expr.count < 1)
            return false;
        if (expr.count == 2 && isAssignment(program.operands[static_cast<size_t>(expr.first) + 1].op)) {
            // The value, then the assignment to the first operand.
            const Operand target = program.operands[static_cast<size_t>(expr.first)];
            const uint8_t op = program.operands[static_cast<size_t>(expr.first) + 1].op;
            // The value's steps come before the storing one, so a zero divisor in them ends the
            // run with the target unchanged. For "++" and "--" the dummy operand is loaded too,
            // and assignFloat() ignores it.
            if (!operand(expr.first + 1, false, depth))
                return false;
            if (op == SOP_ASSIGN && target.kind == K_FLOAT)
                step(F_STORE_CELL, op, target.slot);
            else if (op == SOP_ASSIGN && target.kind == K_REF_FLOAT)
                step(F_STORE_REF, op, target.slot);
            else
                step(F_ASSIGN_OPERAND, op, expr.first);
            return true;
        }
        if (!operand(expr.first, false, depth))
            return false;
        for (int32_t k = 1; k < expr.count; ++k) {
            // An assignment anywhere but in a two-operand expression has no steps; the whole
            // attempt is given up.
            if (isAssignment(program.operands[static_cast<size_t>(expr.first + k)].op) ||
                !operand(expr.first + k, true, depth))
                return false;
        }
        return true;
    }

    Program& program;
};

// A straight body's steps (see FloatCode): its declarations first, then expressions and lines that
// do nothing, then the closing brace.
void makeStraight(Program& program)
{
    // A call needs a frame of its own and the list has no way to make one. The last line must be
    // the closing one.
    if (!program.calls.empty() || program.lines.empty() || program.lines.back().kind != L_RETURN)
        return;
    std::vector<FloatStep> steps;
    std::vector<int32_t> lines;
    bool declaring = true;
    for (size_t k = 0; k + 1 < program.lines.size(); ++k) {
        const Line& line = program.lines[k];
        // The plan line is noted beside each of its steps, so that a failing step can be traced
        // back to the line to run again.
        const int32_t index = program.body + static_cast<int32_t>(k);
        if (line.kind == L_NOP)
            continue;
        if (line.kind == L_DECLARE) {
            if (!declaring)
                return;
            for (int32_t c = 0; c < line.slotCount; ++c) {
                FloatStep zero;
                zero.code = line.isFloat ? F_ZERO_FLOAT : F_ZERO_INT;
                zero.slot = line.slotFirst + c;
                steps.push_back(zero);
                lines.push_back(index);
            }
            continue;
        }
        declaring = false;
        // The steps run from first to last without jumps, so a condition, an inner block or an
        // early return rules the body out.
        if (line.kind != L_EXPRESSION)
            return;
        // Only float arithmetic that has steps: an expression of integer arithmetic runs faster
        // as its line's typed program than the light frame runs it.
        const Expr& expr = program.exprs[static_cast<size_t>(line.expr)];
        if (!expr.floatMath || expr.flat < 0)
            return;
        // Each expression is copied without its F_END, so one runs straight into the next. The
        // value left in the accumulator does not disturb it, because every expression begins with
        // a loading step.
        for (const FloatStep* step = program.floatSteps.data() + expr.flat; step->code != F_END; ++step) {
            steps.push_back(*step);
            lines.push_back(index);
        }
    }
    // The end step gets a line as well, which keeps both lists the same length. A body without
    // statements still has this one step, so its list is not empty.
    FloatStep end;
    end.code = F_END;
    steps.push_back(end);
    lines.push_back(program.lines.empty() ? 0 : program.body + static_cast<int32_t>(program.lines.size()) - 1);
    // Stored only once everything fits. The returns above leave both lists empty, which
    // straightProgram() takes as not straight.
    program.straight = std::move(steps);
    program.straightLines = std::move(lines);
}

// The kind of variable a class makes: K_INT, K_FLOAT, or K_CONST for any other.
Kind classKind(const CScriptClasses& classes, int32_t classIndex)
{
    const CScriptClassRow* row = classes.getClass(classIndex);
    // The class is told by its factory function, not by its name. An unknown class index falls
    // through to K_CONST like any other class.
    if (row && row->factory == &CScriptVarInt::factory)
        return K_INT;
    if (row && row->factory == &CScriptVarFloat::factory)
        return K_FLOAT;
    return K_CONST;
}

// Makes one function's program.
class Compiler {
public:
    Compiler(CScriptThread* thread, const ScriptPlanEntry* entries, uint32_t count, std::vector<Global>& globals)
        : thread(thread), entries(entries), count(static_cast<int32_t>(count)), globals(globals)
    {
    }

    bool compile(Program& program, int32_t definition, std::vector<int32_t>& callees);

private:
    bool resolveVar(CScriptParam* param, Operand& operand);
    int32_t compileExpr(CScriptParam* param, bool assignAllowed);
    int32_t singleExpr(const Operand& operand, bool asFloat);
    bool compileCall(const ScriptPlanEntry& entry, Line& line, std::vector<int32_t>& callees);
    int32_t globalOf(int32_t index);
    bool newName(const std::string& name);

    CScriptThread* thread;
    const ScriptPlanEntry* entries;
    int32_t count;
    std::vector<Global>& globals;
    Program* program = nullptr;
    // The stack above the frame's marker at the line being made: -1 a marker, else a cell.
    std::vector<int32_t> layout;
    // The names of the innermost block (the frame's own: the parameters too), as a declaration
    // looks for them there; one list per open block.
    std::vector<std::vector<std::string>> names;
};

int32_t Compiler::globalOf(int32_t index)
{
    // Each top-level variable has one entry for all programs, so a K_GLOBAL operand's slot means
    // the same in every one of them. Entries are only added here; the variables behind them are
    // found by bindGlobals().
    for (size_t g = 0; g < globals.size(); ++g) {
        if (globals[g].index == index)
            return static_cast<int32_t>(g);
    }
    Global global;
    global.index = index;
    globals.push_back(global);
    return static_cast<int32_t>(globals.size()) - 1;
}

bool Compiler::newName(const std::string& name)
{
    // An array declaration such as "a[4]" and a name already used in the same block turn the
    // function down. The same name in an outer block is allowed, since only the innermost list is
    // searched. A name that passes is added at once.
    if (name.empty() || name.find('[') != std::string::npos)
        return false;
    for (const std::string& known : names.back()) {
        if (scriptNameEquals(known.c_str(), name.c_str()))
            return false;
    }
    names.back().push_back(name);
    return true;
}

bool Compiler::resolveVar(CScriptParam* param, Operand& operand)
{
    // Only a bare variable has a cell. A derived operand type or an access path ends the attempt
    // for the whole function.
    if (!param || typeid(*param) != typeid(CScriptParamVar))
        return false;
    auto* var = static_cast<CScriptParamVar*>(param);
    if (var->hasAccessPath())
        return false;
    const int32_t position = var->getStackPosition();
    if (position >= CScriptVars::TOP_LEVEL && position < CScriptVars::TOP_LEVEL_END) {
        operand.kind = K_GLOBAL;
        operand.slot = globalOf(position - CScriptVars::TOP_LEVEL);
        return true;
    }
    // The compiled position is a distance from the top of the stack, and layout mirrors that
    // stack. With layout {-1, 0, 1, -1, 2}, position 0 is cell 2 and position 2 is cell 1.
    // Position 1 hits a block marker and position 5 lies below the frame, so both are refused.
    const int32_t at = static_cast<int32_t>(layout.size()) - 1 - position;
    if (position < 0 || at < 0 || layout[static_cast<size_t>(at)] < 0)
        return false;
    operand.slot = layout[static_cast<size_t>(at)];
    operand.kind = program->cellKinds[static_cast<size_t>(operand.slot)];
    return true;
}

int32_t Compiler::singleExpr(const Operand& operand, bool asFloat)
{
    // Wraps one operand so that a call's argument is evaluated like any other expression. asFloat
    // decides which arithmetic reads it.
    Expr expr;
    expr.floatMath = asFloat;
    expr.first = static_cast<int32_t>(program->operands.size());
    expr.count = 1;
    program->operands.push_back(operand);
    program->exprs.push_back(expr);
    return static_cast<int32_t>(program->exprs.size()) - 1;
}

int32_t Compiler::compileExpr(CScriptParam* param, bool assignAllowed)
{
    if (!param || typeid(*param) != typeid(CScriptParamExpression))
        return -1;
    auto* expression = static_cast<CScriptParamExpression*>(param);
    // Only compiled expressions are taken, and those with a NOT or BITNOT flag are refused,
    // because the operands made here have no place for an operation on the whole result.
    const uint16_t flags = expression->flags;
    if (!(flags & CScriptParamExpression::EF_COMPILED) ||
        (flags & (CScriptParamExpression::EF_NOT | CScriptParamExpression::EF_BITNOT)))
        return -1;
    const bool floatMath = (flags & CScriptParamExpression::EF_FLOATMATH) != 0;
    // A float value of integer arithmetic is read as the tree's float program reads it: not here.
    if ((flags & CScriptParamExpression::EF_FLOAT) && !floatMath)
        return -1;
    const size_t n = expression->operands.size();
    // There must be one operator between each pair of operands, so "a + b * c" has three operands
    // and two operators.
    if (n == 0 || expression->operators.size() + 1 != n)
        return -1;
    // Gathered apart and added to the program only at the end: a nested expression adds its own
    // operands in between, and these have to stand in one unbroken run.
    std::vector<Operand> list(n);
    for (size_t k = 0; k < n; ++k) {
        Operand& operand = list[k];
        CScriptParam* param = expression->operands[k];
        if (k > 0) {
            const int32_t op = expression->operators[k - 1];
            // An assignment only to the first operand, a variable, as the top's only operator
            // (`++` and `--` with their dummy operand): whatever fails in the line fails before
            // anything is written.
            if (isAssignment(op)) {
                if (!assignAllowed || k != 1 || n != 2 || list[0].kind == K_CONST || list[0].kind == K_NESTED)
                    return -1;
            } else if (!isPlainOperator(op)) {
                return -1;
            }
            operand.op = static_cast<uint8_t>(op);
        }
        if (!param)
            return -1;
        const std::type_info& type = typeid(*param);
        if (type == typeid(CScriptParamValue)) {
            operand.kind = K_CONST;
            // Both readings are taken now, so the literal's operand is not asked again while the
            // program runs.
            operand.i = param->getValue();
            operand.f = param->getFloatValue();
        } else if (type == typeid(CScriptParamVar)) {
            if (!resolveVar(param, operand))
                return -1;
        } else if (type == typeid(CScriptParamExpression)) {
            auto* nested = static_cast<CScriptParamExpression*>(param);
            // A float expression reads a nested one as a float: only one of float arithmetic.
            if (floatMath && !(nested->flags & CScriptParamExpression::EF_FLOATMATH))
                return -1;
            // A nested expression may not assign. A line can then fail in any of its parts without
            // having written something first.
            const int32_t index = compileExpr(param, false);
            if (index < 0)
                return -1;
            operand.kind = K_NESTED;
            operand.slot = index;
        } else {
            return -1;
        }
    }
    Expr expr;
    expr.floatMath = floatMath;
    expr.first = static_cast<int32_t>(program->operands.size());
    expr.count = static_cast<int32_t>(n);
    shapeOf(expr, list.data());
    program->operands.insert(program->operands.end(), list.begin(), list.end());
    program->exprs.push_back(expr);
    return static_cast<int32_t>(program->exprs.size()) - 1;
}

bool Compiler::compileCall(const ScriptPlanEntry& entry, Line& line, std::vector<int32_t>& callees)
{
    // A line whose only work is the call: the function returns to the line after it.
    CScriptParamScriptLine* call = entry.soleCall;
    // The line must be an expression with this call as its one embedded line. The call's first
    // parameter is the function's label, so a call without parameters cannot be placed.
    if (!call || entry.line->commandCode != SSC_EXPRESSION || entry.line->getEmbeddedLines().size() != 1 ||
        call->getParamCount() == 0)
        return false;
    const std::vector<CScriptLine::CallArg>& decoded = call->getCallArgVars();
    const CScriptLine::CallArg& label = decoded[0];
    if (!label.literal || label.literalFloat)
        return false;
    // The label's value is the plan line of the function. Its body starts two lines further, so
    // that line has to exist too.
    const int32_t definition = label.literalInt;
    if (definition < 0 || definition + 2 >= count || entries[definition].line->commandCode != SSC_FUNCTION)
        return false;
    CScriptLine* function = entries[definition].line;
    const std::vector<CScriptLine::CallParam>& params = function->getCallParams();
    // The label takes one of the call's parameters, so a function of two parameters needs a call
    // with three. Missing or extra arguments are left to the general call.
    if (!function->callParamsDistinct() || params.size() > CScriptVars::MAX_FRAME_CELLS ||
        static_cast<int32_t>(params.size()) != call->getParamCount() - 1)
        return false;
    const CScriptClasses& classes = thread->script->classes;
    Call made;
    made.definition = definition;
    // The place is noted before the loop and stays right, because the arguments are gathered in a
    // local list and nothing in the loop adds to the program's.
    made.argFirst = static_cast<int32_t>(program->args.size());
    made.argCount = static_cast<int32_t>(params.size());
    std::vector<Arg> args(params.size());
    for (size_t k = 0; k < params.size(); ++k) {
        const CScriptLine::CallParam& param = params[k];
        if (!param.classKnown)
            return false;
        const Kind kind = classKind(classes, param.classIndex);
        if (kind == K_CONST)
            return false;
        const CScriptLine::CallArg& arg = decoded[k + 1];
        CScriptParam* argument = call->params[k + 1];
        Arg& out = args[k];
        if (param.byReference) {
            out.cell = CScriptVar::CELL_REF;
            if (!arg.var || !resolveVar(arg.var, out.ref))
                return false;
            // A reference parameter passed on stands for what it refers to. The kinds have to be
            // equal: a reference is read and written in place as int or float, and no conversion
            // could be put between.
            const Kind target = out.ref.kind == K_REF_INT     ? K_INT
                                : out.ref.kind == K_REF_FLOAT ? K_FLOAT
                                                              : out.ref.kind;
            // The type of a top-level variable is not known before the run, so the wanted kind is
            // noted for bindGlobals() to check. If one call wants it as an int and another as a
            // float, no variable could satisfy both.
            if (target == K_GLOBAL) {
                Global& global = globals[static_cast<size_t>(out.ref.slot)];
                if (global.needs != K_CONST && global.needs != kind)
                    return false;
                global.needs = kind;
            } else if (target != kind) {
                return false;
            }
            continue;
        }
        out.cell = kind == K_INT ? CScriptVar::CELL_INT : CScriptVar::CELL_FLOAT;
        // The value as the call reads it: a number written in the call, a variable as its operand
        // reads it, or an expression as its type reads it.
        if (arg.literal) {
            Operand operand;
            operand.kind = K_CONST;
            // A written 3 becomes 3 and 3.0f. asFloat keeps which form the script wrote, and run()
            // converts from that one to the parameter's type.
            operand.i = arg.literalFloat ? scriptFloatToInt(arg.literalFloatValue) : arg.literalInt;
            operand.f = arg.literalFloat ? arg.literalFloatValue : static_cast<float>(arg.literalInt);
            out.asFloat = arg.literalFloat;
            out.expr = singleExpr(operand, out.asFloat);
        } else if (arg.var) {
            Operand operand;
            if (arg.var->hasAccessPath() || !resolveVar(arg.var, operand))
                return false;
            // The variable operand's own type decides how the value is read, which may differ from
            // the cell's type; readInt() and readFloat() convert where it does.
            out.asFloat = arg.var->isFloat();
            out.expr = singleExpr(operand, out.asFloat);
        } else {
            out.expr = compileExpr(argument, false);
            if (out.expr < 0)
                return false;
            out.asFloat = argument->isFloat();
        }
    }
    program->args.insert(program->args.end(), args.begin(), args.end());
    program->calls.push_back(made);
    line.kind = L_CALL;
    line.call = static_cast<int32_t>(program->calls.size()) - 1;
    // Reported to build(), which makes the callee's program and links it afterwards. Whether the
    // callee can have one is not known here.
    callees.push_back(definition);
    return true;
}

bool Compiler::compile(Program& made, int32_t definition, std::vector<int32_t>& callees)
{
    program = &made;
    made.definition = definition;
    // The function's line is followed by its opening brace, which is checked below, and then by
    // the first line of the body.
    made.body = definition + 2;
    if (made.body >= count || entries[definition].line->commandCode != SSC_FUNCTION ||
        entries[definition + 1].kind != ScriptPlanEntry::OPEN || entries[definition + 1].blockKind != 0)
        return false;
    CScriptLine* function = entries[definition].line;
    const std::vector<CScriptLine::CallParam>& params = function->getCallParams();
    if (!function->callParamsDistinct() || params.size() > CScriptVars::MAX_FRAME_CELLS)
        return false;
    const CScriptClasses& classes = thread->script->classes;
    made.paramCount = static_cast<int32_t>(params.size());
    // The frame starts with the function's block marker, entered as -1. The parameters follow as
    // cells 0, 1 and so on, in the order the call pushes them.
    layout.assign(1, -1);
    names.assign(1, {});
    for (size_t k = 0; k < params.size(); ++k) {
        const CScriptLine::CallParam& param = params[k];
        if (!param.shortName || !param.classKnown || !newName(param.name))
            return false;
        const Kind kind = classKind(classes, param.classIndex);
        if (kind == K_CONST)
            return false;
        CScriptVars::FrameSlot& slot = made.slots[k];
        // The name is prepared once here. run() compares the waiting frame with these slots, and
        // makeStack() pushes frames from them without building names again.
        memcpy(slot.entryTail, param.paddedName, sizeof(param.paddedName));
        slot.entryTail[CScriptVars::SHORT_NAME] = 0;
        if (param.byReference) {
            slot.cell = CScriptVar::CELL_REF;
            slot.classIndex = 0;
            made.cellKinds.push_back(kind == K_INT ? K_REF_INT : K_REF_FLOAT);
        } else {
            slot.cell = kind == K_INT ? CScriptVar::CELL_INT : CScriptVar::CELL_FLOAT;
            slot.classIndex = param.classIndex;
            made.cellKinds.push_back(kind);
        }
        layout.push_back(static_cast<int32_t>(k));
    }
    // The topmost item at the line being made. Closing a block sets it back, so lines after the
    // block no longer see the block's items although these stay in the list.
    int32_t itemTop = -1;
    auto pushItem = [&](Item item) {
        item.below = itemTop;
        made.items.push_back(item);
        itemTop = static_cast<int32_t>(made.items.size()) - 1;
    };
    // For each open block: the layout's size and the topmost item before it.
    std::vector<std::pair<size_t, int32_t>> blocks;
    // The loop ends at the function's closing line. Anything it does not know, or the end of the
    // plan, refuses the whole function, since a program must cover its body completely.
    for (int32_t index = made.body;; ++index) {
        if (index >= count)
            return false;
        const ScriptPlanEntry& entry = entries[index];
        Line line;
        // Both are taken before the line has any effect of its own: makeStack() rebuilds the stack
        // as it stands in front of the line, so a declaration must not yet count its own
        // variables.
        line.blocks = static_cast<int32_t>(blocks.size());
        line.layoutTop = itemTop;
        bool last = false;
        switch (entry.kind) {
        case ScriptPlanEntry::NOP:
            line.kind = L_NOP;
            break;
        case ScriptPlanEntry::DECLARE: {
            const ScriptDeclaration* declaration = entry.declaration;
            if (!declaration || !declaration->classKnown || declaration->freshTails.empty() ||
                declaration->freshTails.size() != declaration->names.size())
                return false;
            // Cells hold ints and floats only, so a declaration of any other class refuses the
            // function.
            const uint8_t cells = scriptDeclaredCells(thread, *declaration);
            if (cells != ScriptDeclaration::CELLS_INT && cells != ScriptDeclaration::CELLS_FLOAT)
                return false;
            for (const ScriptDeclaration::Name& name : declaration->names) {
                if (!newName(name.name))
                    return false;
            }
            line.kind = L_DECLARE;
            line.isFloat = cells == ScriptDeclaration::CELLS_FLOAT;
            // New cells follow all earlier ones. With two parameters, "int a, b" gets slotFirst 2
            // and slotCount 2, the cells 2 and 3.
            line.slotFirst = static_cast<int32_t>(made.cellKinds.size());
            line.slotCount = static_cast<int32_t>(declaration->names.size());
            Item item;
            item.declaration = declaration;
            item.line = index;
            item.slotFirst = line.slotFirst;
            item.slotCount = line.slotCount;
            item.isFloat = line.isFloat;
            pushItem(item);
            for (int32_t k = 0; k < line.slotCount; ++k) {
                layout.push_back(static_cast<int32_t>(made.cellKinds.size()));
                made.cellKinds.push_back(line.isFloat ? K_FLOAT : K_INT);
            }
            break;
        }
        case ScriptPlanEntry::EXPRESSION:
            if (!(entry.expressions & ScriptPlanEntry::A_EXPRESSION))
                return false;
            line.kind = L_EXPRESSION;
            line.expr = compileExpr(entry.a, true);
            if (line.expr < 0)
                return false;
            break;
        case ScriptPlanEntry::IF:
            if (!(entry.expressions & ScriptPlanEntry::A_EXPRESSION))
                return false;
            line.kind = L_IF;
            // Kept unchecked for now, because a jump forward may end at a line not made yet. The
            // range is tested once the closing line is known.
            line.target = entry.target;
            line.expr = compileExpr(entry.a, false);
            if (line.expr < 0)
                return false;
            break;
        case ScriptPlanEntry::ELSE:
            line.kind = L_ELSE;
            line.target = entry.target;
            break;
        case ScriptPlanEntry::OPEN:
            // Only a plain block is taken, since makeStack() opens blocks again with exactly these
            // two values, 0 and -1.
            if (entry.blockKind != 0 || entry.blockValue != -1)
                return false;
            line.kind = L_OPEN;
            // Saved before the marker is pushed, so that closing the block removes the marker
            // together with the block's variables.
            blocks.emplace_back(layout.size(), itemTop);
            layout.push_back(-1);
            names.emplace_back();
            {
                Item item;
                item.block = true;
                item.line = index;
                pushItem(item);
            }
            break;
        case ScriptPlanEntry::CLOSE:
            // With no inner block open, the brace belongs to the function itself and the body is
            // complete.
            if (blocks.empty()) {
                // The function's closing line.
                if (entry.frameStep != ScriptPlanEntry::FRAME_CLOSE)
                    return false;
                line.kind = L_RETURN;
                last = true;
                break;
            }
            line.kind = L_CLOSE;
            // The layout shrinks but cellKinds does not: cell numbers are not given out twice, so
            // a cell keeps one type through the whole body.
            layout.resize(blocks.back().first);
            itemTop = blocks.back().second;
            blocks.pop_back();
            names.pop_back();
            break;
        case ScriptPlanEntry::STATEMENT:
            // Only a return without a value is taken. It may stand inside blocks; line.blocks
            // tells run() how many end with it.
            if (entry.frameStep != ScriptPlanEntry::FRAME_RETURN || entry.line->getParamCount() != 0)
                return false;
            line.kind = L_RETURN;
            break;
        case ScriptPlanEntry::CALLS:
            if (!compileCall(entry, line, callees))
                return false;
            break;
        default:
            return false;
        }
        made.lines.push_back(line);
        if (last) {
            made.close = index;
            break;
        }
    }
    made.cellCount = static_cast<int32_t>(made.cellKinds.size());
    // The expressions are complete now, so nested ones can be looked up by index. A failure to
    // flatten costs only speed, which is why its result is not looked at.
    FloatFlattener flattener(made);
    for (size_t k = 0; k < made.exprs.size(); ++k) {
        if (made.exprs[k].floatMath)
            flattener.flatten(static_cast<int32_t>(k));
    }
    // This copies the finished steps, so it has to come after the flattening.
    makeStraight(made);
    // Jumps stay inside the body.
    for (const Line& line : made.lines) {
        // run() indexes the lines by the target without a test, so a jump out of the body has to
        // refuse the function here. A jump to the closing line itself is allowed.
        if ((line.kind == L_IF || line.kind == L_ELSE) && (line.target < made.body || line.target > made.close))
            return false;
    }
    return true;
}

// Runs programs over the light stack.
class Runner {
public:
    // Only the address of the table's first entry is kept, so the vector must not change its size
    // while the runner is in use.
    explicit Runner(const std::vector<Global>& globals) : globals(globals.data()) {}

    // The light stack's first cell, and the frame's.
    Cell* base = nullptr;
    Cell* cells = nullptr;
    const Program* program = nullptr;

    int32_t& refInt(const Cell& cell)
    {
        // A reference has two forms: real points to a variable of the stack, otherwise ref counts
        // from the first light cell. An index from base stays right when the light stack moves,
        // which a pointer would not.
        return cell.real ? static_cast<CScriptVarInt*>(cell.real)->value : base[cell.ref].i;
    }
    float& refFloat(const Cell& cell)
    {
        return cell.real ? static_cast<CScriptVarFloat*>(cell.real)->value : base[cell.ref].f;
    }
    int32_t globalInt(int32_t slot)
    {
        // The casts rest on bindGlobals(), which has checked that the variable is a plain int or
        // float and noted which.
        const Global& global = globals[slot];
        return global.isFloat ? scriptFloatToInt(static_cast<CScriptVarFloat*>(global.var)->value)
                              : static_cast<CScriptVarInt*>(global.var)->value;
    }
    float globalFloat(int32_t slot)
    {
        const Global& global = globals[slot];
        return global.isFloat ? static_cast<CScriptVarFloat*>(global.var)->value
                              : static_cast<float>(static_cast<CScriptVarInt*>(global.var)->value);
    }

    // An operand read in integer (float) arithmetic; false when a nested expression fails.
    bool readInt(const Operand& operand, int32_t& value)
    {
        switch (operand.kind) {
        case K_CONST:
            value = operand.i;
            return true;
        case K_INT:
            value = cells[operand.slot].i;
            return true;
        case K_FLOAT:
            value = scriptFloatToInt(cells[operand.slot].f);
            return true;
        case K_REF_INT:
            value = refInt(cells[operand.slot]);
            return true;
        case K_REF_FLOAT:
            value = scriptFloatToInt(refFloat(cells[operand.slot]));
            return true;
        case K_GLOBAL:
            value = globalInt(operand.slot);
            return true;
        case K_NESTED: {
            // The nested expression is worked out in its own arithmetic and only its result
            // converted, so an integer division inside keeps its whole-number result.
            const Expr& nested = program->exprs[static_cast<size_t>(operand.slot)];
            if (!nested.floatMath)
                return evalNestedInt(nested, value);
            float f;
            if (!evalFloat(nested, f))
                return false;
            value = scriptFloatToInt(f);
            return true;
        }
        }
        return false;
    }
    bool readFloat(const Operand& operand, float& value)
    {
        switch (operand.kind) {
        case K_CONST:
            value = operand.f;
            return true;
        case K_INT:
            value = static_cast<float>(cells[operand.slot].i);
            return true;
        case K_FLOAT:
            value = cells[operand.slot].f;
            return true;
        case K_REF_INT:
            value = static_cast<float>(refInt(cells[operand.slot]));
            return true;
        case K_REF_FLOAT:
            value = refFloat(cells[operand.slot]);
            return true;
        case K_GLOBAL:
            value = globalFloat(operand.slot);
            return true;
        case K_NESTED:
            return evalFloat(program->exprs[static_cast<size_t>(operand.slot)], value);
        }
        return false;
    }
    void writeInt(const Operand& operand, int32_t value)
    {
        switch (operand.kind) {
        case K_INT:
            cells[operand.slot].i = value;
            break;
        case K_FLOAT:
            cells[operand.slot].f = static_cast<float>(value);
            break;
        case K_REF_INT:
            refInt(cells[operand.slot]) = value;
            break;
        case K_REF_FLOAT:
            refFloat(cells[operand.slot]) = static_cast<float>(value);
            break;
        case K_GLOBAL: {
            const Global& global = globals[operand.slot];
            if (global.isFloat)
                static_cast<CScriptVarFloat*>(global.var)->value = static_cast<float>(value);
            else
                static_cast<CScriptVarInt*>(global.var)->value = value;
            break;
        }
        // Literals and nested expressions cannot be written to; compileExpr() does not let them be
        // the target of an assignment.
        default:
            break;
        }
    }
    void writeFloat(const Operand& operand, float value)
    {
        switch (operand.kind) {
        case K_INT:
            cells[operand.slot].i = scriptFloatToInt(value);
            break;
        case K_FLOAT:
            cells[operand.slot].f = value;
            break;
        case K_REF_INT:
            refInt(cells[operand.slot]) = scriptFloatToInt(value);
            break;
        case K_REF_FLOAT:
            refFloat(cells[operand.slot]) = value;
            break;
        case K_GLOBAL: {
            const Global& global = globals[operand.slot];
            if (global.isFloat)
                static_cast<CScriptVarFloat*>(global.var)->value = value;
            else
                static_cast<CScriptVarInt*>(global.var)->value = scriptFloatToInt(value);
            break;
        }
        default:
            break;
        }
    }

    // The expression in integer arithmetic as the tree evaluates it; false where the tree would
    // raise an error (a zero divisor), before anything is written.
    [[gnu::always_inline]] bool evalInt(const Expr& expr, int32_t& result)
    {
        switch (expr.shape) {
        case Expr::CELL_OP_CONST:
            result = cells[expr.a].i;
            // The result of the call is not tested, because shapeOf() gives this shape only to
            // operators that cannot fail.
            scriptApplyPlainInt(expr.op, result, expr.b);
            return true;
        case Expr::CELL_OP_CELL:
            result = cells[expr.a].i;
            scriptApplyPlainInt(expr.op, result, cells[expr.b].i);
            return true;
        case Expr::ASSIGN_CELL: {
            int32_t value;
            // The value is complete before the cell is written. If it fails, the line can be run
            // again by the line loop as though it had not been started.
            if (!sourceInt(program->operands[static_cast<size_t>(expr.first) + 1], value))
                return false;
            cells[expr.a].i = value;
            result = value;
            return true;
        }
        case Expr::ASSIGN_REF: {
            int32_t value;
            if (!sourceInt(program->operands[static_cast<size_t>(expr.first) + 1], value))
                return false;
            int32_t& target = refInt(cells[expr.a]);
            target = value;
            result = value;
            return true;
        }
        default:
            return evalGeneralInt(expr, result);
        }
    }
    // An assignment's value: an int cell, a literal or a nested expression of the common forms
    // read in place, anything else the general way.
    [[gnu::always_inline]] bool sourceInt(const Operand& operand, int32_t& value)
    {
        switch (operand.kind) {
        case K_INT:
            value = cells[operand.slot].i;
            return true;
        case K_CONST:
            value = operand.i;
            return true;
        // For "a = b + 1" the nested b + 1 has the shape CELL_OP_CONST and is worked out here
        // without another call. With b at 4 the value is 5.
        case K_NESTED: {
            const Expr& nested = program->exprs[static_cast<size_t>(operand.slot)];
            if (nested.shape == Expr::CELL_OP_CONST) {
                value = cells[nested.a].i;
                scriptApplyPlainInt(nested.op, value, nested.b);
                return true;
            }
            if (nested.shape == Expr::CELL_OP_CELL) {
                value = cells[nested.a].i;
                scriptApplyPlainInt(nested.op, value, cells[nested.b].i);
                return true;
            }
            return readInt(operand, value);
        }
        default:
            return readInt(operand, value);
        }
    }
    // evalInt() is inlined into its callers and can reach itself through nested expressions; this
    // function that is not inlined is where that recursion turns.
    [[gnu::noinline]] bool evalNestedInt(const Expr& expr, int32_t& result) { return evalInt(expr, result); }
    [[gnu::noinline]] bool evalGeneralInt(const Expr& expr, int32_t& result)
    {
        const Operand* operand = &program->operands[static_cast<size_t>(expr.first)];
        int32_t left;
        // The operands are joined strictly from left to right: precedence is expressed by nested
        // expressions, not looked for here.
        if (!readInt(operand[0], left))
            return false;
        for (int32_t k = 1; k < expr.count; ++k) {
            const Operand& right = operand[k];
            int32_t b;
            if (!readInt(right, b))
                return false;
            const uint8_t op = right.op;
            if (scriptApplyPlainInt(op, left, b))
                continue;
            switch (op) {
            case SOP_DIV:
            case SOP_DIVNEG: {
                if (b == 0)
                    return false;
                // INT_MIN divided by -1 does not fit an int and is undefined in C++, so the result
                // is set to INT_MIN. For SOP_DIVNEG the quotient is negated afterwards: 7 and 2
                // give 3, then -3.
                const int32_t quotient = (left == INT_MIN && b == -1) ? INT_MIN : left / b;
                left = op == SOP_DIV ? quotient : scriptWrapNeg(quotient);
                break;
            }
            case SOP_MOD:
            case SOP_MODNEG:
                if (b == 0)
                    return false;
                // Any int leaves no remainder when divided by -1, and INT_MIN % -1 is undefined in
                // C++, so that case is answered without dividing.
                left = b == -1 ? 0 : left % b;
                break;
            default: {
                // The assignments (the first operand is a variable).
                int32_t old = 0;
                // The old value is read from the target itself. "=" does not use it, and "++" and
                // "--" do not use b, the value of their dummy operand.
                readInt(operand[0], old);
                const int32_t value = op == SOP_ASSIGN   ? b
                                      : op == SOP_ADDSET ? scriptWrapAdd(old, b)
                                      : op == SOP_SUBSET ? scriptWrapSub(old, b)
                                      : op == SOP_INC    ? scriptWrapAdd(old, 1)
                                      : op == SOP_DEC    ? scriptWrapSub(old, 1)
                                                         : scriptWrapMul(old, b);
                writeInt(operand[0], value);
                // Read back because the target may be of another type. 16777217 written to a float
                // cell is stored as 16777216, and that is what the expression yields.
                readInt(operand[0], left);
                break;
            }
            }
        }
        result = left;
        return true;
    }
    // An assignment of float arithmetic to the operand, b its value: the operand's value after it.
    float assignFloat(const Operand& target, uint8_t op, float b)
    {
        float old = 0.0f;
        readFloat(target, old);
        const float value = op == SOP_ASSIGN   ? b
                            : op == SOP_ADDSET ? old + b
                            : op == SOP_SUBSET ? old - b
                            : op == SOP_INC    ? old + 1.0f
                            : op == SOP_DEC    ? old - 1.0f
                                               : old * b;
        // The write converts to the target's type and the read below gives what was really stored:
        // assigning 2.5 to an int cell yields the converted whole number, not 2.5.
        writeFloat(target, value);
        float left = 0.0f;
        readFloat(target, left);
        return left;
    }
    bool evalFloat(const Expr& expr, float& result)
    {
        // runSteps() returns null on success and the failing step otherwise, hence the negation.
        if (expr.flat >= 0)
            return !runSteps(program->floatSteps.data() + expr.flat, result);
        // Reached by expressions that have no steps, such as those nested too deep. Here each
        // nested level is a call of its own, so the limit of the small stack does not apply.
        const Operand* operand = &program->operands[static_cast<size_t>(expr.first)];
        float left;
        if (!readFloat(operand[0], left))
            return false;
        for (int32_t k = 1; k < expr.count; ++k) {
            const Operand& right = operand[k];
            float b;
            if (!readFloat(right, b))
                return false;
            const uint8_t op = right.op;
            if (isAssignment(op))
                left = assignFloat(operand[0], op, b);
            else if (!applyFloatOperator(op, left, b))
                return false;
        }
        result = left;
        return true;
    }
    // The slow steps' work kept out of runSteps, whose accumulator then stays in a register (a
    // value read comes back in apart).
    [[gnu::noinline]] bool readFloatApart(const Operand& operand) { return readFloat(operand, apart); }
    // Where readFloatApart() leaves its value. Handing out the address of the accumulator instead
    // would force that into memory.
    float apart = 0.0f;
    // Runs the steps from step on up to F_END: null, with the value of the last expression in
    // result, or the step at which the tree would raise an error (nothing of its expression
    // written).
    const FloatStep* runSteps(const FloatStep* step, float& result)
    {
        // A table of label addresses, a GNU extension, indexed by the step's code. The entries
        // must stand in the order of FloatCode, each applying kind with its five operators.
        static const void* const table[F_CODES] = {
            &&load_const, &&load_cell, &&load_ref, &&load_operand,
            &&const_add, &&const_sub, &&const_mul, &&const_div, &&const_op,
            &&cell_add, &&cell_sub, &&cell_mul, &&cell_div, &&cell_op,
            &&ref_add, &&ref_sub, &&ref_mul, &&ref_div, &&ref_op,
            &&pop_add, &&pop_sub, &&pop_mul, &&pop_div, &&pop_op,
            &&cc_add, &&cc_sub, &&cc_mul, &&cc_div, &&cc_op,
            &&c2_add, &&c2_sub, &&c2_mul, &&c2_div, &&c2_op,
            &&apply_operand, &&push, &&store_cell, &&store_ref, &&assign_operand,
            &&zero_int, &&zero_float, &&end,
        };
        // This catches a missing or extra label but not two that have changed places.
        static_assert(F_CODES == 42, "a label for every step");
        // Used without bounds checks, since the flattener refuses expressions that would push more
        // than fits.
        float stack[FLOAT_STACK];
        int32_t depth = 0;
        float acc = 0.0f;
        float b;
// Moves to the next step and jumps straight to its label, so there is no loop and no test for the
// end; each list has to finish with F_END.
#define ZQ_NEXT goto* table[(++step)->code]
        goto* table[step->code];
    load_const:
        acc = step->f;
        ZQ_NEXT;
    load_cell:
        acc = cells[step->slot].f;
        ZQ_NEXT;
    load_ref:
        acc = refFloat(cells[step->slot]);
        ZQ_NEXT;
    load_operand:
        if (!readFloatApart(program->operands[static_cast<size_t>(step->slot)]))
            return step;
        acc = apart;
        ZQ_NEXT;
    const_add:
        acc += step->f;
        ZQ_NEXT;
    const_sub:
        acc -= step->f;
        ZQ_NEXT;
    const_mul:
        acc *= step->f;
        ZQ_NEXT;
    const_div:
        // The division steps only fetch the divisor and share one place for the zero test. The
        // fifth step of each kind goes the same way to the general operators.
        b = step->f;
        goto divide;
    const_op:
        b = step->f;
        goto other;
    cell_add:
        acc += cells[step->slot].f;
        ZQ_NEXT;
    cell_sub:
        acc -= cells[step->slot].f;
        ZQ_NEXT;
    cell_mul:
        acc *= cells[step->slot].f;
        ZQ_NEXT;
    cell_div:
        b = cells[step->slot].f;
        goto divide;
    cell_op:
        b = cells[step->slot].f;
        goto other;
    ref_add:
        acc += refFloat(cells[step->slot]);
        ZQ_NEXT;
    ref_sub:
        acc -= refFloat(cells[step->slot]);
        ZQ_NEXT;
    ref_mul:
        acc *= refFloat(cells[step->slot]);
        ZQ_NEXT;
    ref_div:
        b = refFloat(cells[step->slot]);
        goto divide;
    ref_op:
        b = refFloat(cells[step->slot]);
        goto other;
    pop_add:
        // The accumulator holds the right operand and the stack the left one. For 10 - (2 * 3) the
        // 10 was pushed and the accumulator is 6, so the result is 10 - 6 = 4.
        b = acc;
        acc = stack[--depth] + b;
        ZQ_NEXT;
    pop_sub:
        b = acc;
        acc = stack[--depth] - b;
        ZQ_NEXT;
    pop_mul:
        b = acc;
        acc = stack[--depth] * b;
        ZQ_NEXT;
    pop_div:
        b = acc;
        acc = stack[--depth];
        goto divide;
    pop_op:
        b = acc;
        acc = stack[--depth];
        goto other;
    cc_add:
        acc = cells[step->slot].f + step->f;
        ZQ_NEXT;
    cc_sub:
        acc = cells[step->slot].f - step->f;
        ZQ_NEXT;
    cc_mul:
        acc = cells[step->slot].f * step->f;
        ZQ_NEXT;
    cc_div:
        // A fused step still loads its cell into the accumulator first, because the shared
        // division works on the accumulator and b.
        acc = cells[step->slot].f;
        b = step->f;
        goto divide;
    cc_op:
        acc = cells[step->slot].f;
        b = step->f;
        goto other;
    c2_add:
        acc = cells[step->slot].f + cells[step->slot2].f;
        ZQ_NEXT;
    c2_sub:
        acc = cells[step->slot].f - cells[step->slot2].f;
        ZQ_NEXT;
    c2_mul:
        acc = cells[step->slot].f * cells[step->slot2].f;
        ZQ_NEXT;
    c2_div:
        acc = cells[step->slot].f;
        b = cells[step->slot2].f;
        goto divide;
    c2_op:
        acc = cells[step->slot].f;
        b = cells[step->slot2].f;
        goto other;
    apply_operand:
        if (!readFloatApart(program->operands[static_cast<size_t>(step->slot)]))
            return step;
        b = apart;
        goto other;
    divide:
        // The step is returned before any store of its expression has run, so the line can be
        // taken up again from its start.
        if (b == 0.0f)
            return step;
        acc /= b;
        ZQ_NEXT;
    other:
        if (!applyFloatOperator(step->op, acc, b))
            return step;
        ZQ_NEXT;
    push:
        // The accumulator keeps its old value, which the loading step that begins the nested
        // expression replaces.
        stack[depth++] = acc;
        ZQ_NEXT;
    store_cell:
        // The accumulator is left as it is, since the value stored is also the value of the
        // assignment.
        cells[step->slot].f = acc;
        ZQ_NEXT;
    store_ref:
        refFloat(cells[step->slot]) = acc;
        ZQ_NEXT;
    assign_operand:
        // For compound assignments and targets of other kinds. The accumulator becomes what the
        // target holds afterwards, which may have been converted.
        acc = assignFloat(program->operands[static_cast<size_t>(step->slot)], step->op, acc);
        ZQ_NEXT;
    zero_int:
        cells[step->slot].i = 0;
        ZQ_NEXT;
    zero_float:
        cells[step->slot].f = 0.0f;
        ZQ_NEXT;
    end:
        // The result is set only here; after a failure the caller's variable is untouched and must
        // not be read.
        result = acc;
        return nullptr;
#undef ZQ_NEXT
    }
    // The expression's value as getValue gives it.
    [[gnu::always_inline]] bool valueInt(const Expr& expr, int32_t& value)
    {
        // Conditions and integer arguments come through here, so a float condition is converted
        // first and the converted int is what gets compared with zero.
        if (!expr.floatMath)
            return evalInt(expr, value);
        float f;
        if (!evalFloat(expr, f))
            return false;
        value = scriptFloatToInt(f);
        return true;
    }

    const Global* globals;
};

}  // namespace bodyprogram

using namespace bodyprogram;

// Both are defined here, where Program is a complete type: the owning pointers in programs need
// that to destroy what they hold.
CScriptBodyPrograms::CScriptBodyPrograms() = default;
CScriptBodyPrograms::~CScriptBodyPrograms() = default;

namespace {
// The light stack and the frames of the call tree that runs (one at a time).
std::vector<Cell> g_cells;
// Like the light stack this keeps its size between runs, so later call trees need no new memory
// until they go deeper.
std::vector<Frame> g_frames;
// The frames in use (the vector's size is its room).
size_t g_frameCount = 0;
std::vector<Global> g_globals;
// For each light cell the variable makeStack() made for it, through which references to light
// cells become references to real variables.
std::vector<CScriptVar*> g_made;
// Scratch list of makeStack(): the items of one line, topmost first.
std::vector<int32_t> g_path;
}  // namespace

void CScriptBodyPrograms::clear()
{
    // All of it goes together, because the operands of the programs refer to entries of globals by
    // index. Pointers to programs handed out earlier end here.
    programs.clear();
    byDefinition.clear();
    globals.clear();
    stamp = 0;
}

void CScriptBodyPrograms::build(CScriptThread* thread, const ScriptPlanEntry* entries, uint32_t count,
                                int32_t definition)
{
    // The function and, one after the other, every function its programs call.
    std::vector<int32_t> work{definition};
    // byDefinition holds one number per plan line: -1 not looked at yet, -3 waiting in the work
    // list, -2 no program possible, and 0 or more the program's index.
    byDefinition[static_cast<size_t>(definition)] = -3;
    // Programs from here on are new. Older ones need no second look, since their callees were
    // settled by the build that made them.
    const size_t firstNew = programs.size();
    while (!work.empty()) {
        const int32_t next = work.back();
        work.pop_back();
        auto made = std::make_unique<Program>();
        std::vector<int32_t> callees;
        Compiler compiler(thread, entries, count, globals);
        if (!compiler.compile(*made, next, callees)) {
            byDefinition[static_cast<size_t>(next)] = -2;
            continue;
        }
        byDefinition[static_cast<size_t>(next)] = static_cast<int32_t>(programs.size());
        programs.push_back(std::move(made));
        for (int32_t callee : callees) {
            // Only functions not yet seen are added, so a function is compiled once and one that
            // calls itself does not keep the list going.
            if (byDefinition[static_cast<size_t>(callee)] == -1) {
                byDefinition[static_cast<size_t>(callee)] = -3;
                work.push_back(callee);
            }
        }
    }
    // A program runs only where every function it calls has one: the callers of a function
    // without one lose theirs, and so on up (each program looked at once per callee it has).
    std::unordered_map<int32_t, std::vector<size_t>> callers;
    std::vector<size_t> lost;
    for (size_t p = firstNew; p < programs.size(); ++p) {
        // A call to a function without a program marks the caller as lost. The other calls are
        // entered in callers, so that a later loss of the callee finds its way back.
        for (const Call& call : programs[p]->calls) {
            const int32_t index = byDefinition[static_cast<size_t>(call.definition)];
            if (index < 0 || !programs[static_cast<size_t>(index)]->ok)
                lost.push_back(p);
            else
                callers[call.definition].push_back(p);
        }
    }
    while (!lost.empty()) {
        const size_t p = lost.back();
        lost.pop_back();
        Program& program = *programs[p];
        // Already dealt with. Without this test two functions that call each other would put one
        // another on the list for ever.
        if (!program.ok)
            continue;
        program.ok = false;
        // From now on programFor() answers null for this function and does not try to build it
        // again until the script's stamp changes.
        byDefinition[static_cast<size_t>(program.definition)] = -2;
        if (auto found = callers.find(program.definition); found != callers.end())
            lost.insert(lost.end(), found->second.begin(), found->second.end());
    }
    for (size_t p = firstNew; p < programs.size(); ++p) {
        for (Call& call : programs[p]->calls) {
            // The links are made last, when it is settled which programs remain. They point to the
            // programs themselves, which stay in place when the vector of owners grows.
            const int32_t index = byDefinition[static_cast<size_t>(call.definition)];
            call.callee = index >= 0 ? programs[static_cast<size_t>(index)].get() : nullptr;
        }
    }
}

const Program* CScriptBodyPrograms::programFor(CScriptThread* thread, const ScriptPlanEntry* entries, uint32_t count,
                                               int32_t definition)
{
    // The programs hold line numbers and cell kinds of one state of the script, so a new stamp or
    // a plan of another length throws them all away. A caller must not keep a program beyond such
    // a change.
    const uint64_t current = thread->script->currentStamp();
    if (stamp != current || byDefinition.size() != count) {
        clear();
        stamp = current;
        byDefinition.assign(count, -1);
    }
    if (definition < 0 || static_cast<uint32_t>(definition) >= count)
        return nullptr;
    // A reference into the list: build() changes its entries but not its size, so known shows the
    // outcome right after the call.
    int32_t& known = byDefinition[static_cast<size_t>(definition)];
    if (known == -1)
        build(thread, entries, count, definition);
    return known >= 0 ? programs[static_cast<size_t>(known)].get() : nullptr;
}

namespace {

// The top-level variables of the table as they stand on the stack (bound: the table with each
// variable found); false when one is no plain int or float, or not of the kind a reference
// parameter bound to it needs.
bool bindGlobals(std::vector<Global>& bound, const std::vector<Global>& table, CScriptVars& vars)
{
    // Worked on as a copy, so the shared table stays free of pointers to variables that may be
    // gone by the next run.
    bound = table;
    for (Global& global : bound) {
        // The variable may not have been declared yet when the function is called. The call then
        // runs line by line.
        if (global.index >= vars.topLevelEnd())
            return false;
        CScriptVar* var = scriptVarPlainTarget(vars.varAt(CScriptVars::TOP_LEVEL + global.index));
        // The runner casts to the int or float class by isFloat alone, so any other kind of
        // variable has to be refused here.
        if (!var || (var->valueKind != CScriptVar::VK_INT && var->valueKind != CScriptVar::VK_FLOAT))
            return false;
        global.var = var;
        global.isFloat = var->valueKind == CScriptVar::VK_FLOAT;
        // Some call passes this variable to a reference parameter of a fixed type, and no
        // conversion is possible there, so the types have to agree.
        if (global.needs != K_CONST && (global.needs == K_FLOAT) != global.isFloat)
            return false;
    }
    return true;
}

// Makes the variable stack as the lines one by one leave it before the line `at` of the innermost
// frame: every light frame pushed as its call pushed it, with the locals declared and the blocks
// open at the line it stands at.
void makeStack(CScriptThread* thread, const ScriptPlanEntry* entries, int32_t at, bool jumped)
{
    CScriptVars& vars = thread->vars;
    // One place for each light cell, numbered from the first cell of the light stack, as a cell's
    // ref counts.
    g_made.assign(g_cells.size(), nullptr);
    // From the outermost frame inwards: a reference points to a cell of a frame further out, whose
    // real variable then already stands in g_made.
    for (size_t f = 0; f < g_frameCount; ++f) {
        const Frame& frame = g_frames[f];
        const Program& program = *frame.program;
        const Cell* cells = g_cells.data() + frame.base;
        CScriptVars::FrameValue values[CScriptVars::MAX_FRAME_CELLS];
        const int32_t n = program.paramCount;
        for (int32_t k = 0; k < n; ++k) {
            switch (program.cellKinds[static_cast<size_t>(k)]) {
            case K_INT:
                values[k].i = cells[k].i;
                break;
            case K_FLOAT:
                values[k].f = cells[k].f;
                break;
            default:
                // A reference to a real variable is passed as it is. One to a light cell is looked
                // up by its number: a cell 3 in a frame based at 12 is entry 15.
                values[k].target = cells[k].real ? cells[k].real : g_made[static_cast<size_t>(cells[k].ref)];
                break;
            }
        }
        CScriptVarBlock* marker = vars.pushCellFrame(program.slots, values, n);
        // The marker gets the contents of a function block, with the line to return to as its
        // value, so that an ordinary return can end a frame that was entered here.
        marker->savedId = 0;
        marker->classIndex = 2;
        marker->varFlags = CScriptVar::VF_BLOCK_FUNCTION;
        marker->value = frame.returnLine;
        ++thread->blockDepth;
        // The parameters are the last n entries after the push, in order, which gives each one's
        // variable for references made by inner frames.
        for (int32_t k = 0; k < n; ++k)
            g_made[static_cast<size_t>(frame.base + k)] = vars.varAt(vars.count() - n + k);
        // Only the innermost frame stands at the line to go on with. The others stand at their
        // calls, and what was declared there decides their layout.
        const int32_t line = f + 1 == g_frameCount ? at : frame.line;
        const Line& stands = program.lines[static_cast<size_t>(line - program.body)];
        g_path.clear();
        // The links lead from the top down, while the stack has to grow from the bottom up. For
        // "int a", an open block and "int b" the path reads b, block, a and is then run through
        // backwards.
        for (int32_t k = stands.layoutTop; k >= 0; k = program.items[static_cast<size_t>(k)].below)
            g_path.push_back(k);
        for (auto j = g_path.rbegin(); j != g_path.rend(); ++j) {
            const Item& item = program.items[static_cast<size_t>(*j)];
            if (item.block) {
                scriptOpenBlock(thread, entries[item.line].line, 0, -1);
                continue;
            }
            // The variables are made the way a declaration makes them and then given the values of
            // their light cells.
            vars.pushDeclaredCells(item.declaration->freshTails.data(), item.slotCount, item.isFloat,
                                   item.declaration->classIndex);
            for (int32_t k = 0; k < item.slotCount; ++k) {
                CScriptVar* var = vars.varAt(vars.count() - item.slotCount + k);
                const Cell& cell = cells[item.slotFirst + k];
                if (item.isFloat)
                    static_cast<CScriptVarFloat*>(var)->value = cell.f;
                else
                    static_cast<CScriptVarInt*>(var)->value = cell.i;
                g_made[static_cast<size_t>(frame.base + item.slotFirst + k)] = var;
            }
        }
    }
    // The thread is placed in front of the line, so the line loop runs it from its start. jumped
    // tells whether the light run came to it by a jump or from the line before.
    thread->lineIndex = at;
    thread->lineBase = 0;
    thread->flags = (thread->flags & ~(CScriptThread::TF_JUMPED | CScriptThread::TF_LINE)) |
                    (jumped ? CScriptThread::TF_JUMPED : 0);
}

}  // namespace

bool CScriptBodyPrograms::run(CScriptThread* thread, const ScriptPlanEntry* entries, uint32_t count, int32_t callLine,
                              int32_t& countdown, uint64_t& executed)
{
    CScriptParamScriptLine* call = entries[callLine].soleCall;
    // The line after the call has to exist, because the function returns to it.
    if (!call || entries[callLine].line->commandCode != SSC_EXPRESSION || call->getParamCount() == 0 ||
        static_cast<uint32_t>(callLine) + 1 >= count)
        return false;
    const CScriptLine::CallArg& label = call->getCallArgVars()[0];
    // The call itself has already been made by the general way: the thread must stand at the first
    // body line, just jumped there, with nothing else in progress.
    if (!label.literal || label.literalFloat || thread->lineBase != 0 || thread->lineIndex != label.literalInt + 2 ||
        !(thread->flags & CScriptThread::TF_JUMPED))
        return false;
    const Program* first = programFor(thread, entries, count, label.literalInt);
    if (!first)
        return false;
    CScriptVars& vars = thread->vars;
    // The top-level variables the programs read: plain ints and floats.
    if (!bindGlobals(g_globals, globals, vars))
        return false;
    // The call's frame as the call made it: its cells become the first light frame's.
    const int32_t n = first->paramCount;
    // Up to popFrame() below nothing of the thread is changed, so each refusal can simply return
    // false and the line loop goes on with the frame as it stands.
    if (!vars.frameStandsAsMade(first->slots, n))
        return false;
    const size_t cellCount = first->cellKinds.size();
    // At least 256 cells, so that small functions calling each other do not make it grow at once.
    if (g_cells.size() < cellCount)
        g_cells.resize(std::max<size_t>(cellCount, 256));
    {
        CScriptVars::FrameCells frameCells(vars);
        for (int32_t k = 0; k < n; ++k) {
            CScriptVar* var = frameCells[k];
            Cell& cell = g_cells[static_cast<size_t>(k)];
            const Kind kind = first->cellKinds[static_cast<size_t>(k)];
            if (kind == K_INT) {
                cell.i = static_cast<CScriptVarInt*>(var)->value;
            } else if (kind == K_FLOAT) {
                cell.f = static_cast<CScriptVarFloat*>(var)->value;
            } else {
                if (var->valueKind != CScriptVar::VK_REF_PLAIN)
                    return false;
                CScriptVar* target = static_cast<CScriptVarRef*>(var)->getTarget();
                // The target must have exactly the parameter's type, because refInt() and
                // refFloat() cast to it without a look.
                if (!target || target->valueKind != (kind == K_REF_INT ? CScriptVar::VK_INT : CScriptVar::VK_FLOAT))
                    return false;
                cell.ref = -1;
                cell.real = target;
            }
        }
    }
    ++s_trees;
    // From here the frame exists only in the light cells, and every way out returns true: either
    // the call tree has ended or makeStack() has put its frames back.
    const int32_t returnLine = vars.popFrame();
    --thread->blockDepth;
    // Counts the blocks the thread would have open if its lines ran one by one, the first frame's
    // included, so the depth limit is met at the same line.
    int32_t depth = thread->blockDepth + 1;
    if (g_frames.empty())
        g_frames.resize(64);
    Frame* frames = g_frames.data();
    size_t frameRoom = g_frames.size();
    frames[0] = Frame{first, 0, first->body, returnLine};
    g_frameCount = 1;
    size_t frameCount = 1;
    // The first free light cell: the frames lie one after the other and the next callee's cells
    // start here.
    int32_t top = first->cellCount;

    Runner runner(g_globals);
    runner.base = g_cells.data();
    runner.program = first;
    runner.cells = runner.base;
    // The program of the innermost frame (runner.program, kept where the loop reads it).
    const Program* current = first;
    int32_t line = first->body;
    // Shifted by the body's first line, so that lines[line] can be read with a line number of the
    // plan, as jump targets and return lines are given.
    const Line* lines = first->lines.data() - first->body;
    bool jumped = true;
    // The lines that may run before the grant's last one, which the line loop runs.
    const int32_t granted = countdown - 1;
    // countdown has to be at least 1 on entry. With 100 the run may take 99 lines; if 40 were
    // taken, 59 are left, countdown becomes 60 and executed grows by 40.
    int32_t budget = granted;
    // Stops before the line (the loop's own state handed over, so that it stays in registers).
    auto stop = [&countdown, &executed, granted, thread, entries](size_t frames, int32_t left, int32_t at,
                                                                   bool atJump) {
        // makeStack() reads the number of frames from g_frameCount, so the local count has to be
        // written back before it is called.
        g_frameCount = frames;
        countdown = left + 1;
        executed += static_cast<uint64_t>(granted - left);
        makeStack(thread, entries, at, atJump);
        return true;
    };
    for (;;) {
        // Tested before the line is begun, so the stack is rebuilt in front of a whole line and
        // nothing is run twice.
        if (budget == 0)
            return stop(frameCount, budget, line, jumped);
        const Line& at = lines[line];
        const Program& program = *current;
        switch (at.kind) {
        case L_NOP:
            ++line;
            jumped = false;
            break;
        case L_DECLARE: {
            // The cells may still hold values of an earlier call that used the same place, so the
            // declaration has to clear them each time it runs.
            Cell* const declared = runner.cells + at.slotFirst;
            if (at.isFloat) {
                for (int32_t k = 0; k < at.slotCount; ++k)
                    declared[k].f = 0.0f;
            } else {
                for (int32_t k = 0; k < at.slotCount; ++k)
                    declared[k].i = 0;
            }
            ++line;
            jumped = false;
            break;
        }
        case L_EXPRESSION: {
            const Expr& expr = program.exprs[static_cast<size_t>(at.expr)];
            if (expr.floatMath) {
                float value;
                // The failing expression has written nothing, so the run stops in front of its
                // line. The line loop then runs the line again and raises the error in its own
                // way.
                if (!runner.evalFloat(expr, value))
                    return stop(frameCount, budget, line, jumped);
            } else {
                int32_t value;
                if (!runner.evalInt(expr, value))
                    return stop(frameCount, budget, line, jumped);
            }
            ++line;
            jumped = false;
            break;
        }
        case L_IF: {
            int32_t value;
            if (!runner.valueInt(program.exprs[static_cast<size_t>(at.expr)], value))
                return stop(frameCount, budget, line, jumped);
            // A zero condition jumps to the target; any other value goes on with the next line.
            if (value == 0) {
                line = at.target;
                jumped = true;
            } else {
                ++line;
                jumped = false;
            }
            break;
        }
        case L_ELSE:
            line = at.target;
            jumped = true;
            break;
        case L_OPEN:
            // At the limit the line is left to the line loop, which has its own answer to it.
            if (depth >= SCRIPT_MAX_BLOCK_DEPTH)
                return stop(frameCount, budget, line, jumped);
            ++depth;
            ++line;
            jumped = false;
            break;
        case L_CLOSE:
            --depth;
            ++line;
            jumped = false;
            break;
        case L_RETURN: {
            // A return ends the function's block and all blocks open inside it: from within two
            // inner blocks the depth falls by 3.
            depth -= at.blocks + 1;
            const Frame& frame = frames[--frameCount];
            const int32_t back = frame.returnLine;
            // The callee's cells become free at once. The popped entry can still be read, because
            // it stays in the array until the next call overwrites it.
            top = frame.base;
            // Counted here because this case leaves by return or continue and does not reach the
            // count at the end of the loop.
            --budget;
            // The first frame was taken off the real stack at the start, so there is nothing to
            // rebuild and the thread only has to be set to its next line.
            if (frameCount == 0) {
                // Back after the first call: the thread stands before that line.
                g_frameCount = 0;
                thread->lineIndex = back;
                thread->lineBase = 0;
                thread->flags = (thread->flags & ~CScriptThread::TF_LINE) | CScriptThread::TF_JUMPED;
                countdown = budget + 1;
                executed += static_cast<uint64_t>(granted - budget);
                return true;
            }
            // The caller's cells are found from its base, not from a remembered pointer, since the
            // light stack may have moved during the call.
            const Frame& caller = frames[frameCount - 1];
            runner.program = caller.program;
            current = caller.program;
            runner.cells = runner.base + caller.base;
            lines = caller.program->lines.data() - caller.program->body;
            line = back;
            jumped = true;
            continue;
        }
        case L_CALL: {
            if (depth >= SCRIPT_MAX_BLOCK_DEPTH)
                return stop(frameCount, budget, line, jumped);
            const Call& made = program.calls[static_cast<size_t>(at.call)];
            const Program& callee = *made.callee;
            // Room for the callee's frame and cells (the arguments are written into its cells).
            if (frameCount == frameRoom) {
                // The frames may move as the vector grows, so the local pointer and the room are
                // read again.
                g_frames.resize(frameRoom * 2);
                frames = g_frames.data();
                frameRoom = g_frames.size();
            }
            // Room is made before the arguments are evaluated, because they are written straight
            // into the callee's cells. With top at 250, a callee of 10 cells and 256 in place, the
            // stack grows to 520.
            if (static_cast<size_t>(top + callee.cellCount) > g_cells.size()) {
                // The caller's cells are kept as a distance from the base, since growing may move
                // the whole stack. References need no change, being indexes.
                const ptrdiff_t at = runner.cells - runner.base;
                g_cells.resize(static_cast<size_t>(top + callee.cellCount) * 2);
                runner.base = g_cells.data();
                runner.cells = runner.base + at;
            }
            Cell* cells = runner.base + top;
            const Arg* arg = program.args.data() + made.argFirst;
            for (int32_t k = 0; k < made.argCount; ++k, ++arg) {
                Cell& value = cells[k];
                if (arg->cell == CScriptVar::CELL_REF) {
                    const Operand& from = arg->ref;
                    // A reference to one of the caller's cells is stored as its number in the
                    // whole light stack: base 12 and slot 3 give 15.
                    if (from.kind == K_INT || from.kind == K_FLOAT) {
                        value.ref = static_cast<int32_t>(runner.cells - runner.base) + from.slot;
                        value.real = nullptr;
                    } else if (from.kind == K_GLOBAL) {
                        value.real = g_globals[static_cast<size_t>(from.slot)].var;
                        value.ref = -1;
                    } else {
                        // A reference parameter passed on is copied, so the new one points to the
                        // same variable. No reference leads to another one, and a single step
                        // always reaches the value.
                        value = runner.cells[from.slot];
                    }
                    continue;
                }
                const Expr& expr = program.exprs[static_cast<size_t>(arg->expr)];
                if (arg->asFloat) {
                    float f;
                    // A failure here has touched only cells above top, which are free, and no
                    // frame has been added yet. The stack is rebuilt as it stood before the call
                    // line.
                    if (!runner.evalFloat(expr, f))
                        return stop(frameCount, budget, line, jumped);
                    // The value is worked out in the argument's arithmetic and converted to the
                    // parameter's type last.
                    if (arg->cell == CScriptVar::CELL_INT)
                        value.i = scriptFloatToInt(f);
                    else
                        value.f = f;
                } else {
                    int32_t i;
                    if (!runner.valueInt(expr, i))
                        return stop(frameCount, budget, line, jumped);
                    if (arg->cell == CScriptVar::CELL_INT)
                        value.i = i;
                    else
                        value.f = static_cast<float>(i);
                }
            }
            // makeStack() needs the call line to know which variables and blocks stand in this
            // frame while the callee runs.
            frames[frameCount - 1].line = line;
            frames[frameCount++] = Frame{&callee, top, callee.body, line + 1};
            // The callee gets all its cells at once, those for locals of inner blocks too, so its
            // declarations need no room check.
            top += callee.cellCount;
            ++depth;
            runner.program = &callee;
            current = &callee;
            runner.cells = cells;
            lines = callee.lines.data() - callee.body;
            line = callee.body;
            jumped = true;
            break;
        }
        default:
            // Every line kind has a case above, which lets the switch do without a range test. A
            // new kind must get a case as well.
            __builtin_unreachable();
        }
        // One line is done. The cases that stop the run return before this, so a line that has to
        // be run again is not counted.
        --budget;
    }
}

const Program* CScriptBodyPrograms::straightProgram(CScriptThread* thread, const ScriptPlanEntry* entries,
                                                    uint32_t count, int32_t definition, int32_t paramCells,
                                                    int32_t locals)
{
    const Program* program = programFor(thread, entries, count, definition);
    // The caller states how many parameter cells and locals it provides room for, and the program
    // must use exactly these, because runStraight() writes to the cells without checking.
    if (!program || !program->ok || !program->calls.empty() || program->paramCount != paramCells ||
        program->cellCount != paramCells + locals || program->cellCount > MAX_STRAIGHT_CELLS ||
        program->lines.empty() || program->lines.back().kind != L_RETURN)
        return nullptr;
    // The top-level variables are looked up at each call and kept in straightGlobals, from which
    // runStraight() reads them. A program obtained earlier must not be run after those variables
    // have gone.
    if (program->straight.empty() || !bindGlobals(straightGlobals, globals, thread->vars))
        return nullptr;
    return program;
}

uint8_t CScriptBodyPrograms::straightCell(const Program& program, int32_t k, bool& refToInt)
{
    const Kind kind = program.cellKinds[static_cast<size_t>(k)];
    // Set for every cell, but it tells something only when the result is CELL_REF: true for a
    // reference to an int, false for one to a float.
    refToInt = kind == K_REF_INT;
    return kind == K_INT ? CScriptVar::CELL_INT : kind == K_FLOAT ? CScriptVar::CELL_FLOAT : CScriptVar::CELL_REF;
}

int32_t CScriptBodyPrograms::runStraight(const Program& program, Cell* cells) const
{
    Runner runner(straightGlobals);
    // The caller's cells serve as the whole light stack, so a reference without a real variable
    // counts from their first cell.
    runner.base = cells;
    runner.cells = cells;
    runner.program = &program;
    float value;
    const FloatStep* failed = runner.runSteps(program.straight.data(), value);
    // The failing step's place in the list gives the line to go on from. Lines before it have
    // already written their values, so only the rest may be run again; -1 means the whole body is
    // done.
    return failed ? program.straightLines[static_cast<size_t>(failed - program.straight.data())] : -1;
}

}  // namespace zq
