#pragma once
// Test helper: hand-assembled compiled programs, operands computed by lambdas, a fake
// performance counter.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/threads/clock.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/runtime/scriptthread.h"
#include "zqscript_lib/script.h"

namespace zq::test {

// An operand whose value a function gives (and that may name a variable).
class FnParam : public CScriptParam {
public:
    explicit FnParam(std::function<int32_t()> f) : fn(std::move(f)) {}
    int32_t getValue() override { return fn(); }
    float getFloatValue() override { return static_cast<float>(fn()); }
    const char* getTypeName() override { return "value"; }
    std::function<int32_t()> fn;
};

// An operand that names a variable.
class VarParam : public CScriptParam {
public:
    explicit VarParam(CScriptVar* v) : var(v) {}
    int32_t getValue() override { return var->getValue(); }
    bool setValue(int32_t value) override { return var->setValue(value); }
    float getFloatValue() override { return var->getFloatValue(); }
    bool isFloat() override { return var->isFloat(); }
    bool isVar() override { return true; }
    CScriptVar* getVar() override { return var; }
    const char* getTypeName() override { return "var"; }
    CScriptVar* var;
};

// An operand that names a variable of the current thread by name (looked up when used).
class NamedVarParam : public CScriptParam {
public:
    explicit NamedVarParam(const char* varName) : name(varName) {}
    CScriptVar* getVar() override
    {
        CScriptThread* thread = CScriptThread::current();
        return thread ? thread->vars.varAt(thread->vars.find(name.c_str(), false)) : nullptr;
    }
    int32_t getValue() override { return getVar() ? getVar()->getValue() : 0; }
    bool setValue(int32_t value) override { return getVar() && getVar()->setValue(value); }
    float getFloatValue() override { return getVar() ? getVar()->getFloatValue() : 0.0f; }
    bool isFloat() override { return getVar() && getVar()->isFloat(); }
    bool isVar() override { return true; }
    const char* getTypeName() override { return "var"; }
    std::string name;
};

inline CScriptParam* named(const char* name)
{
    return new NamedVarParam(name);
}

// The variable of the current thread with the name (references followed), or null.
inline CScriptVar* currentVarPtr(const char* name)
{
    CScriptThread* thread = CScriptThread::current();
    CScriptVar* var = thread ? thread->vars.varAt(thread->vars.find(name, false)) : nullptr;
    return var ? var->getReferencedVar() : nullptr;
}

// The value of a variable of the current thread (0 when there is none).
inline int32_t currentVar(const char* name)
{
    CScriptThread* thread = CScriptThread::current();
    if (!thread)
        return 0;
    CScriptVar* var = thread->vars.varAt(thread->vars.find(name, false));
    return var ? var->getValue() : 0;
}

inline CScriptParam* val(int32_t v)
{
    return new CScriptParamValue(v);
}

inline CScriptParam* fn(std::function<int32_t()> f)
{
    return new FnParam(std::move(f));
}

inline CScriptParam* str(const char* text)
{
    return new CScriptParamString(text, false);
}

// A program assembled line by line into a script.
class Program {
public:
    Program() { script.flags |= CScript::SF_COMPILED; }

    CScriptLine* add(int32_t code, std::vector<CScriptParam*> params = {})
    {
        auto* line = new CScriptLine();
        fill(line, code, std::move(params));
        line->lineIndex = script.lines.count();
        script.lines.add(line);
        return line;
    }
    // A command line: the command's row by name.
    CScriptLine* cmd(const char* name, std::vector<CScriptParam*> params = {})
    {
        return add(script.commands.find(name), std::move(params));
    }
    // A function-call operand of the definition at line index definition.
    CScriptParamScriptLine* callOperand(int32_t definition, std::vector<CScriptParam*> args, bool pfc = false)
    {
        CScriptParamScriptLine* line = pfc ? new CScriptParamPFC() : new CScriptParamScriptLine();
        args.insert(args.begin(), val(definition));
        fill(line, SSC_CALLFUNCTION, std::move(args));
        return line;
    }
    // A function definition: name, then per parameter class name, class index, declared name.
    CScriptLine* function(const char* name, std::vector<std::pair<const char*, const char*>> params)
    {
        std::vector<CScriptParam*> operands{str(name)};
        for (auto& [className, declared] : params) {
            operands.push_back(str(className));
            std::string cls = className;
            operands.push_back(val(script.classes.find(cls.c_str())));
            operands.push_back(str(declared));
        }
        return add(SSC_FUNCTION, operands);
    }
    int32_t next() const { return script.lines.count(); }

    // Adds a command that appends its parameters' values to the log.
    void addLogCommand()
    {
        log.clear();
        s_log = &log;
        script.addCommand("log", logCommand, false);
    }

    CScript script;
    std::vector<int32_t> log;

private:
    void fill(CScriptLine* line, int32_t code, std::vector<CScriptParam*> params)
    {
        line->commandCode = code;
        line->flags |= CScriptLine::LF_COMPILED;
        line->script = &script;
        for (CScriptParam* param : params)
            line->addParam(param);
    }

    static bool logCommand(CScriptVar*, CScript*, CScriptLine* call, int16_t op)
    {
        if (op != SCRIPT_OP_RUN)
            return true;
        for (int32_t i = 0; i < call->getParamCount(); ++i)
            s_log->push_back(call->getParam(i)->getValue());
        return true;
    }
    static inline std::vector<int32_t>* s_log = nullptr;
};

// A performance counter that advances by a fixed step on every read.
class FakeClock {
public:
    explicit FakeClock(int64_t stepTicks = 0)
    {
        step = stepTicks;
        now = 1000000000;
        platform::setCounterSource(read);
        perfCounterInit();
    }
    ~FakeClock()
    {
        platform::setCounterSource(nullptr);
        perfCounterInit();
    }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    static void advanceMs(int64_t ms) { now += ms * 1000000; }
    static inline int64_t step = 0;
    static inline int64_t now = 0;

private:
    static int64_t read()
    {
        now += step;
        return now;
    }
};

}  // namespace zq::test
