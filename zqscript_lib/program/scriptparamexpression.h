#pragma once
// CScriptParamExpression: the operand that holds a compiled expression: a flat list of operands
// joined by the operators of one precedence group, evaluated strictly from left to right. An
// operand is a literal, a variable reference, a call (an embedded line) or a nested expression.
//
// Operator codes are stored in compiled script files; their numbering is fixed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zqgen_lib/diagnostics/lasterror.h"
#include "zqscript_lib/program/scriptexpressionprogram.h"
#include "zqscript_lib/program/scriptparam.h"

namespace zq {

class CScript;
class CScriptVars;
struct ScriptTextSpan;

// Operator codes.
enum : int32_t {
    SOP_ADD = 0,        // "+"
    SOP_SUB = 1,        // "-"
    SOP_MUL = 2,        // "*"
    SOP_DIV = 3,        // "/"
    SOP_MOD = 4,        // "%"
    SOP_MULNEG = 5,     // "*-"
    SOP_DIVNEG = 6,     // "/-"
    SOP_MODNEG = 7,     // "%-"
    SOP_EQ = 8,         // "=="
    SOP_NE = 9,         // "!="
    SOP_GT = 10,        // ">"
    SOP_GE = 11,        // ">="
    SOP_LT = 12,        // "<"
    SOP_LE = 13,        // "<="
    SOP_ASSIGN = 14,    // "="
    SOP_BITAND = 15,    // "&"
    SOP_BITOR = 16,     // "|"
    SOP_XOR = 17,       // "^" (never compiled)
    SOP_COMMA = 18,     // ","
    SOP_ADDSET = 19,    // "+="
    SOP_SUBSET = 20,    // "-="
    SOP_MULSET = 21,    // "*="
    SOP_DIVSET = 22,    // "/="
    SOP_MODSET = 23,    // "%="
    SOP_ANDSET = 24,    // "&="
    SOP_ORSET = 25,     // "|="
    SOP_XORSET = 26,    // "^="
    SOP_INC = 27,       // "++"
    SOP_DEC = 28,       // "--"
    SOP_AND = 29,       // "&&"
    SOP_OR = 30,        // "||"
    SOP_IN = 31,        // ".."
    SOP_REF = 32,       // "->"
    SOP_COUNT = 33
};

class CScriptParamExpression : public CScriptParam, public CLastError {
public:
    static constexpr uint16_t EF_COMPILED = 0x0001;
    static constexpr uint16_t EF_FLOAT = 0x0002;
    static constexpr uint16_t EF_FLOATMATH = 0x0004;
    static constexpr uint16_t EF_NOT = 0x0008;
    static constexpr uint16_t EF_BITNOT = 0x0010;

    CScriptParamExpression() = default;
    ~CScriptParamExpression() override;

    // A new expression; EF_COMPILED is set on success, else the error text says why. Without a
    // script, calls are not recognised.
    static CScriptParamExpression* compile(const char* text, CScript* script, CScriptVars* scope);
    // The same for a part of an expression text that is being compiled.
    static CScriptParamExpression* compile(const ScriptTextSpan& text, CScript* script, CScriptVars* scope);

    bool isCompiled() const { return (flags & EF_COMPILED) != 0; }
    int32_t getValue() override;
    float getFloatValue() override;
    // getValue and getFloatValue for the runtime's line loops: the current program run in place
    // where no value is kept, else the call.
    [[gnu::always_inline]] int32_t valueInPlace()
    {
        if (!(flags & EF_FLOATMATH) && !hasCached) {
            const CScriptExpressionProgram* program = intProgram.get();
            if (program && program->matches(std::to_address(operands.end()), std::to_address(operators.end())))
                [[likely]]
                return program->runInt();
        }
        return CScriptParamExpression::getValue();
    }
    [[gnu::always_inline]] float floatValueInPlace()
    {
        if (!hasCached) {
            const CScriptExpressionProgram* program = floatProgram.get();
            if (program && program->matches(std::to_address(operands.end()), std::to_address(operators.end())))
                [[likely]]
                return program->runFloat();
        }
        return CScriptParamExpression::getFloatValue();
    }
    bool isFloat() override { return (flags & EF_FLOAT) != 0; }
    bool resolve(CScriptLabels* labels) override;
    const char* getTypeName() override { return "expression"; }
    void visit(Visitor visitor, void* context) override;
    void reset() override;
    void collectReset(ResetList& list) override;
    int32_t cv_getLong() override;
    float cv_getFloat() override;
    void cv_setLong(int32_t value) override
    {
        cached.i = value;
        cachedIsFloat = false;
        hasCached = true;
    }
    void cv_setFloat(float value) override
    {
        cached.f = value;
        cachedIsFloat = true;
        hasCached = true;
    }
    bool cv_hasCv() override { return hasCached; }

    int32_t getOperandCount() const { return static_cast<int32_t>(operands.size()); }
    CScriptParam* getOperand(int32_t index) const
    {
        return (index >= 0 && index < getOperandCount()) ? operands[index] : nullptr;
    }

    // The program made for integer (float) reads; null before the first.
    const CScriptExpressionProgram* getProgram(bool asFloat) const
    {
        return asFloat ? floatProgram.get() : intProgram.get();
    }
    // The program integer (float) reads run now, made when there is none current (null without
    // operands); making one runs nothing.
    const CScriptExpressionProgram* currentProgram(bool asFloat);
    // program is the one integer (float) reads run now.
    bool runsProgram(const CScriptExpressionProgram* program, bool asFloat) const
    {
        return program && getProgram(asFloat) == program &&
               program->matches(std::to_address(operands.end()), std::to_address(operators.end()));
    }

    std::vector<CScriptParam*> operands;
    // One code per gap between operands.
    std::vector<int32_t> operators;
    uint16_t flags = 0;

private:
    friend class CScriptExpressionProgram;
    friend class CScriptLoopProgram;

    // Compiles text into this expression (see compile): a text from outside is rewritten into
    // the compiler's form first, a part of a rewritten text is compiled as it stands.
    bool compileText(const char* text, CScript* script, CScriptVars* scope);
    bool compilePart(const ScriptTextSpan& text, CScript* script, CScriptVars* scope);
    bool compileRewritten(const ScriptTextSpan& text, CScript* script, CScriptVars* scope);
    bool compileCall(const ScriptTextSpan& text, CScript* script, CScriptVars* scope, bool& isCall);
    bool compileOperators(const ScriptTextSpan& text, CScript* script, CScriptVars* scope);
    // An operand as the evaluator reads it: its kind is known once, so that literals, plain
    // variables and nested expressions are read without going through the operand interface.
    struct Slot {
        enum : uint8_t { CONSTANT, VAR, EXPRESSION, OTHER };
        CScriptParam* param = nullptr;
        // The operator before this operand; -1 when there is none.
        int32_t code = -1;
        union {
            int32_t intValue;       // CONSTANT
            int32_t stackPosition;  // VAR
        };
        float floatValue = 0.0f;  // CONSTANT
        uint8_t kind = OTHER;

        Slot() : intValue(0) {}
        CScriptParamExpression* expression() const { return static_cast<CScriptParamExpression*>(param); }
    };
    // The slots, made anew when the operands or operators changed since.
    const std::vector<Slot>& getSlots()
    {
        if (slotOperands != operands.size() || slotOperators != operators.size())
            buildSlots();
        return slots;
    }
    void buildSlots();
    static CScriptVar* stackVar(const Slot& slot);
    static int32_t readInt(const Slot& slot);
    static float readFloat(const Slot& slot);
    static bool writeInt(const Slot& slot, int32_t value);
    static bool writeFloat(const Slot& slot, float value);
    // Evaluation runs the expression's flat program (made on first use, anew when the operands or
    // operators changed since).
    int32_t evaluateInt();
    float evaluateFloat();
    // The program made (anew) and run; 0 without operands.
    int32_t evaluateIntAnew();
    float evaluateFloatAnew();
    // Applies one operator in integer (float) arithmetic; false when the evaluation must stop.
    bool applyInt(int32_t code, int32_t& left, int32_t b, const Slot& first, const Slot& right);
    bool applyFloat(int32_t code, float& left, float b, const Slot& first, const Slot& right);
    void assignReference();

    union {
        int32_t i;
        float f;
    } cached{0};
    bool hasCached = false;
    bool cachedIsFloat = false;
    std::vector<Slot> slots;
    size_t slotOperands = 0;
    size_t slotOperators = 0;
    std::unique_ptr<CScriptExpressionProgram> intProgram;
    std::unique_ptr<CScriptExpressionProgram> floatProgram;
};

// Wrapping 32-bit arithmetic: the stored values are 32-bit and overflow wraps.
inline int32_t scriptWrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t scriptWrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline int32_t scriptWrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

inline int32_t scriptWrapNeg(int32_t a)
{
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}

// The operand factory: a literal, a string, a define's value, a variable reference, a nested
// expression (when nesting is allowed) or a label; null when the text is none of them (error then
// holds the nested expression's error text, or is empty).
CScriptParam* scriptMakeParam(const char* text, std::string& error, CScript* script, CScriptVars* scope,
                              bool allowNesting);

// True when the text compiles as an expression; otherwise false with the reason in error. The
// trial expression is destroyed either way.
bool scriptCheckExpression(const char* text, CScript* script, CScriptVars* scope, std::string& error);

}  // namespace zq
