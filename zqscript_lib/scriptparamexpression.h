#pragma once
// CScriptParamExpression: the operand that holds a compiled expression: operands joined by the
// operators of one precedence group.
//
// This first form compiles a single operand (a literal, a string or a variable reference); the
// operators, calls and the nesting of the expression compiler come with the compiler.

#include <cstdint>
#include <string>
#include <vector>

#include "zqgen_lib/lasterror.h"
#include "zqscript_lib/scriptparam.h"

namespace zq {

class CScript;
class CScriptVars;

class CScriptParamExpression : public CScriptParam, public CLastError {
public:
    static constexpr uint16_t EF_COMPILED = 0x0001;
    static constexpr uint16_t EF_FLOAT = 0x0002;
    static constexpr uint16_t EF_FLOATMATH = 0x0004;
    static constexpr uint16_t EF_NOT = 0x0008;
    static constexpr uint16_t EF_BITNOT = 0x0010;

    CScriptParamExpression() = default;
    ~CScriptParamExpression() override;

    // A new expression; EF_COMPILED is set on success, else the error text says why.
    static CScriptParamExpression* compile(const char* text, CScript* script, CScriptVars* scope);

    bool isCompiled() const { return (flags & EF_COMPILED) != 0; }
    int32_t getValue() override;
    float getFloatValue() override;
    bool isFloat() override { return (flags & EF_FLOAT) != 0; }
    bool resolve(CScriptLabels* labels) override;
    const char* getTypeName() override { return "expression"; }
    void visit(Visitor visitor, void* context) override;
    void reset() override;
    int32_t cv_getLong() override { return cached.i; }
    float cv_getFloat() override { return cached.f; }
    void cv_setLong(int32_t value) override
    {
        cached.i = value;
        hasCached = true;
    }
    void cv_setFloat(float value) override
    {
        cached.f = value;
        hasCached = true;
    }
    bool cv_hasCv() override { return hasCached; }

    int32_t getOperandCount() const { return static_cast<int32_t>(operands.size()); }
    CScriptParam* getOperand(int32_t index) const
    {
        return (index >= 0 && index < getOperandCount()) ? operands[index] : nullptr;
    }

    std::vector<CScriptParam*> operands;
    std::vector<int32_t> operators;
    uint16_t flags = 0;

private:
    union {
        int32_t i;
        float f;
    } cached{0};
    bool hasCached = false;
};

// The operand factory: a literal, a string, a define's value or a variable reference; null when
// the text is none of them (error then holds why, or is empty).
CScriptParam* scriptMakeParam(const char* text, std::string& error, CScript* script, CScriptVars* scope,
                              bool allowNesting);

}  // namespace zq
