// Evaluating a compiled expression in integer or float arithmetic.

#include "zqscript_lib/scriptparamexpression.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "zqscript_lib/scripterror.h"
#include "zqscript_lib/scriptparamvar.h"
#include "zqscript_lib/scriptthread.h"
#include "zqscript_lib/scriptvarref.h"

namespace zq {

namespace {

// Wrapping 32-bit arithmetic (the stored values are 32-bit; overflow wraps as on the original).
int32_t wrapAdd(int32_t a, int32_t b)
{
    // Unsigned addition wraps by definition, while signed overflow is undefined in C++: INT_MAX +
    // 1 gives INT_MIN here.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t wrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int32_t wrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

int32_t wrapNeg(int32_t a)
{
    // INT_MIN negates to itself, since 0 - 0x80000000 is 0x80000000 again in 32 unsigned bits.
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}

// Division and remainder; false (error raised) for a zero divisor. INT_MIN / -1 wraps to INT_MIN
// and its remainder is 0.
bool intDivide(int32_t a, int32_t b, int32_t& result)
{
    // A zero divisor leaves result untouched. The operands are copies, so a caller may pass the
    // same variable as dividend and result.
    if (b == 0) {
        scriptRaise("integer divide by zero...");
        return false;
    }
    // The quotient of INT_MIN and -1 does not fit in 32 bits, so it is chosen before the division
    // can overflow.
    result = (a == INT_MIN && b == -1) ? INT_MIN : a / b;
    return true;
}

bool intRemainder(int32_t a, int32_t b, int32_t& result)
{
    if (b == 0) {
        scriptRaise("integer divide by zero...");
        return false;
    }
    // Every remainder by -1 is 0; answering it here keeps INT_MIN % -1, which is undefined, from
    // being computed.
    result = (b == -1) ? 0 : a % b;
    return true;
}

bool floatDivisorOk(float b)
{
    // -0.0f compares equal to 0.0f and is refused as well; a NaN divisor passes.
    if (b != 0.0f)
        return true;
    scriptRaise("float divide by zero...");
    return false;
}

int32_t toInt(float value)
{
    return scriptFloatToInt(value);
}

}  // namespace

// The expression owns its operands, and nested expressions free theirs in turn, so one operand
// must never sit in two expressions.
CScriptParamExpression::~CScriptParamExpression()
{
    for (CScriptParam* operand : operands)
        delete operand;
}

int32_t CScriptParamExpression::cv_getLong()
{
    // cachedIsFloat tells which member of the union was written last; the other type is reached by
    // conversion, never by reading the wrong member.
    return cachedIsFloat ? toInt(cached.f) : cached.i;
}

float CScriptParamExpression::cv_getFloat()
{
    return cachedIsFloat ? cached.f : static_cast<float>(cached.i);
}

void CScriptParamExpression::cv_setLong(int32_t value)
{
    // Once hasCached is set, both getters return this value without evaluating the operands, until
    // reset() clears the flag.
    cached.i = value;
    cachedIsFloat = false;
    hasCached = true;
}

void CScriptParamExpression::cv_setFloat(float value)
{
    cached.f = value;
    cachedIsFloat = true;
    hasCached = true;
}

// Turns the stack slot of the first variable into a reference to the variable behind the second
// one, instead of copying a value. Wrong operands raise an error; a missing thread, target or slot
// ends the call silently.
void CScriptParamExpression::assignReference()
{
    auto* first = operands.size() > 1 ? operands[0] : nullptr;
    auto* second = operands.size() > 1 ? operands[1] : nullptr;
    // The static_casts to CScriptParamVar below rely on this type name check.
    if (!first || !second || strcmp(first->getTypeName(), "var") != 0 || strcmp(second->getTypeName(), "var") != 0) {
        scriptRaise("reference assignments needs 2 vars (one on the left side, one on the right side), what did "
                    "you think ???...");
        return;
    }
    CScriptThread* thread = CScriptThread::current();
    if (!thread)
        return;
    CScriptVar* target = static_cast<CScriptParamVar*>(second)->resolveTarget().var;
    if (!target)
        return;
    auto* var = static_cast<CScriptParamVar*>(first);
    CScriptVars& stack = thread->vars;
    int32_t position = var->getStackPosition();
    // A position outside the top-level range counts down from the top of the stack and is turned
    // into an index from the bottom: with 5 entries, 0 becomes 4 and 1 becomes 3.
    if (position < CScriptVars::TOP_LEVEL || position >= CScriptVars::TOP_LEVEL_END)
        position = stack.count() - 1 - position;
    if (stack.decode(position) < 0)
        return;
    stack.replaceAt(position, new CScriptVarRef(target, -1));
}

// Applies one operator to the running result in left; b is the right operand's value, and right is
// the operand itself, which only SOP_IN needs. Plain operators finish in the first switch, the
// rest go on to the assignment forms. False means a zero divisor; an unknown code leaves left as
// it is. There must be at least one operand, which getValue() checks.
bool CScriptParamExpression::applyInt(int32_t code, int32_t& left, int32_t b, CScriptParam* right)
{
    CScriptParam* first = operands[0];
    int32_t value = 0;
    switch (code) {
    case SOP_ADD:
        left = wrapAdd(left, b);
        return true;
    case SOP_SUB:
        left = wrapSub(left, b);
        return true;
    case SOP_MUL:
        left = wrapMul(left, b);
        return true;
    case SOP_DIV:
        return intDivide(left, b, left);
    case SOP_MOD:
    case SOP_MODNEG:
        return intRemainder(left, b, left);
    case SOP_MULNEG:
        left = wrapNeg(wrapMul(left, b));
        return true;
    case SOP_DIVNEG:
        if (!intDivide(left, b, value))
            return false;
        left = wrapNeg(value);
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
        return true;
    case SOP_AND:
        // Nothing is short-circuited: getValue() has evaluated b already, so an assignment on the
        // right runs even when left is 0.
        left = (left != 0 && b != 0) ? 1 : 0;
        return true;
    case SOP_OR:
        left = (left != 0 || b != 0) ? 1 : 0;
        return true;
    case SOP_IN: {
        // An expression on the right serves as a list whose operands are the candidates: left 3
        // against 1, 3, 5 gives 1. Any other operand is compared as a single value.
        auto* list = dynamic_cast<CScriptParamExpression*>(right);
        if (!list) {
            left = left == b;
            return true;
        }
        bool found = false;
        for (CScriptParam* item : list->operands)
            found = found || item->getValue() == left;
        left = found ? 1 : 0;
        return true;
    }
    case SOP_REF:
        assignReference();
        // Read after the rebinding, and also when assignReference() gave up, since that does not
        // stop the evaluation.
        left = first->getValue();
        return true;
    default:
        break;
    }

    // The assignment forms write to the first operand.
    const int32_t old = first->getValue();
    switch (code) {
    case SOP_ASSIGN:
        value = b;
        break;
    case SOP_ADDSET:
        value = wrapAdd(old, b);
        break;
    case SOP_SUBSET:
        value = wrapSub(old, b);
        break;
    case SOP_MULSET:
        value = wrapMul(old, b);
        break;
    case SOP_DIVSET:
        // A zero divisor returns before setValue(), so the first operand keeps its old value.
        if (!intDivide(old, b, value))
            return false;
        break;
    case SOP_MODSET:
        if (!intRemainder(old, b, value))
            return false;
        break;
    case SOP_ANDSET:
        value = old & b;
        break;
    case SOP_ORSET:
        value = old | b;
        break;
    case SOP_XORSET:
        value = old ^ b;
        break;
    case SOP_INC:
        // The step is a fixed 1 and b goes unused, yet the loop in getValue() reaches an operator
        // only when a second operand follows.
        value = wrapAdd(old, 1);
        break;
    case SOP_DEC:
        value = wrapSub(old, 1);
        break;
    default:
        return true;
    }
    first->setValue(value);
    // Reading back makes the result what the operand really holds after storing, not what was
    // computed.
    left = first->getValue();
    return true;
}

// The float counterpart of applyInt(), with the same two stages and the same meaning of false.
// Comparisons yield 1.0f or 0.0f.
bool CScriptParamExpression::applyFloat(int32_t code, float& left, float b, CScriptParam* right)
{
    CScriptParam* first = operands[0];
    float value = 0.0f;
    switch (code) {
    case SOP_ADD:
        left += b;
        return true;
    case SOP_SUB:
        left -= b;
        return true;
    case SOP_MUL:
        left *= b;
        return true;
    case SOP_DIV:
        if (!floatDivisorOk(b))
            return false;
        left /= b;
        return true;
    case SOP_MOD:
        if (!floatDivisorOk(b))
            return false;
        // fmod takes the sign of the dividend: -7 and 3 give -1.
        left = std::fmod(left, b);
        return true;
    case SOP_MULNEG:
        left *= -b;
        return true;
    case SOP_DIVNEG:
        if (!floatDivisorOk(b))
            return false;
        left /= -b;
        return true;
    case SOP_MODNEG:
        if (!floatDivisorOk(b))
            return false;
        left = -std::fmod(left, b);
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
    case SOP_BITAND:
        // Bit operators need integers, so both sides are converted and the result goes back to
        // float: 6.0 and 3.0 give 2.0.
        left = static_cast<float>(toInt(left) & toInt(b));
        return true;
    case SOP_BITOR:
        left = static_cast<float>(toInt(left) | toInt(b));
        return true;
    case SOP_XOR:
    case SOP_COMMA:
        return true;
    case SOP_AND:
        // The test is made on the converted integers, so a fraction that converts to 0 counts as
        // false.
        left = (toInt(left) != 0 && toInt(b) != 0) ? 1.0f : 0.0f;
        return true;
    case SOP_OR:
        left = (toInt(left) != 0 || toInt(b) != 0) ? 1.0f : 0.0f;
        return true;
    case SOP_IN: {
        auto* list = dynamic_cast<CScriptParamExpression*>(right);
        if (!list) {
            left = left == b ? 1.0f : 0.0f;
            return true;
        }
        bool found = false;
        // Candidates match on exact float equality, without a tolerance, and none is evaluated
        // here after the first match.
        for (CScriptParam* item : list->operands)
            found = found || item->getFloatValue() == left;
        left = found ? 1.0f : 0.0f;
        return true;
    }
    case SOP_REF:
        assignReference();
        left = first->getFloatValue();
        return true;
    default:
        break;
    }

    const float old = first->getFloatValue();
    switch (code) {
    case SOP_ASSIGN:
        value = b;
        break;
    case SOP_ADDSET:
        value = old + b;
        break;
    case SOP_SUBSET:
        value = old - b;
        break;
    case SOP_MULSET:
        value = old * b;
        break;
    case SOP_DIVSET:
        if (!floatDivisorOk(b))
            return false;
        value = old / b;
        break;
    case SOP_MODSET:
        if (!floatDivisorOk(b))
            return false;
        value = std::fmod(static_cast<float>(toInt(old)), b);
        break;
    case SOP_ANDSET:
        value = static_cast<float>(toInt(b) & toInt(old));
        break;
    case SOP_ORSET:
        value = static_cast<float>(toInt(b) | toInt(old));
        break;
    case SOP_XORSET:
        value = static_cast<float>(toInt(old) ^ toInt(b));
        break;
    case SOP_INC:
        value = old + 1.0f;
        break;
    case SOP_DEC:
        value = old - 1.0f;
        break;
    default:
        return true;
    }
    first->setFloatValue(value);
    left = first->getFloatValue();
    return true;
}

// Folds the operands strictly from left to right, which suffices because they share one precedence
// group: 10, 4, 3 with two SOP_SUB gives 3.
int32_t CScriptParamExpression::getValue()
{
    // Float math must run to the end before converting: 1 / 2 * 2 gives 1 this way, but 0 in
    // integer steps.
    if (flags & EF_FLOATMATH)
        return toInt(getFloatValue());
    // The cache also keeps assignments among the operators from running again on a second read.
    if (hasCached)
        return cv_getLong();
    if (operands.empty())
        return 0;
    int32_t left = operands[0]->getValue();
    const size_t count = operands.size();
    for (size_t i = 1; i < count; ++i) {
        const int32_t b = operands[i]->getValue();
        // operators[i - 1] stands between operands i - 1 and i. A failed step returns 0 without
        // caching, so the next call evaluates afresh.
        if (i - 1 < operators.size() && !applyInt(operators[i - 1], left, b, operands[i]))
            return 0;
    }
    // The bit complement comes before the logical not: with both flags, 5 becomes -6 and then 0,
    // while the reverse order would give -1.
    if (flags & EF_BITNOT)
        left = ~left;
    if (flags & EF_NOT)
        left = left ? 0 : 1;
    cv_setLong(left);
    return left;
}

float CScriptParamExpression::getFloatValue()
{
    // The cache is shared with getValue(): if that evaluated 7 / 2 first, this returns 3.0 rather
    // than 3.5 until the next reset.
    if (hasCached)
        return cv_getFloat();
    if (operands.empty())
        return 0.0f;
    float left = operands[0]->getFloatValue();
    const size_t count = operands.size();
    for (size_t i = 1; i < count; ++i) {
        const float b = operands[i]->getFloatValue();
        if (i - 1 < operators.size() && !applyFloat(operators[i - 1], left, b, operands[i]))
            return 0.0f;
    }
    if (flags & EF_NOT)
        left = left == 0.0f ? 1.0f : 0.0f;
    cv_setFloat(left);
    return left;
}

bool CScriptParamExpression::resolve(CScriptLabels* labels)
{
    bool ok = true;
    // resolve() stands before ok in the condition, so the remaining operands are still resolved
    // after one has failed.
    for (CScriptParam* operand : operands)
        ok = operand->resolve(labels) && ok;
    return ok;
}

void CScriptParamExpression::visit(Visitor visitor, void* context)
{
    // The expression is visited before its operands, so a visitor meets parents first.
    visitor(this, context);
    for (CScriptParam* operand : operands)
        operand->visit(visitor, context);
}

void CScriptParamExpression::collectReset(ResetList& list)
{
    // Hands out the address of the flag, which is valid only while this expression exists.
    list.flags.push_back(&hasCached);
    for (CScriptParam* operand : operands)
        operand->collectReset(list);
}

void CScriptParamExpression::reset()
{
    // The operands must be reset too, or the next evaluation would combine their old cached
    // values.
    hasCached = false;
    for (CScriptParam* operand : operands)
        operand->reset();
}

}  // namespace zq
