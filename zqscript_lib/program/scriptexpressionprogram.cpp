// Flattening an expression tree into one instruction list and running it.

#include "zqscript_lib/program/scriptexpressionprogram.h"

#include <algorithm>

#include "zqscript_lib/program/scriptoperators.h"
#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/values/scriptvars.h"

namespace zq {

namespace {

// Nested expressions deeper than this are read through their operand (they run their own
// program): flattening recurses once per level.
constexpr int32_t kMaxInlineDepth = 64;

inline CScriptVar* stackVar(int32_t stored)
{
    const CScriptVars* running = CScriptVars::running();
    return running ? running->varAtStored(stored) : nullptr;
}

}  // namespace

CScriptExpressionProgram::CScriptExpressionProgram(CScriptParamExpression* root, bool asFloat)
    : floatResult(asFloat), operands(root->operands.size()), operators(root->operators.size())
{
    const size_t begin = code.size();
    emitExpression(root, asFloat, 0);
    Instruction finish{.kind = asFloat ? FINISH_F : FINISH_I};
    finish.nested = root;
    close(root, begin, finish);
    code.push_back(Instruction{.kind = END});
    fuseRootAssignment(root, asFloat);
    allTopLevel = !varPositions.empty() &&
                  std::all_of(varPositions.begin(), varPositions.end(), [](int32_t stored) {
                      return stored >= CScriptVars::TOP_LEVEL && stored < CScriptVars::TOP_LEVEL_END;
                  });
    if (allTopLevel)
        kept.resize(varPositions.size());
    onHeap = maxStack > kLocalStack || varPositions.size() > kLocalVars;
    if (code.size() == 3) {
        const Kind kind = code[0].kind;
        singleInt = kind == LOAD_I_VAR_APPLY_CONST || kind == LOAD_I_VAR_APPLY_VAR;
        singleFloat = kind == LOAD_F_VAR_APPLY_CONST || kind == LOAD_F_VAR_APPLY_VAR;
    }
}

// "variable = (nested expression)" at the top, in one arithmetic: the nested expression runs as
// a load (its value in the accumulator, nothing saved) and one instruction assigns it and ends the
// expression. The variable's read before the nested expression runs (the tree reads its first
// operand first) is kept for variables of other types; a plain int or float has nothing to show
// for it.
void CScriptExpressionProgram::fuseRootAssignment(CScriptParamExpression* root, bool asFloat)
{
    const size_t n = code.size();
    if (n < 5)
        return;
    Instruction& load = code[0];
    Instruction& enter = code[1];
    Instruction& leave = code[n - 3];
    if (load.kind != (asFloat ? LOAD_F_VAR : LOAD_I_VAR) || load.owner != root)
        return;
    if (enter.kind != (asFloat ? ENTER_F : ENTER_I) || enter.owner != root || enter.op != SOP_ASSIGN ||
        enter.inlineNested)
        return;
    if (leave.kind != (asFloat ? LEAVE_F_IN_F : LEAVE_I_IN_I) || leave.nested != enter.nested ||
        code[n - 2].nested != root)
        return;
    load.kind = asFloat ? ASSIGN_BEGIN_F : ASSIGN_BEGIN_I;
    enter.kind = asFloat ? ENTER_LOAD_F : ENTER_LOAD_I;
    // A nested expression that has its value already goes straight to the assignment.
    enter.a = static_cast<int32_t>(n - 2);
    Instruction assign = leave;
    assign.kind = asFloat ? ASSIGN_END_F : ASSIGN_END_I;
    assign.nested = root;
    // An error in the assignment ends the expression with 0, as its closing instruction would.
    assign.fail = static_cast<int32_t>(n - 1);
    Instruction finishNested = leave;
    finishNested.kind = asFloat ? FINISH_F : FINISH_I;
    code[n - 3] = finishNested;
    code[n - 2] = assign;
}

void CScriptExpressionProgram::close(CScriptParamExpression* expression, size_t begin, const Instruction& closing)
{
    // An error inside the expression goes to its closing instruction, which then gives 0.
    const int32_t at = static_cast<int32_t>(code.size());
    for (size_t k = begin; k < code.size(); ++k) {
        if (code[k].owner == expression)
            code[k].fail = at;
    }
    code.push_back(closing);
}

int32_t CScriptExpressionProgram::registerOf(int32_t stored)
{
    const auto found = std::find(varPositions.begin(), varPositions.end(), stored);
    if (found != varPositions.end())
        return static_cast<int32_t>(found - varPositions.begin());
    varPositions.push_back(stored);
    return static_cast<int32_t>(varPositions.size() - 1);
}

void CScriptExpressionProgram::emitExpression(CScriptParamExpression* expression, bool asFloat, int32_t depth)
{
    const size_t count = expression->getSlots().size();
    for (size_t i = 0; i < count; ++i)
        emitOperand(expression, i, asFloat, i == 0, depth);
}

void CScriptExpressionProgram::emitOperand(CScriptParamExpression* owner, size_t index, bool asFloat, bool load,
                                           int32_t depth)
{
    const CScriptParamExpression::Slot& slot = owner->getSlots()[index];
    const CScriptParamExpression::Slot& first = owner->getSlots()[0];
    Instruction ins{};
    ins.owner = owner;
    ins.slot = static_cast<uint32_t>(index);
    ins.op = (load || slot.code < 0 || slot.code > 0xfe) ? 0xff : static_cast<uint8_t>(slot.code);
    ins.first = first.kind == CScriptParamExpression::Slot::VAR ? registerOf(first.stackPosition) : kNoRegister;

    if (slot.kind == CScriptParamExpression::Slot::EXPRESSION && depth < kMaxInlineDepth) {
        CScriptParamExpression* nested = slot.expression();
        // Read as an integer, a float-math expression runs in float and converts.
        const bool nestedFloat = asFloat || (nested->flags & CScriptParamExpression::EF_FLOATMATH) != 0;
        const size_t enterAt = code.size();
        Instruction enter = ins;
        enter.kind = load ? (asFloat ? ENTER_LOAD_F : ENTER_LOAD_I) : (asFloat ? ENTER_F : ENTER_I);
        enter.nested = nested;
        code.push_back(enter);
        if (!load)
            maxStack = std::max(maxStack, ++stackDepth);
        emitExpression(nested, nestedFloat, depth + 1);
        Instruction closing = ins;
        closing.nested = nested;
        if (load)
            closing.kind = !nestedFloat ? FINISH_I : (asFloat ? FINISH_F : FINISH_F_IN_I);
        else
            closing.kind = !nestedFloat ? LEAVE_I_IN_I : (asFloat ? LEAVE_F_IN_F : LEAVE_F_IN_I);
        close(nested, enterAt + 1, closing);
        if (!load)
            --stackDepth;
        code[enterAt].a = static_cast<int32_t>(code.size());
        // A nested "variable <op> literal" or "variable <op> variable" in the same arithmetic
        // ("(i & 15)", "(y / 3.0)") runs within its ENTER instruction.
        if (code.size() == enterAt + 3 && nestedFloat == asFloat) {
            const Kind kind = code[enterAt + 1].kind;
            code[enterAt].inlineNested = asFloat ? (kind == LOAD_F_VAR_APPLY_CONST || kind == LOAD_F_VAR_APPLY_VAR)
                                                 : (kind == LOAD_I_VAR_APPLY_CONST || kind == LOAD_I_VAR_APPLY_VAR);
        }
        return;
    }

    const bool literal = slot.kind == CScriptParamExpression::Slot::CONSTANT;
    if ((literal || slot.kind == CScriptParamExpression::Slot::VAR) && !load && !code.empty()) {
        // A variable with a literal or a variable after it ("i < 10", "x * 0.5", "i < n"): one
        // instruction.
        Instruction& previous = code.back();
        if (previous.owner == owner && previous.slot + 1u == index &&
            previous.kind == (asFloat ? LOAD_F_VAR : LOAD_I_VAR)) {
            if (literal)
                previous.kind = asFloat ? LOAD_F_VAR_APPLY_CONST : LOAD_I_VAR_APPLY_CONST;
            else
                previous.kind = asFloat ? LOAD_F_VAR_APPLY_VAR : LOAD_I_VAR_APPLY_VAR;
            previous.op = ins.op;
            previous.b = literal ? slot.intValue : registerOf(slot.stackPosition);
            previous.f = slot.floatValue;
            return;
        }
    }
    if (slot.kind == CScriptParamExpression::Slot::CONSTANT) {
        ins.kind = asFloat ? (load ? LOAD_F_CONST : APPLY_F_CONST) : (load ? LOAD_I_CONST : APPLY_I_CONST);
        ins.a = slot.intValue;
        ins.f = slot.floatValue;
    } else if (slot.kind == CScriptParamExpression::Slot::VAR) {
        ins.kind = asFloat ? (load ? LOAD_F_VAR : APPLY_F_VAR) : (load ? LOAD_I_VAR : APPLY_I_VAR);
        ins.a = registerOf(slot.stackPosition);
    } else {
        ins.kind = asFloat ? (load ? LOAD_F_OPERAND : APPLY_F_OPERAND) : (load ? LOAD_I_OPERAND : APPLY_I_OPERAND);
    }
    code.push_back(ins);
}

using Expression = CScriptParamExpression;

namespace {

// The assignment forms that cannot fail on a plain variable, as the tree applies them: read the
// old value, write, read back.
constexpr bool isSimpleAssignment(uint8_t op)
{
    return op == SOP_ASSIGN || op == SOP_INC || op == SOP_DEC || op == SOP_ADDSET || op == SOP_SUBSET;
}

// The value a simple assignment gives a variable that held old.
inline int32_t assignedInt(uint8_t op, int32_t old, int32_t b)
{
    switch (op) {
    case SOP_INC:
        return scriptWrapAdd(old, 1);
    case SOP_DEC:
        return scriptWrapSub(old, 1);
    case SOP_ADDSET:
        return scriptWrapAdd(old, b);
    case SOP_SUBSET:
        return scriptWrapSub(old, b);
    default:
        return b;
    }
}

inline float assignedFloat(uint8_t op, float old, float b)
{
    switch (op) {
    case SOP_INC:
        return old + 1.0f;
    case SOP_DEC:
        return old - 1.0f;
    case SOP_ADDSET:
        return old + b;
    case SOP_SUBSET:
        return old - b;
    default:
        return b;
    }
}

[[gnu::always_inline]] inline void assignInt(CScriptVar* var, uint8_t op, int32_t& left, int32_t b)
{
    if (var->valueKind == CScriptVar::VK_INT) {
        int32_t& value = static_cast<CScriptVarInt*>(var)->value;
        value = assignedInt(op, value, b);
        left = value;
        return;
    }
    scriptVarSetInt(var, assignedInt(op, scriptVarGetInt(var), b));
    left = scriptVarGetInt(var);
}

[[gnu::always_inline]] inline void assignFloat(CScriptVar* var, uint8_t op, float& left, float b)
{
    if (var->valueKind == CScriptVar::VK_FLOAT) {
        float& value = static_cast<CScriptVarFloat*>(var)->value;
        value = assignedFloat(op, value, b);
        left = value;
        return;
    }
    scriptVarSetFloat(var, assignedFloat(op, scriptVarGetFloat(var), b));
    left = scriptVarGetFloat(var);
}

}  // namespace

// The operand slot an instruction's operator takes as its right side.
inline uint32_t CScriptExpressionProgram::rightSlot(const Instruction& ins)
{
    const bool fused = ins.kind == LOAD_I_VAR_APPLY_CONST || ins.kind == LOAD_I_VAR_APPLY_VAR ||
                       ins.kind == LOAD_F_VAR_APPLY_CONST || ins.kind == LOAD_F_VAR_APPLY_VAR;
    return fused ? ins.slot + 1 : ins.slot;
}

// The slow paths stay out of line so that the run loop keeps its accumulators in registers: the
// tree's operator on a copy of the accumulator (false when the evaluation must stop).
[[gnu::noinline]] bool CScriptExpressionProgram::applyIntSlow(const Instruction& ins, int32_t& left, int32_t b)
{
    const std::vector<Expression::Slot>& slots = ins.owner->getSlots();
    return ins.owner->applyInt(ins.op, left, b, slots[0], slots[rightSlot(ins)]);
}

[[gnu::noinline]] bool CScriptExpressionProgram::applyFloatSlow(const Instruction& ins, float& left, float b)
{
    const std::vector<Expression::Slot>& slots = ins.owner->getSlots();
    return ins.owner->applyFloat(ins.op, left, b, slots[0], slots[rightSlot(ins)]);
}

// An operand read as the tree reads it.
[[gnu::noinline]] int32_t CScriptExpressionProgram::operandInt(const Instruction& ins, uint32_t slot)
{
    return Expression::readInt(ins.owner->getSlots()[slot]);
}

[[gnu::noinline]] float CScriptExpressionProgram::operandFloat(const Instruction& ins, uint32_t slot)
{
    return Expression::readFloat(ins.owner->getSlots()[slot]);
}

// A variable of any other type (or a plain one read in the other arithmetic) through its value
// functions.
[[gnu::noinline]] int32_t CScriptExpressionProgram::varIntOther(CScriptVar* var)
{
    return scriptVarGetInt(var);
}

[[gnu::noinline]] float CScriptExpressionProgram::varFloatOther(CScriptVar* var)
{
    return scriptVarGetFloat(var);
}

// The variables of the program's registers as the running stack holds them now (null for a
// position outside it). Resolved when the program starts and again after anything that may have
// changed the stack: a call, an operand or an operator read or applied by the tree. A variable's
// own value functions never change the stack, so reading or writing a variable of any type keeps
// the registers.
inline void CScriptExpressionProgram::resolveVars(CScriptVar** vars) const
{
    const size_t count = varPositions.size();
    if (CScriptVar* const* registers = keptRegisters()) {
        if (registers != vars) {
            for (size_t k = 0; k < count; ++k)
                vars[k] = registers[k];
        }
        return;
    }
    const CScriptVars* running = CScriptVars::running();
    for (size_t k = 0; k < count; ++k)
        vars[k] = running ? running->varAtStored(varPositions[k]) : nullptr;
}

// Top-level variables keep their entries while no entry below the first block marker is removed
// or replaced (the stack's generation says so); locals move with every call and block.
inline CScriptVar** CScriptExpressionProgram::keptRegisters() const
{
    if (!allTopLevel)
        return nullptr;
    const CScriptVars* running = CScriptVars::running();
    if (running && running->topLevelGeneration() == keptGeneration)
        return kept.data();
    return keepRegisters(running);
}

[[gnu::noinline]] CScriptVar** CScriptExpressionProgram::keepRegisters(const CScriptVars* running) const
{
    keptGeneration = 0;
    if (!running)
        return nullptr;
    const int32_t end = running->topLevelEnd();
    for (size_t k = 0; k < varPositions.size(); ++k) {
        if (varPositions[k] - CScriptVars::TOP_LEVEL >= end)
            return nullptr;
        kept[k] = running->varAtStored(varPositions[k]);
    }
    keptGeneration = running->topLevelGeneration();
    return kept.data();
}

[[gnu::always_inline]] inline int32_t CScriptExpressionProgram::varInt(CScriptVar** vars, const Instruction& ins,
                                                                       int32_t reg, uint32_t slot) const
{
    CScriptVar* var = vars[reg];
    if (var && var->valueKind == CScriptVar::VK_INT)
        return static_cast<CScriptVarInt*>(var)->value;
    if (var)
        return varIntOther(var);
    const int32_t value = operandInt(ins, slot);
    resolveVars(vars);
    return value;
}

[[gnu::always_inline]] inline float CScriptExpressionProgram::varFloat(CScriptVar** vars, const Instruction& ins,
                                                                       int32_t reg, uint32_t slot) const
{
    CScriptVar* var = vars[reg];
    if (var && var->valueKind == CScriptVar::VK_FLOAT)
        return static_cast<CScriptVarFloat*>(var)->value;
    if (var)
        return varFloatOther(var);
    const float value = operandFloat(ins, slot);
    resolveVars(vars);
    return value;
}

// The operator of the instruction: a plain one inline, a simple assignment to a plain variable
// in place, the rest through the tree. False when the evaluation must stop.
[[gnu::always_inline]] inline bool CScriptExpressionProgram::applyInt(CScriptVar** vars, const Instruction& ins,
                                                                      int32_t& acc, int32_t b) const
{
    if (scriptApplyPlainInt(ins.op, acc, b))
        return true;
    if (isSimpleAssignment(ins.op) && ins.first != kNoRegister) {
        if (CScriptVar* var = vars[ins.first]) {
            assignInt(var, ins.op, acc, b);
            return true;
        }
    }
    int32_t left = acc;
    const bool ok = applyIntSlow(ins, left, b);
    resolveVars(vars);
    acc = left;
    return ok;
}

[[gnu::always_inline]] inline bool CScriptExpressionProgram::applyFloat(CScriptVar** vars, const Instruction& ins,
                                                                        float& acc, float b) const
{
    if (scriptApplyPlainFloat(ins.op, acc, b))
        return true;
    if (isSimpleAssignment(ins.op) && ins.first != kNoRegister) {
        if (CScriptVar* var = vars[ins.first]) {
            assignFloat(var, ins.op, acc, b);
            return true;
        }
    }
    float left = acc;
    const bool ok = applyFloatSlow(ins, left, b);
    resolveVars(vars);
    acc = left;
    return ok;
}

// The end of an expression's evaluation: its flags and its cached value, or nothing after an
// error (its value is 0 then).
inline void CScriptExpressionProgram::finishInt(CScriptParamExpression* expression, int32_t& acc, bool& aborted)
{
    if (aborted) {
        aborted = false;
        return;
    }
    const uint16_t flags = expression->flags;
    if (flags & (Expression::EF_BITNOT | Expression::EF_NOT)) {
        if (flags & Expression::EF_BITNOT)
            acc = ~acc;
        if (flags & Expression::EF_NOT)
            acc = acc ? 0 : 1;
    }
    expression->cached.i = acc;
    expression->cachedIsFloat = false;
    expression->hasCached = true;
}

inline void CScriptExpressionProgram::finishFloat(CScriptParamExpression* expression, float& acc, bool& aborted)
{
    if (aborted) {
        aborted = false;
        return;
    }
    if (expression->flags & Expression::EF_NOT)
        acc = acc == 0.0f ? 1.0f : 0.0f;
    expression->cached.f = acc;
    expression->cachedIsFloat = true;
    expression->hasCached = true;
}

// A "variable <op> literal" or "variable <op> variable" instruction that is a whole expression
// (a program of its own, or a nested expression run within its ENTER): its value, cached in the
// expression; after an error 0, not cached, as the run loop gives it.
[[gnu::always_inline]] inline int32_t CScriptExpressionProgram::fusedInt(CScriptVar** vars, const Instruction& ins,
                                                                         CScriptParamExpression* expression) const
{
    int32_t acc = varInt(vars, ins, ins.a, ins.slot);
    const int32_t b = ins.kind == LOAD_I_VAR_APPLY_CONST ? ins.b : varInt(vars, ins, ins.b, ins.slot + 1);
    if (!applyInt(vars, ins, acc, b))
        return 0;
    bool aborted = false;
    finishInt(expression, acc, aborted);
    return acc;
}

[[gnu::always_inline]] inline float CScriptExpressionProgram::fusedFloat(CScriptVar** vars, const Instruction& ins,
                                                                         CScriptParamExpression* expression) const
{
    float acc = varFloat(vars, ins, ins.a, ins.slot);
    const float b = ins.kind == LOAD_F_VAR_APPLY_CONST ? ins.f : varFloat(vars, ins, ins.b, ins.slot + 1);
    if (!applyFloat(vars, ins, acc, b))
        return 0.0f;
    bool aborted = false;
    finishFloat(expression, acc, aborted);
    return acc;
}

// A program of one instruction: its first operand is the variable it reads first (register 0),
// and an assignment writes the variable already found. "Plain int <op> literal" ("i < 10",
// "i++") runs without a frame for the slow paths; anything else (reading a plain int again is
// unobservable) takes the general form.
int32_t CScriptExpressionProgram::runSingleInt() const
{
    const Instruction& ins = code[0];
    CScriptVar* const* registers = keptRegisters();
    CScriptVar* var = registers ? registers[0] : stackVar(varPositions[0]);
    if (ins.kind == LOAD_I_VAR_APPLY_CONST && var && var->valueKind == CScriptVar::VK_INT) {
        int32_t acc = static_cast<CScriptVarInt*>(var)->value;
        if (scriptApplyPlainInt(ins.op, acc, ins.b) || isSimpleAssignment(ins.op)) {
            if (isSimpleAssignment(ins.op))
                assignInt(var, ins.op, acc, ins.b);
            bool aborted = false;
            finishInt(code[1].nested, acc, aborted);
            return acc;
        }
    }
    return runSingleIntAny();
}

[[gnu::noinline]] int32_t CScriptExpressionProgram::runSingleIntAny() const
{
    const Instruction& ins = code[0];
    CScriptVar* vars[2] = {};
    resolveVars(vars);
    return fusedInt(vars, ins, code[1].nested);
}

float CScriptExpressionProgram::runSingleFloat() const
{
    const Instruction& ins = code[0];
    CScriptVar* vars[2] = {};
    resolveVars(vars);
    return fusedFloat(vars, ins, code[1].nested);
}

[[gnu::always_inline]] inline CScriptExpressionProgram::Value CScriptExpressionProgram::runWith(Value* stack,
                                                                                                CScriptVar** vars) const
{
    int32_t sp = 0;
    int32_t ai = 0;
    float af = 0.0f;
    // The right side of the operator an instruction applies.
    int32_t bi = 0;
    float bf = 0.0f;
    bool aborted = false;
    const Instruction* const base = code.data();
    const Instruction* ins = base;

    for (;;) {
        switch (ins->kind) {
        case LOAD_I_CONST:
            ai = ins->a;
            break;
        case LOAD_I_VAR:
            ai = varInt(vars, *ins, ins->a, ins->slot);
            break;
        case LOAD_I_OPERAND:
            ai = operandInt(*ins, ins->slot);
            resolveVars(vars);
            break;
        case APPLY_I_CONST:
            bi = ins->a;
            goto applyI;
        case LOAD_I_VAR_APPLY_CONST:
            ai = varInt(vars, *ins, ins->a, ins->slot);
            bi = ins->b;
            goto applyI;
        case LOAD_I_VAR_APPLY_VAR:
            ai = varInt(vars, *ins, ins->a, ins->slot);
            bi = varInt(vars, *ins, ins->b, ins->slot + 1);
            goto applyI;
        case APPLY_I_VAR:
            bi = varInt(vars, *ins, ins->a, ins->slot);
            goto applyI;
        case APPLY_I_OPERAND:
            bi = operandInt(*ins, ins->slot);
            resolveVars(vars);
            goto applyI;
        case LOAD_F_CONST:
            af = ins->f;
            break;
        case LOAD_F_VAR:
            af = varFloat(vars, *ins, ins->a, ins->slot);
            break;
        case LOAD_F_OPERAND:
            af = operandFloat(*ins, ins->slot);
            resolveVars(vars);
            break;
        case APPLY_F_CONST:
            bf = ins->f;
            goto applyF;
        case LOAD_F_VAR_APPLY_CONST:
            af = varFloat(vars, *ins, ins->a, ins->slot);
            bf = ins->f;
            goto applyF;
        case LOAD_F_VAR_APPLY_VAR:
            af = varFloat(vars, *ins, ins->a, ins->slot);
            bf = varFloat(vars, *ins, ins->b, ins->slot + 1);
            goto applyF;
        case APPLY_F_VAR:
            bf = varFloat(vars, *ins, ins->a, ins->slot);
            goto applyF;
        case APPLY_F_OPERAND:
            bf = operandFloat(*ins, ins->slot);
            resolveVars(vars);
            goto applyF;
        case ENTER_I:
            if (ins->nested->hasCached) {
                bi = operandInt(*ins, ins->slot);
                resolveVars(vars);
                goto applyI;
            }
            if (ins->inlineNested) {
                // The closing LEAVE (two on) applies the nested value.
                bi = fusedInt(vars, ins[1], ins->nested);
                ins += 2;
                goto applyI;
            }
            stack[sp++].i = ai;
            break;
        case ENTER_F:
            if (ins->nested->hasCached) {
                bf = operandFloat(*ins, ins->slot);
                resolveVars(vars);
                goto applyF;
            }
            if (ins->inlineNested) {
                bf = fusedFloat(vars, ins[1], ins->nested);
                ins += 2;
                goto applyF;
            }
            stack[sp++].f = af;
            break;
        case ENTER_LOAD_I:
            if (ins->nested->hasCached) {
                ai = operandInt(*ins, ins->slot);
                resolveVars(vars);
                ins = base + ins->a;
                continue;
            }
            if (ins->inlineNested) {
                ai = fusedInt(vars, ins[1], ins->nested);
                ins = base + ins->a;
                continue;
            }
            break;
        case ENTER_LOAD_F:
            if (ins->nested->hasCached) {
                af = operandFloat(*ins, ins->slot);
                resolveVars(vars);
                ins = base + ins->a;
                continue;
            }
            if (ins->inlineNested) {
                af = fusedFloat(vars, ins[1], ins->nested);
                ins = base + ins->a;
                continue;
            }
            break;
        case LEAVE_I_IN_I:
            finishInt(ins->nested, ai, aborted);
            bi = ai;
            ai = stack[--sp].i;
            goto applyI;
        case LEAVE_F_IN_I:
            finishFloat(ins->nested, af, aborted);
            bi = scriptFloatToInt(af);
            ai = stack[--sp].i;
            goto applyI;
        case LEAVE_F_IN_F:
            finishFloat(ins->nested, af, aborted);
            bf = af;
            af = stack[--sp].f;
            goto applyF;
        case ASSIGN_BEGIN_I:
            if (!vars[ins->a] || vars[ins->a]->valueKind == CScriptVar::VK_OTHER)
                varInt(vars, *ins, ins->a, ins->slot);
            break;
        case ASSIGN_BEGIN_F:
            if (!vars[ins->a] || vars[ins->a]->valueKind == CScriptVar::VK_OTHER)
                varFloat(vars, *ins, ins->a, ins->slot);
            break;
        case ASSIGN_END_I:
            bi = ai;
            if (!applyInt(vars, *ins, ai, bi))
                goto failed;
            finishInt(ins->nested, ai, aborted);
            break;
        case ASSIGN_END_F:
            bf = af;
            if (!applyFloat(vars, *ins, af, bf))
                goto failed;
            finishFloat(ins->nested, af, aborted);
            break;
        case FINISH_I:
            finishInt(ins->nested, ai, aborted);
            break;
        case FINISH_F:
            finishFloat(ins->nested, af, aborted);
            break;
        case FINISH_F_IN_I:
            finishFloat(ins->nested, af, aborted);
            ai = scriptFloatToInt(af);
            break;
        case END:
            Value result;
            if (floatResult)
                result.f = af;
            else
                result.i = ai;
            return result;
        default:
            __builtin_unreachable();
        }
        ++ins;
        continue;

    applyI:
        // The operator of the instruction, acc <op> bi; a cached nested expression (ENTER) then
        // skips its code.
        if (!applyInt(vars, *ins, ai, bi))
            goto failed;
        ins = ins->kind == ENTER_I ? base + ins->a : ins + 1;
        continue;
    applyF:
        if (!applyFloat(vars, *ins, af, bf))
            goto failed;
        ins = ins->kind == ENTER_F ? base + ins->a : ins + 1;
        continue;
    failed:
        // An error ends the expression being evaluated with the value 0 (not cached); the one
        // around it goes on.
        ai = 0;
        af = 0.0f;
        aborted = true;
        ins = base + ins->fail;
    }
}

// Values saved while nested expressions run and the variable registers are on the machine stack;
// a larger program takes them from the heap. Registers kept from the last run are used in place.
CScriptExpressionProgram::Value CScriptExpressionProgram::run() const
{
    if (onHeap)
        return runOnHeap();
    Value stack[kLocalStack];
    CScriptVar* local[kLocalVars];
    CScriptVar** vars = keptRegisters();
    if (!vars) {
        vars = local;
        resolveVars(vars);
    }
    return runWith(stack, vars);
}

[[gnu::noinline]] CScriptExpressionProgram::Value CScriptExpressionProgram::runOnHeap() const
{
    std::vector<Value> stack(static_cast<size_t>(maxStack));
    std::vector<CScriptVar*> vars(varPositions.size());
    resolveVars(vars.data());
    return runWith(stack.data(), vars.data());
}

}  // namespace zq
