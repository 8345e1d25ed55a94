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
    : operands(root->operands.size()), operators(root->operators.size())
{
    const size_t begin = code.size();
    emitExpression(root, asFloat, 0);
    Instruction finish{.kind = asFloat ? FINISH_F : FINISH_I};
    finish.nested = root;
    close(root, begin, finish);
    code.push_back(Instruction{.kind = END});
    singleInt = code.size() == 3 && code[0].kind == LOAD_I_VAR_APPLY_CONST;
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
    ins.first = first.kind == CScriptParamExpression::Slot::VAR ? first.stackPosition : SCRIPT_NONE;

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
        return;
    }

    if (slot.kind == CScriptParamExpression::Slot::CONSTANT && !load && !code.empty()) {
        // A variable with a literal after it ("i < 10", "x * 0.5"): one instruction.
        Instruction& previous = code.back();
        if (previous.owner == owner && previous.slot + 1u == index &&
            previous.kind == (asFloat ? LOAD_F_VAR : LOAD_I_VAR)) {
            previous.kind = asFloat ? LOAD_F_VAR_APPLY_CONST : LOAD_I_VAR_APPLY_CONST;
            previous.op = ins.op;
            previous.b = slot.intValue;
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
        ins.a = slot.stackPosition;
    } else {
        ins.kind = asFloat ? (load ? LOAD_F_OPERAND : APPLY_F_OPERAND) : (load ? LOAD_I_OPERAND : APPLY_I_OPERAND);
    }
    code.push_back(ins);
}

using Expression = CScriptParamExpression;

// The slow paths of the run loop stay out of line so that the loop keeps its accumulators in
// registers: the operator on a copy of the accumulator (false when the evaluation must stop).
[[gnu::noinline]] bool CScriptExpressionProgram::applyIntSlow(const Instruction& ins, uint32_t slot, int32_t& left,
                                                              int32_t b)
{
    const uint8_t op = ins.op;
    switch (op) {
    case SOP_ASSIGN:
    case SOP_INC:
    case SOP_DEC:
    case SOP_ADDSET:
    case SOP_SUBSET:
        // A plain variable on the stack: read (as every assignment form does), write and read back.
        if (ins.first != SCRIPT_NONE) {
            if (CScriptVar* var = stackVar(ins.first)) {
                const int32_t old = var->getValue();
                int32_t value = b;
                if (op == SOP_INC)
                    value = scriptWrapAdd(old, 1);
                else if (op == SOP_DEC)
                    value = scriptWrapSub(old, 1);
                else if (op == SOP_ADDSET)
                    value = scriptWrapAdd(old, b);
                else if (op == SOP_SUBSET)
                    value = scriptWrapSub(old, b);
                var->setValue(value);
                left = var->getValue();
                return true;
            }
        }
        break;
    default:
        break;
    }
    const std::vector<Expression::Slot>& slots = ins.owner->getSlots();
    return ins.owner->applyInt(op, left, b, slots[0], slots[slot]);
}

[[gnu::noinline]] bool CScriptExpressionProgram::applyFloatSlow(const Instruction& ins, uint32_t slot, float& left,
                                                                float b)
{
    if (ins.op == SOP_ASSIGN && ins.first != SCRIPT_NONE) {
        if (CScriptVar* var = stackVar(ins.first)) {
            var->getFloatValue();
            var->setFloatValue(b);
            left = var->getFloatValue();
            return true;
        }
    }
    const std::vector<Expression::Slot>& slots = ins.owner->getSlots();
    return ins.owner->applyFloat(ins.op, left, b, slots[0], slots[slot]);
}

inline bool CScriptExpressionProgram::applyInt(const Instruction& ins, uint32_t slot, int32_t& acc, int32_t b)
{
    if (scriptApplyPlainInt(ins.op, acc, b))
        return true;
    if ((ins.op == SOP_ASSIGN || ins.op == SOP_INC) && ins.first != SCRIPT_NONE) {
        if (CScriptVar* var = stackVar(ins.first)) {
            const int32_t old = var->getValue();
            var->setValue(ins.op == SOP_ASSIGN ? b : scriptWrapAdd(old, 1));
            acc = var->getValue();
            return true;
        }
    }
    int32_t left = acc;
    if (!applyIntSlow(ins, slot, left, b))
        return false;
    acc = left;
    return true;
}

inline bool CScriptExpressionProgram::applyFloat(const Instruction& ins, uint32_t slot, float& acc, float b)
{
    if (scriptApplyPlainFloat(ins.op, acc, b))
        return true;
    if (ins.op == SOP_ASSIGN && ins.first != SCRIPT_NONE) {
        if (CScriptVar* var = stackVar(ins.first)) {
            var->getFloatValue();
            var->setFloatValue(b);
            acc = var->getFloatValue();
            return true;
        }
    }
    float left = acc;
    if (!applyFloatSlow(ins, slot, left, b))
        return false;
    acc = left;
    return true;
}

// An operand read as the tree reads it.
int32_t CScriptExpressionProgram::operandInt(const Instruction& ins)
{
    return Expression::readInt(ins.owner->getSlots()[ins.slot]);
}

float CScriptExpressionProgram::operandFloat(const Instruction& ins)
{
    return Expression::readFloat(ins.owner->getSlots()[ins.slot]);
}

// A plain variable on the running stack (else as the tree reads it).
inline int32_t CScriptExpressionProgram::varInt(const Instruction& ins)
{
    CScriptVar* var = stackVar(ins.a);
    return var ? var->getValue() : operandInt(ins);
}

inline float CScriptExpressionProgram::varFloat(const Instruction& ins)
{
    CScriptVar* var = stackVar(ins.a);
    return var ? var->getFloatValue() : operandFloat(ins);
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
    if (flags & Expression::EF_BITNOT)
        acc = ~acc;
    if (flags & Expression::EF_NOT)
        acc = acc ? 0 : 1;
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

void CScriptExpressionProgram::runOnHeap(int32_t& intResult, float& floatResult) const
{
    std::vector<Value> stack(static_cast<size_t>(maxStack));
    run(stack.data(), intResult, floatResult);
}

int32_t CScriptExpressionProgram::runSingleInt() const
{
    const Instruction& ins = code[0];
    int32_t acc = varInt(ins);
    if (!applyInt(ins, ins.slot + 1, acc, ins.b))
        return 0;
    bool aborted = false;
    finishInt(code[1].nested, acc, aborted);
    return acc;
}

void CScriptExpressionProgram::run(Value* stack, int32_t& intResult, float& floatResult) const
{
    int32_t sp = 0;
    int32_t ai = 0;
    float af = 0.0f;
    bool aborted = false;
    const Instruction* const base = code.data();
    const Instruction* ins = base;

    for (;;) {
        switch (ins->kind) {
        case LOAD_I_CONST:
            ai = ins->a;
            break;
        case LOAD_I_VAR:
            ai = varInt(*ins);
            break;
        case LOAD_I_OPERAND:
            ai = operandInt(*ins);
            break;
        case APPLY_I_CONST:
            if (!applyInt(*ins, ins->slot, ai, ins->a))
                goto failed;
            break;
        case LOAD_I_VAR_APPLY_CONST:
            ai = varInt(*ins);
            if (!applyInt(*ins, ins->slot + 1, ai, ins->b))
                goto failed;
            break;
        case APPLY_I_VAR:
            if (!applyInt(*ins, ins->slot, ai, varInt(*ins)))
                goto failed;
            break;
        case APPLY_I_OPERAND:
            if (!applyInt(*ins, ins->slot, ai, operandInt(*ins)))
                goto failed;
            break;
        case LOAD_F_CONST:
            af = ins->f;
            break;
        case LOAD_F_VAR:
            af = varFloat(*ins);
            break;
        case LOAD_F_OPERAND:
            af = operandFloat(*ins);
            break;
        case APPLY_F_CONST:
            if (!applyFloat(*ins, ins->slot, af, ins->f))
                goto failed;
            break;
        case LOAD_F_VAR_APPLY_CONST:
            af = varFloat(*ins);
            if (!applyFloat(*ins, ins->slot + 1, af, ins->f))
                goto failed;
            break;
        case APPLY_F_VAR:
            if (!applyFloat(*ins, ins->slot, af, varFloat(*ins)))
                goto failed;
            break;
        case APPLY_F_OPERAND:
            if (!applyFloat(*ins, ins->slot, af, operandFloat(*ins)))
                goto failed;
            break;
        case ENTER_I:
            if (ins->nested->hasCached) {
                if (!applyInt(*ins, ins->slot, ai, operandInt(*ins)))
                    goto failed;
                ins = base + ins->a;
                continue;
            }
            stack[sp++].i = ai;
            break;
        case ENTER_F:
            if (ins->nested->hasCached) {
                if (!applyFloat(*ins, ins->slot, af, operandFloat(*ins)))
                    goto failed;
                ins = base + ins->a;
                continue;
            }
            stack[sp++].f = af;
            break;
        case ENTER_LOAD_I:
            if (ins->nested->hasCached) {
                ai = operandInt(*ins);
                ins = base + ins->a;
                continue;
            }
            break;
        case ENTER_LOAD_F:
            if (ins->nested->hasCached) {
                af = operandFloat(*ins);
                ins = base + ins->a;
                continue;
            }
            break;
        case LEAVE_I_IN_I: {
            finishInt(ins->nested, ai, aborted);
            const int32_t right = ai;
            ai = stack[--sp].i;
            if (!applyInt(*ins, ins->slot, ai, right))
                goto failed;
            break;
        }
        case LEAVE_F_IN_I: {
            finishFloat(ins->nested, af, aborted);
            const int32_t right = scriptFloatToInt(af);
            ai = stack[--sp].i;
            if (!applyInt(*ins, ins->slot, ai, right))
                goto failed;
            break;
        }
        case LEAVE_F_IN_F: {
            finishFloat(ins->nested, af, aborted);
            const float right = af;
            af = stack[--sp].f;
            if (!applyFloat(*ins, ins->slot, af, right))
                goto failed;
            break;
        }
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
            intResult = ai;
            floatResult = af;
            return;
        default:
            __builtin_unreachable();
        }
        ++ins;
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

}  // namespace zq
