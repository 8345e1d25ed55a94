#pragma once
// The expression operators that have neither side effects nor errors, in integer and float
// arithmetic, and a variable's value read and written as its virtual functions do: shared by the
// expression tree and its flat program so that both apply them alike.

#include <cstdint>

#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/values/scriptvarfloat.h"
#include "zqscript_lib/values/scriptvarint.h"
#include "zqscript_lib/values/scriptvarref.h"

namespace zq {

// A plain int or float (or a reference to one) is read and written in place; every other variable
// through its virtual functions. The results are exactly those of getValue, getFloatValue,
// setValue, setFloatValue.
inline CScriptVar* scriptVarPlainTarget(CScriptVar* var)
{
    return var->valueKind == CScriptVar::VK_REF_PLAIN ? static_cast<CScriptVarRef*>(var)->getTarget() : var;
}

inline int32_t scriptVarGetInt(CScriptVar* var)
{
    var = scriptVarPlainTarget(var);
    if (var->valueKind == CScriptVar::VK_INT)
        return static_cast<CScriptVarInt*>(var)->value;
    if (var->valueKind == CScriptVar::VK_FLOAT)
        return scriptFloatToInt(static_cast<CScriptVarFloat*>(var)->value);
    return var->getValue();
}

inline float scriptVarGetFloat(CScriptVar* var)
{
    var = scriptVarPlainTarget(var);
    if (var->valueKind == CScriptVar::VK_FLOAT)
        return static_cast<CScriptVarFloat*>(var)->value;
    if (var->valueKind == CScriptVar::VK_INT)
        return static_cast<float>(static_cast<CScriptVarInt*>(var)->value);
    return var->getFloatValue();
}

inline bool scriptVarSetInt(CScriptVar* var, int32_t value)
{
    var = scriptVarPlainTarget(var);
    if (var->valueKind == CScriptVar::VK_INT) {
        static_cast<CScriptVarInt*>(var)->value = value;
        return true;
    }
    if (var->valueKind == CScriptVar::VK_FLOAT) {
        static_cast<CScriptVarFloat*>(var)->value = static_cast<float>(value);
        return true;
    }
    return var->setValue(value);
}

inline bool scriptVarSetFloat(CScriptVar* var, float value)
{
    var = scriptVarPlainTarget(var);
    if (var->valueKind == CScriptVar::VK_FLOAT) {
        static_cast<CScriptVarFloat*>(var)->value = value;
        return true;
    }
    if (var->valueKind == CScriptVar::VK_INT) {
        static_cast<CScriptVarInt*>(var)->value = scriptFloatToInt(value);
        return true;
    }
    return var->setFloatValue(value);
}

// Applies op (0xff: no operator) to left; false when the operator, or this divisor, is not one of
// them (errors, assignments, lists and references are the tree's own).
[[gnu::always_inline]] inline bool scriptApplyPlainInt(uint8_t op, int32_t& left, int32_t b)
{
    switch (op) {
    case SOP_ADD:
        left = scriptWrapAdd(left, b);
        return true;
    case SOP_SUB:
        left = scriptWrapSub(left, b);
        return true;
    case SOP_MUL:
        left = scriptWrapMul(left, b);
        return true;
    case SOP_MULNEG:
        left = scriptWrapNeg(scriptWrapMul(left, b));
        return true;
    case SOP_DIV:
        if (b == 0 || b == -1)
            return false;
        left /= b;
        return true;
    case SOP_MOD:
    case SOP_MODNEG:
        if (b == 0 || b == -1)
            return false;
        left %= b;
        return true;
    case SOP_EQ:
        left = left == b;
        return true;
    case SOP_NE:
        left = left != b;
        return true;
    case SOP_GT:
        left = left > b;
        return true;
    case SOP_GE:
        left = left >= b;
        return true;
    case SOP_LT:
        left = left < b;
        return true;
    case SOP_LE:
        left = left <= b;
        return true;
    case SOP_BITAND:
        left &= b;
        return true;
    case SOP_BITOR:
        left |= b;
        return true;
    case SOP_XOR:
        left ^= b;
        return true;
    case SOP_COMMA:
    case 0xff:
        return true;
    case SOP_AND:
        left = (left != 0 && b != 0) ? 1 : 0;
        return true;
    case SOP_OR:
        left = (left != 0 || b != 0) ? 1 : 0;
        return true;
    default:
        return false;
    }
}

[[gnu::always_inline]] inline bool scriptApplyPlainFloat(uint8_t op, float& left, float b)
{
    switch (op) {
    case SOP_ADD:
        left += b;
        return true;
    case SOP_SUB:
        left -= b;
        return true;
    case SOP_MUL:
        left *= b;
        return true;
    case SOP_MULNEG:
        left *= -b;
        return true;
    case SOP_DIV:
        if (b == 0.0f)
            return false;
        left /= b;
        return true;
    case SOP_EQ:
        left = left == b ? 1.0f : 0.0f;
        return true;
    case SOP_NE:
        left = left != b ? 1.0f : 0.0f;
        return true;
    case SOP_GT:
        left = left > b ? 1.0f : 0.0f;
        return true;
    case SOP_GE:
        left = left >= b ? 1.0f : 0.0f;
        return true;
    case SOP_LT:
        left = left < b ? 1.0f : 0.0f;
        return true;
    case SOP_LE:
        left = left <= b ? 1.0f : 0.0f;
        return true;
    case SOP_XOR:
    case SOP_COMMA:
    case 0xff:
        return true;
    default:
        return false;
    }
}

}  // namespace zq
