#pragma once
// CScriptLine: one compiled statement, and the call record handed to every command callback: the
// callback reads its operands (the call's arguments), writes its result word and, on failure, its
// error text. CScriptLines: the compiled lines of one script.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zqgen_lib/diagnostics/lasterror.h"
#include "zqscript_lib/program/scriptdirectoperation.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/support/scripttablelink.h"
#include "zqscript_lib/values/scriptvars.h"

namespace zq {

class CScript;
class CScriptLabels;
class CScriptParamVar;
class CScriptVars;
struct CScriptCodePart;

// Statement codes; any other command code is a command row index.
enum : int32_t {
    SSC_NOP = 0x10000000,
    SSC_VARDEF = 0x10000001,
    SSC_EXPRESSION = 0x10000002,
    SSC_BLOCKOPEN = 0x10000003,
    SSC_BLOCKOPEN_FUNCTION = 0x10000004,
    SSC_BLOCKCLOSE = 0x10000005,
    SSC_INCLUDE = 0x10000006,
    SSC_DEFINE = 0x10000007,
    SSC_VDEFINE = 0x10000008,
    SSC_SKIPIF = 0x10000009,
    SSC_BREAKPOINT = 0x1000000A,
    SSC_IF = 0x10000010,
    SSC_ELSE = 0x10000011,
    SSC_WHILE = 0x10000012,
    SSC_FOR = 0x10000013,
    SSC_FUNCTION = 0x10000015,
    SSC_CALLFUNCTION = 0x10000016,
    SSC_END = 0x10000017,
    SSC_SWITCH = 0x10000018,
    SSC_CASE = 0x10000019,
    SSC_BREAK = 0x1000001A,
    SSC_ATONCE = 0x1000001B,
    SSC_PROTOTYPE = 0x1000001C,
    SSC_CALLFUNCTIONPROTOTYPE = 0x1000001D,
    SSC_RETURN = 0x1000001E,
    SSC_CLASS = 0x1000001F,
    SSC_LOCK = 0x10000020,
    SSC_CONTINUE = 0x10000021,
    SSC_SKIP = 0x10000030,
};

class CScriptLine : public CLastError {
public:
    // flags
    static constexpr uint16_t LF_SEVERE = 0x0001;
    static constexpr uint16_t LF_FLOAT = 0x0002;
    static constexpr uint16_t LF_BREAKPOINT = 0x000C;
    // The breakpoint kinds: for the debugger's selected thread only, for every thread.
    static constexpr uint16_t LF_BREAK_SELECTED = 0x0004;
    static constexpr uint16_t LF_BREAK_ALL = 0x0008;
    static constexpr uint16_t LF_CALL = 0x0010;
    static constexpr uint16_t LF_CALLS = 0x0020;
    static constexpr uint16_t LF_YIELD = 0x0040;
    static constexpr uint16_t LF_PASS1 = 0x1000;
    static constexpr uint16_t LF_COMPILED = 0x8000;

    CScriptLine() = default;
    CScriptLine(const CScriptLine&) = delete;
    CScriptLine& operator=(const CScriptLine&) = delete;
    ~CScriptLine() override;

    // The first compile pass: recognises the statement (at most 4000 characters), substitutes
    // defines and builds the operands, resolving variable names in the compile-time scope.
    bool compile_pass1(const char* text, int32_t sourceLineIndex, CScript* owner, CScriptVars* scope);
    // The second compile pass: block structure, compile-time scope, labels, defines, includes and
    // class definitions; then stamps the line with its index, script, code part and source line.
    bool compile_pass2(CScript* owner, CScriptVars* scope, int32_t index, CScriptCodePart* part,
                       int32_t sourceLineIndex);
    // Late binding: lets the operands resolve themselves, then turns a call of a prototype into a
    // call of the function defined later (raises a library error when there is none).
    bool resolve(CScriptLabels* labels);

    int32_t getParamCount() const { return static_cast<int32_t>(params.size()); }
    CScriptParam* getParam(int32_t index) const
    {
        return (index >= 0 && index < getParamCount()) ? params[index] : nullptr;
    }
    // The line takes ownership.
    void addParam(CScriptParam* param)
    {
        params.push_back(param);
        operandsChanged();
    }
    // Replaces operand index (the old one is deleted).
    void replaceParam(int32_t index, CScriptParam* param);
    void removeLastParam();
    // Lets every operand (and the receiver) reset itself, as their reset() would.
    void resetParams()
    {
        if (resetState == RESET_NOTHING)
            return;
        if (resetState == RESET_UNPLANNED)
            planReset();
        for (bool* flag : resetPlan.flags)
            *flag = false;
        for (CScriptParam* param : resetPlan.others)
            param->reset();
    }
    // The reset plan (made on first use): the cached-value flags resetParams clears and the
    // operands it lets reset themselves.
    const CScriptParam::ResetList& getResetPlan()
    {
        if (resetState == RESET_UNPLANNED)
            planReset();
        return resetPlan;
    }
    bool isFloatResult() const { return (flags & LF_FLOAT) != 0; }
    bool isCommandCall() const { return commandCode < SSC_NOP || commandCode > SSC_SKIP; }

    void setResult(int32_t value) { result.i = value; }
    void setFloatResult(float value) { result.f = value; }
    int32_t getResult() const { return result.i; }
    float getFloatResult() const { return result.f; }

    int32_t lineIndex = 0;
    CScriptCodePart* codePart = nullptr;
    int32_t sourceLine = -1;
    uint16_t flags = 0;
    std::vector<CScriptParam*> params;
    int32_t commandCode = -1;
    CScriptParamVar* receiver = nullptr;
    CScript* script = nullptr;
    // Run side: on a block-open line, the distance to its matching block close once it has been
    // looked up (0: not yet).
    int32_t blockSpan = 0;

    // A parameter of a function definition line as a call takes it: the declared name without
    // "&" and "[]", whether it is passed by reference, and its class operand (3k + 2).
    struct CallParam {
        std::string name;
        bool byReference = false;
        CScriptParam* classOperand = nullptr;
        // The name zero-padded for a stack entry, when it is short enough to be kept there
        // (see CScriptVars::pushLocalShort).
        bool shortName = false;
        char paddedName[CScriptVars::SHORT_NAME] = {};
        // The class operand is a literal: its value, read once.
        bool classKnown = false;
        int32_t classIndex = 0;
        // Run side: how the class table in classTable (while it ends at classTableEnd) makes a
        // variable of the known class: one of the kinds below, 0 not yet looked up.
        enum : uint8_t { MAKE_UNKNOWN, MAKE_INT, MAKE_FLOAT, MAKE_BY_CLASS };
        mutable uint8_t make = MAKE_UNKNOWN;
        mutable const void* classTable = nullptr;
        mutable int32_t classTableEnd = 0;
    };
    // Run side: on a function definition line, its parameters (read from the operands on the
    // first call).
    const std::vector<CallParam>& getCallParams() { return callParamsKnown ? callParams : planCallParams(); }
    // Whether no two parameters of the definition share a name (valid after getCallParams).
    bool callParamsDistinct() const { return callParamNamesDistinct; }
    // An operand of a call line as the call reads it: a variable reference (var), or a number
    // written in the call (literal, its value read once).
    struct CallArg {
        CScriptParamVar* var = nullptr;
        bool literal = false;
        bool literalFloat = false;
        union {
            int32_t literalInt = 0;
            float literalFloatValue;
        };
    };
    // Run side: on a call line, what its operands are, found once instead of on every call.
    const std::vector<CallArg>& getCallArgVars() { return callArgVarsKnown ? callArgVars : planCallArgVars(); }
    // Run side: on a call line, the call as the runtime set it up last (see scriptCallFunction):
    // the definition it reached and, for every parameter, how its argument is read and how the
    // parameter is made. Current while the stamp of the script's tables (its lines and class
    // table unchanged since) and the thread's line base are those it was made for. Only a
    // definition whose parameter names are distinct and short enough for their entries has one.
    struct CallStep {
        // How the argument is read: none given, a number written in the call, a variable without
        // access path on the running stack, or through the operand.
        enum : uint8_t { READ_NONE, READ_INT, READ_FLOAT, READ_STACK, READ_OPERAND };
        // How the parameter is made: a plain int or float by value, a reference, or by the
        // general steps (any other class, a class operand that is no literal).
        enum : uint8_t { MAKE_INT, MAKE_FLOAT, MAKE_REF, MAKE_GENERAL };
        uint8_t read = READ_NONE;
        uint8_t make = MAKE_GENERAL;
        // The common pairs of the two, read and made in one step into the frame's cell (see
        // CScriptVars::pushCellFrame): a number written in the call for an int or float parameter
        // (its value as the parameter takes it in literalCell); a plain int or float variable on
        // the running stack, read as the operand reads it (an int, a float) for an int or float
        // parameter; a variable on the running stack for a reference; an expression that reads
        // nothing but literals and plain variables and writes nothing, for an int or float
        // parameter, its value taken before the frame is made (DIRECT_NONE: any other pair).
        enum : uint8_t {
            DIRECT_NONE,
            DIRECT_LITERAL_INT,
            DIRECT_LITERAL_FLOAT,
            DIRECT_INT_TO_INT,
            DIRECT_INT_TO_FLOAT,
            DIRECT_FLOAT_TO_INT,
            DIRECT_FLOAT_TO_FLOAT,
            DIRECT_STACK_REF,
            DIRECT_EXPRESSION,
            // An expression that is one operation on plain variables (see CallPlan::operations),
            // read into its cell as the frame is made; where the read must ask the expression, the call
            // takes the general steps with the values read there.
            DIRECT_OPERATION
        };
        uint8_t direct = DIRECT_NONE;
        // READ_STACK: whether the operand reads a float.
        bool stackFloat = false;
        union {
            int32_t literalInt = 0;
            float literalFloat;
            int32_t stackPosition;
        };
        // DIRECT_LITERAL: the cell's value; any other direct pair: where its variable lies.
        CScriptVars::FrameValue literalCell{};
        CScriptVars::StoredPlace stackPlace;
        // MAKE_INT and MAKE_FLOAT: the class index the parameter takes.
        int32_t classIndex = 0;
        // The argument's operand and what it is (in getCallArgVars; READ_NONE: none).
        CScriptParam* argument = nullptr;
        const CallArg* decoded = nullptr;
    };
    struct CallPlan {
        // A call of more parameters takes the general steps.
        static constexpr size_t MAX_PARAMETERS = 8;
        static_assert(MAX_PARAMETERS <= CScriptVars::MAX_FRAME_CELLS, "a planned call's frame is pushed at once");
        // The stamp of the script's tables (see CScriptTableLink::stamp) and the thread's line
        // base it was made for.
        uint64_t tableStamp = 0;
        int32_t lineBase = 0;
        CScriptLine* definition = nullptr;
        int32_t definitionIndex = 0;
        // Whether every step is one of the direct pairs, and whether one of them is an
        // expression's.
        bool direct = false;
        bool evaluates = false;
        // Run side: a call by the direct steps found an argument that is not what they expect (a
        // reference to a block marker, a plain variable of the other kind) or no room: its calls take the general steps
        // from then on.
        mutable bool directRefused = false;
        // Whether every argument is a number, a variable at a top-level position or an expression
        // that reads such variables alone and cannot fail.
        bool topLevelReads = false;
        std::vector<CallStep> steps;
        int32_t paramCount = 0;  // steps.size()
        // Each parameter's entry (its name as the stack entry keeps it, see CallParam) and, for a
        // direct step, the cell made for it: the frame's fixed shape.
        CScriptVars::FrameSlot slots[MAX_PARAMETERS];
        // For each DIRECT_OPERATION step, its expression decoded.
        ScriptDirectOperation operations[MAX_PARAMETERS];
    };
    CallPlan* getCallPlan() const { return callPlan.get(); }
    // An empty plan in place of the old one.
    CallPlan& newCallPlan()
    {
        callPlan = std::make_unique<CallPlan>();
        return *callPlan;
    }
    // Run side: set on a block's closing line once it closed a function's frame; the close tries
    // the frame's own steps first from then on (a hint only: the marker decides).
    bool closesFrame = false;
    // The embedded lines ("line" operands) among the operands and the receiver, in visiting
    // order.
    const std::vector<CScriptParam*>& getEmbeddedLines()
    {
        if (resetState == RESET_UNPLANNED)
            planReset();
        return embeddedLines;
    }
    // The function calls among the embedded lines, in the same order (planned with them): a line
    // without any runs as it stands.
    const std::vector<CScriptParam*>& getEmbeddedCalls()
    {
        if (resetState == RESET_UNPLANNED)
            planReset();
        return embeddedCalls;
    }

private:
    // What is derived from the operands is made again on next use.
    void operandsChanged()
    {
        resetState = RESET_UNPLANNED;
        callParamsKnown = false;
        callArgVarsKnown = false;
        callPlan.reset();
    }
    void planReset();
    const std::vector<CallParam>& planCallParams();
    const std::vector<CallArg>& planCallArgVars();

    union {
        int32_t i;
        float f;
    } result{0};
    CScriptParam::ResetList resetPlan;
    // Whether the reset plan is made, and whether it has anything to do (most block and jump
    // lines have nothing to reset).
    enum : uint8_t { RESET_UNPLANNED, RESET_NOTHING, RESET_PLANNED };
    uint8_t resetState = RESET_UNPLANNED;
    std::vector<CScriptParam*> embeddedLines;  // planned together with the reset
    std::vector<CScriptParam*> embeddedCalls;
    std::vector<CallParam> callParams;
    std::vector<CallArg> callArgVars;
    std::unique_ptr<CallPlan> callPlan;
    bool callParamsKnown = false;
    bool callParamNamesDistinct = false;
    bool callArgVarsKnown = false;
};

class CScriptLines {
public:
    explicit CScriptLines(const CScriptTableLink* owner) : owner(owner) {}
    CScriptLines(const CScriptLines&) = delete;
    CScriptLines& operator=(const CScriptLines&) = delete;
    virtual ~CScriptLines() { clear(); }

    int32_t count() const { return static_cast<int32_t>(lines.size()); }
    // Negative indexes address the parent chain's lines; null outside.
    CScriptLine* getLine(int32_t index) const
    {
        if (index >= 0 && index < count())
            return lines[index].get();
        return getLineOutside(index);
    }
    void add(CScriptLine* line)
    {
        lines.emplace_back(line);
        changed();
    }
    void clear()
    {
        lines.clear();
        changed();
    }
    // Counts every add and clear: what is derived from the lines is current while it is unchanged.
    uint32_t changes() const { return changeCount; }
    // Resolves every line (see CScriptLine::resolve); each failure is appended to the script's last
    // error, and the other lines are still resolved. True when no line failed.
    bool resolveAll(CScript* target);

private:
    CScriptLine* getLineOutside(int32_t index) const;
    void changed()
    {
        ++changeCount;
        if (owner)
            owner->tablesChanged();
    }

    const CScriptTableLink* owner;
    std::vector<std::unique_ptr<CScriptLine>> lines;
    uint32_t changeCount = 0;
};

}  // namespace zq
