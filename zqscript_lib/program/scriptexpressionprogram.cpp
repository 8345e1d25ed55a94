// Flattening an expression tree into one instruction list and running it.

#include "zqscript_lib/program/scriptexpressionprogram.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "zqscript_lib/program/scriptoperators.h"
#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/values/scriptvararray.h"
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
    : floatResult(asFloat),
      operands(std::to_address(root->operands.end())),
      operators(std::to_address(root->operators.end()))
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
    if (s_typedForms && !onHeap && !buildTyped(root)) {
        typed.clear();
        typedSingle = false;
        methodOnly = false;
    }
    pickEntries();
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
    if (first.kind == CScriptParamExpression::Slot::OTHER) {
        ins.firstElement = elementOperand(first.param);
        if (ins.firstElement) {
            ins.firstElementRegister = registerOf(ins.firstElement->getStackPosition());
            ins.firstIndexRegister = plainIndexRegister(ins.firstElement, ins.firstIndexAdded);
        } else if ((ins.firstElement = memberOperand(first.param))) {
            ins.firstElementRegister = registerOf(ins.firstElement->getStackPosition());
        }
    }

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
        ins.element = elementOperand(slot.param);
        if (ins.element) {
            ins.elementRegister = registerOf(ins.element->getStackPosition());
            ins.indexRegister = plainIndexRegister(ins.element, ins.indexAdded);
        } else if ((ins.element = memberOperand(slot.param))) {
            ins.elementRegister = registerOf(ins.element->getStackPosition());
        } else if ((ins.call = methodOperand(slot.param, ins.callback))) {
            ins.elementRegister = registerOf(ins.call->receiver->getStackPosition());
        }
    }
    code.push_back(ins);
}

int32_t CScriptExpressionProgram::plainIndexRegister(CScriptParamVar* element, int32_t& added)
{
    CScriptParamExpression* index = element->oneIndex();
    const std::vector<CScriptParamExpression::Slot>& slots = index->getSlots();
    constexpr uint16_t kFlags =
        CScriptParamExpression::EF_NOT | CScriptParamExpression::EF_BITNOT | CScriptParamExpression::EF_FLOATMATH;
    added = 0;
    if (slots.empty() || slots.size() > 2 || slots[0].kind != CScriptParamExpression::Slot::VAR ||
        (index->flags & kFlags))
        return kNoRegister;
    if (slots.size() == 2) {
        // "i + 1", "i - 1": subtracting wraps as adding the negated literal does.
        const CScriptParamExpression::Slot& literal = slots[1];
        if (literal.kind != CScriptParamExpression::Slot::CONSTANT ||
            static_cast<float>(literal.intValue) != literal.floatValue ||
            (literal.code != SOP_ADD && literal.code != SOP_SUB))
            return kNoRegister;
        added = literal.code == SOP_ADD ? literal.intValue : scriptWrapNeg(literal.intValue);
    }
    return registerOf(slots[0].stackPosition);
}

// An expression whose operands are literals, plain variables and such expressions only.
bool CScriptExpressionProgram::plainExpression(CScriptParamExpression* expression, int32_t depth)
{
    if (depth > 8 || typeid(*expression) != typeid(CScriptParamExpression) || expression->operands.empty())
        return false;
    for (const CScriptParamExpression::Slot& slot : expression->getSlots()) {
        if (slot.kind == CScriptParamExpression::Slot::EXPRESSION) {
            if (!plainExpression(slot.expression(), depth + 1))
                return false;
        } else if (slot.kind != CScriptParamExpression::Slot::CONSTANT &&
                   slot.kind != CScriptParamExpression::Slot::VAR) {
            return false;
        }
    }
    return true;
}

// An argument that reads literals, texts and variables only: a literal, a text, an expression of
// literals and plain variables, a variable whose access path indexes by such expressions.
bool CScriptExpressionProgram::plainArgument(CScriptParam* param)
{
    if (!param)
        return false;
    const std::type_info& type = typeid(*param);
    if (type == typeid(CScriptParamValue) || type == typeid(CScriptParamString))
        return true;
    if (type == typeid(CScriptParamExpression))
        return plainExpression(static_cast<CScriptParamExpression*>(param), 0);
    if (type != typeid(CScriptParamVar))
        return false;
    const CScriptParamVarAccessData* path = static_cast<CScriptParamVar*>(param)->getAccessPath();
    if (!path)
        return true;
    for (const CScriptParamVarAccessData::Level& level : path->levels) {
        if (level.index && !plainExpression(level.index, 0))
            return false;
    }
    return true;
}

bool CScriptExpressionProgram::topLevelArgument(CScriptParam* param, int32_t depth)
{
    if (!param || depth > 8)
        return false;
    const std::type_info& type = typeid(*param);
    if (type == typeid(CScriptParamValue) || type == typeid(CScriptParamString))
        return true;
    if (type == typeid(CScriptParamExpression)) {
        for (const CScriptParamExpression::Slot& slot : static_cast<CScriptParamExpression*>(param)->getSlots()) {
            if (slot.kind == CScriptParamExpression::Slot::EXPRESSION) {
                if (!topLevelArgument(slot.param, depth + 1))
                    return false;
            } else if (slot.kind == CScriptParamExpression::Slot::VAR) {
                if (!CScriptVars::isTopLevelPosition(slot.stackPosition))
                    return false;
            } else if (slot.kind != CScriptParamExpression::Slot::CONSTANT) {
                return false;
            }
        }
        return true;
    }
    if (type != typeid(CScriptParamVar))
        return false;
    auto* var = static_cast<CScriptParamVar*>(param);
    if (!CScriptVars::isTopLevelPosition(var->getStackPosition()))
        return false;
    if (const CScriptParamVarAccessData* path = var->getAccessPath()) {
        for (const CScriptParamVarAccessData::Level& level : path->levels) {
            if (level.index && !topLevelArgument(level.index, depth + 1))
                return false;
        }
    }
    return true;
}

CScriptParamVar* CScriptExpressionProgram::elementOperand(CScriptParam* param)
{
    if (!param || typeid(*param) != typeid(CScriptParamVar))
        return nullptr;
    auto* reference = static_cast<CScriptParamVar*>(param);
    CScriptParamExpression* index = reference->oneIndex();
    // An index whose operands are literals, plain variables and such expressions only.
    return index && plainExpression(index, 0) ? reference : nullptr;
}

CScriptParamScriptLine* CScriptExpressionProgram::methodOperand(CScriptParam* param, ScriptCommandCallback& callback)
{
    callback = nullptr;
    if (!param || typeid(*param) != typeid(CScriptParamScriptLine))
        return nullptr;
    auto* call = static_cast<CScriptParamScriptLine*>(param);
    if (call->flags & CScriptLine::LF_YIELD)
        return nullptr;
    for (CScriptParam* argument : call->params) {
        if (!plainArgument(argument))
            return nullptr;
    }
    callback = call->valueMethod();
    return callback ? call : nullptr;
}

CScriptParamVar* CScriptExpressionProgram::memberOperand(CScriptParam* param)
{
    if (!param || typeid(*param) != typeid(CScriptParamVar))
        return nullptr;
    auto* reference = static_cast<CScriptParamVar*>(param);
    return reference->namesMembersOnly() ? reference : nullptr;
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
    // No stack's generation is 0: a program that keeps nothing never matches.
    const CScriptVars* running = CScriptVars::running();
    if (running && running->topLevelGeneration() == keptGeneration)
        return kept.data();
    return allTopLevel ? keepRegisters(running) : nullptr;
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
        if (!kept[k])
            return nullptr;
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

// An expression keeps its value until its line resets it.
inline void CScriptExpressionProgram::keepValue(CScriptParamExpression* root, int32_t value)
{
    root->cached.i = value;
    root->cachedIsFloat = false;
    root->hasCached = true;
}

inline void CScriptExpressionProgram::keepValue(CScriptParamExpression* root, float value)
{
    root->cached.f = value;
    root->cachedIsFloat = true;
    root->hasCached = true;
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
    keepValue(expression, acc);
}

inline void CScriptExpressionProgram::finishFloat(CScriptParamExpression* expression, float& acc, bool& aborted)
{
    if (aborted) {
        aborted = false;
        return;
    }
    if (expression->flags & Expression::EF_NOT)
        acc = acc == 0.0f ? 1.0f : 0.0f;
    keepValue(expression, acc);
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

// ---------------------------------------------------------------------------------------------
// The typed form.

namespace {

// The operators of the typed form, per arithmetic, and the simple assignments.
// X(P, OP) for each, P passed through.
#define ZQ_TYPED_INT_OPS(X, P)                                                                                 \
    X(P, ADD) X(P, SUB) X(P, MUL) X(P, MULNEG) X(P, DIV) X(P, DIVNEG) X(P, MOD) X(P, MODNEG) X(P, EQ) X(P, NE) \
    X(P, GT) X(P, GE) X(P, LT) X(P, LE) X(P, BITAND) X(P, BITOR) X(P, XOR) X(P, COMMA) X(P, AND) X(P, OR)
#define ZQ_TYPED_FLOAT_OPS(X, P)                                                                               \
    X(P, ADD) X(P, SUB) X(P, MUL) X(P, MULNEG) X(P, DIV) X(P, EQ) X(P, NE) X(P, GT) X(P, GE) X(P, LT) X(P, LE) \
    X(P, XOR) X(P, COMMA)
#define ZQ_TYPED_SET_OPS(X, P) X(P, ASSIGN) X(P, INC) X(P, DEC) X(P, ADDSET) X(P, SUBSET)

#define ZQ_INDEX(P, OP) P##OP,
enum IntOpIndex : uint16_t { ZQ_TYPED_INT_OPS(ZQ_INDEX, IOP_) IOP_COUNT };
enum FloatOpIndex : uint16_t { ZQ_TYPED_FLOAT_OPS(ZQ_INDEX, FOP_) FOP_COUNT };
enum SetOpIndex : uint16_t { ZQ_TYPED_SET_OPS(ZQ_INDEX, SOP_INDEX_) SETOP_COUNT };
#undef ZQ_INDEX

// Where an operator's operands come from and where its result goes (acc: the accumulator; b: the
// right side register; var: a register; lit: the literal; pop: the value saved by a push).
enum ArithShape : uint16_t {
    SH_LIT,  // acc = acc op lit
    SH_VAR,  // acc = acc op var a
    SH_VL,   // acc = var a op lit
    SH_VV,   // acc = var a op var b
    SH_POP,  // acc = pop op acc
    SH_B,    // acc = acc op b
    SH_BL,   // b = var a op lit (a nested expression of its own; after an error b = 0)
    SH_BV,   // b = var a op var b
    SH_ARITH_COUNT
};
// An assignment to the variable of register first: its right side, its value the accumulator.
enum SetShape : uint16_t {
    SS_LIT,   // lit
    SS_VAR,   // var a
    SS_ACC,   // the accumulator
    SS_B,     // b
    SS_VLIT,  // lit, var a read first (the expression's first operand)
    SS_VVAR,  // var b, var a read first
    SS_ACCRET,  // the accumulator; then the root keeps it as its value, the result
    SS_COUNT
};

enum FixedKind : uint16_t {
    T_I_LIT,     // acc = lit
    T_I_VAR,     // acc = var a
    T_F_LIT,
    T_F_VAR,
    T_PUSH_I,    // save acc
    T_PUSH_F,
    T_FLAGS_I,   // the owner's not and bit-not flags on acc
    T_FLAGS_F,
    T_I_FROM_F,  // integer acc = float acc, saturated
    T_RET_I,     // the owner (the root) keeps acc as its value; the result
    T_RET_F,
    T_PUSHV_I,   // acc = var a, saved
    T_PUSHV_F,
    T_ELEM_I,    // acc = the element op.element names (a: its array variable)
    T_ELEM_F,
    T_ELEMB_I,   // b = the element
    T_ELEMB_F,
    T_ESET_ACC_I,  // owner's first operand, an element, assigned with the accumulator as right side
    T_ESET_B_I,    // the same with b
    T_ESET_ACC_F,
    T_ESET_B_F,
    T_CALL_I,    // acc = the value of the method op.call calls (a: its receiver)
    T_CALL_F,
    T_CALLB_I,   // b = the value of the method
    T_CALLB_F,
    T_FIXED_COUNT
};

constexpr uint16_t kIntArith = T_FIXED_COUNT;
constexpr uint16_t kFloatArith = kIntArith + uint16_t{SH_ARITH_COUNT} * uint16_t{IOP_COUNT};
constexpr uint16_t kIntSet = kFloatArith + uint16_t{SH_ARITH_COUNT} * uint16_t{FOP_COUNT};
constexpr uint16_t kFloatSet = kIntSet + uint16_t{SS_COUNT} * uint16_t{SETOP_COUNT};
static_assert(kFloatSet + uint16_t{SS_COUNT} * uint16_t{SETOP_COUNT} < 0xffff);

constexpr uint16_t intArith(uint16_t shape, uint16_t index) { return kIntArith + shape * IOP_COUNT + index; }
constexpr uint16_t floatArith(uint16_t shape, uint16_t index) { return kFloatArith + shape * FOP_COUNT + index; }
constexpr uint16_t intSet(uint16_t shape, uint16_t index) { return kIntSet + shape * SETOP_COUNT + index; }
constexpr uint16_t floatSet(uint16_t shape, uint16_t index) { return kFloatSet + shape * SETOP_COUNT + index; }

constexpr int32_t kNone = -1;

// The index of an operator in its list, kNone when it has no typed form.
#define ZQ_CASE(P, OP) \
    case SOP_##OP:     \
        return P##OP;
int32_t intOpIndex(uint8_t op)
{
    switch (op) {
        ZQ_TYPED_INT_OPS(ZQ_CASE, IOP_)
    default:
        return kNone;
    }
}

int32_t floatOpIndex(uint8_t op)
{
    switch (op) {
        ZQ_TYPED_FLOAT_OPS(ZQ_CASE, FOP_)
    default:
        return kNone;
    }
}

int32_t setOpIndex(uint8_t op)
{
    switch (op) {
        ZQ_TYPED_SET_OPS(ZQ_CASE, SOP_INDEX_)
    default:
        return kNone;
    }
}
#undef ZQ_CASE

// The operators exactly as the tree applies them; false for a zero divisor (the tree raises its
// error then). INT_MIN / -1 wraps to INT_MIN and its remainder is 0.
template <int32_t OP>
[[gnu::always_inline]] inline bool typedInt(int32_t& left, int32_t b)
{
    if constexpr (OP == SOP_ADD)
        left = scriptWrapAdd(left, b);
    else if constexpr (OP == SOP_SUB)
        left = scriptWrapSub(left, b);
    else if constexpr (OP == SOP_MUL)
        left = scriptWrapMul(left, b);
    else if constexpr (OP == SOP_MULNEG)
        left = scriptWrapNeg(scriptWrapMul(left, b));
    else if constexpr (OP == SOP_DIV || OP == SOP_DIVNEG) {
        if (b == 0)
            return false;
        const int32_t quotient = b == -1 ? scriptWrapNeg(left) : left / b;
        left = OP == SOP_DIV ? quotient : scriptWrapNeg(quotient);
    } else if constexpr (OP == SOP_MOD || OP == SOP_MODNEG) {
        if (b == 0)
            return false;
        left = b == -1 ? 0 : left % b;
    } else if constexpr (OP == SOP_EQ)
        left = left == b;
    else if constexpr (OP == SOP_NE)
        left = left != b;
    else if constexpr (OP == SOP_GT)
        left = left > b;
    else if constexpr (OP == SOP_GE)
        left = left >= b;
    else if constexpr (OP == SOP_LT)
        left = left < b;
    else if constexpr (OP == SOP_LE)
        left = left <= b;
    else if constexpr (OP == SOP_BITAND)
        left &= b;
    else if constexpr (OP == SOP_BITOR)
        left |= b;
    else if constexpr (OP == SOP_XOR)
        left ^= b;
    else if constexpr (OP == SOP_AND)
        left = (left != 0 && b != 0) ? 1 : 0;
    else if constexpr (OP == SOP_OR)
        left = (left != 0 || b != 0) ? 1 : 0;
    else
        static_assert(OP == SOP_COMMA);
    return true;
}

template <int32_t OP>
[[gnu::always_inline]] inline bool typedFloat(float& left, float b)
{
    if constexpr (OP == SOP_ADD)
        left += b;
    else if constexpr (OP == SOP_SUB)
        left -= b;
    else if constexpr (OP == SOP_MUL)
        left *= b;
    else if constexpr (OP == SOP_MULNEG)
        left *= -b;
    else if constexpr (OP == SOP_DIV) {
        if (b == 0.0f)
            return false;
        left /= b;
    } else if constexpr (OP == SOP_EQ)
        left = left == b ? 1.0f : 0.0f;
    else if constexpr (OP == SOP_NE)
        left = left != b ? 1.0f : 0.0f;
    else if constexpr (OP == SOP_GT)
        left = left > b ? 1.0f : 0.0f;
    else if constexpr (OP == SOP_GE)
        left = left >= b ? 1.0f : 0.0f;
    else if constexpr (OP == SOP_LT)
        left = left < b ? 1.0f : 0.0f;
    else if constexpr (OP == SOP_LE)
        left = left <= b ? 1.0f : 0.0f;
    else
        static_assert(OP == SOP_XOR || OP == SOP_COMMA);
    return true;
}

// The run loops keep their float accumulator (af) and right side (bf) in machine registers only
// while nothing they call has them live across it (no register of that kind survives a call): the
// out-of-line paths below take them in and hand them back. The int result has its own 8 bytes, so
// it comes back in a register of its own rather than packed with a float through memory.
struct KeptInt {
    int32_t value;
    int32_t unused = 0;
    float af;
    float bf;
};

struct KeptFloat {
    float value;
    float af;
    float bf;
};

// A variable's value: a plain one of the arithmetic in place, any other through its value
// functions.
[[gnu::noinline]] KeptInt readIntOther(CScriptVar* var, float af, float bf)
{
    return {scriptVarGetInt(var), 0, af, bf};
}

[[gnu::noinline]] KeptFloat readFloatOther(CScriptVar* var, float af, float bf)
{
    return {scriptVarGetFloat(var), af, bf};
}

template <typename Kept>
[[gnu::always_inline]] inline auto handBack(const Kept& kept, float& af, float& bf)
{
    af = kept.af;
    bf = kept.bf;
    return kept.value;
}

// A reference to a plain variable stands for its target.
[[gnu::always_inline]] inline CScriptVar* plainTarget(CScriptVar* var)
{
    return var->valueKind == CScriptVar::VK_REF_PLAIN ? static_cast<CScriptVarRef*>(var)->getTarget() : var;
}

[[gnu::always_inline]] inline int32_t readInt(CScriptVar* var, float& af, float& bf)
{
    if (var->valueKind == CScriptVar::VK_INT) [[likely]]
        return static_cast<CScriptVarInt*>(var)->value;
    CScriptVar* target = plainTarget(var);
    if (target->valueKind == CScriptVar::VK_INT)
        return static_cast<CScriptVarInt*>(target)->value;
    return handBack(readIntOther(var, af, bf), af, bf);
}

[[gnu::always_inline]] inline float readFloat(CScriptVar* var, float& af, float& bf)
{
    if (var->valueKind == CScriptVar::VK_FLOAT) [[likely]]
        return static_cast<CScriptVarFloat*>(var)->value;
    CScriptVar* target = plainTarget(var);
    if (target->valueKind == CScriptVar::VK_FLOAT)
        return static_cast<CScriptVarFloat*>(target)->value;
    return handBack(readFloatOther(var, af, bf), af, bf);
}

// The same where nothing is kept in registers.
[[gnu::always_inline]] inline int32_t readInt(CScriptVar* var)
{
    float af = 0.0f;
    float bf = 0.0f;
    return readInt(var, af, bf);
}

[[gnu::always_inline]] inline float readFloat(CScriptVar* var)
{
    float af = 0.0f;
    float bf = 0.0f;
    return readFloat(var, af, bf);
}

// The value read back.
[[gnu::noinline]] KeptInt assignIntOther(CScriptVar* var, uint8_t op, int32_t b, float af, float bf)
{
    scriptVarSetInt(var, assignedInt(op, scriptVarGetInt(var), b));
    return {scriptVarGetInt(var), 0, af, bf};
}

[[gnu::noinline]] KeptFloat assignFloatOther(CScriptVar* var, uint8_t op, float b, float af, float bf)
{
    scriptVarSetFloat(var, assignedFloat(op, scriptVarGetFloat(var), b));
    return {scriptVarGetFloat(var), af, bf};
}

// A simple assignment as the tree makes it: the new value from the old one, written, read back
// into left (which may be af itself: it is handed back first).
template <int32_t OP>
[[gnu::always_inline]] inline void typedSetInt(CScriptVar* var, int32_t& left, int32_t b, float& af, float& bf)
{
    CScriptVar* target = plainTarget(var);
    if (target->valueKind == CScriptVar::VK_INT) [[likely]] {
        var = target;
        int32_t& value = static_cast<CScriptVarInt*>(var)->value;
        value = assignedInt(OP, value, b);
        left = value;
        return;
    }
    left = handBack(assignIntOther(var, OP, b, af, bf), af, bf);
}

template <int32_t OP>
[[gnu::always_inline]] inline void typedSetFloat(CScriptVar* var, float& left, float b, float& af, float& bf)
{
    CScriptVar* target = plainTarget(var);
    if (target->valueKind == CScriptVar::VK_FLOAT) [[likely]] {
        var = target;
        float& value = static_cast<CScriptVarFloat*>(var)->value;
        value = assignedFloat(OP, value, b);
        left = value;
        return;
    }
    const float value = handBack(assignFloatOther(var, OP, b, af, bf), af, bf);
    left = value;
}

template <int32_t OP>
[[gnu::always_inline]] inline void typedSetInt(CScriptVar* var, int32_t& left, int32_t b)
{
    float af = 0.0f;
    float bf = 0.0f;
    typedSetInt<OP>(var, left, b, af, bf);
}

template <int32_t OP>
[[gnu::always_inline]] inline void typedSetFloat(CScriptVar* var, float& left, float b)
{
    float af = 0.0f;
    float bf = 0.0f;
    typedSetFloat<OP>(var, left, b, af, bf);
}

// scriptFloatToInt without its call for the values out of range.
[[gnu::always_inline]] inline int32_t toIntInPlace(float value)
{
    if (value > -2147483648.0f && value < 2147483648.0f) [[likely]]
        return static_cast<int32_t>(value);
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return value <= -2147483648.0f ? INT32_MIN : 0;
}

constexpr bool isDivision(uint8_t op)
{
    return op == SOP_DIV || op == SOP_DIVNEG || op == SOP_MOD || op == SOP_MODNEG;
}

constexpr bool isElementKind(uint16_t kind)
{
    return kind >= T_ELEM_I && kind <= T_ESET_B_F;
}

constexpr bool isCallKind(uint16_t kind)
{
    return kind >= T_CALL_I && kind <= T_CALLB_F;
}

// The registers an operation reads: a and b of the shapes that name variables, first of every
// assignment (elsewhere a and b may hold anything).
struct RegistersRead {
    bool a = false;
    bool b = false;
    bool first = false;
};

RegistersRead registersRead(uint16_t kind)
{
    if (kind < kIntArith)
        return {kind == T_I_VAR || kind == T_F_VAR || kind == T_PUSHV_I || kind == T_PUSHV_F || isElementKind(kind) ||
                    isCallKind(kind),
                isElementKind(kind), false};
    if (kind < kIntSet) {
        const int32_t shape = kind < kFloatArith ? (kind - kIntArith) / IOP_COUNT : (kind - kFloatArith) / FOP_COUNT;
        return {shape == SH_VAR || shape == SH_VL || shape == SH_VV || shape == SH_BL || shape == SH_BV,
                shape == SH_VV || shape == SH_BV, false};
    }
    const int32_t shape = kind < kFloatSet ? (kind - kIntSet) / SETOP_COUNT : (kind - kFloatSet) / SETOP_COUNT;
    return {shape == SS_VAR || shape == SS_VLIT || shape == SS_VVAR, shape == SS_VVAR, true};
}

}  // namespace

void CScriptExpressionProgram::emitFlags(CScriptParamExpression* expression, bool asFloat)
{
    const uint16_t flags = expression->flags & (asFloat ? Expression::EF_NOT : Expression::EF_NOT | Expression::EF_BITNOT);
    if (!flags)
        return;
    TypedOp op;
    op.kind = asFloat ? T_FLAGS_F : T_FLAGS_I;
    op.owner = expression;
    typed.push_back(op);
}

// The general form read from start to end, each instruction as the typed ones that do the same
// (the checks for nested expressions that already have their value and their cached values left
// out); resume[k]: where an error whose evaluation goes on at instruction k goes on now.
bool CScriptExpressionProgram::translate(CScriptParamExpression* root, size_t& at, std::vector<int32_t>& resume)
{
    // The last place an error may go on at: an operation there keeps its own.
    int32_t resumed = kNone;
    const auto resumeHere = [&]() {
        resumed = static_cast<int32_t>(typed.size());
        resume[at] = resumed;
    };
    for (; at < code.size(); ++at) {
        const Instruction& ins = code[at];
        const bool asFloat = ins.kind >= LOAD_F_CONST && ins.kind <= LOAD_F_VAR_APPLY_VAR;
        TypedOp op;
        op.op = ins.op;
        op.owner = ins.owner;
        op.a = ins.a;
        op.first = ins.first;
        op.fail = kNone;
        const int32_t set = ins.first == kNoRegister ? kNone : setOpIndex(ins.op);
        // A simple assignment to an element named by one index.
        const bool elementSet = ins.firstElement && setOpIndex(ins.op) != kNone;
        // An operation on an element: its reference and array register.
        const auto element = [&](TypedOp& target, uint16_t kind, CScriptParamVar* reference, int32_t reg) {
            target.kind = kind;
            target.a = reg;
            const bool first = reference == ins.firstElement;
            target.b = first ? ins.firstIndexRegister : ins.indexRegister;
            target.literal.i = first ? ins.firstIndexAdded : ins.indexAdded;
            target.element = reference;
            target.index = reference->oneIndex();
            target.op = ins.op;
            target.owner = ins.owner;
            target.fail = kNone;
        };
        // A call of a value method: its line, callback and receiver's register.
        const auto method = [&](TypedOp& target, uint16_t kind) {
            target.kind = kind;
            target.a = ins.elementRegister;
            target.call = ins.call;
            target.callback = ins.callback;
            target.op = ins.op;
            target.owner = ins.owner;
            target.fail = kNone;
        };
        const auto assignElement = [&](bool floatMath, bool fromB) {
            element(op, floatMath ? (fromB ? T_ESET_B_F : T_ESET_ACC_F) : (fromB ? T_ESET_B_I : T_ESET_ACC_I),
                    ins.firstElement, ins.firstElementRegister);
        };
        // An operator given its shape; false when it has none.
        const auto shaped = [&](uint16_t arithShape, uint16_t setShape, bool floatMath) {
            const int32_t index = floatMath ? floatOpIndex(op.op) : intOpIndex(op.op);
            const int32_t assignment = op.first == kNoRegister ? kNone : setOpIndex(op.op);
            if (index != kNone && arithShape != SH_ARITH_COUNT) {
                op.kind = floatMath ? floatArith(arithShape, static_cast<uint16_t>(index))
                                    : intArith(arithShape, static_cast<uint16_t>(index));
                return true;
            }
            if (assignment != kNone && setShape != SS_COUNT) {
                op.kind = floatMath ? floatSet(setShape, static_cast<uint16_t>(assignment))
                                    : intSet(setShape, static_cast<uint16_t>(assignment));
                return true;
            }
            return false;
        };
        // A division whose divisor is not a literal other than 0 may fail: an error ends the
        // expression it happens in, and never the root (that one must always keep its value).
        const auto mayFail = [&](bool literalDivisor, bool literalZero) {
            if (!isDivision(op.op) || (literalDivisor && !literalZero))
                return true;
            if (op.owner == root)
                return false;
            op.fail = ins.fail;
            return true;
        };
        switch (ins.kind) {
        case LOAD_I_CONST:
        case LOAD_F_CONST:
            op.kind = asFloat ? T_F_LIT : T_I_LIT;
            if (asFloat)
                op.literal.f = ins.f;
            else
                op.literal.i = ins.a;
            break;
        case LOAD_I_VAR:
        case LOAD_F_VAR:
            op.kind = asFloat ? T_F_VAR : T_I_VAR;
            break;
        case LOAD_I_OPERAND:
        case LOAD_F_OPERAND:
            if (ins.call) {
                method(op, asFloat ? T_CALL_F : T_CALL_I);
                break;
            }
            if (!ins.element)
                return false;
            element(op, asFloat ? T_ELEM_F : T_ELEM_I, ins.element, ins.elementRegister);
            break;
        case APPLY_I_OPERAND:
        case APPLY_F_OPERAND: {
            TypedOp read;
            if (ins.call) {
                if (elementSet) {
                    // The method's value into the accumulator, then the assignment.
                    method(read, asFloat ? T_CALL_F : T_CALL_I);
                    typed.push_back(read);
                    assignElement(asFloat, false);
                    break;
                }
                method(read, asFloat ? T_CALLB_F : T_CALLB_I);
                if (!shaped(SH_B, SS_B, asFloat) || !mayFail(false, false))
                    return false;
                typed.push_back(read);
                break;
            }
            if (!ins.element)
                return false;
            if (elementSet) {
                // The right side into the accumulator, then the assignment.
                element(read, asFloat ? T_ELEM_F : T_ELEM_I, ins.element, ins.elementRegister);
                typed.push_back(read);
                assignElement(asFloat, false);
                break;
            }
            element(read, asFloat ? T_ELEMB_F : T_ELEMB_I, ins.element, ins.elementRegister);
            if (!shaped(SH_B, SS_B, asFloat) || !mayFail(false, false))
                return false;
            typed.push_back(read);
            break;
        }
        case APPLY_I_CONST:
        case APPLY_F_CONST:
        case APPLY_I_VAR:
        case APPLY_F_VAR:
            if (elementSet) {
                // The right side into the accumulator (the element's old value it held goes unread),
                // then the assignment.
                TypedOp load = op;
                const bool variable = ins.kind == APPLY_I_VAR || ins.kind == APPLY_F_VAR;
                load.kind = variable ? (asFloat ? T_F_VAR : T_I_VAR) : (asFloat ? T_F_LIT : T_I_LIT);
                if (asFloat)
                    load.literal.f = ins.f;
                else
                    load.literal.i = ins.a;
                typed.push_back(load);
                assignElement(asFloat, false);
                break;
            }
            if (ins.kind == APPLY_I_VAR || ins.kind == APPLY_F_VAR) {
                if (!shaped(SH_VAR, SS_VAR, asFloat) || !mayFail(false, false))
                    return false;
                break;
            }
            [[fallthrough]];
        case LOAD_I_VAR_APPLY_CONST:
        case LOAD_F_VAR_APPLY_CONST: {
            const bool load = ins.kind == LOAD_I_VAR_APPLY_CONST || ins.kind == LOAD_F_VAR_APPLY_CONST;
            if (asFloat)
                op.literal.f = ins.f;
            else
                op.literal.i = load ? ins.b : ins.a;
            if (!shaped(load ? SH_VL : SH_LIT, load ? SS_VLIT : SS_LIT, asFloat) ||
                !mayFail(true, asFloat ? op.literal.f == 0.0f : op.literal.i == 0))
                return false;
            break;
        }
        case LOAD_I_VAR_APPLY_VAR:
        case LOAD_F_VAR_APPLY_VAR:
            op.b = ins.b;
            if (!shaped(SH_VV, SS_VVAR, asFloat) || !mayFail(false, false))
                return false;
            break;
        case ENTER_I:
        case ENTER_F: {
            const bool floatMath = ins.kind == ENTER_F;
            const uint16_t nestedFlags =
                ins.nested->flags & (floatMath ? Expression::EF_NOT : Expression::EF_NOT | Expression::EF_BITNOT);
            if (ins.inlineNested && !nestedFlags) {
                // The nested "variable op literal (variable)" into b, then the operator with b.
                const Instruction& fused = code[at + 1];
                TypedOp inner;
                inner.op = fused.op;
                inner.owner = fused.owner;
                inner.a = fused.a;
                inner.b = fused.b;
                const int32_t index = floatMath ? floatOpIndex(fused.op) : intOpIndex(fused.op);
                if (index != kNone) {
                    const bool literal = fused.kind == LOAD_I_VAR_APPLY_CONST || fused.kind == LOAD_F_VAR_APPLY_CONST;
                    if (floatMath)
                        inner.literal.f = fused.f;
                    else
                        inner.literal.i = fused.b;
                    const uint16_t shape = literal ? SH_BL : SH_BV;
                    inner.kind = floatMath ? floatArith(shape, static_cast<uint16_t>(index))
                                           : intArith(shape, static_cast<uint16_t>(index));
                    if (elementSet)
                        assignElement(floatMath, true);
                    else if (!shaped(SH_B, SS_B, floatMath) || !mayFail(false, false))
                        return false;
                    typed.push_back(inner);
                    typed.push_back(op);
                    at += 2;
                    continue;
                }
            }
            // An assignment takes the nested value alone: nothing to save.
            if (set != kNone || elementSet)
                continue;
            // A variable read just before is read and saved in one.
            if (!typed.empty() && resumed != static_cast<int32_t>(typed.size()) &&
                typed.back().kind == (floatMath ? T_F_VAR : T_I_VAR)) {
                typed.back().kind = floatMath ? T_PUSHV_F : T_PUSHV_I;
                continue;
            }
            op.kind = floatMath ? T_PUSH_F : T_PUSH_I;
            typed.push_back(op);
            continue;
        }
        case ENTER_LOAD_I:
        case ENTER_LOAD_F:
            continue;
        case LEAVE_I_IN_I:
        case LEAVE_F_IN_I:
        case LEAVE_F_IN_F: {
            const bool nestedFloat = ins.kind != LEAVE_I_IN_I;
            const bool floatMath = ins.kind == LEAVE_F_IN_F;
            emitFlags(ins.nested, nestedFloat);
            resumeHere();
            if (ins.kind == LEAVE_F_IN_I) {
                TypedOp convert;
                convert.kind = T_I_FROM_F;
                typed.push_back(convert);
            }
            if (elementSet)
                assignElement(floatMath, false);
            else if (!shaped(SH_POP, SS_ACC, floatMath) || !mayFail(false, false))
                return false;
            break;
        }
        case FINISH_I:
        case FINISH_F:
        case FINISH_F_IN_I:
            emitFlags(ins.nested, ins.kind != FINISH_I);
            resumeHere();
            if (ins.kind == FINISH_F_IN_I) {
                op.kind = T_I_FROM_F;
            } else if (ins.nested == root) {
                op.kind = ins.kind == FINISH_F ? T_RET_F : T_RET_I;
                op.owner = root;
            } else {
                continue;
            }
            break;
        case ASSIGN_BEGIN_I:
        case ASSIGN_BEGIN_F:
            // Read only when it is of another type: at the start of the run.
            touchRegister = ins.a;
            continue;
        case ASSIGN_END_I:
        case ASSIGN_END_F: {
            const bool floatMath = ins.kind == ASSIGN_END_F;
            resumeHere();
            // Without flags the root's end comes with the assignment.
            const bool flags = (root->flags & (floatMath ? Expression::EF_NOT : Expression::EF_NOT | Expression::EF_BITNOT)) != 0;
            if (set == kNone || !shaped(SH_ARITH_COUNT, flags ? SS_ACC : SS_ACCRET, floatMath))
                return false;
            op.owner = root;
            typed.push_back(op);
            if (!flags)
                continue;
            emitFlags(root, floatMath);
            TypedOp ret;
            ret.kind = floatMath ? T_RET_F : T_RET_I;
            ret.owner = root;
            typed.push_back(ret);
            continue;
        }
        case END:
            continue;
        default:
            // Operands the tree reads itself.
            return false;
        }
        typed.push_back(op);
    }
    return true;
}

bool CScriptExpressionProgram::buildTyped(CScriptParamExpression* root)
{
    std::vector<int32_t> resume(code.size(), kNone);
    size_t at = 0;
    if (!translate(root, at, resume) || typed.empty())
        return false;
    const uint16_t last = typed.back().kind;
    const auto within = [](uint16_t kind, uint16_t from, uint16_t count) { return kind >= from && kind < from + count; };
    if (last != T_RET_I && last != T_RET_F && !within(last, intSet(SS_ACCRET, 0), SETOP_COUNT) &&
        !within(last, floatSet(SS_ACCRET, 0), SETOP_COUNT))
        return false;
    for (TypedOp& op : typed) {
        if (op.fail == kNone)
            continue;
        op.fail = resume[static_cast<size_t>(op.fail)];
        if (op.fail == kNone)
            return false;
    }
    if (typed.size() == 2 && (last == T_RET_I || last == T_RET_F) && varPositions.size() <= kSingleVars) {
        const uint16_t kind = typed[0].kind;
        typedSingle = within(kind, intArith(SH_VL, 0), 2 * IOP_COUNT) || within(kind, floatArith(SH_VL, 0), 2 * FOP_COUNT) ||
                      within(kind, intSet(SS_VLIT, 0), 2 * SETOP_COUNT) ||
                      within(kind, floatSet(SS_VLIT, 0), 2 * SETOP_COUNT);
        methodOnly = (kind == T_CALL_I || kind == T_CALL_F) && varPositions.size() == 1;
    }
    makeTypedRun();
    return true;
}

void CScriptExpressionProgram::makeTypedRun()
{
    // A local is stored as its distance from the stack's top (a top-level variable in the
    // TOP_LEVEL range above it).
    const auto isLocal = [](int32_t stored) { return stored >= 0 && stored < INT32_MAX / CScriptVars::ENTRY_BYTES; };
    const auto isTopLevel = [](int32_t stored) {
        return stored >= CScriptVars::TOP_LEVEL && stored < CScriptVars::TOP_LEVEL_END;
    };
    frameLocals = !varPositions.empty() && std::all_of(varPositions.begin(), varPositions.end(), isLocal);
    // Locals beside top-level variables (a program of more than one operation): both read in place.
    mixedPlaces = !frameLocals && !allTopLevel && !typedSingle && !varPositions.empty() &&
                  std::all_of(varPositions.begin(), varPositions.end(),
                              [&](int32_t stored) { return isLocal(stored) || isTopLevel(stored); });
    frameReach = 0;
    if (frameLocals || mixedPlaces) {
        for (const int32_t stored : varPositions)
            frameReach = std::max(frameReach, isLocal(stored) ? stored : stored - CScriptVars::TOP_LEVEL);
    }
    const auto offset = [&](int32_t reg) {
        if (reg < 0)
            return reg;
        const int32_t stored = varPositions[static_cast<size_t>(reg)];
        if (mixedPlaces && isTopLevel(stored))
            return (stored - CScriptVars::TOP_LEVEL) * CScriptVars::ENTRY_BYTES + 1;
        if (frameLocals || mixedPlaces)
            return -stored * CScriptVars::ENTRY_BYTES;
        return reg * static_cast<int32_t>(sizeof(CScriptVar*));
    };
    typedRun = typed;
    for (TypedOp& op : typedRun) {
        const RegistersRead read = registersRead(op.kind);
        if (read.a)
            op.a = offset(op.a);
        if (read.b)
            op.b = offset(op.b);
        if (read.first)
            op.first = offset(op.first);
    }
    touchOffset = offset(touchRegister);
}

[[gnu::always_inline]] inline CScriptVar** CScriptExpressionProgram::typedRegisters(CScriptVar** local) const
{
    const CScriptVars* running = CScriptVars::running();
    if (running && running->topLevelGeneration() == keptGeneration) [[likely]]
        return kept.data();
    return resolveTypedRegisters(local);
}

// Locals: resolved at every run (a program of one operation takes them out of line).
[[gnu::always_inline]] inline CScriptVar** CScriptExpressionProgram::resolveTypedRegisters(CScriptVar** local) const
{
    const CScriptVars* running = CScriptVars::running();
    if (allTopLevel) {
        if (CScriptVar** vars = keepRegisters(running))
            return vars;
    }
    const size_t count = varPositions.size();
    if (count && !running)
        return nullptr;
    for (size_t k = 0; k < count; ++k) {
        local[k] = running->varAtStored(varPositions[k]);
        if (!local[k])
            return nullptr;
    }
    return local;
}

// The register base of a program of locals only: the stack's topmost entry (the stack is not
// changed while a typed form runs, so it stays); null when the stack is too short.
[[gnu::always_inline]] inline const char* CScriptExpressionProgram::frameRegisters() const
{
    const CScriptVars* running = CScriptVars::running();
    if (!running || running->count() <= frameReach) [[unlikely]]
        return nullptr;
    return reinterpret_cast<const char*>(running->topVarSlot());
}

[[gnu::noinline]] CScriptVar** CScriptExpressionProgram::resolveSingleRegisters(CScriptVar** local) const
{
    return resolveTypedRegisters(local);
}

inline CScriptVar** CScriptExpressionProgram::singleRegisters(CScriptVar** local) const
{
    const CScriptVars* running = CScriptVars::running();
    if (running && running->topLevelGeneration() == keptGeneration) [[likely]]
        return kept.data();
    return resolveSingleRegisters(local);
}

[[gnu::noinline]] int32_t CScriptExpressionProgram::runGeneralInt() const
{
    return singleInt ? runSingleInt() : run().i;
}

[[gnu::noinline]] float CScriptExpressionProgram::runGeneralFloat() const
{
    return singleFloat ? runSingleFloat() : run().f;
}

// The general form's value, as the typed form gives it.
[[gnu::noinline]] CScriptExpressionProgram::Value CScriptExpressionProgram::runGeneral() const
{
    Value result;
    if (floatResult)
        result.f = runGeneralFloat();
    else
        result.i = runGeneralInt();
    return result;
}

// A zero divisor: the tree's operator raises its error (ok false: the evaluation stops). The
// values go in and out by value so that the run loop keeps its accumulators in registers.
[[gnu::noinline]] CScriptExpressionProgram::IntOutcome CScriptExpressionProgram::failInt(const TypedOp& op,
                                                                                        int32_t left, int32_t b)
{
    const std::vector<Expression::Slot>& slots = op.owner->getSlots();
    const bool ok = op.owner->applyInt(op.op, left, b, slots[0], slots[0]);
    return {left, ok};
}

[[gnu::noinline]] CScriptExpressionProgram::FloatOutcome CScriptExpressionProgram::failFloat(const TypedOp& op,
                                                                                            float left, float b)
{
    const std::vector<Expression::Slot>& slots = op.owner->getSlots();
    const bool ok = op.owner->applyFloat(op.op, left, b, slots[0], slots[0]);
    return {left, ok};
}

// left = left op b; after an error ON_ERROR.
#define ZQ_APPLY(APPLY, FAIL, OP, LEFT, RIGHT, ON_ERROR)            \
    if (!APPLY<SOP_##OP>(LEFT, RIGHT)) [[unlikely]] {               \
        const auto outcome = FAIL(*p, LEFT, RIGHT);                 \
        LEFT = outcome.value;                                       \
        if (!outcome.ok)                                            \
            ON_ERROR;                                               \
    }

// The next operation, dispatched from where this one ends.
#define ZQ_NEXT          \
    ++p;                 \
    goto* table[p->kind]

// The handlers of one operator in every shape (P: I_ or F_; T: i or f), labelled P<shape>_OP.
#define ZQ_ARITH_HANDLERS(P, T, APPLY, FAIL, READ, OP)                                      \
    P##LIT_##OP : ZQ_APPLY(APPLY, FAIL, OP, a##T, p->literal.T, goto failed) ZQ_NEXT;       \
    P##VAR_##OP : b##T = READ(ZQ_VAR(p->a), af, bf);                                        \
    ZQ_APPLY(APPLY, FAIL, OP, a##T, b##T, goto failed) ZQ_NEXT;                             \
    P##VL_##OP : a##T = READ(ZQ_VAR(p->a), af, bf);                                         \
    ZQ_APPLY(APPLY, FAIL, OP, a##T, p->literal.T, goto failed) ZQ_NEXT;                     \
    P##VV_##OP : a##T = READ(ZQ_VAR(p->a), af, bf);                                         \
    b##T = READ(ZQ_VAR(p->b), af, bf);                                                      \
    ZQ_APPLY(APPLY, FAIL, OP, a##T, b##T, goto failed) ZQ_NEXT;                             \
    P##POP_##OP : b##T = a##T;                                                              \
    a##T = stack[--sp].T;                                                                   \
    ZQ_APPLY(APPLY, FAIL, OP, a##T, b##T, goto failed) ZQ_NEXT;                             \
    P##B_##OP : ZQ_APPLY(APPLY, FAIL, OP, a##T, b##T, goto failed) ZQ_NEXT;                 \
    P##BL_##OP : b##T = READ(ZQ_VAR(p->a), af, bf);                                         \
    ZQ_APPLY(APPLY, FAIL, OP, b##T, p->literal.T, b##T = 0) ZQ_NEXT;                        \
    P##BV_##OP : b##T = READ(ZQ_VAR(p->a), af, bf);                                         \
    {                                                                                       \
        const auto right = READ(ZQ_VAR(p->b), af, bf);                                      \
        ZQ_APPLY(APPLY, FAIL, OP, b##T, right, b##T = 0)                                    \
    }                                                                                       \
    ZQ_NEXT;

// The root keeps the accumulator as its value; the result.
#define ZQ_RETURN(T)               \
    {                              \
        keepValue(p->owner, a##T); \
        Value result;              \
        result.T = a##T;           \
        return result;             \
    }

// The handlers of one assignment in every shape (P: IS_ or FS_).
#define ZQ_SET_HANDLERS(P, T, SET, READ, OP)                                                        \
    P##LIT_##OP : SET<SOP_##OP>(ZQ_VAR(p->first), a##T, p->literal.T, af, bf);                      \
    ZQ_NEXT;                                                                                        \
    P##VAR_##OP : SET<SOP_##OP>(ZQ_VAR(p->first), a##T, READ(ZQ_VAR(p->a), af, bf), af, bf);        \
    ZQ_NEXT;                                                                                        \
    P##ACC_##OP : SET<SOP_##OP>(ZQ_VAR(p->first), a##T, a##T, af, bf);                              \
    ZQ_NEXT;                                                                                        \
    P##B_##OP : SET<SOP_##OP>(ZQ_VAR(p->first), a##T, b##T, af, bf);                                \
    ZQ_NEXT;                                                                                        \
    P##VLIT_##OP : READ(ZQ_VAR(p->a), af, bf);                                                      \
    SET<SOP_##OP>(ZQ_VAR(p->first), a##T, p->literal.T, af, bf);                                    \
    ZQ_NEXT;                                                                                        \
    P##VVAR_##OP : READ(ZQ_VAR(p->a), af, bf);                                                      \
    {                                                                                               \
        const auto right = READ(ZQ_VAR(p->b), af, bf);                                              \
        SET<SOP_##OP>(ZQ_VAR(p->first), a##T, right, af, bf);                                       \
    }                                                                                               \
    ZQ_NEXT;                                                                                        \
    P##ACCRET_##OP : SET<SOP_##OP>(ZQ_VAR(p->first), a##T, a##T, af, bf);                           \
    ZQ_RETURN(T)

#define ZQ_INT_ARITH(P, OP) ZQ_ARITH_HANDLERS(P, i, typedInt, failInt, readInt, OP)
#define ZQ_FLOAT_ARITH(P, OP) ZQ_ARITH_HANDLERS(P, f, typedFloat, failFloat, readFloat, OP)
#define ZQ_INT_SET(P, OP) ZQ_SET_HANDLERS(P, i, typedSetInt, readInt, OP)
#define ZQ_FLOAT_SET(P, OP) ZQ_SET_HANDLERS(P, f, typedSetFloat, readFloat, OP)
#define ZQ_ADDRESS(P, OP) &&P##OP,

// An element read as CScriptParamVar reads it: the array variable, the index read once, the element
// at it (a plain one of the arithmetic in place); anything else goes on as the operand goes on.
// A plain variable alone (with a literal added) is read as the index's program reads it, and kept
// as its value.
inline int32_t CScriptExpressionProgram::elementIndex(const TypedOp& op, CScriptVar* indexVar)
{
    CScriptParamExpression* index = op.index;
    if (!indexVar)
        return index->CScriptParamExpression::getValue();
    if (index->hasCached)
        return index->CScriptParamExpression::cv_getLong();
    const int32_t value = scriptWrapAdd(scriptVarGetInt(indexVar), op.literal.i);
    keepValue(index, value);
    return value;
}

[[gnu::noinline]] CScriptExpressionProgram::ElementInt CScriptExpressionProgram::elementInt(const TypedOp& op,
                                                                                           CScriptVar* var,
                                                                                           CScriptVar* indexVar,
                                                                                           float af, float bf)
{
    if (!op.index) [[unlikely]] {
        // A member: read as the reference reads the member it reaches (a plain int or float in
        // place), or through the full resolution.
        if (CScriptVar* member = op.element->memberFrom(var))
            return {scriptVarGetInt(member), 0, af, bf};
        return {op.element->getValue(), 0, af, bf};
    }
    CScriptVarArray* array = scriptQuickArray(var);
    if (!array)
        return {op.element->getValue(), 0, af, bf};
    const int32_t index = elementIndex(op, indexVar);
    CScriptVar* element = array->elementAt(index);
    if (!element)
        return {op.element->valueAfterIndex(var, index), 0, af, bf};
    if (element->valueKind == CScriptVar::VK_INT)
        return {static_cast<CScriptVarInt*>(element)->value, 0, af, bf};
    return {element->getValue(), 0, af, bf};
}

[[gnu::noinline]] CScriptExpressionProgram::ElementFloat CScriptExpressionProgram::elementFloat(const TypedOp& op,
                                                                                               CScriptVar* var,
                                                                                               CScriptVar* indexVar,
                                                                                               float af, float bf)
{
    if (!op.index) [[unlikely]] {
        if (CScriptVar* member = op.element->memberFrom(var))
            return {scriptVarGetFloat(member), af, bf};
        return {op.element->getFloatValue(), af, bf};
    }
    CScriptVarArray* array = scriptQuickArray(var);
    if (!array)
        return {op.element->getFloatValue(), af, bf};
    const int32_t index = elementIndex(op, indexVar);
    CScriptVar* element = array->elementAt(index);
    if (!element)
        return {op.element->floatValueAfterIndex(var, index), af, bf};
    if (element->valueKind == CScriptVar::VK_FLOAT)
        return {static_cast<CScriptVarFloat*>(element)->value, af, bf};
    return {element->getFloatValue(), af, bf};
}

// A value method's value as its operand gives it (the receiver: the variable of its register).
[[gnu::noinline]] CScriptExpressionProgram::ElementInt CScriptExpressionProgram::methodInt(const TypedOp& op,
                                                                                          CScriptVar* receiver,
                                                                                          float af, float bf)
{
    return {op.call->methodValue(op.callback, receiver), 0, af, bf};
}

[[gnu::noinline]] CScriptExpressionProgram::ElementFloat CScriptExpressionProgram::methodFloat(const TypedOp& op,
                                                                                              CScriptVar* receiver,
                                                                                              float af, float bf)
{
    return {op.call->methodFloatValue(op.callback, receiver), af, bf};
}

// The tree reads the element, writes it and reads it back, each time through the reference; while
// the index keeps its value (it was read when the element was loaded) nothing in that is seen but
// the plain element's new value.
[[gnu::noinline]] CScriptExpressionProgram::ElementInt CScriptExpressionProgram::setElementInt(const TypedOp& op,
                                                                                              CScriptVar* var,
                                                                                              int32_t b, float af,
                                                                                              float bf)
{
    if (!op.index) [[unlikely]] {
        // A member: nothing in reaching it is seen, so a plain int or float one is read, written
        // and read back in place, in this arithmetic, as the tree does through the reference.
        CScriptVar* member = op.element->memberFrom(var);
        if (member && (member->valueKind == CScriptVar::VK_INT || member->valueKind == CScriptVar::VK_FLOAT)) {
            scriptVarSetInt(member, assignedInt(op.op, scriptVarGetInt(member), b));
            return {scriptVarGetInt(member), 0, af, bf};
        }
    }
    CScriptVarArray* array = op.index ? scriptQuickArray(var) : nullptr;
    if (array && op.index->hasCached) {
        CScriptVar* element = array->elementAt(op.index->CScriptParamExpression::getValue());
        if (element && element->valueKind == CScriptVar::VK_INT) {
            int32_t& value = static_cast<CScriptVarInt*>(element)->value;
            value = assignedInt(op.op, value, b);
            return {value, 0, af, bf};
        }
    }
    const std::vector<Expression::Slot>& slots = op.owner->getSlots();
    int32_t left = 0;
    op.owner->applyInt(op.op, left, b, slots[0], slots[0]);
    return {left, 0, af, bf};
}

[[gnu::noinline]] CScriptExpressionProgram::ElementFloat CScriptExpressionProgram::setElementFloat(const TypedOp& op,
                                                                                                  CScriptVar* var,
                                                                                                  float b, float af,
                                                                                                  float bf)
{
    if (!op.index) [[unlikely]] {
        // A member: nothing in reaching it is seen, so a plain int or float one is read, written
        // and read back in place, in this arithmetic, as the tree does through the reference.
        CScriptVar* member = op.element->memberFrom(var);
        if (member && (member->valueKind == CScriptVar::VK_INT || member->valueKind == CScriptVar::VK_FLOAT)) {
            scriptVarSetFloat(member, assignedFloat(op.op, scriptVarGetFloat(member), b));
            return {scriptVarGetFloat(member), af, bf};
        }
    }
    CScriptVarArray* array = op.index ? scriptQuickArray(var) : nullptr;
    if (array && op.index->hasCached) {
        CScriptVar* element = array->elementAt(op.index->CScriptParamExpression::getValue());
        if (element && element->valueKind == CScriptVar::VK_FLOAT) {
            float& value = static_cast<CScriptVarFloat*>(element)->value;
            value = assignedFloat(op.op, value, b);
            return {value, af, bf};
        }
    }
    const std::vector<Expression::Slot>& slots = op.owner->getSlots();
    float left = 0.0f;
    op.owner->applyFloat(op.op, left, b, slots[0], slots[0]);
    return {left, af, bf};
}

// The handlers' addresses in the order of the kinds: the fixed ones, then per shape every operator.
#define ZQ_TYPED_TABLE                                                                          \
        &&L_I_LIT, &&L_I_VAR, &&L_F_LIT, &&L_F_VAR, &&L_PUSH_I, &&L_PUSH_F,                     \
        &&L_FLAGS_I, &&L_FLAGS_F, &&L_I_FROM_F, &&L_RET_I, &&L_RET_F, &&L_PUSHV_I, &&L_PUSHV_F, \
        &&L_ELEM_I, &&L_ELEM_F, &&L_ELEMB_I, &&L_ELEMB_F,                                       \
        &&L_ESET_ACC_I, &&L_ESET_B_I, &&L_ESET_ACC_F, &&L_ESET_B_F,                             \
        &&L_CALL_I, &&L_CALL_F, &&L_CALLB_I, &&L_CALLB_F,                                       \
        ZQ_TYPED_INT_OPS(ZQ_ADDRESS, I_LIT_) ZQ_TYPED_INT_OPS(ZQ_ADDRESS, I_VAR_)               \
        ZQ_TYPED_INT_OPS(ZQ_ADDRESS, I_VL_) ZQ_TYPED_INT_OPS(ZQ_ADDRESS, I_VV_)                 \
        ZQ_TYPED_INT_OPS(ZQ_ADDRESS, I_POP_) ZQ_TYPED_INT_OPS(ZQ_ADDRESS, I_B_)                 \
        ZQ_TYPED_INT_OPS(ZQ_ADDRESS, I_BL_) ZQ_TYPED_INT_OPS(ZQ_ADDRESS, I_BV_)                 \
        ZQ_TYPED_FLOAT_OPS(ZQ_ADDRESS, F_LIT_) ZQ_TYPED_FLOAT_OPS(ZQ_ADDRESS, F_VAR_)           \
        ZQ_TYPED_FLOAT_OPS(ZQ_ADDRESS, F_VL_) ZQ_TYPED_FLOAT_OPS(ZQ_ADDRESS, F_VV_)             \
        ZQ_TYPED_FLOAT_OPS(ZQ_ADDRESS, F_POP_) ZQ_TYPED_FLOAT_OPS(ZQ_ADDRESS, F_B_)             \
        ZQ_TYPED_FLOAT_OPS(ZQ_ADDRESS, F_BL_) ZQ_TYPED_FLOAT_OPS(ZQ_ADDRESS, F_BV_)             \
        ZQ_TYPED_SET_OPS(ZQ_ADDRESS, IS_LIT_) ZQ_TYPED_SET_OPS(ZQ_ADDRESS, IS_VAR_)             \
        ZQ_TYPED_SET_OPS(ZQ_ADDRESS, IS_ACC_) ZQ_TYPED_SET_OPS(ZQ_ADDRESS, IS_B_)               \
        ZQ_TYPED_SET_OPS(ZQ_ADDRESS, IS_VLIT_) ZQ_TYPED_SET_OPS(ZQ_ADDRESS, IS_VVAR_)           \
        ZQ_TYPED_SET_OPS(ZQ_ADDRESS, IS_ACCRET_)                                                \
        ZQ_TYPED_SET_OPS(ZQ_ADDRESS, FS_LIT_) ZQ_TYPED_SET_OPS(ZQ_ADDRESS, FS_VAR_)             \
        ZQ_TYPED_SET_OPS(ZQ_ADDRESS, FS_ACC_) ZQ_TYPED_SET_OPS(ZQ_ADDRESS, FS_B_)               \
        ZQ_TYPED_SET_OPS(ZQ_ADDRESS, FS_VLIT_) ZQ_TYPED_SET_OPS(ZQ_ADDRESS, FS_VVAR_)           \
        ZQ_TYPED_SET_OPS(ZQ_ADDRESS, FS_ACCRET_)                                                \

// The plain variable an element's index reads alone, or null.
#define ZQ_INDEX_VAR (p->b == CScriptExpressionProgram::kNoRegister ? nullptr : ZQ_VAR(p->b))

// An element read into DEST, and an element assigned with SRC as right side (the accumulator takes
// the element's new value).
#define ZQ_ELEMENT_I(DEST) \
    DEST = handBack(CScriptExpressionProgram::elementInt(*p, ZQ_VAR(p->a), ZQ_INDEX_VAR, af, bf), af, bf);
#define ZQ_ELEMENT_F(DEST) \
    DEST = handBack(CScriptExpressionProgram::elementFloat(*p, ZQ_VAR(p->a), ZQ_INDEX_VAR, af, bf), af, bf);
#define ZQ_SET_ELEMENT_I(SRC) \
    ai = handBack(CScriptExpressionProgram::setElementInt(*p, ZQ_VAR(p->a), SRC, af, bf), af, bf);
#define ZQ_SET_ELEMENT_F(SRC) \
    af = handBack(CScriptExpressionProgram::setElementFloat(*p, ZQ_VAR(p->a), SRC, af, bf), af, bf);
// A value method's value read into DEST.
#define ZQ_CALL_I(DEST) DEST = handBack(CScriptExpressionProgram::methodInt(*p, ZQ_VAR(p->a), af, bf), af, bf);
#define ZQ_CALL_F(DEST) DEST = handBack(CScriptExpressionProgram::methodFloat(*p, ZQ_VAR(p->a), af, bf), af, bf);

// The typed form's handlers over sp, stack, the accumulators ai, af and the right sides bi, bf;
// ZQ_VAR(register) is the variable of a register, ZQ_RETURN says how the root's end goes on,
// ZQ_APPLY what an error does.
#define ZQ_TYPED_HANDLERS                        \
L_I_LIT:                                         \
    ai = p->literal.i;                           \
    ZQ_NEXT;                                     \
L_I_VAR:                                         \
    ai = readInt(ZQ_VAR(p->a), af, bf);          \
    ZQ_NEXT;                                     \
L_F_LIT:                                         \
    af = p->literal.f;                           \
    ZQ_NEXT;                                     \
L_F_VAR:                                         \
    af = readFloat(ZQ_VAR(p->a), af, bf);        \
    ZQ_NEXT;                                     \
L_PUSH_I:                                        \
    stack[sp++].i = ai;                          \
    ZQ_NEXT;                                     \
L_PUSH_F:                                        \
    stack[sp++].f = af;                          \
    ZQ_NEXT;                                     \
L_FLAGS_I:                                       \
    if (p->owner->flags & Expression::EF_BITNOT) \
        ai = ~ai;                                \
    if (p->owner->flags & Expression::EF_NOT)    \
        ai = ai ? 0 : 1;                         \
    ZQ_NEXT;                                     \
L_FLAGS_F:                                       \
    af = af == 0.0f ? 1.0f : 0.0f;               \
    ZQ_NEXT;                                     \
L_I_FROM_F:                                      \
    ai = toIntInPlace(af);                       \
    ZQ_NEXT;                                     \
L_RET_I:                                         \
    ZQ_RETURN(i)                                 \
L_RET_F:                                         \
    ZQ_RETURN(f)                                 \
L_PUSHV_I:                                       \
    ai = readInt(ZQ_VAR(p->a), af, bf);          \
    stack[sp++].i = ai;                          \
    ZQ_NEXT;                                     \
L_PUSHV_F:                                       \
    af = readFloat(ZQ_VAR(p->a), af, bf);        \
    stack[sp++].f = af;                          \
    ZQ_NEXT;                                     \
L_ELEM_I:                                    \
    ZQ_ELEMENT_I(ai)                             \
    ZQ_NEXT;                                     \
L_ELEM_F:                                        \
    ZQ_ELEMENT_F(af)                             \
    ZQ_NEXT;                                     \
L_ELEMB_I:                                       \
    ZQ_ELEMENT_I(bi)                             \
    ZQ_NEXT;                                     \
L_ELEMB_F:                                       \
    ZQ_ELEMENT_F(bf)                             \
    ZQ_NEXT;                                     \
L_ESET_ACC_I:                                    \
    ZQ_SET_ELEMENT_I(ai)                         \
    ZQ_NEXT;                                     \
L_ESET_B_I:                                      \
    ZQ_SET_ELEMENT_I(bi)                         \
    ZQ_NEXT;                                     \
L_ESET_ACC_F:                                    \
    ZQ_SET_ELEMENT_F(af)                         \
    ZQ_NEXT;                                     \
L_ESET_B_F:                                      \
    ZQ_SET_ELEMENT_F(bf)                         \
    ZQ_NEXT;                                     \
L_CALL_I:                                        \
    ZQ_CALL_I(ai)                                \
    ZQ_NEXT;                                     \
L_CALL_F:                                        \
    ZQ_CALL_F(af)                                \
    ZQ_NEXT;                                     \
L_CALLB_I:                                       \
    ZQ_CALL_I(bi)                                \
    ZQ_NEXT;                                     \
L_CALLB_F:                                       \
    ZQ_CALL_F(bf)                                \
    ZQ_NEXT;                                     \
    ZQ_TYPED_INT_OPS(ZQ_INT_ARITH, I_)           \
    ZQ_TYPED_FLOAT_OPS(ZQ_FLOAT_ARITH, F_)       \
    ZQ_TYPED_SET_OPS(ZQ_INT_SET, IS_)            \
    ZQ_TYPED_SET_OPS(ZQ_FLOAT_SET, FS_)          \

// One indirect jump per operation, from the end of the one before; the accumulators and the
// right side stay in machine registers.
// The registers are byte offsets (typedRun): from the register file, or for a program of locals
// only from the stack's topmost entry, so that a function's parameters and locals are read in
// place with nothing resolved first. Entries always hold a variable.
template <bool Mixed>
CScriptExpressionProgram::Value CScriptExpressionProgram::runTyped() const
{
    // In the order of the kinds: the fixed ones, then per shape every operator.
    static const void* const table[] = {
        ZQ_TYPED_TABLE
    };
    static_assert(sizeof table / sizeof table[0] == kFloatSet + uint16_t{SS_COUNT} * uint16_t{SETOP_COUNT});
    static_assert(SH_LIT == 0 && SH_VAR == 1 && SH_VL == 2 && SH_VV == 3 && SH_POP == 4 && SH_B == 5 && SH_BL == 6 &&
                  SH_BV == 7 && SS_LIT == 0 && SS_VAR == 1 && SS_ACC == 2 && SS_B == 3 && SS_VLIT == 4 && SS_VVAR == 5 &&
                  SS_ACCRET == 6 && T_RET_F == 10 && T_PUSHV_F == 12);

    Value stack[kLocalStack];
    CScriptVar* local[kLocalVars];
    const char* registers;
    // Mixed: top-level variables lie above the stack's first entry (their offsets are odd, one
    // more than their distance from it), locals below its topmost entry.
    [[maybe_unused]] const char* bottom = nullptr;
    if constexpr (Mixed) {
        const CScriptVars* running = CScriptVars::running();
        if (!running || running->count() <= frameReach) [[unlikely]]
            return runGeneral();
        registers = reinterpret_cast<const char*>(running->topVarSlot());
        bottom = registers - static_cast<ptrdiff_t>(running->count() - 1) * CScriptVars::ENTRY_BYTES - 1;
    } else if (frameLocals) {
        registers = frameRegisters();
        if (!registers) [[unlikely]]
            return runGeneral();
    } else {
        CScriptVar** const vars = typedRegisters(local);
        if (!vars) [[unlikely]]
            return runGeneral();
        registers = reinterpret_cast<const char*>(vars);
    }
#define ZQ_VAR(OFFSET) \
    (*reinterpret_cast<CScriptVar* const*>((Mixed && ((OFFSET) & 1) ? bottom : registers) + (OFFSET)))
    // An assigned variable of another type is read before the assignment: the general form.
    if (touchRegister != kNoRegister && ZQ_VAR(touchOffset)->valueKind == CScriptVar::VK_OTHER) [[unlikely]]
        return runGeneral();
    int32_t sp = 0;
    int32_t ai = 0;
    int32_t bi = 0;
    float af = 0.0f;
    float bf = 0.0f;
    const TypedOp* const base = typedRun.data();
    const TypedOp* p = base;
    goto* table[p->kind];

    ZQ_TYPED_HANDLERS

failed:
    // The expression the error happens in ends with 0; the one around it goes on.
    ai = 0;
    af = 0.0f;
    p = base + p->fail;
    goto* table[p->kind];
#undef ZQ_VAR
}

#define ZQ_SINGLE_ARITH(KIND, T, APPLY, FAIL, READ, OP, INDEX)                              \
    case KIND(SH_VL, INDEX):                                                                \
        a##T = READ(ZQ_VAR(p->a));                                                          \
        ZQ_APPLY(APPLY, FAIL, OP, a##T, p->literal.T, return 0)                             \
        break;                                                                              \
    case KIND(SH_VV, INDEX): {                                                              \
        a##T = READ(ZQ_VAR(p->a));                                                          \
        const auto right = READ(ZQ_VAR(p->b));                                              \
        ZQ_APPLY(APPLY, FAIL, OP, a##T, right, return 0)                                    \
        break;                                                                              \
    }

#define ZQ_SINGLE_SET(KIND, T, SET, READ, OP, INDEX)                                        \
    case KIND(SS_VLIT, INDEX):                                                              \
        READ(ZQ_VAR(p->a));                                                                 \
        SET<SOP_##OP>(ZQ_VAR(p->first), a##T, p->literal.T);                                \
        break;                                                                              \
    case KIND(SS_VVAR, INDEX): {                                                            \
        READ(ZQ_VAR(p->a));                                                                 \
        const auto right = READ(ZQ_VAR(p->b));                                              \
        SET<SOP_##OP>(ZQ_VAR(p->first), a##T, right);                                       \
        break;                                                                              \
    }

#define ZQ_SINGLE_INT_ARITH(P, OP) ZQ_SINGLE_ARITH(intArith, i, typedInt, failInt, readInt, OP, IOP_##OP)
#define ZQ_SINGLE_FLOAT_ARITH(P, OP) ZQ_SINGLE_ARITH(floatArith, f, typedFloat, failFloat, readFloat, OP, FOP_##OP)
#define ZQ_SINGLE_INT_SET(P, OP) ZQ_SINGLE_SET(intSet, i, typedSetInt, readInt, OP, SOP_INDEX_##OP)
#define ZQ_SINGLE_FLOAT_SET(P, OP) ZQ_SINGLE_SET(floatSet, f, typedSetFloat, readFloat, OP, SOP_INDEX_##OP)

#define ZQ_VAR(OFFSET) (*reinterpret_cast<CScriptVar* const*>(registers + (OFFSET)))

int32_t CScriptExpressionProgram::runTypedSingleInt() const
{
    CScriptVar* local[kSingleVars];
    const char* const registers =
        frameLocals ? frameRegisters() : reinterpret_cast<const char*>(singleRegisters(local));
    if (!registers) [[unlikely]]
        return runGeneralInt();
    const TypedOp* const p = typedRun.data();
    int32_t ai = 0;
    switch (p->kind) {
        ZQ_TYPED_INT_OPS(ZQ_SINGLE_INT_ARITH, _)
        ZQ_TYPED_SET_OPS(ZQ_SINGLE_INT_SET, _)
    default:
        __builtin_unreachable();
    }
    keepValue(p[1].owner, ai);
    return ai;
}

float CScriptExpressionProgram::runTypedSingleFloat() const
{
    CScriptVar* local[kSingleVars];
    const char* const registers =
        frameLocals ? frameRegisters() : reinterpret_cast<const char*>(singleRegisters(local));
    if (!registers) [[unlikely]]
        return runGeneralFloat();
    const TypedOp* const p = typedRun.data();
    float af = 0.0f;
    switch (p->kind) {
        ZQ_TYPED_FLOAT_OPS(ZQ_SINGLE_FLOAT_ARITH, _)
        ZQ_TYPED_SET_OPS(ZQ_SINGLE_FLOAT_SET, _)
    default:
        __builtin_unreachable();
    }
    keepValue(p[1].owner, af);
    return af;
}

#undef ZQ_VAR

namespace {

// A plain variable of the arithmetic T, its operators and its assignments.
template <typename T>
struct PlainOf;

template <>
struct PlainOf<int32_t> {
    static constexpr uint8_t kKind = CScriptVar::VK_INT;
    using Var = CScriptVarInt;
    template <int32_t OP>
    static bool apply(int32_t& left, int32_t b)
    {
        return typedInt<OP>(left, b);
    }
    static int32_t assigned(uint8_t op, int32_t old, int32_t b) { return assignedInt(op, old, b); }
};

template <>
struct PlainOf<float> {
    static constexpr uint8_t kKind = CScriptVar::VK_FLOAT;
    using Var = CScriptVarFloat;
    template <int32_t OP>
    static bool apply(float& left, float b)
    {
        return typedFloat<OP>(left, b);
    }
    static float assigned(uint8_t op, float old, float b) { return assignedFloat(op, old, b); }
};

}  // namespace

template <typename T>
T CScriptExpressionProgram::runTypedSingleAs() const
{
    if constexpr (std::is_same_v<T, float>)
        return runTypedSingleFloat();
    else
        return runTypedSingleInt();
}

// Anything but kept plain variables of the arithmetic (and a zero divisor) goes the general way,
// before anything is written. An assignment reads the expression's first operand (a) first:
// unobservable for a plain one.
template <typename T, int32_t OP, bool RIGHT_VAR, bool SET>
T CScriptExpressionProgram::single(const CScriptExpressionProgram& program)
{
    using Plain = PlainOf<T>;
    const CScriptVars* running = CScriptVars::running();
    if (!running || running->topLevelGeneration() != program.keptGeneration) [[unlikely]]
        return program.runTypedSingleAs<T>();
    CScriptVar* const* vars = program.kept.data();
    const TypedOp& p = program.typed[0];
    CScriptVar* left = vars[p.a];
    T b;
    if constexpr (std::is_same_v<T, float>)
        b = p.literal.f;
    else
        b = p.literal.i;
    if constexpr (RIGHT_VAR) {
        CScriptVar* right = vars[p.b];
        if (right->valueKind != Plain::kKind) [[unlikely]]
            return program.runTypedSingleAs<T>();
        b = static_cast<typename Plain::Var*>(right)->value;
    }
    // Float arithmetic on a plain int reads it as its float ("i * 0.25").
    T leftValue;
    if (left->valueKind == Plain::kKind) [[likely]] {
        leftValue = static_cast<typename Plain::Var*>(left)->value;
    } else if (std::is_same_v<T, float> && !SET && left->valueKind == CScriptVar::VK_INT) {
        leftValue = static_cast<T>(static_cast<CScriptVarInt*>(left)->value);
    } else {
        return program.runTypedSingleAs<T>();
    }
    T acc;
    if constexpr (SET) {
        CScriptVar* target = vars[p.first];
        if (target->valueKind != Plain::kKind) [[unlikely]]
            return program.runTypedSingleAs<T>();
        T& value = static_cast<typename Plain::Var*>(target)->value;
        value = Plain::assigned(OP, value, b);
        acc = value;
    } else {
        acc = leftValue;
        if (!Plain::template apply<OP>(acc, b)) [[unlikely]]
            return program.runTypedSingleAs<T>();
    }
    keepValue(program.typed[1].owner, acc);
    return acc;
}

void CScriptExpressionProgram::pickSingle()
{
#define ZQ_PICK(KIND, SHAPE, VAR_SHAPE, FN, T, SET, INDEX, OP) \
    case KIND(SHAPE, INDEX):                                   \
        FN = &single<T, SOP_##OP, false, SET>;                 \
        break;                                                 \
    case KIND(VAR_SHAPE, INDEX):                               \
        FN = &single<T, SOP_##OP, true, SET>;                  \
        break;
#define ZQ_PICK_INT_ARITH(P, OP) ZQ_PICK(intArith, SH_VL, SH_VV, intEntry, int32_t, false, IOP_##OP, OP)
#define ZQ_PICK_FLOAT_ARITH(P, OP) ZQ_PICK(floatArith, SH_VL, SH_VV, floatEntry, float, false, FOP_##OP, OP)
#define ZQ_PICK_INT_SET(P, OP) ZQ_PICK(intSet, SS_VLIT, SS_VVAR, intEntry, int32_t, true, SOP_INDEX_##OP, OP)
#define ZQ_PICK_FLOAT_SET(P, OP) ZQ_PICK(floatSet, SS_VLIT, SS_VVAR, floatEntry, float, true, SOP_INDEX_##OP, OP)
    switch (typed[0].kind) {
        ZQ_TYPED_INT_OPS(ZQ_PICK_INT_ARITH, _)
        ZQ_TYPED_FLOAT_OPS(ZQ_PICK_FLOAT_ARITH, _)
        ZQ_TYPED_SET_OPS(ZQ_PICK_INT_SET, _)
        ZQ_TYPED_SET_OPS(ZQ_PICK_FLOAT_SET, _)
    default:
        break;
    }
#undef ZQ_PICK_INT_ARITH
#undef ZQ_PICK_FLOAT_ARITH
#undef ZQ_PICK_INT_SET
#undef ZQ_PICK_FLOAT_SET
#undef ZQ_PICK
}

void CScriptExpressionProgram::pickEntries()
{
    if (typed.empty())
        return;
    intEntry = typedSingle ? &entryTypedSingleInt : mixedPlaces ? &entryTypedMixedInt : &entryTypedInt;
    floatEntry = typedSingle ? &entryTypedSingleFloat : mixedPlaces ? &entryTypedMixedFloat : &entryTypedFloat;
    if (methodOnly) {
        intEntry = &entryMethodInt;
        floatEntry = &entryMethodFloat;
    }
    // A single operation on kept variables: a function of its own for its operator.
    if (typedSingle && allTopLevel)
        pickSingle();
}

int32_t CScriptExpressionProgram::entryGeneralInt(const CScriptExpressionProgram& program)
{
    return program.runGeneralInt();
}

float CScriptExpressionProgram::entryGeneralFloat(const CScriptExpressionProgram& program)
{
    return program.runGeneralFloat();
}

int32_t CScriptExpressionProgram::entryTypedInt(const CScriptExpressionProgram& program)
{
    return program.runTyped<false>().i;
}

float CScriptExpressionProgram::entryTypedFloat(const CScriptExpressionProgram& program)
{
    return program.runTyped<false>().f;
}

int32_t CScriptExpressionProgram::entryTypedMixedInt(const CScriptExpressionProgram& program)
{
    return program.runTyped<true>().i;
}

float CScriptExpressionProgram::entryTypedMixedFloat(const CScriptExpressionProgram& program)
{
    return program.runTyped<true>().f;
}

// The value of a method call alone ("kv.has(k)", "t.append(...)"), without the run loop: its
// receiver's register resolved as the typed form resolves it, the value kept as the root's.
CScriptExpressionProgram::Value CScriptExpressionProgram::runMethodOnly() const
{
    CScriptVar* local[kSingleVars];
    const char* const registers =
        frameLocals ? frameRegisters() : reinterpret_cast<const char*>(singleRegisters(local));
    if (!registers) [[unlikely]]
        return runGeneral();
    const TypedOp& op = typedRun[0];
    CScriptVar* const receiver = *reinterpret_cast<CScriptVar* const*>(registers + op.a);
    Value result;
    if (op.kind == T_CALL_F) {
        result.f = op.call->methodFloatValue(op.callback, receiver);
        keepValue(typedRun[1].owner, result.f);
    } else {
        result.i = op.call->methodValue(op.callback, receiver);
        keepValue(typedRun[1].owner, result.i);
    }
    return result;
}

int32_t CScriptExpressionProgram::entryMethodInt(const CScriptExpressionProgram& program)
{
    return program.runMethodOnly().i;
}

float CScriptExpressionProgram::entryMethodFloat(const CScriptExpressionProgram& program)
{
    return program.runMethodOnly().f;
}

int32_t CScriptExpressionProgram::entryTypedSingleInt(const CScriptExpressionProgram& program)
{
    return program.runTypedSingleInt();
}

float CScriptExpressionProgram::entryTypedSingleFloat(const CScriptExpressionProgram& program)
{
    return program.runTypedSingleFloat();
}

#undef ZQ_SINGLE_INT_ARITH
#undef ZQ_SINGLE_FLOAT_ARITH
#undef ZQ_SINGLE_INT_SET
#undef ZQ_SINGLE_FLOAT_SET
#undef ZQ_SINGLE_ARITH
#undef ZQ_SINGLE_SET

// ---------------------------------------------------------------------------------------------
// The loop program.

namespace {

// The loop's own operations, after the typed form's.
enum LoopKind : uint16_t {
    T_JUMP = kFloatSet + uint16_t{SS_COUNT} * uint16_t{SETOP_COUNT},  // go on at a
    T_BRANCH_I,  // the condition's value (integer): 0 leaves the loop
    T_BRANCH_F,  // the same, read as an integer from the float
    T_PASS,      // a pass went round: the budget, then back to the step
    T_PASS_RESET,  // the same, the cached-value flags cleared (a program with calls)
    // A body with ifs and elses (a counted program): an if's condition (integer, or read as an
    // integer from the float) that is 0 goes on at a, an else goes on at a, each skipping b lines;
    // a pass that went round counts the lines it ran.
    T_IFNOT_I,
    T_IFNOT_F,
    T_SKIP,
    T_PASS_LINES,
    // A continue ends the pass, a break the loop, after b lines of the pass (less those skipped).
    T_CONTINUE,
    T_BREAK,
    // A switch body opens with its value (integer, or read as an integer from the float), closes,
    // and a case line searches its cases (a: the search in caseJumps).
    T_SWITCH_I,
    T_SWITCH_F,
    T_SWITCH_END,
    T_CASE,
    // A declaration of a program with locals: its locals a to a + b - 1 start at 0.
    T_DECLARE_I,
    T_DECLARE_F,
    // A loop inside the body at position literal.i: it starts (ENTER), or goes round from its
    // body's close or a continue (BACK: the b lines from its line on count again, go on at a).
    // Either stops before the loop line when the lines left would not cover passLines more.
    T_LOOP_ENTER,
    T_LOOP_BACK,
    // After a line that calls methods (its position literal.i): a call that failed ends the run
    // there; b: the line is an if whose condition is the integer (1) or float (2) accumulator.
    T_CHECK,
};

// A division's zero divisor stops the typed form (the expression's own operator raises the error).
constexpr bool mayStop(uint16_t kind, uint8_t op)
{
    return kind >= kIntArith && kind < kIntSet && isDivision(op);
}


}  // namespace

// A line that cannot go on stops before it did anything: its own operator, fed the same values,
// raises the error when the line runs again through its expression. The progress is written when
// the run ends.
#undef ZQ_APPLY
#define ZQ_APPLY(APPLY, FAIL, OP, LEFT, RIGHT, ON_ERROR)  \
    if (!APPLY<SOP_##OP>(LEFT, RIGHT)) [[unlikely]] {     \
        progress.passes = passes;                         \
        progress.position = positions[p - base];          \
        progress.lines = lines;                           \
        progress.skipped = skipped;                       \
        progress.switches = switches;                     \
        std::copy(switchValues, switchValues + switches, progress.switchValues); \
        progress.returning = returningAt[p - base] != 0;  \
        return STOPPED;                                   \
    }

// The loop's elements: a plain element of an int or float array read or written in place, its
// index a plain variable (with a literal added) read afresh in every pass and kept as the index's
// value as the operand keeps it (nothing the line ran before changed the variable: a write would
// have kept the line out of the loop). Anything else (another array type, an index outside the
// array, an element of another type) stops the line before it wrote anything (the line reads the
// element again through its expression, which raises the language's error).
#define ZQ_STOP                                  \
    {                                            \
        progress.passes = passes;                \
        progress.position = positions[p - base]; \
        progress.lines = lines;                  \
        progress.skipped = skipped;              \
        progress.switches = switches;            \
        std::copy(switchValues, switchValues + switches, progress.switchValues); \
        progress.returning = returningAt[p - base] != 0; \
        return STOPPED;                          \
    }
#define ZQ_LOOP_ELEMENT_AT(KIND)                                                                   \
    CScriptVarArray* const array = scriptQuickArray(ZQ_VAR(p->a));                               \
    if (!array) [[unlikely]]                                                                      \
        ZQ_STOP                                                                                   \
    const int32_t index = scriptWrapAdd(scriptVarGetInt(ZQ_VAR(p->b)), p->literal.i);            \
    CScriptExpressionProgram::keepValue(p->index, index);                                         \
    CScriptVar* const element = array->elementAt(index);                                          \
    if (!element || element->valueKind != CScriptVar::KIND) [[unlikely]]                         \
        ZQ_STOP
#define ZQ_LOOP_ELEMENT(TYPE, KIND, DEST)              \
    {                                                  \
        ZQ_LOOP_ELEMENT_AT(KIND)                       \
        DEST = static_cast<TYPE*>(element)->value;     \
    }
#define ZQ_LOOP_SET_ELEMENT(TYPE, KIND, ASSIGNED, ACC, SRC) \
    {                                                       \
        ZQ_LOOP_ELEMENT_AT(KIND)                            \
        auto& value = static_cast<TYPE*>(element)->value;   \
        value = ASSIGNED(p->op, value, SRC);                \
        ACC = value;                                        \
    }
#undef ZQ_ELEMENT_I
#undef ZQ_ELEMENT_F
#undef ZQ_SET_ELEMENT_I
#undef ZQ_SET_ELEMENT_F
// A method's value as the typed form reads it (the loop's lines that call clear its cached value
// with every pass); a failed call is looked for at the line's end (T_CHECK).
#define ZQ_ELEMENT_I(DEST) ZQ_LOOP_ELEMENT(CScriptVarInt, VK_INT, DEST)
#define ZQ_ELEMENT_F(DEST) ZQ_LOOP_ELEMENT(CScriptVarFloat, VK_FLOAT, DEST)
#define ZQ_SET_ELEMENT_I(SRC) ZQ_LOOP_SET_ELEMENT(CScriptVarInt, VK_INT, assignedInt, ai, SRC)
#define ZQ_SET_ELEMENT_F(SRC) ZQ_LOOP_SET_ELEMENT(CScriptVarFloat, VK_FLOAT, assignedFloat, af, SRC)

// The root keeps its value and the next line goes on.
#undef ZQ_RETURN
#define ZQ_RETURN(T)                                          \
    CScriptExpressionProgram::keepValue(p->owner, a##T);      \
    ZQ_NEXT;

// The typed form's handlers, and the loop's operations. The register file holds plain variables
// only (the typed form's general way for an assigned variable of another type is never needed),
// and nothing in it raises an error: a line stops before its operator would.
bool CScriptLoopProgram::resolve(CScriptVar** file, CScriptVar* const* localCells) const
{
    const CScriptVars* running = CScriptVars::running();
    if (withLocals) {
        // The locals' cells follow the lines' registers in the file (the declarations' places).
        if (!localCells)
            return false;
        for (size_t k = 0; k < locals.size(); ++k)
            file[localBase + k] = localCells[k];
    }
    for (const Line& line : lines) {
        const size_t count = line.program->varPositions.size();
        if (count == 0)
            continue;
        if (!running)
            return false;
        const int32_t end = running->topLevelEnd();
        for (size_t k = 0; k < count; ++k) {
            const size_t reg = static_cast<size_t>(line.registers) + k;
            if (registerLocals[reg] >= 0) {
                file[reg] = localCells[registerLocals[reg]];
                continue;
            }
            const int32_t stored = varPositions[reg];
            // A program of top-level variables goes its general way for a position past the
            // stack's top level.
            if (line.program->allTopLevel && stored - CScriptVars::TOP_LEVEL >= end)
                return false;
            // A variable of another type may do anything when read or written (a derived one):
            // the loop runs line by line.
            // An array variable is read through its elements alone (see ZQ_LOOP_ELEMENT), a
            // method's receiver by the command.
            CScriptVar* var = running->varAtStored(stored);
            const uint8_t uses = registerUses[reg];
            if (!var || (var->valueKind == CScriptVar::VK_OTHER && (uses == 0 || (uses & USED_AS_VALUE))))
                return false;
            file[reg] = var;
        }
    }
    return true;
}

CScriptLoopProgram::End CScriptLoopProgram::run(bool returning, int32_t budget, Progress& progress,
                                                bool* const* resetBegin, bool* const* resetEnd,
                                                CScriptVar* const* localCells) const
{
    static const void* const table[] = {
        ZQ_TYPED_TABLE
        &&L_JUMP, &&L_BRANCH_I, &&L_BRANCH_F, &&L_PASS, &&L_PASS_RESET, &&L_IFNOT_I, &&L_IFNOT_F, &&L_SKIP, &&L_PASS_LINES,
        &&L_CONTINUE, &&L_BREAK, &&L_SWITCH_I, &&L_SWITCH_F, &&L_SWITCH_END, &&L_CASE, &&L_DECLARE_I, &&L_DECLARE_F,
        &&L_LOOP_ENTER, &&L_LOOP_BACK, &&L_CHECK,
    };
    static_assert(sizeof table / sizeof table[0] == T_CHECK + 1);
    using Value = CScriptExpressionProgram::Value;

    progress = Progress{};
    // The register file, as each line's program would resolve its registers now. An error left
    // waiting by a line before would be taken for one of the program's calls.
    CScriptVar* file[kMaxRegisters];
    if (!resolve(file, localCells) || (calls && CScriptParamScriptLine::embeddedErrorPending))
        return STOPPED;

    Value stack[CScriptExpressionProgram::kLocalStack];
#define ZQ_VAR(REGISTER) file[REGISTER]
    int32_t sp = 0;
    int32_t ai = 0;
    int32_t bi = 0;
    float af = 0.0f;
    float bf = 0.0f;
    int32_t passes = 0;
    // A counted program's lines of the passes gone round, and those its jumps skipped in the pass
    // under way.
    int32_t lines = 0;
    int32_t skipped = 0;
    // The values of the switches the pass is in.
    int32_t switchValues[MAX_SWITCHES];
    int32_t switches = 0;
    // How a run that ends at a line's position ends.
    End stopsAs = STOPPED;
    const CScriptExpressionProgram::TypedOp* const base = ops.data();
    const int32_t* const positions = opPositions.data();
    const uint8_t* const returningAt = opReturning.data();
    const CScriptExpressionProgram::TypedOp* const stepAt = base + entryStep;
    const CScriptExpressionProgram::TypedOp* p = returning ? stepAt : base + entryInit;
    goto* table[p->kind];

L_JUMP:
    p = base + p->a;
    goto* table[p->kind];
L_BRANCH_I:
    if (ai == 0) {
        progress.passes = passes;
        progress.lines = lines;
        return LEFT;
    }
    ZQ_NEXT;
L_BRANCH_F:
    if (toIntInPlace(af) == 0) {
        progress.passes = passes;
        progress.lines = lines;
        return LEFT;
    }
    ZQ_NEXT;
L_PASS:
    if (++passes == budget) {
        progress.passes = passes;
        return BUDGET;
    }
    p = stepAt;
    goto* table[p->kind];
L_PASS_RESET:
    if (++passes == budget) {
        progress.passes = passes;
        return BUDGET;
    }
    for (bool* const* flag = resetBegin; flag != resetEnd; flag += 4) {
        *flag[0] = false;
        *flag[1] = false;
        *flag[2] = false;
        *flag[3] = false;
    }
    p = stepAt;
    goto* table[p->kind];
L_IFNOT_I:
    if (ai != 0) {
        ZQ_NEXT;
    }
    skipped += p->b;
    p = base + p->a;
    goto* table[p->kind];
L_IFNOT_F:
    if (toIntInPlace(af) != 0) {
        ZQ_NEXT;
    }
    skipped += p->b;
    p = base + p->a;
    goto* table[p->kind];
L_SKIP:
    skipped += p->b;
    p = base + p->a;
    goto* table[p->kind];
L_SWITCH_I:
    switchValues[switches++] = ai;
    ZQ_NEXT;
L_SWITCH_F:
    switchValues[switches++] = toIntInPlace(af);
    ZQ_NEXT;
L_SWITCH_END:
    --switches;
    ZQ_NEXT;
L_CASE: {
    const CaseJump& jump = caseJumps[static_cast<size_t>(p->a)];
    const int32_t value = switchValues[switches - 1];
    const auto found = std::lower_bound(jump.values->begin(), jump.values->end(), std::make_pair(value, jump.from));
    const size_t k = found != jump.values->end() && found->first == value ? static_cast<size_t>(found->second - jump.from)
                                                                          : static_cast<size_t>(jump.count);
    skipped += jump.skipped[k];
    p = base + jump.ops[k];
    goto* table[p->kind];
}
L_BREAK:
    progress.passes = passes;
    progress.lines = lines;
    progress.leave = p->b - skipped;
    return LEFT;
L_CONTINUE:
    skipped += passLines - p->b;
L_PASS_LINES: {
    const int32_t ran = passLines - skipped;
    lines += ran;
    budget -= ran;
    skipped = 0;
    switches = 0;
    ++passes;
    if (budget <= passLines) {
        progress.passes = passes;
        progress.lines = lines;
        return BUDGET;
    }
    for (bool* const* flag = resetBegin; flag != resetEnd; flag += 4) {
        *flag[0] = false;
        *flag[1] = false;
        *flag[2] = false;
        *flag[3] = false;
    }
    p = stepAt;
    goto* table[p->kind];
}

L_DECLARE_I:
    for (int32_t k = p->a; k < p->a + p->b; ++k)
        static_cast<CScriptVarInt*>(file[k])->value = 0;
    ZQ_NEXT;
L_DECLARE_F:
    for (int32_t k = p->a; k < p->a + p->b; ++k)
        static_cast<CScriptVarFloat*>(file[k])->value = 0.0f;
    ZQ_NEXT;
L_LOOP_BACK:
    skipped -= p->b;
    progress.wentBack = true;
    if (budget - (p->literal.i - skipped) <= passLines) [[unlikely]] {
        progress.returning = true;
        goto loopLineStops;
    }
    p = base + p->a;
    goto* table[p->kind];
L_LOOP_ENTER:
    if (budget - (p->literal.i - skipped) > passLines) [[likely]] {
        ZQ_NEXT;
    }
    progress.returning = false;
loopLineStops:
    // Between two loop lines (or the pass's end) no line runs twice: the lines left cover the
    // next one.
    stopsAs = STOPPED;
lineEnds:
    progress.passes = passes;
    progress.position = p->literal.i;
    progress.lines = lines;
    progress.skipped = skipped;
    progress.switches = switches;
    std::copy(switchValues, switchValues + switches, progress.switchValues);
    return stopsAs;
L_CHECK:
    if (!CScriptParamScriptLine::embeddedErrorPending) [[likely]] {
        ZQ_NEXT;
    }
    progress.jumps = p->b == 1 ? ai == 0 : p->b == 2 && toIntInPlace(af) == 0;
    stopsAs = ERRED;
    goto lineEnds;

    ZQ_TYPED_HANDLERS
#undef ZQ_VAR
}

bool CScriptLoopProgram::join(const Line& line)
{
    const std::vector<CScriptExpressionProgram::TypedOp>& typed = line.program->typed;
    if (typed.empty() || line.program->onHeap)
        return false;
    const bool condition = line.position == 1 || line.condition;
    // Nothing is written before the last point where the line may stop. An element (read or
    // written) may stop; its index must be a plain variable (with a literal added).
    bool wrote = false;
    for (const CScriptExpressionProgram::TypedOp& op : typed) {
        // A method call may fail without stopping the line: the line runs whole and the run ends
        // after it (T_CHECK). Nothing after a call may stop the line, which would run it again.
        if (isCallKind(op.kind)) {
            if (!line.callsAllowed)
                return false;
            for (int32_t k = 0; k < op.call->getParamCount(); ++k) {
                if (!CScriptExpressionProgram::topLevelArgument(op.call->getParam(k)))
                    return false;
            }
            calls = true;
            wrote = true;
            continue;
        }
        const bool element = isElementKind(op.kind);
        if (element && op.b == CScriptExpressionProgram::kNoRegister)
            return false;
        if ((mayStop(op.kind, op.op) || element) && (wrote || condition))
            return false;
        wrote = wrote || op.kind >= kIntSet || (op.kind >= T_ESET_ACC_I && op.kind <= T_ESET_B_F);
    }
    // The line's registers follow those of the lines before in the one register file.
    const int32_t registers = static_cast<int32_t>(varPositions.size());
    registerUses.resize(varPositions.size() + line.program->varPositions.size(), 0);
    for (const CScriptExpressionProgram::TypedOp& op : typed) {
        const RegistersRead read = registersRead(op.kind);
        const auto use = [&](int32_t reg, uint8_t how) { registerUses[static_cast<size_t>(registers + reg)] |= how; };
        if (read.a)
            use(op.a, isElementKind(op.kind) ? USED_AS_ARRAY : isCallKind(op.kind) ? USED_AS_RECEIVER : USED_AS_VALUE);
        if (read.b)
            use(op.b, USED_AS_VALUE);
        if (read.first)
            use(op.first, USED_AS_VALUE);
    }
    for (const CScriptExpressionProgram::TypedOp& op : typed) {
        CScriptExpressionProgram::TypedOp moved = op;
        const RegistersRead read = registersRead(op.kind);
        if (read.a)
            moved.a += registers;
        if (read.b)
            moved.b += registers;
        if (read.first)
            moved.first += registers;
        push(moved, line.position);
    }
    for (const int32_t stored : line.program->varPositions) {
        int32_t position = stored;
        int32_t local = -1;
        const bool topLevel = CScriptVars::isTopLevelPosition(stored);
        if (withLocals && line.position >= 2 && !topLevel) {
            // The line's distance from the top counts the markers and locals above the body's
            // marker, then the body's marker; the program has none of them on the stack.
            if (stored < 0 || !line.above)
                return false;
            const int32_t above = static_cast<int32_t>(line.above->size());
            if (stored < above) {
                local = (*line.above)[static_cast<size_t>(above - 1 - stored)];
                if (local < 0)
                    return false;
            } else {
                position = stored - above - 1;
            }
        }
        varPositions.push_back(position);
        registerLocals.push_back(local);
    }
    Line joined = line;
    joined.registers = registers;
    joined.above = nullptr;
    lines.push_back(joined);
    return varPositions.size() <= kMaxRegisters;
}

void CScriptLoopProgram::push(const CScriptExpressionProgram::TypedOp& op, int32_t position, bool returning)
{
    ops.push_back(op);
    opPositions.push_back(position);
    opReturning.push_back(returning ? 1 : 0);
}

std::unique_ptr<CScriptLoopProgram> CScriptLoopProgram::make(CScriptParamExpression* init, CScriptParamExpression* step,
                                                             CScriptParamExpression* condition,
                                                             const std::vector<BodyLine>& body, int32_t passLines,
                                                             bool withLocals)
{
    auto program = std::make_unique<CScriptLoopProgram>();
    CScriptLoopProgram& loop = *program;
    loop.passLines = passLines;
    loop.withLocals = withLocals;
    if (withLocals && passLines <= 0)
        return nullptr;
    // The body line whose expressions join now (a program with locals reads its shape).
    const BodyLine* shape = nullptr;
    // A line's program as the thread reads it: a float expression (and one of float arithmetic)
    // in float, a condition by its integer value.
    const auto add = [&](CScriptParamExpression* expression, int32_t position, bool forEffect, bool condition = false,
                         bool callsAllowed = false) {
        const bool asFloat = (forEffect && expression->isFloat()) ||
                             (expression->flags & CScriptParamExpression::EF_FLOATMATH) != 0;
        Line line;
        line.expression = expression;
        line.program = expression->currentProgram(asFloat);
        line.asFloat = asFloat;
        line.position = position;
        line.condition = condition;
        line.callsAllowed = callsAllowed;
        if (shape && position >= 2)
            line.above = &shape->above;
        return line.program && loop.join(line);
    };
    CScriptExpressionProgram::TypedOp jump;
    jump.kind = T_JUMP;
    if (init) {
        loop.hasInit = true;
        loop.entryInit = loop.ops.size();
        if (!add(init, 0, true))
            return nullptr;
        loop.push(jump, 0);
    }
    const size_t initJump = loop.ops.size() - 1;
    loop.entryStep = loop.ops.size();
    if (step) {
        loop.hasStep = true;
        if (!add(step, 0, true))
            return nullptr;
    }
    const size_t conditionAt = loop.ops.size();
    if (!init)
        loop.entryInit = conditionAt;
    else
        loop.ops[initJump].a = static_cast<int32_t>(conditionAt);
    if (!add(condition, 1, false))
        return nullptr;
    CScriptExpressionProgram::TypedOp branch;
    branch.kind = loop.lines.back().asFloat ? T_BRANCH_F : T_BRANCH_I;
    loop.push(branch, 0);
    // Each body line's first operation, and the jumps with the positions they go on at.
    std::vector<std::pair<int32_t, size_t>> starts;
    std::vector<std::pair<size_t, int32_t>> jumps;
    int32_t switches = 0;
    // The loops inside the body the line is in, innermost last: the loop line's position, the
    // position of its body's close and where its step (or condition) begins.
    struct Inner {
        int32_t head;
        int32_t close;
        int32_t stepAt;
    };
    std::vector<Inner> inner;
    for (const BodyLine& line : body) {
        starts.emplace_back(line.position, loop.ops.size());
        shape = &line;
        if (line.kind != BodyLine::EXPRESSION && !loop.counted())
            return nullptr;
        if (line.kind == BodyLine::LOOP) {
            // Starts: its initialisation, then the condition; goes round: its step, then the
            // condition. A false condition goes on past its body, the lines in it not run.
            if (!line.expression || line.target <= line.position + 2)
                return nullptr;
            CScriptExpressionProgram::TypedOp enter;
            enter.kind = T_LOOP_ENTER;
            enter.literal.i = line.position;
            loop.push(enter, line.position);
            if (line.init && !add(line.init, line.position, true))
                return nullptr;
            size_t toCondition = 0;
            if (line.step) {
                toCondition = loop.ops.size();
                loop.push(jump, line.position);
            }
            const int32_t stepAt = static_cast<int32_t>(loop.ops.size());
            if (line.step) {
                if (!add(line.step, line.position, true))
                    return nullptr;
                for (size_t k = static_cast<size_t>(stepAt); k < loop.ops.size(); ++k)
                    loop.opReturning[k] = 1;
                loop.ops[toCondition].a = static_cast<int32_t>(loop.ops.size());
            }
            if (!add(line.expression, line.position, false, true))
                return nullptr;
            CScriptExpressionProgram::TypedOp test;
            test.kind = loop.lines.back().asFloat ? T_IFNOT_F : T_IFNOT_I;
            test.b = line.target - line.position - 1;
            jumps.emplace_back(loop.ops.size(), line.target);
            loop.push(test, line.position);
            inner.push_back(Inner{line.position, line.target - 1, stepAt});
            continue;
        }
        if (line.kind == BodyLine::LOOP_END) {
            if (inner.empty() || inner.back().close != line.position)
                return nullptr;
            CScriptExpressionProgram::TypedOp back;
            back.kind = T_LOOP_BACK;
            back.a = inner.back().stepAt;
            back.b = line.position + 1 - inner.back().head;
            back.literal.i = inner.back().head;
            loop.push(back, line.position);
            inner.pop_back();
            continue;
        }
        if ((line.kind == BodyLine::BREAK || line.kind == BodyLine::CONTINUE) && line.target != 0) {
            // Of the innermost loop inside the body: a break goes on past its body, a continue
            // goes round.
            if (inner.empty() || inner.back().head != line.target)
                return nullptr;
            CScriptExpressionProgram::TypedOp cut;
            if (line.kind == BodyLine::BREAK) {
                cut.kind = T_SKIP;
                cut.b = inner.back().close - line.position;
                jumps.emplace_back(loop.ops.size(), inner.back().close + 1);
            } else {
                cut.kind = T_LOOP_BACK;
                cut.a = inner.back().stepAt;
                cut.b = line.position + 1 - inner.back().head;
                cut.literal.i = inner.back().head;
            }
            loop.push(cut, line.position);
            continue;
        }
        if (line.kind == BodyLine::DECLARE) {
            // Declared in order, each local once (at the body's level or in a block of it).
            if (!withLocals || line.declared < 1 ||
                line.localsBefore != static_cast<int32_t>(loop.locals.size()) ||
                line.localsBefore + line.declared > MAX_LOCALS)
                return nullptr;
            for (int32_t k = 0; k < line.declared; ++k)
                loop.locals.push_back(Local{line.declaresFloat, line.position});
            CScriptExpressionProgram::TypedOp declare;
            declare.kind = line.declaresFloat ? T_DECLARE_F : T_DECLARE_I;
            declare.a = line.localsBefore;
            declare.b = line.declared;
            loop.push(declare, line.position);
            continue;
        }
        if (line.kind == BodyLine::SWITCH) {
            if (!line.expression || ++switches > MAX_SWITCHES || !add(line.expression, line.position, false))
                return nullptr;
            CScriptExpressionProgram::TypedOp open;
            open.kind = loop.lines.back().asFloat ? T_SWITCH_F : T_SWITCH_I;
            loop.push(open, line.position);
            continue;
        }
        if (line.kind == BodyLine::SWITCH_END) {
            if (--switches < 0)
                return nullptr;
            CScriptExpressionProgram::TypedOp close;
            close.kind = T_SWITCH_END;
            loop.push(close, line.position);
            continue;
        }
        if (line.kind == BodyLine::CASE) {
            const int32_t count = static_cast<int32_t>(line.caseTargets.size()) - 1;
            if (switches == 0 || !line.caseValues || count < 1)
                return nullptr;
            CaseJump jump;
            jump.values = line.caseValues;
            jump.from = line.caseFrom;
            jump.count = count;
            for (int32_t k = 0; k <= count; ++k) {
                const int32_t target = line.caseTargets[static_cast<size_t>(k)];
                if (target <= line.position)
                    return nullptr;
                // The case lines tested after this one run, the other lines jumped over do not.
                jump.skipped.push_back(target - line.position - 1 - std::min(k, count - 1));
                jump.ops.push_back(target);
            }
            CScriptExpressionProgram::TypedOp test;
            test.kind = T_CASE;
            test.a = static_cast<int32_t>(loop.caseJumps.size());
            loop.caseJumps.push_back(std::move(jump));
            loop.push(test, line.position);
            continue;
        }
        if ((line.kind == BodyLine::IF || line.kind == BodyLine::JUMP) && line.target <= line.position)
            return nullptr;
        if (line.kind == BodyLine::BREAK || line.kind == BodyLine::CONTINUE) {
            CScriptExpressionProgram::TypedOp cut;
            cut.kind = line.kind == BodyLine::BREAK ? T_BREAK : T_CONTINUE;
            cut.b = line.position + 1;
            loop.push(cut, line.position);
            continue;
        }
        if (line.kind == BodyLine::JUMP) {
            CScriptExpressionProgram::TypedOp skip;
            skip.kind = T_SKIP;
            skip.b = line.target - line.position - 1;
            jumps.emplace_back(loop.ops.size(), line.target);
            loop.push(skip, line.position);
            continue;
        }
        const bool isIf = line.kind == BodyLine::IF;
        const size_t lineOps = loop.ops.size();
        if (!add(line.expression, line.position, !isIf, false, inner.empty()))
            return nullptr;
        if (std::any_of(loop.ops.begin() + static_cast<ptrdiff_t>(lineOps), loop.ops.end(),
                        [](const CScriptExpressionProgram::TypedOp& op) { return isCallKind(op.kind); })) {
            CScriptExpressionProgram::TypedOp check;
            check.kind = T_CHECK;
            check.literal.i = line.position;
            check.b = !isIf ? 0 : loop.lines.back().asFloat ? 2 : 1;
            loop.push(check, line.position);
        }
        if (isIf) {
            CScriptExpressionProgram::TypedOp test;
            test.kind = loop.lines.back().asFloat ? T_IFNOT_F : T_IFNOT_I;
            test.b = line.target - line.position - 1;
            jumps.emplace_back(loop.ops.size(), line.target);
            loop.push(test, line.position);
        }
    }
    if (!inner.empty())
        return nullptr;
    if (withLocals) {
        // The locals' cells take the places after the lines' registers.
        loop.localBase = loop.varPositions.size();
        if (loop.localBase + loop.locals.size() > kMaxRegisters)
            return nullptr;
        for (size_t k = 0; k < loop.ops.size(); ++k) {
            if (loop.ops[k].kind == T_DECLARE_I || loop.ops[k].kind == T_DECLARE_F)
                loop.ops[k].a += static_cast<int32_t>(loop.localBase);
        }
    }
    CScriptExpressionProgram::TypedOp pass;
    pass.kind = loop.counted() ? T_PASS_LINES : loop.calls ? T_PASS_RESET : T_PASS;
    const size_t passAt = loop.ops.size();
    loop.push(pass, 0);
    // A jump goes on at the first body line at or after its target, else at the pass's end.
    const auto opAt = [&](int32_t target) {
        for (const auto& [position, start] : starts) {
            if (position >= target)
                return static_cast<int32_t>(start);
        }
        return static_cast<int32_t>(passAt);
    };
    for (const auto& [at, target] : jumps)
        loop.ops[at].a = opAt(target);
    for (CaseJump& jump : loop.caseJumps) {
        for (int32_t& target : jump.ops)
            target = opAt(target);
    }
    return program;
}

bool CScriptLoopProgram::current() const
{
    for (const Line& line : lines) {
        if (!line.expression->runsProgram(line.program, line.asFloat))
            return false;
    }
    return true;
}

void CScriptLoopProgram::keepRanValues(bool initRan, int32_t position) const
{
    size_t k = 0;
    if (hasInit) {
        if (initRan && position > 0)
            lines[k].expression->hasCached = true;
        ++k;
    }
    if (hasStep) {
        if (!initRan && position > 0)
            lines[k].expression->hasCached = true;
        ++k;
    }
    for (; k < lines.size(); ++k) {
        if (lines[k].position < position)
            lines[k].expression->hasCached = true;
    }
}

#undef ZQ_INT_ARITH
#undef ZQ_FLOAT_ARITH
#undef ZQ_INT_SET
#undef ZQ_FLOAT_SET
#undef ZQ_ARITH_HANDLERS
#undef ZQ_SET_HANDLERS
#undef ZQ_NEXT
#undef ZQ_RETURN
#undef ZQ_ADDRESS
#undef ZQ_TYPED_TABLE
#undef ZQ_TYPED_HANDLERS
#undef ZQ_INDEX_VAR
#undef ZQ_APPLY
#undef ZQ_TYPED_INT_OPS
#undef ZQ_TYPED_FLOAT_OPS
#undef ZQ_TYPED_SET_OPS

}  // namespace zq
