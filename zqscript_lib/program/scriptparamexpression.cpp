// Evaluating a compiled expression in integer or float arithmetic.

#include "zqscript_lib/program/scriptparamexpression.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "zqscript_lib/program/scriptoperators.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/values/scriptvarref.h"
#include "zqscript_lib/values/scriptvars.h"

namespace zq {

namespace {

// Division and remainder; false (error raised) for a zero divisor. INT_MIN / -1 wraps to INT_MIN
// and its remainder is 0.
bool intDivide(int32_t a, int32_t b, int32_t& result)
{
    if (b == 0) {
        scriptRaise("integer divide by zero...");
        return false;
    }
    // The pair is tested before dividing because the true quotient does not fit int32_t, and
    // signed overflow is undefined in C++.
    result = (a == INT_MIN && b == -1) ? INT_MIN : a / b;
    return true;
}

bool intRemainder(int32_t a, int32_t b, int32_t& result)
{
    if (b == 0) {
        scriptRaise("integer divide by zero...");
        return false;
    }
    // Every divisor of -1 leaves remainder 0, so the overflowing INT_MIN case never reaches the %
    // operator.
    result = (b == -1) ? 0 : a % b;
    return true;
}

bool floatDivisorOk(float b)
{
    // Negative zero compares equal to zero and is refused too; NaN compares unequal and passes.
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

CScriptParamExpression::~CScriptParamExpression()
{
    // The expression owns its operands, so one operand must not be put into two expressions.
    for (CScriptParam* operand : operands)
        delete operand;
}

int32_t CScriptParamExpression::cv_getLong()
{
    // The kept value may be of the other kind than the one asked for, so cachedIsFloat selects the
    // union member before any conversion.
    return cachedIsFloat ? toInt(cached.f) : cached.i;
}

float CScriptParamExpression::cv_getFloat()
{
    return cachedIsFloat ? cached.f : static_cast<float>(cached.i);
}

// Rebinds the first operand instead of writing through it: its entry on the running thread's stack
// is replaced by a new reference to the variable the second operand resolves to.
void CScriptParamExpression::assignReference()
{
    auto* first = operands.size() > 1 ? operands[0] : nullptr;
    auto* second = operands.size() > 1 ? operands[1] : nullptr;
    // The casts to CScriptParamVar further down rely on this type name test.
    if (!first || !second || strcmp(first->getTypeName(), "var") != 0 || strcmp(second->getTypeName(), "var") != 0) {
        scriptRaise("reference assignments needs 2 vars (one on the left side, one on the right side), what did "
                    "you think ???...");
        return;
    }
    CScriptVars* running = CScriptVars::running();
    if (!running)
        return;
    CScriptVar* target = static_cast<CScriptParamVar*>(second)->resolveTarget().var;
    if (!target)
        return;
    auto* var = static_cast<CScriptParamVar*>(first);
    CScriptVars& stack = *running;
    // Positions from TOP_LEVEL up to TOP_LEVEL_END are used unchanged. Others count down from the
    // top of the stack: with 10 entries, position 2 becomes 10 - 1 - 2 = 7.
    int32_t position = var->getStackPosition();
    if (position < CScriptVars::TOP_LEVEL || position >= CScriptVars::TOP_LEVEL_END)
        position = stack.count() - 1 - position;
    if (stack.decode(position) < 0)
        return;
    stack.replaceAt(position, new CScriptVarRef(target, -1));
}

// left holds the value so far and receives the result. The cheap operators are tried first; what
// remains is divisors needing care, list tests, references and the forms that write to first.
bool CScriptParamExpression::applyInt(int32_t code, int32_t& left, int32_t b, const Slot& first, const Slot& right)
{
    // The range is checked before narrowing: a code of 256 would otherwise become 0 and act as
    // SOP_ADD, and -1 would become the 0xff marker.
    if (code >= 0 && code < SOP_COUNT && scriptApplyPlainInt(static_cast<uint8_t>(code), left, b))
        return true;
    int32_t value = 0;
    switch (code) {
    case SOP_DIV:
        // Only the divisors 0 and -1 get here, since scriptApplyPlainInt has handled the others.
        return intDivide(left, b, left);
    case SOP_MOD:
    case SOP_MODNEG:
        return intRemainder(left, b, left);
    case SOP_DIVNEG:
        // The quotient is taken first and then negated: 7 and 2 give 3, then -3. scriptWrapNeg
        // keeps INT_MIN defined, where a plain minus would overflow.
        if (!intDivide(left, b, value))
            return false;
        left = scriptWrapNeg(value);
        return true;
    case SOP_IN: {
        // A nested expression on the right is taken as a list: its operands are compared one by
        // one and its own operators play no part. Anything else is a plain equality test with b.
        auto* list = dynamic_cast<CScriptParamExpression*>(right.param);
        if (!list) {
            left = left == b;
            return true;
        }
        // For 5 against the operands 3, 5, 9 the third is never read, because found short-circuits
        // the call; an item with side effects may therefore not run.
        bool found = false;
        for (CScriptParam* item : list->operands)
            found = found || item->getValue() == left;
        left = found ? 1 : 0;
        return true;
    }
    case SOP_REF:
        assignReference();
        // Read again after the rebinding, so the result comes from the variable now referred to.
        left = readInt(first);
        return true;
    default:
        break;
    }

    // The assignment forms write to the first operand.
    const int32_t old = readInt(first);
    switch (code) {
    case SOP_ASSIGN:
        value = b;
        break;
    case SOP_ADDSET:
        value = scriptWrapAdd(old, b);
        break;
    case SOP_SUBSET:
        value = scriptWrapSub(old, b);
        break;
    case SOP_MULSET:
        value = scriptWrapMul(old, b);
        break;
    case SOP_DIVSET:
        // Leaving before writeInt keeps the variable at its old value when the divisor is zero.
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
    // The step is fixed at 1 and b is ignored; the result is the value after the step.
    case SOP_INC:
        value = scriptWrapAdd(old, 1);
        break;
    case SOP_DEC:
        value = scriptWrapSub(old, 1);
        break;
    // An unknown code writes nothing and leaves left as it was.
    default:
        return true;
    }
    writeInt(first, value);
    // The result is what the operand holds after the write, not the computed value; the two differ
    // when the variable converts it or refuses it.
    left = readInt(first);
    return true;
}

// Float counterpart of applyInt, with the same order of attempts and the same meaning of false.
bool CScriptParamExpression::applyFloat(int32_t code, float& left, float b, const Slot& first, const Slot& right)
{
    if (code >= 0 && code < SOP_COUNT && scriptApplyPlainFloat(static_cast<uint8_t>(code), left, b))
        return true;
    float value = 0.0f;
    switch (code) {
    case SOP_DIV:
        if (!floatDivisorOk(b))
            return false;
        left /= b;
        return true;
    case SOP_MOD:
        if (!floatDivisorOk(b))
            return false;
        // The remainder takes the sign of the left operand: -7.5 and 2.0 give -1.5.
        left = std::fmod(left, b);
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
    case SOP_BITAND:
        // Bit operators work on the integer conversions. Going back to float is exact only up to
        // 24 significant bits: 16777217 becomes 16777216.
        left = static_cast<float>(toInt(left) & toInt(b));
        return true;
    case SOP_BITOR:
        left = static_cast<float>(toInt(left) | toInt(b));
        return true;
    case SOP_AND:
        // Truth is judged after conversion to integer, so a nonzero fraction that converts to 0
        // counts as false.
        left = (toInt(left) != 0 && toInt(b) != 0) ? 1.0f : 0.0f;
        return true;
    case SOP_OR:
        left = (toInt(left) != 0 || toInt(b) != 0) ? 1.0f : 0.0f;
        return true;
    case SOP_IN: {
        auto* list = dynamic_cast<CScriptParamExpression*>(right.param);
        if (!list) {
            left = left == b ? 1.0f : 0.0f;
            return true;
        }
        bool found = false;
        // Items are read as floats and compared exactly, with no tolerance; a NaN on the left
        // matches none.
        for (CScriptParam* item : list->operands)
            found = found || item->getFloatValue() == left;
        left = found ? 1.0f : 0.0f;
        return true;
    }
    case SOP_REF:
        assignReference();
        left = readFloat(first);
        return true;
    default:
        break;
    }

    const float old = readFloat(first);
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
    writeFloat(first, value);
    // Assigning 2.5 to an int variable stores a converted integer, and that integer is the result
    // of the expression.
    left = readFloat(first);
    return true;
}

// Classifies each operand once so that the read functions can switch on a byte instead of making a
// virtual call.
void CScriptParamExpression::buildSlots()
{
    slots.assign(operands.size(), Slot{});
    // getSlots compares only these two counts; an operand exchanged with both counts unchanged
    // needs a direct call of buildSlots.
    slotOperands = operands.size();
    slotOperators = operators.size();
    for (size_t i = 0; i < operands.size(); ++i) {
        Slot& slot = slots[i];
        CScriptParam* operand = operands[i];
        slot.param = operand;
        // Operators sit in the gaps, so operand i follows operator i - 1: for a + b - c the slots
        // get -1, SOP_ADD and SOP_SUB.
        slot.code = (i > 0 && i - 1 < operators.size()) ? operators[i - 1] : -1;
        // Only the exact kinds: a derived operand may read itself differently.
        const std::type_info& type = typeid(*operand);
        // Operands must not be null here, as typeid on a dereferenced null pointer throws
        // std::bad_typeid.
        if (type == typeid(CScriptParamValue)) {
            slot.kind = Slot::CONSTANT;
            // Both forms are stored now, so reading a literal in either arithmetic needs no
            // conversion later.
            slot.intValue = operand->getValue();
            slot.floatValue = operand->getFloatValue();
        } else if (type == typeid(CScriptParamVar) && !static_cast<CScriptParamVar*>(operand)->hasAccessPath()) {
            slot.kind = Slot::VAR;
            // Shares its storage with intValue, so it may be read only while kind is VAR. A
            // variable with an access path stays OTHER and answers through its own functions.
            slot.stackPosition = static_cast<CScriptParamVar*>(operand)->getStackPosition();
        } else if (type == typeid(CScriptParamExpression)) {
            slot.kind = Slot::EXPRESSION;
        }
    }
}

// A plain variable is looked up on the running thread's stack as CScriptParamVar does; without a
// thread, or when the position lies outside the stack, the operand answers itself (and reports).
inline CScriptVar* CScriptParamExpression::stackVar(const Slot& slot)
{
    const CScriptVars* running = CScriptVars::running();
    return running ? running->varAtStored(slot.stackPosition) : nullptr;
}

int32_t CScriptParamExpression::readInt(const Slot& slot)
{
    switch (slot.kind) {
    case Slot::CONSTANT:
        return slot.intValue;
    case Slot::VAR:
        if (CScriptVar* var = stackVar(slot))
            return scriptVarGetInt(var);
        return slot.param->getValue();
    case Slot::EXPRESSION: {
        // getValue() without its call: an int expression not evaluated in this line yet.
        CScriptParamExpression* expression = slot.expression();
        // Float arithmetic and kept values need the full getValue; only the remaining case can run
        // the integer program directly.
        if (!(expression->flags & EF_FLOATMATH) && !expression->hasCached)
            return expression->evaluateInt();
        // The qualified name skips virtual dispatch, which is valid because buildSlots gives this
        // kind to exact CScriptParamExpression objects only.
        return expression->CScriptParamExpression::getValue();
    }
    default:
        return slot.param->getValue();
    }
}

float CScriptParamExpression::readFloat(const Slot& slot)
{
    switch (slot.kind) {
    case Slot::CONSTANT:
        return slot.floatValue;
    case Slot::VAR:
        if (CScriptVar* var = stackVar(slot))
            return scriptVarGetFloat(var);
        return slot.param->getFloatValue();
    case Slot::EXPRESSION: {
        CScriptParamExpression* expression = slot.expression();
        // EF_FLOATMATH needs no test here, since a float read runs the float program whatever the
        // flag says.
        if (!expression->hasCached)
            return expression->evaluateFloat();
        return expression->CScriptParamExpression::getFloatValue();
    }
    default:
        return slot.param->getFloatValue();
    }
}

bool CScriptParamExpression::writeInt(const Slot& slot, int32_t value)
{
    if (slot.kind == Slot::VAR) {
        if (CScriptVar* var = stackVar(slot))
            return scriptVarSetInt(var, value);
    }
    // Reached for every other kind and for a variable not found on the stack. A literal refuses
    // here with false, as it keeps the setValue of CScriptParam.
    return slot.param->setValue(value);
}

bool CScriptParamExpression::writeFloat(const Slot& slot, float value)
{
    if (slot.kind == Slot::VAR) {
        if (CScriptVar* var = stackVar(slot))
            return scriptVarSetFloat(var, value);
    }
    return slot.param->setFloatValue(value);
}

[[gnu::always_inline]] inline int32_t CScriptParamExpression::evaluateInt()
{
    const CScriptExpressionProgram* program = intProgram.get();
    // The program is reused only while it still matches the ends of both vectors. std::to_address
    // obtains those pointers without dereferencing an end iterator, which would be undefined.
    if (program && program->matches(std::to_address(operands.end()), std::to_address(operators.end())))
        return program->runInt();
    return evaluateIntAnew();
}

[[gnu::always_inline]] inline float CScriptParamExpression::evaluateFloat()
{
    const CScriptExpressionProgram* program = floatProgram.get();
    if (program && program->matches(std::to_address(operands.end()), std::to_address(operators.end())))
        return program->runFloat();
    return evaluateFloatAnew();
}

// Slow path of evaluateInt: replaces a missing or outdated program, then runs the new one. Kept
// out of line so that the inlined callers carry only the check and the run.
[[gnu::noinline]] int32_t CScriptParamExpression::evaluateIntAnew()
{
    if (operands.empty())
        return 0;
    intProgram = std::make_unique<CScriptExpressionProgram>(this, false);
    return intProgram->runInt();
}

[[gnu::noinline]] float CScriptParamExpression::evaluateFloatAnew()
{
    if (operands.empty())
        return 0.0f;
    floatProgram = std::make_unique<CScriptExpressionProgram>(this, true);
    return floatProgram->runFloat();
}

const CScriptExpressionProgram* CScriptParamExpression::currentProgram(bool asFloat)
{
    // A reference to the member, so that the assignment below replaces the program the expression
    // itself keeps.
    std::unique_ptr<CScriptExpressionProgram>& program = asFloat ? floatProgram : intProgram;
    if (runsProgram(program.get(), asFloat))
        return program.get();
    // Tested after the match, before a program would be built for an expression with nothing to
    // evaluate.
    if (operands.empty())
        return nullptr;
    program = std::make_unique<CScriptExpressionProgram>(this, asFloat);
    return program.get();
}

int32_t CScriptParamExpression::getValue()
{
    // The whole expression is evaluated in float and converted once at the end: 1 / 2 * 4 gives 2
    // this way, while integer steps give 0.
    if (flags & EF_FLOATMATH)
        return toInt(CScriptParamExpression::getFloatValue());
    // A value kept for this line wins over evaluating again, which would repeat assignments and
    // calls. A value computed below is not stored by this function.
    if (hasCached)
        return cv_getLong();
    return evaluateInt();
}

float CScriptParamExpression::getFloatValue()
{
    if (hasCached)
        return cv_getFloat();
    return evaluateFloat();
}

bool CScriptParamExpression::resolve(CScriptLabels* labels)
{
    bool ok = true;
    for (CScriptParam* operand : operands)
        ok = operand->resolve(labels) && ok;
    return ok;
}

void CScriptParamExpression::visit(Visitor visitor, void* context)
{
    // Parents are visited before their operands, and operands from left to right.
    visitor(this, context);
    for (CScriptParam* operand : operands)
        operand->visit(visitor, context);
}

void CScriptParamExpression::collectReset(ResetList& list)
{
    // The list keeps the address of this member, so it must not be used after the expression is
    // destroyed. What is collected here has to stay in step with reset().
    list.flags.push_back(&hasCached);
    for (CScriptParam* operand : operands)
        operand->collectReset(list);
}

void CScriptParamExpression::reset()
{
    hasCached = false;
    for (CScriptParam* operand : operands)
        operand->reset();
}

}  // namespace zq
