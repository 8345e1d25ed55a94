#pragma once
// The expression operators that have neither side effects nor errors, in integer and float
// arithmetic: shared by the expression tree and its flat program so that both apply them alike.

#include <cstdint>

#include "zqscript_lib/program/scriptparamexpression.h"

namespace zq {

// Applies op (0xff: no operator) to left; false when the operator, or this divisor, is not one of
// them (errors, assignments, lists and references are the tree's own).
inline bool scriptApplyPlainInt(uint8_t op, int32_t& left, int32_t b)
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

inline bool scriptApplyPlainFloat(uint8_t op, float& left, float b)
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
