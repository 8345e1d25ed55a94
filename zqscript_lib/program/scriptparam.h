#pragma once
// CScriptParam: the operand interface of compiled lines. The line executor, the expression
// evaluator and every command callback read operands only through it: a callback that wants its
// first argument as an integer calls getValue on operand 0 whatever its kind.
//
// Literal operands: CScriptParamValue, CScriptParamString, CScriptParamLabel.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zq {

class CScriptLabels;
class CScriptVar;

class CScriptParam {
public:
    using Visitor = void (*)(CScriptParam* param, void* context);

    // What reset() does to an operand tree, gathered once so that a line can reset its operands
    // before every run without walking them: the cached-value flags that known operand kinds
    // clear, and the operands of any other kind (their reset() is called).
    struct ResetList {
        std::vector<bool*> flags;
        std::vector<CScriptParam*> others;
    };

    CScriptParam() = default;
    CScriptParam(const CScriptParam&) = delete;
    CScriptParam& operator=(const CScriptParam&) = delete;
    virtual ~CScriptParam() = default;

    virtual int32_t getValue() { return 0; }
    virtual bool setValue(int32_t) { return false; }
    virtual float getFloatValue() { return 0.0f; }
    virtual bool setFloatValue(float) { return false; }
    virtual bool isFloat() { return false; }
    virtual bool isVar() { return false; }
    // Late binding of prototype calls.
    virtual bool resolve(CScriptLabels*) { return true; }
    virtual CScriptVar* getVar() { return nullptr; }
    virtual const char* getTypeName() = 0;
    virtual void visit(Visitor visitor, void* context) { visitor(this, context); }
    // Forgets cached values (also of sub-operands).
    virtual void reset() {}
    // Adds what reset() does (also for sub-operands) to the list.
    virtual void collectReset(ResetList& list) { list.others.push_back(this); }
    virtual int32_t cv_getLong();
    virtual float cv_getFloat();
    virtual void cv_setLong(int32_t value);
    virtual void cv_setFloat(float value);
    virtual bool cv_hasCv();

    // The operand as written in the source (messages quote it); empty when not known.
    const char* getSourceText() const;
    void setSourceText(const char* text);
    // A part of a text the compiler shares among the operands it makes from one statement, and
    // how the source text is made from it when it is first asked for: the compiler makes every
    // operand of a deeply nested expression without copying the text of each level.
    struct SharedSource {
        std::shared_ptr<const std::string> text;
        uint32_t begin = 0;
        uint32_t end = 0;
        bool zero = false;                                  // a "0" stands before the part
        std::string (*form)(const std::string&) = nullptr;  // applied to the part, or none
    };
    void setSourceText(SharedSource source);

private:
    mutable std::string sourceText;
    mutable std::unique_ptr<SharedSource> sharedSource;
};

// An operand that keeps its value for one execution of its line (a variable, an embedded call):
// the value is cached until the operand is reset.
class CScriptParamCached : public CScriptParam {
public:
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

protected:
    union {
        int32_t i;
        float f;
    } cached{0};
    bool hasCached = false;
};

class CScriptParamValue : public CScriptParam {
public:
    explicit CScriptParamValue(int32_t intValue) : value{.i = intValue}, floatValue(false) {}
    explicit CScriptParamValue(float fValue) : value{.f = fValue}, floatValue(true) {}

    int32_t getValue() override;
    float getFloatValue() override { return floatValue ? value.f : static_cast<float>(value.i); }
    bool isFloat() override { return floatValue; }
    const char* getTypeName() override { return "value"; }
    void collectReset(ResetList&) override {}

private:
    union {
        int32_t i;
        float f;
    } value;
    bool floatValue;
};

class CScriptParamString : public CScriptParam {
public:
    // Copies the text; placeholder characters 255 become blanks again. With escapes, a backslash
    // before a double quote, a backslash, n, r or t stands for that character.
    CScriptParamString(const char* source, bool processEscapes);
    ~CScriptParamString() override;

    // The text as a text handle.
    int32_t getValue() override { return static_cast<int32_t>(handle); }
    const char* getTypeName() override { return "string"; }
    void collectReset(ResetList&) override {}
    const char* getText() const { return text; }

private:
    char* text = nullptr;
    uint32_t handle = 0;
};

class CScriptParamLabel : public CScriptParam {
public:
    explicit CScriptParamLabel(int32_t line) : lineIndex(line) {}
    int32_t getValue() override { return lineIndex; }
    const char* getTypeName() override { return "label"; }
    void collectReset(ResetList&) override {}

private:
    int32_t lineIndex;
};

}  // namespace zq
