// Variable operands: compiling, resolving and reading a variable reference with its access path.

#include "zqscript_lib/program/scriptparamvar.h"

#include <cstring>

#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/support/scriptnames.h"
#include "zqscript_lib/support/scripttablelink.h"
#include "zqscript_lib/values/scriptclasses.h"
#include "zqscript_lib/values/scriptvararray.h"
#include "zqscript_lib/values/scriptvarct.h"
#include "zqscript_lib/values/scriptvardyn.h"
#include "zqscript_lib/values/scriptvarref.h"

namespace zq {

// Each level owns its index expression. A level that names only a member holds null there, which
// delete accepts.
CScriptParamVarAccessData::~CScriptParamVarAccessData()
{
    for (Level& level : levels)
        delete level.index;
}

CScriptParamVar::~CScriptParamVar()
{
    delete access;
    // The element resolveTarget() made for an empty array belongs to this operand until it is
    // released, here or when another one replaces it.
    if (compileElement)
        compileElement->release();
}

void CScriptParamVar::restore(int32_t position, const char* varName, bool isFloatValue,
                              CScriptParamVarAccessData* path, CScript* owner)
{
    stackPosition = position;
    name = varName ? varName : "";
    floatValue = isFloatValue;
    // The old path goes before the new one is taken over, so the path handed in must not be the
    // one the operand already holds. From here on the operand owns it.
    delete access;
    access = path;
    // This has to follow the change of access: quickMember() trusts membersOnly and would
    // otherwise walk the new path by what was noted for the old one.
    notePath();
    script = owner;
    setSourceText(name.c_str());
}

CScriptVars* CScriptParamVar::currentStack() const
{
    // A running stack comes first, so the compile scope answers only while no script runs. Without
    // a script there is no scope either and the result is null.
    if (CScriptVars* running = CScriptVars::running())
        return running;
    return script ? scriptTableLink(script)->compileScope() : nullptr;
}

CScriptVar* CScriptParamVar::entryVar(CScriptVars* stack) const
{
    if (!stack)
        return nullptr;
    // A position outside the top-level range counts down from the top of the stack. With 10
    // entries, position 0 becomes 9, the topmost one, and position 3 becomes 6. A top-level
    // position goes to varAt() unchanged.
    int32_t position = stackPosition;
    if (position < CScriptVars::TOP_LEVEL || position >= CScriptVars::TOP_LEVEL_END)
        position = stack->count() - 1 - position;
    CScriptVar* var = stack->varAt(position);
    if (!var)
        scriptRaise("variable '%s' not found on the stack (position %d)...", name.c_str(), stackPosition);
    return var;
}

inline CScriptVar* CScriptParamVar::quickVar() const
{
    // Null here is no error. It sends the caller on to resolveTarget(), whose entryVar() raises
    // the message when the variable is really missing.
    const CScriptVars* running = CScriptVars::running();
    if (access || !running)
        return nullptr;
    return running->varAtStored(stackPosition);
}

void CScriptParamVar::notePath()
{
    // Cleared first, so that the early returns below leave it false: for no path, and for a path
    // with an index at any level. "b.pos.x" sets it, "b[i].x" does not.
    membersOnly = false;
    if (!access)
        return;
    bool member = false;
    for (const CScriptParamVarAccessData::Level& level : access->levels) {
        if (level.index)
            return;
        member = member || level.member >= 0;
    }
    membersOnly = member;
}

inline CScriptVar* CScriptParamVar::quickMember() const
{
    const CScriptVars* running = CScriptVars::running();
    if (!membersOnly || !running)
        return nullptr;
    return memberFrom(running->varAtStored(stackPosition));
}

CScriptVar* CScriptParamVar::getVar()
{
    if (CScriptVar* var = quickVar())
        return var;
    if (CScriptVar* member = quickMember())
        return member;
    // For a native member this gives the variable that holds the member, since the member index of
    // the target is dropped.
    return resolveTarget().var;
}

ScriptVarTarget CScriptParamVar::resolveTarget()
{
    // The walk starts at the stack entry and applies each level's index before its member. The
    // result has three forms: a variable with member -1, the holder of a native member with that
    // member's index, or a null variable when the walk failed.
    CScriptVar* var = entryVar(currentStack());
    if (!var || !access)
        return {var, -1};
    const bool running = CScriptVars::running() != nullptr;
    for (const CScriptParamVarAccessData::Level& level : access->levels) {
        if (level.index) {
            if (!running) {
                // Compiling: only the classes matter.
                if (dynamic_cast<CScriptVarCT*>(var))
                    return {var, -1};
                // While compiling, the index is not evaluated: element 0 stands for whichever
                // element the script will name. An empty array has none, so one is created and
                // kept in compileElement, and the one from an earlier query is released first.
                CScriptVar* element = var->getArrayElement(0);
                if (!element) {
                    if (compileElement)
                        compileElement->release();
                    compileElement = var->doElementCreation();
                    element = compileElement;
                }
                if (!element)
                    return {};
                var = element;
            } else {
                const int32_t index = level.index->getValue();
                CScriptVar* element = var->getArrayElement(index);
                if (!element) {
                    scriptRaise("accessing out-of-bounds-element %d", index);
                    return {};
                }
                var = element;
            }
        }
        if (level.member < 0)
            continue;
        // No variable for the member means it is native: the holder is returned with the member's
        // index and any levels after it are not walked. The callers then go through
        // getMemberValue() or setMemberValue() on the holder.
        CScriptVar* member = var->getMemberVar(level.member);
        if (!member)
            return {var, level.member};
        var = member;
    }
    return {var, -1};
}

ScriptRefClass CScriptParamVar::classOfReference(CScriptVars* stack)
{
    ScriptRefClass result;
    CScriptVar* var = entryVar(stack ? stack : currentStack());
    if (!var || !script)
        return result;
    // Only the first variable is looked at; from there the walk goes from class to class in the
    // table. For "units[i].pos.x" that is the class of units, its element class, the class of pos
    // and the class of x. No index is evaluated, so it works on empty arrays as well.
    const CScriptClasses& classes = scriptTableLink(script)->classTable();
    result.classIndex = var->getClassIndex();
    if (!access)
        return result;
    for (const CScriptParamVarAccessData::Level& level : access->levels) {
        if (level.index) {
            result.classIndex = classes.getElementClassByName(result.classIndex);
            result.wholeVar = false;
        }
        if (level.member < 0)
            continue;
        result.wholeVar = false;
        const CScriptClassRow* row = classes.getClass(result.classIndex);
        const int32_t memberClass = (row && row->members) ? row->members->memberClass(level.member) : SCRIPT_NONE;
        if (memberClass == SCRIPT_NONE) {
            // A member without a class of its own is native. classIndex then stays at the class
            // that holds the member, so a caller has to look at nativeMember before taking
            // classIndex for the type of the value.
            result.nativeMember = level.member;
            return result;
        }
        result.classIndex = memberClass;
    }
    return result;
}

namespace {

// The element an operand names by one index into a typed int or float array variable, the same
// as the full resolution finds it (the index is read after the variable, an index outside the
// array raises the array's error); null (nothing read) for any other operand, else with var and
// index set and the element, null when there is none at the index.
inline bool quickElement(const CScriptParamVarAccessData* access, int32_t stackPosition, CScriptVar*& var,
                         int32_t& index, CScriptVar*& element)
{
    // Fits a path of exactly one index, such as "a[i]". "a[i].x" and "a[i][j]" are left to the
    // full resolution, and false is returned before the index is evaluated.
    const CScriptVars* running = CScriptVars::running();
    if (!access || !running || access->levels.size() != 1)
        return false;
    const CScriptParamVarAccessData::Level& level = access->levels[0];
    if (!level.index || level.member >= 0)
        return false;
    var = running->varAtStored(stackPosition);
    if (!var)
        return false;
    CScriptVarArray* array = scriptQuickArray(var);
    if (!array)
        return false;
    index = level.index->getValue();
    element = array->elementAt(index);
    return true;
}

}  // namespace

CScriptParamExpression* CScriptParamVar::oneIndex() const
{
    if (!access || access->levels.size() != 1)
        return nullptr;
    const CScriptParamVarAccessData::Level& level = access->levels[0];
    return level.member < 0 ? level.index : nullptr;
}

int32_t CScriptParamVar::getValue()
{
    if (CScriptVar* var = quickVar())
        return var->getValue();
    if (CScriptVar* member = quickMember())
        return member->getValue();
    CScriptVar* var = nullptr;
    int32_t index = 0;
    CScriptVar* element = nullptr;
    // From the quickest way to the fullest: the bare variable, the member walk, the array element.
    // If the element is not found in place, the index already read goes to the variable's own
    // getArrayElement(), and only when that gives nothing does resolveTarget() run and raise the
    // error.
    if (quickElement(access, stackPosition, var, index, element))
        return element ? element->getValue() : valueAfterIndex(var, index);
    return resolvedValue();
}

int32_t CScriptParamVar::valueAfterIndex(CScriptVar* var, int32_t index)
{
    if (CScriptVar* element = var->getArrayElement(index))
        return element->getValue();
    return resolvedValue();
}

int32_t CScriptParamVar::resolvedValue()
{
    const ScriptVarTarget target = resolveTarget();
    if (!target.var)
        return 0;
    // A native member has no variable, so its value is asked of the holder by member index.
    return target.member >= 0 ? target.var->getMemberValue(target.member) : target.var->getValue();
}

bool CScriptParamVar::setValue(int32_t value)
{
    if (CScriptVar* var = quickVar())
        return var->setValue(value);
    if (CScriptVar* member = quickMember())
        return member->setValue(value);
    CScriptVar* var = nullptr;
    int32_t index = 0;
    CScriptVar* element = nullptr;
    if (quickElement(access, stackPosition, var, index, element)) {
        // The element may exist although the quick lookup did not find it, so the variable itself
        // is asked before the full resolution, as valueAfterIndex() does for reading.
        if (!element)
            element = var->getArrayElement(index);
        if (element)
            return element->setValue(value);
    }
    const ScriptVarTarget target = resolveTarget();
    if (!target.var)
        return false;
    return target.member >= 0 ? target.var->setMemberValue(target.member, value) : target.var->setValue(value);
}

float CScriptParamVar::getFloatValue()
{
    if (CScriptVar* var = quickVar())
        return var->getFloatValue();
    if (CScriptVar* member = quickMember())
        return member->getFloatValue();
    CScriptVar* var = nullptr;
    int32_t index = 0;
    CScriptVar* element = nullptr;
    if (quickElement(access, stackPosition, var, index, element))
        return element ? element->getFloatValue() : floatValueAfterIndex(var, index);
    return resolvedFloatValue();
}

float CScriptParamVar::floatValueAfterIndex(CScriptVar* var, int32_t index)
{
    if (CScriptVar* element = var->getArrayElement(index))
        return element->getFloatValue();
    return resolvedFloatValue();
}

float CScriptParamVar::resolvedFloatValue()
{
    const ScriptVarTarget target = resolveTarget();
    if (!target.var)
        return 0.0f;
    return target.member >= 0 ? target.var->getMemberFloatValue(target.member) : target.var->getFloatValue();
}

bool CScriptParamVar::setFloatValue(float value)
{
    if (CScriptVar* var = quickVar())
        return var->setFloatValue(value);
    if (CScriptVar* member = quickMember())
        return member->setFloatValue(value);
    CScriptVar* var = nullptr;
    int32_t index = 0;
    CScriptVar* element = nullptr;
    if (quickElement(access, stackPosition, var, index, element)) {
        if (!element)
            element = var->getArrayElement(index);
        if (element)
            return element->setFloatValue(value);
    }
    const ScriptVarTarget target = resolveTarget();
    if (!target.var)
        return false;
    return target.member >= 0 ? target.var->setMemberFloatValue(target.member, value)
                              : target.var->setFloatValue(value);
}

bool CScriptParamVar::resolve(CScriptLabels* labels)
{
    if (!access)
        return true;
    for (CScriptParamVarAccessData::Level& level : access->levels) {
        if (level.index)
            level.index->resolve(labels);
    }
    return true;
}

void CScriptParamVar::collectReset(ResetList& list)
{
    // A variable operand is read anew every time (its cached-value flag is never set): only the
    // index expressions of its access path keep values.
    if (!access)
        return;
    for (CScriptParamVarAccessData::Level& level : access->levels) {
        if (level.index)
            level.index->collectReset(list);
    }
}

void CScriptParamVar::reset()
{
    hasCached = false;
    if (!access)
        return;
    for (CScriptParamVarAccessData::Level& level : access->levels) {
        if (level.index)
            level.index->reset();
    }
}

bool scriptParamMatchesType(CScriptParam* param, CScriptVars* stack, const CScriptClasses* classes,
                            const char* typeWord)
{
    if (!param || !typeWord)
        return false;
    std::string word(typeWord);
    for (char& c : word) {
        if (c == '|')
            c = ' ';
    }
    const size_t start = word.find_first_not_of(' ');
    if (start == std::string::npos)
        return false;
    // A '|' counts as a blank and the word ends at the first blank after it starts, so "int|float"
    // is compared as "int". An empty or blank text matches nothing.
    word = word.substr(start, word.find(' ', start) - start);

    const bool isVar = strcmp(param->getTypeName(), "var") == 0;
    std::string reached;
    bool native = false;
    if (isVar) {
        // For a variable the class its access path reaches is compared, not the operand's own type
        // name "var".
        const ScriptRefClass refClass = static_cast<CScriptParamVar*>(param)->classOfReference(stack);
        const char* className = classes ? classes->getName(refClass.classIndex) : nullptr;
        reached = className ? className : "";
        native = refClass.nativeMember >= 0;
    }

    // A trailing '&' asks for something that can be written to, so only a variable operand fits:
    // "int&" needs a variable of class int, "value&" one of class int or float. Literals,
    // expressions and lines fail.
    if (word.back() == '&') {
        if (!isVar)
            return false;
        const std::string base = word.substr(0, word.size() - 1);
        if (base == "value")
            return reached == "int" || reached == "float";
        return reached == base;
    }

    const std::string name = isVar ? reached : std::string(param->getTypeName());
    if (word == "value") {
        // For a native member the class name found is that of its holder and says nothing about
        // the value, so the member is accepted without comparing names.
        if (isVar && native)
            return true;
        return name == "int" || name == "float" || name == "value" || name == "expression" || name == "line";
    }
    // A float parameter takes any number: a literal ("1.5", "2"), an expression, a line's result or an
    // int variable, each read as a float.
    if (scriptNameEquals(word.c_str(), "float") && !native)
        return name == "int" || name == "float" || name == "value" || name == "expression" || name == "line";
    return scriptNameEquals(word.c_str(), name.c_str());
}

}  // namespace zq
