#pragma once
// CScriptThread: one cooperative script thread with its line position and variable stack.
// CScriptThreads: the threads of one script engine.
//
// Script threads are not system threads: every engine runs its threads on the main thread. The
// process-wide current thread is the thread whose line runs now; commands called without a
// receiver act on it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zqscript_lib/runtime/scriptexecute.h"
#include "zqscript_lib/values/scriptvars.h"

namespace zq {

class CScript;
class CScriptLine;
class _datastream;
struct ScriptPlanEntry;


class CScriptThread {
public:
    // flags
    static constexpr uint32_t TF_RUNNING = 0x01;
    static constexpr uint32_t TF_JUMPED = 0x02;
    static constexpr uint32_t TF_ENDED = 0x04;
    static constexpr uint32_t TF_LOOPRETURN = 0x08;
    static constexpr uint32_t TF_UNFREEZABLE = 0x10;
    static constexpr uint32_t TF_LINE = 0x20;
    static constexpr uint32_t TF_LOCKWAIT = 0x40;
    static constexpr uint32_t TF_SKIP = 0x80;
    // Runs a called function (thread::create): ends when it returns to block depth 0.
    static constexpr uint32_t TF_CALLED = 0x100;

    CScriptThread(CScript* owner, const char* threadName);
    CScriptThread(const CScriptThread&) = delete;
    CScriptThread& operator=(const CScriptThread&) = delete;
    virtual ~CScriptThread();

    // The thread whose line runs now, or null (while compiling, or outside any run).
    static CScriptThread* current() { return s_current; }
    static void setCurrent(CScriptThread* thread)
    {
        s_current = thread;
        CScriptVars::setRunning(thread ? &thread->vars : nullptr);
    }
    // Makes the thread current and keeps the previous one for popCurrent.
    static void pushCurrent(CScriptThread* thread);
    static void popCurrent();
    // The next id of the process-wide counter (starts at 10).
    static uint32_t nextId();
    // Raises the counter past an id a saved thread brings back.
    static void reserveId(uint32_t id);
    // The counter as it stands, and putting it back there: a test that runs a script twice gives
    // both runs the same ids.
    static uint32_t idCounter();
    static void restoreIdCounter(uint32_t next);
    // The number of lines executed by every thread of the process.
    static uint64_t executedLines() { return s_executedLines; }
    // The map name the runtime-error dialog shows (the game sets it when a map is loaded).
    static void setMapName(const char* mapName);
    // Where the runtime-error dialog's text is logged (the crash log unless replaced; null
    // restores it).
    using CrashLogWriter = bool (*)(const char* text);
    static void setCrashLogWriter(CrashLogWriter writer);

    // The most lines one slice runs.
    static constexpr int32_t MAX_LINES_PER_SLICE = 5000000;
    // With on, a slice hands every line to step() instead of running the simple ones itself (the
    // results are the same; tests compare both ways).
    static void setStepEveryLine(bool on) { s_stepEveryLine = on; }
    // With lines > 0, every slice ends after at most that many lines and never looks at the clock
    // (tests: slices that end at every line of a loop, also where loops run whole passes); 0 turns
    // it off.
    static void setSliceLines(int32_t lines) { s_sliceLines = lines; }
    // With off, calls of plain functions run their bodies line by line instead of as their
    // programs (see CScriptBodyPrograms; the results are the same, tests compare both ways).
    static void setBodyPrograms(bool on) { s_bodyPrograms = on; }
    // With off, a loop's call never leaves its frame on the stack for the next pass (see
    // ScriptLoopKernel::holdsFrame; the results are the same, the benchmarks compare both ways).
    static void setStayingFrames(bool on) { s_stayingFrames = on; }
    // The loop passes run whole since the start of the process (see ScriptLoopKernel).
    static uint64_t loopKernelPasses() { return s_kernelPasses; }
    // Of those, the passes run as one typed program (see CScriptLoopProgram).
    static uint64_t loopProgramPasses() { return s_programPasses; }
    // Of the calls those passes made, the ones made into the frame the call before left on the
    // stack (see ScriptLoopKernel::holdsFrame).
    static uint64_t callsInStayingFrames() { return s_stayingFrameCalls; }

    // Runs lines until the deadline (performance-counter ticks since its start; 0 = none) or
    // another stop condition; the last line result.
    int32_t runSlice(uint64_t deadline);
    // Runs the line at lineIndex once; the line result.
    int32_t step();
    // Sets lineIndex and the jumped flag when index is a line of the script.
    bool jumpTo(int32_t index);
    bool jumpToNext() { return jumpTo(lineIndex + 1); }
    CScriptLine* currentLine() const;
    CScriptLine* nextLine() const;
    void setLineBase(int32_t index);
    // Ends the thread: removed at the end of the scheduling pass (the main thread stays).
    void end() { flags = (flags | TF_ENDED) & ~TF_RUNNING; }
    bool isRunning() const { return (flags & TF_RUNNING) != 0; }
    bool isAwake() const { return sleepMs == 0; }

    // The thread record with its variable stack; load fails (false) on a damaged record.
    virtual bool save(_datastream& stream);
    virtual bool load(_datastream& stream);

    std::string name;
    int32_t scriptValue1 = 3;
    int32_t scriptValue2 = -1;
    uint32_t flags = TF_RUNNING;
    int32_t sleepMs = 0;
    int32_t lineIndex = 0;
    int32_t lineBase = 0;
    uint32_t threadId;
    CScript* script;
    CScriptVars vars;
    int16_t blockDepth = 0;
    int16_t atonceDepth = 0;
    float priorityFactor = 1.0f;

private:
    // The slice's line loop: runs lines until the slice ends; the slice's result.
    int32_t runLines(uint64_t deadline, int32_t lineLimit);
    // Runs a line of the run plan as step() would run it, up to its result; with wholeLoops, a
    // loop line whose passes can run whole gives LOOP_RUNS_WHOLE after the step's start instead.
    static constexpr int32_t LOOP_RUNS_WHOLE = -2;
    // With wholeLoops, a call line whose function's first line declares locals (see
    // ScriptPlanEntry::calleeLocals) gives CALL_ENTERED for done.
    static constexpr int32_t CALL_ENTERED = -3;
    int32_t runPlanned(const ScriptPlanEntry& entry, bool wholeLoops);
    // Case lines of a switch over literal cases: the switch's value, whether the case line
    // matches it, and the case lines from this one to the first that matches run at once
    // (countdown: the lines the grant has left, at least 2; lowered by those run beyond one).
    int32_t switchValue() const;
    bool caseMatches(const ScriptPlanEntry& entry);
    // The same for the value of the innermost block given.
    bool caseMatches(const ScriptPlanEntry& entry, int32_t value);
    int32_t runCases(const ScriptPlanEntry& entry, int32_t& countdown);
    // After the call line of the entry (see ScriptPlanEntry::calleeLocals) ran through and entered
    // its function with a new frame, while the grant has more than two lines left: the function's
    // first line runs at once, its locals pushed as cells above the parameters without looking for
    // their names, and the call line counts as run. The thread stands as after that line's run,
    // before its end. Nothing changes where the call did not enter that body or the locals do not
    // go on the stack that way.
    void declareCalleeLocals(const ScriptPlanEntry& call, int32_t& countdown);
    // Runs whole passes of the loop at lineIndex (its plan entry has a kernel) while the countdown
    // of granted lines covers more than a pass, each pass counted as its lines count one by one;
    // KERNEL_RAN when it stopped back at the loop line or left the loop. A line that throws, gives
    // a result other than done or leaves an embedded command error stops it there: the thread is
    // left as running the lines one by one leaves it after that line's run and before the line's
    // end (lineIndex: that line, or, for an if whose condition's command failed, the line its
    // jump went to, the if itself in kernelStopLine), and the result is the line's (what it threw
    // is thrown on).
    // Plain: the kernel is plain() (made for it, without the steps it does not need);
    // ValuesInPass: its blockValuesInPass.
    static constexpr int32_t KERNEL_RAN = -1;
    template <bool Plain, bool ValuesInPass>
    int32_t runLoopKernel(const ScriptPlanEntry* entries, int32_t& countdown);
    int32_t kernelStopLine = -1;
    // The same for a loop whose body holds loops (its kernel is nested): its passes, with those of
    // the loops inside, run as its loop program. Where the program stops (a pass would not fit
    // the grant at a loop line inside the body, or a line cannot go on), the thread is left as the
    // lines one by one leave it before that line, and the line loop goes on there: KERNEL_RAN.
    // LOOP_LINE_ALONE when nothing ran (no program, or it stopped at once): the loop line runs on
    // its own.
    static constexpr int32_t LOOP_LINE_ALONE = -4;
    int32_t runNestedLoop(const ScriptPlanEntry* entries, int32_t& countdown);
    // After the call line at callLine ran and entered its function, while the grant has more than
    // two lines left: the call tree runs as the plain function bodies' programs when it can (see
    // CScriptBodyPrograms), the call line's end and the lines run taken off the countdown; true
    // when it ran (the thread stands before its next line), false with nothing changed.
    bool runBodyTree(const ScriptPlanEntry* entries, uint32_t planned, int32_t callLine, int32_t& countdown);
    // The end of a step: moves to the next line unless the line jumped, ends the thread when it
    // left its last block, notes a runtime error; the result.
    int32_t finishStep(CScriptLine* line, int32_t startIndex, int32_t result);
    // Whether the thread ends once it has left its last block: the script entered at its start
    // label, or the thread runs a called function (made by thread::create) and ends when it has
    // returned from it, instead of running the top-level code after its creation point.
    bool endsAtTop() const;
    // Runs the line (or the script-function call inside its operands that has not run yet).
    int32_t executeLineOrPendingCall(CScriptLine* line);
    // The runtime-error dialog; 0 (step over the line) or 256.
    int32_t offerErrorDialog(CScriptLine* line, const char* exceptionText, bool libraryException);

    class TryBracket;

    static inline CScriptThread* s_current = nullptr;
    static inline uint64_t s_executedLines = 0;
    // True while runSlice runs lines (its try bracket is open).
    static inline bool s_inSlice = false;
    static inline bool s_stepEveryLine = false;
    static inline int32_t s_sliceLines = 0;
    static inline bool s_bodyPrograms = true;
    static inline bool s_stayingFrames = true;
    static inline uint64_t s_kernelPasses = 0;
    static inline uint64_t s_programPasses = 0;
    static inline uint64_t s_stayingFrameCalls = 0;
};

class CScriptThreads {
public:
    explicit CScriptThreads(CScript* owner) : script(owner) {}
    CScriptThreads(const CScriptThreads&) = delete;
    CScriptThreads& operator=(const CScriptThreads&) = delete;
    virtual ~CScriptThreads() { clear(); }

    CScriptThread* create(const char* name);
    // In this list, then up the parent chain; null when no script of the chain has it.
    CScriptThread* findById(uint32_t threadId) const;
    int32_t count() const { return static_cast<int32_t>(threads.size()); }
    CScriptThread* at(int32_t position) const
    {
        return (position >= 0 && position < count()) ? threads[position].get() : nullptr;
    }
    void clear();
    // Removes the thread at the position (the main thread at 0 only stops running).
    bool removeAt(int32_t position);
    // One scheduling pass: 0, or 256 when a thread stopped with a runtime error.
    int32_t process(int32_t elapsedMs);

private:
    CScript* script;
    std::vector<std::unique_ptr<CScriptThread>> threads;
};

}  // namespace zq
