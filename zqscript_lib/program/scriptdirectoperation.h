#pragma once
// ScriptDirectOperation: an expression of one operator between a plain variable and a literal or a
// second plain variable ("n - 1", "n < 2", "i * 0.25", "a + b", "i % 5"), decoded once so that a call's
// argument or a line's condition reads it straight from the running stack, without the
// expression's program. The value and the expression's kept value are exactly those of
// CScriptParamExpression::getValue / getFloatValue; where the variables are not plain ints and
// floats on the stack (or the expression was kept already), the read says no and the caller asks
// the expression as before.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "zqscript_lib/program/scriptoperators.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/values/scriptvars.h"

namespace zq {

struct ScriptDirectOperation {
    // NONE: the expression has no such form. INT: integer arithmetic (no float in it); FLOAT:
    // float arithmetic, the value read as an int converted from it.
    enum : uint8_t { NONE, INT, FLOAT };
    uint8_t math = NONE;
    uint8_t op = 0;
    // The right side is a second variable (else the literal).
    bool rightVar = false;
    // The expression gives a float (its float value is what a float reader takes).
    bool floatResult = false;
    // Where the variables lie on the stack.
    CScriptVars::StoredPlace left;
    CScriptVars::StoredPlace right;
    int32_t literalInt = 0;
    float literalFloat = 0.0f;
    // The expression's operand list as it was decoded (a changed list no longer matches).
    const void* operandsEnd = nullptr;
};

namespace directoperation {

// The operators whose plain form never fails (no division, no assignment): the tree applies them
// exactly so.
inline bool plainIntOperator(int32_t op)
{
    switch (op) {
    case SOP_ADD:
    case SOP_SUB:
    case SOP_MUL:
    case SOP_MULNEG:
    case SOP_EQ:
    case SOP_NE:
    case SOP_GT:
    case SOP_GE:
    case SOP_LT:
    case SOP_LE:
    case SOP_BITAND:
    case SOP_BITOR:
    case SOP_AND:
    case SOP_OR:
        return true;
    default:
        return false;
    }
}

// In float arithmetic the same but the bit and logical operators.
inline bool plainFloatOperator(int32_t op)
{
    return plainIntOperator(op) && op != SOP_BITAND && op != SOP_BITOR && op != SOP_AND && op != SOP_OR;
}

// A division or remainder: the operators whose plain form can fail.
inline bool dividingOperator(int32_t op)
{
    return op == SOP_DIV || op == SOP_MOD || op == SOP_DIVNEG || op == SOP_MODNEG;
}

// The operators a direct operation reads: those above, and the division and remainder whose plain
// form fails for some divisors (0 and -1 in integer arithmetic, 0 in float arithmetic), where the
// read says no and the expression is asked, which fails or wraps as it always did.
inline bool directIntOperator(int32_t op)
{
    return plainIntOperator(op) || op == SOP_DIV || op == SOP_MOD || op == SOP_MODNEG;
}

inline bool directFloatOperator(int32_t op)
{
    return plainFloatOperator(op) || op == SOP_DIV;
}

// A variable operand without access path (where it lies on the stack), or none.
inline bool plainVariable(CScriptParam* operand, CScriptVars::StoredPlace& place)
{
    if (!operand || typeid(*operand) != typeid(CScriptParamVar))
        return false;
    auto* var = static_cast<CScriptParamVar*>(operand);
    if (var->hasAccessPath())
        return false;
    place = CScriptVars::placeOf(var->getStackPosition());
    return true;
}

// The plain value of a stack variable in the arithmetic of T (false: no plain int or float there).
template <typename T>
[[gnu::always_inline]] inline bool readPlain(const CScriptVars::Reader& stack, CScriptVars::StoredPlace place,
                                             T& value)
{
    CScriptVar* var = stack.varAt(place);
    if (!var)
        return false;
    var = scriptVarPlainTarget(var);
    if (var->valueKind == CScriptVar::VK_INT) {
        value = static_cast<T>(static_cast<CScriptVarInt*>(var)->value);
        return true;
    }
    if (var->valueKind == CScriptVar::VK_FLOAT) {
        const float stored = static_cast<CScriptVarFloat*>(var)->value;
        if constexpr (std::is_same_v<T, float>)
            value = stored;
        else
            value = scriptFloatToInt(stored);
        return true;
    }
    return false;
}

}  // namespace directoperation

// Decodes the expression (any operand); false (operation left NONE) when it has no direct form.
inline bool scriptPlanDirectOperation(CScriptParam* param, ScriptDirectOperation& operation)
{
    using Expression = CScriptParamExpression;
    operation = ScriptDirectOperation{};
    if (!param || typeid(*param) != typeid(Expression))
        return false;
    auto* expression = static_cast<Expression*>(param);
    if (expression->operands.size() != 2 || expression->operators.size() != 1)
        return false;
    const uint16_t flags = expression->flags;
    uint8_t math;
    if (flags == Expression::EF_COMPILED)
        math = ScriptDirectOperation::INT;
    else if ((flags & Expression::EF_COMPILED) && (flags & Expression::EF_FLOATMATH) &&
             !(flags & (Expression::EF_NOT | Expression::EF_BITNOT)))
        math = ScriptDirectOperation::FLOAT;
    else
        return false;
    const int32_t op = expression->operators[0];
    if (math == ScriptDirectOperation::INT ? !directoperation::directIntOperator(op)
                                           : !directoperation::directFloatOperator(op))
        return false;
    ScriptDirectOperation decoded;
    if (!directoperation::plainVariable(expression->operands[0], decoded.left))
        return false;
    CScriptParam* right = expression->operands[1];
    if (directoperation::plainVariable(right, decoded.right)) {
        decoded.rightVar = true;
    } else if (right && typeid(*right) == typeid(CScriptParamValue)) {
        // As the expression's slot keeps a literal.
        decoded.literalInt = right->getValue();
        decoded.literalFloat = right->getFloatValue();
    } else {
        return false;
    }
    decoded.math = math;
    decoded.floatResult = (flags & Expression::EF_FLOAT) != 0;
    decoded.op = static_cast<uint8_t>(op);
    decoded.operandsEnd = std::to_address(expression->operands.end());
    operation = decoded;
    return true;
}

// What the expression gives as the operation reads it: its arithmetic's value (the float one for
// float arithmetic), kept on the expression as its evaluation keeps it.
union ScriptDirectValue {
    int32_t i;
    float f;
};

// The operation read from the stack as it stands (stack: the running stack); false (nothing read,
// nothing kept) when the expression must be asked: kept already, changed since it was decoded, a
// variable that is no plain int or float, or a divisor the plain form leaves to the expression.
[[gnu::always_inline]] inline bool scriptDirectValue(const ScriptDirectOperation& operation,
                                                     CScriptParamExpression* expression,
                                                     const CScriptVars::Reader& stack, ScriptDirectValue& value)
{
    if (expression->CScriptParamExpression::cv_hasCv() ||
        std::to_address(expression->operands.end()) != operation.operandsEnd)
        return false;
    if (operation.math == ScriptDirectOperation::INT) {
        int32_t left;
        int32_t right = operation.literalInt;
        if (!directoperation::readPlain(stack, operation.left, left) ||
            (operation.rightVar && !directoperation::readPlain(stack, operation.right, right)))
            return false;
        if (!scriptApplyPlainInt(operation.op, left, right))
            return false;
        expression->CScriptParamExpression::cv_setLong(left);
        value.i = left;
        return true;
    }
    float left;
    float right = operation.literalFloat;
    if (!directoperation::readPlain(stack, operation.left, left) ||
        (operation.rightVar && !directoperation::readPlain(stack, operation.right, right)))
        return false;
    if (!scriptApplyPlainFloat(operation.op, left, right))
        return false;
    expression->CScriptParamExpression::cv_setFloat(left);
    value.f = left;
    return true;
}

// The value as getValue gives it, read from the running stack; false as above (or without one).
[[gnu::always_inline]] inline bool scriptDirectInt(const ScriptDirectOperation& operation,
                                                   CScriptParamExpression* expression, int32_t& value)
{
    const CScriptVars* running = CScriptVars::running();
    ScriptDirectValue read;
    if (!running || !scriptDirectValue(operation, expression, CScriptVars::Reader(*running), read))
        return false;
    value = operation.math == ScriptDirectOperation::INT ? read.i : scriptFloatToInt(read.f);
    return true;
}

}  // namespace zq
