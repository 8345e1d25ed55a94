#pragma once
// CScriptParamVar: an operand that names a variable, optionally followed by an access path of
// array indexes and class members ("units[i].pos.x").
//
// The variable is kept as a stack position: a top-level variable (below every block marker) as
// its position from the bottom plus 0x8000000, any other as its distance from the top of the
// stack when the line was compiled, so a line inside a function finds its locals whatever lies
// below the function's frame.

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/values/scriptvardyn.h"
#include "zqscript_lib/values/scriptvarref.h"
#include "zqscript_lib/values/scriptvars.h"

namespace zq {

class CScript;
class CScriptClasses;
class CScriptParamExpression;
struct ScriptTextSpan;

class CScriptParamVarAccessData {
public:
    struct Level {
        CScriptParamExpression* index = nullptr;  // owned, or none
        int32_t member = -1;
    };

    CScriptParamVarAccessData() = default;
    CScriptParamVarAccessData(const CScriptParamVarAccessData&) = delete;
    CScriptParamVarAccessData& operator=(const CScriptParamVarAccessData&) = delete;
    virtual ~CScriptParamVarAccessData();

    int16_t levelCount() const { return static_cast<int16_t>(levels.size()); }
    std::vector<Level> levels;
};

// A resolved reference: the variable reached and, for a native member, its member index.
struct ScriptVarTarget {
    CScriptVar* var = nullptr;
    int32_t member = -1;
};

// The class a reference reaches: the class index and, for a native member, its member index.
struct ScriptRefClass {
    int32_t classIndex = SCRIPT_NONE;
    int32_t nativeMember = -1;
    // Set when no index and no member was applied to an array variable (the whole array).
    bool wholeVar = true;
};

class CScriptParamVar : public CScriptParamCached {
public:
    CScriptParamVar() = default;
    ~CScriptParamVar() override;

    // Compiles the text as a variable reference in the scope; false (nothing kept) when the text
    // is no variable reference there.
    bool compile(const char* text, CScriptVars* scope, CScript* owner);
    // The same for a part of an expression text that is being compiled.
    bool compile(const ScriptTextSpan& text, CScriptVars* scope, CScript* owner);

    int32_t getValue() override;
    bool setValue(int32_t value) override;
    float getFloatValue() override;
    bool setFloatValue(float value) override;
    bool isFloat() override { return floatValue; }
    bool isVar() override { return true; }
    bool resolve(CScriptLabels* labels) override;
    CScriptVar* getVar() override;
    const char* getTypeName() override { return "var"; }
    void reset() override;
    void collectReset(ResetList& list) override;

    // Resolves the reference on the current thread's stack (the compile scope while compiling).
    ScriptVarTarget resolveTarget();
    // The class the access path reaches, walking the class table (stack: the scope to read the
    // variable's class from; null for the current one).
    ScriptRefClass classOfReference(CScriptVars* stack);
    // The stack entry itself, without the access path.
    CScriptVars* currentStack() const;
    int32_t getStackPosition() const { return stackPosition; }
    const char* getName() const { return name.c_str(); }
    bool hasAccessPath() const { return access != nullptr; }
    const CScriptParamVarAccessData* getAccessPath() const { return access; }
    // Takes a reference as a compiled script file stores it (the path is taken over, may be null).
    void restore(int32_t position, const char* varName, bool isFloatValue, CScriptParamVarAccessData* path,
                 CScript* owner);
    CScript* getScript() const { return script; }
    // The index of an access path of one index and no member (an element of an array variable);
    // null for any other reference.
    CScriptParamExpression* oneIndex() const;
    // getValue (getFloatValue) going on where the element at index of the array variable var
    // (the reference's variable on the stack, the index read) was not found in place.
    int32_t valueAfterIndex(CScriptVar* var, int32_t index);
    float floatValueAfterIndex(CScriptVar* var, int32_t index);
    // The path names class members and no index ("b.pos.x").
    bool namesMembersOnly() const { return membersOnly; }
    // The member's variable reached from var (the reference's variable on the running stack) as
    // the quick member walk reaches it; null where the full resolution has to answer.
    inline CScriptVar* memberFrom(CScriptVar* var) const;

private:
    // The value through the full resolution.
    int32_t resolvedValue();
    float resolvedFloatValue();
    CScriptVar* entryVar(CScriptVars* stack) const;
    // The variable of a reference without access path on the running thread's stack; null when
    // the full resolution has to answer (no thread, a position outside the stack).
    CScriptVar* quickVar() const;
    // The same for a path of class members alone ("b.pos.x") through instances of classes declared
    // in script text and references to them: the member's variable, null where the full
    // resolution has to answer.
    CScriptVar* quickMember() const;
    // Notes what the access path holds once it is set.
    void notePath();

    int32_t stackPosition = -1;
    std::string name;
    CScriptParamVarAccessData* access = nullptr;
    // The path names class members and no index.
    bool membersOnly = false;
    bool floatValue = false;
    CScript* script = nullptr;
    // Element made for a class query of an empty array while compiling.
    CScriptVar* compileElement = nullptr;
};

// The operand type check of a command's type list word (see scriptCheckParams).
bool scriptParamMatchesType(CScriptParam* param, CScriptVars* stack, const CScriptClasses* classes,
                            const char* typeWord);

inline CScriptVar* CScriptParamVar::memberFrom(CScriptVar* var) const
{
    if (!membersOnly)
        return nullptr;
    for (const CScriptParamVarAccessData::Level& level : access->levels) {
        if (level.member < 0)
            continue;
        // The classes are told by their type records' addresses (no name compare; a record
        // that differs only leaves the answer to the full resolution).
        if (var && &typeid(*var) == &typeid(CScriptVarRef))
            var = static_cast<CScriptVarRef*>(var)->getTarget();
        if (!var || &typeid(*var) != &typeid(CScriptVarDyn))
            return nullptr;
        var = static_cast<CScriptVarDyn*>(var)->memberAt(level.member);
    }
    return var;
}

}  // namespace zq
