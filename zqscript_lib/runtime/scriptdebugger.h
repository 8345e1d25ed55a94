#pragma once
// CScriptDebugger: the engine side of the script debugger. It names the script being debugged and
// the thread the developer follows, keeps the run-to line for stepping, makes the stops the
// thread step asks it for, and fills the records the debugger windows show.
//
// Breakpoints are two bits of each compiled line: kind 1 stops only the selected thread, kind 2
// every thread. Stops happen while the script runs (run state 1); the actions below set the run
// state and the run-to line for what follows a stop.

#include <cstdint>
#include <string>

#include "zqscript_lib/values/scriptvar.h"

namespace zq {

class CScript;
class CScriptLine;
class CScriptThread;
struct CScriptCodePart;

// What the variables window shows of one stack entry.
struct CScriptDebugVarRecord {
    std::string name;
    bool isReference = false;
    std::string typeName;
    // The flags of the variable a reference stands for.
    uint16_t varFlags = 0;
    std::string value;
};

// What the threads window shows of one thread.
struct CScriptDebugThreadRecord {
    std::string name;
    uint32_t threadId = 0;
    uint32_t flags = 0;
    int32_t sleepMs = 0;
    float priorityFactor = 1.0f;
    bool isRunningNow = false;
    CScriptThread* thread = nullptr;
    std::string status;
};

class CScriptDebugger {
public:
    static constexpr int32_t BREAK_SELECTED = 1;
    static constexpr int32_t BREAK_ALL = 2;

    explicit CScriptDebugger(CScript* debugged) : script(debugged) {}
    CScriptDebugger(const CScriptDebugger&) = delete;
    CScriptDebugger& operator=(const CScriptDebugger&) = delete;
    virtual ~CScriptDebugger() = default;

    // Called by the thread step before the line runs: true when the thread stops there (the run
    // state becomes paused, the thread becomes the selected one and the stop flag is set). In the
    // continue state the line runs and the script runs on.
    bool stopsBefore(CScriptThread& thread, const CScriptLine& line);

    // The thread with the selected id (searched up the parent chain), or null.
    CScriptThread* selectedThread() const;
    // Run-to line at the line after the innermost call of the selected thread; false (and no
    // run-to line) when there is no thread or no call frame.
    bool setStepOutLine();
    // Run-to line at the selected thread's next line; false (and no run-to line) without thread.
    bool setStepOverLine();
    // The source line number of the selected thread's current line, or -1; its code part or null.
    int32_t currentSourceLine() const;
    CScriptCodePart* currentCodePart() const;
    // Threads counted over the parent chain (topmost parent's first), then the script's own.
    CScriptThread* threadAt(int32_t position) const;
    // The compiled line covering the source line (numbered from 1) of the part, or null.
    static CScriptLine* lineBySourceLine(const CScriptCodePart& part, int32_t sourceLine);
    // The breakpoint kind of a line (0: none); toggling kind k removes it when the line has kind
    // k, else gives the line kind k.
    static int32_t breakpointKind(const CScriptLine& line);
    static void toggleBreakpoint(CScriptLine& line, int32_t kind);

    // The stack entry at the position of the selected thread; false when out of range.
    bool getVarRecord(int32_t position, CScriptDebugVarRecord& record) const;
    // The thread at the overall position; false when out of range.
    bool getThreadRecord(int32_t position, CScriptDebugThreadRecord& record) const;
    // Reads and clears the stop flag.
    bool takeStopFlag();

    // The actions after a stop.
    void continueRun();
    void singleStep();
    void stepOver();
    void stepOut();

    CScript* script;
    int32_t selectedThreadId = -1;
    int32_t runToLine = SCRIPT_NONE;
    uint8_t stopFlag = 0;
    // The break time in milliseconds the developer set (dbgsetbreakMs): a thread that has run this
    // long in one slice without giving the pass back (an endless loop in an atonce block, say)
    // stops before its next line as at a breakpoint and becomes the selected one; 0: no break time.
    int32_t breakMs = 0;

    // A thread starts a slice: its break time counts from now.
    void beginSlice();

private:
    void stop(CScriptThread& thread);

    int32_t m_sliceStartMs = 0;
};

}  // namespace zq
