#pragma once
// CScript: one script engine. It holds the sources of one script program (its code parts), the
// compiled lines, the tables of commands, classes, labels and defines, the cooperative threads
// that run the program, and the link to a parent script whose tables it reaches when a look-up
// misses in its own (a parent's rows are addressed from the child with negative indexes).
//
// Every operation reports failure by a false result and a text in the last error; none throws.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zqgen_lib/diagnostics/lasterror.h"
#include "zqgen_lib/messaging/eventcaster.h"
#include "zqgen_lib/text/string.h"
#include "zqscript_lib/compiler/scriptdefines.h"
#include "zqscript_lib/compiler/scriptlabels.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/runtime/scriptrunplan.h"
#include "zqscript_lib/runtime/scriptthread.h"
#include "zqscript_lib/values/scriptclasses.h"
#include "zqscript_lib/values/scriptsaveids.h"
#include "zqscript_lib/values/scriptvars.h"

namespace zq {

class _datastream;
class CScriptDebugger;

// One loaded source.
struct CScriptCodePart {
    static constexpr uint16_t PF_DONE = 0x0001;
    // The file name of a part made from direct code (its folder is empty).
    static constexpr const char* DIRECT_NAME = "<direct>";

    // "folder\fileName", as save games and dumps name the part.
    std::string path() const { return folder + "\\" + fileName; }

    std::string fileName;
    std::string folder;
    std::string text;
    // Where the next statement is read (inside text).
    const char* cursor = nullptr;
    // The start of the source line the cursor is on.
    const char* cursorLineStart = nullptr;
    uint16_t partFlags = 0;
    int32_t lineNo = 1;
    int32_t firstLine = 0;
    std::vector<CScriptLine*> linesBySource;
    // The lines of a part read from a compiled script file (a compiled part's lines belong to the
    // script's line list instead).
    std::vector<std::unique_ptr<CScriptLine>> ownedLines;
};

class CScript : public CLastError, public CEventCaster, public CScriptTableLink {
public:
    // flags
    static constexpr uint16_t SF_COMPILED = 0x0001;
    static constexpr uint16_t SF_STARTENTERED = 0x0002;
    static constexpr uint16_t SF_ALLPARENTVARS = 0x0004;
    static constexpr uint16_t SF_VERBOSE = 0x0100;
    static constexpr uint16_t SF_SWITCHPENDING = 0x1000;
    static constexpr uint16_t SF_CLASSBLOCK = 0x2000;
    static constexpr uint16_t SF_BLOCKEXPECTED = 0x4000;
    static constexpr uint16_t SF_FUNCTIONDEFINED = 0x8000;

    // runState
    static constexpr int16_t RS_RUNNING = 1;
    static constexpr int16_t RS_PAUSED = 2;
    static constexpr int16_t RS_STEP = 3;
    static constexpr int16_t RS_CONTINUE = 4;

    explicit CScript(uint16_t flags = 0);
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;
    ~CScript() override;

    // Save-game state: the records of the parent chain (topmost first), then this script's
    // scheduler values, code parts, lock queue, threads and loose variables. loadState expects
    // the same sources compiled; false (after the report) when the record does not fit them or
    // is damaged.
    virtual bool saveState(_datastream& stream);
    // The same; without sourceTimes the code parts' file times are written as 0 (they tell the
    // installation, not the state: the game's state hash leaves them out).
    bool saveState(_datastream& stream, bool sourceTimes);
    virtual bool loadState(_datastream& stream);
    // A developer's report: 1 the code parts, 2 the threads, 3 every thread's variable stack
    // (each after the parent chain's, topmost first), 0 all three; empty for other selectors.
    // Progress texts go out on message channel 10 while it is made.
    virtual _string dumpDebugInfo(int16_t selector);

    // Compiled script files. writeCompiledPart: false with the last error when the file cannot be
    // written. readCompiledPart: a new part whose lines are numbered from this script's line
    // count, not added to the script; null with the last error when the file cannot be read or
    // is no valid compiled part.
    bool writeCompiledPart(const CScriptCodePart& part, const char* path);
    std::unique_ptr<CScriptCodePart> readCompiledPart(const char* path);

    void reset();
    void clear();
    // Compiles the loaded code parts into lines; false with the messages in the last error.
    bool compile();
    bool loadFile(const char* fileName);
    bool resetAndLoadFile(const char* fileName);
    bool setDirectCode(const char* text);
    void addCodePart(const char* path, const char* text);
    void addIncludeFolder(const char* folder);
    CScriptCodePart* currentCodePart() const;
    void dropCurrentCodePart();
    void setThreadValues(int32_t value1, int32_t value2);
    bool addCommand(const char* name, ScriptCommandCallback callback, bool floatResult);
    bool addClass(const char* name, ScriptMembersInit membersInit, ScriptVarFactory factory, uint32_t classFlags);
    // Appends the array class "array.<element class name>" and registers its array methods.
    bool addArrayClass(int32_t elementClass, ScriptVarFactory factory, const char* arrayClassName = nullptr);
    void addLockQueueEntry(int32_t threadId, int32_t lockValue);
    void dropLockQueueEntries(uint32_t threadId);
    // True when the first lock-queue entry with the lock value belongs to the thread.
    bool holdsLock(int32_t threadId, int32_t lockValue) const;
    // Removes the thread's last lock-queue entry.
    void releaseLock(int32_t threadId);

    // Starting and running. start makes the main thread; run drives the script to its end in
    // passes of RUN_PASS_MS; process runs one pass of the frame time. Results: 0, 256 (runtime
    // error, or run could not start), 4096 (process: the main thread ended and is alone).
    static constexpr int32_t RUN_PASS_MS = 5000;
    bool start(const char* startLabelName);
    int32_t run(const char* startLabelName);
    int32_t process(int32_t elapsedMs);
    // Adds to runTimeMs, wrapping like a millisecond clock.
    void advanceRunTime(int32_t ms);
    void setPaused(bool pause, bool withParents);
    bool isRunning() const;
    bool addLabel(const char* name, int32_t line) { return labels.add(name, line, CScriptLabelRow::KIND_LABEL); }

    // Runs this script in the context of a thread of the parent script (null: no parent).
    void setParentThread(CScriptThread* thread);
    CScript* getParentScript() const { return parentThread ? parentThread->script : nullptr; }

    const CScriptTableLink* parentTables() const override { return getParentScript(); }
    const CScriptCommandSet& commandTable() const override { return commands; }
    const CScriptClasses& classTable() const override { return classes; }
    const CScriptDefines& defineTable() const override { return defines; }
    const CScriptLabels& labelTable() const override { return labels; }
    const CScriptLines& lineTable() const override { return lines; }
    int32_t lineTableCount() const override { return lines.count(); }
    CScriptVars* compileScope() const override { return compileVars; }

    CScriptLines lines{this};
    CScriptCommandSet commands{this};
    CScriptClasses classes{this};
    CScriptLabels labels{this};
    CScriptDefines defines{this};
    CScriptDefines predefines{this};
    CScriptThreads threads{this};
    int16_t openBlocks = 0;
    int16_t savedRunState = 0;
    int16_t runState = 0;
    int16_t maxErrors = 30;
    CScriptVars* compileVars = nullptr;
    float timeBudgetMs = 2.0f;
    float timeFactor = 1.0f;
    int32_t startLabel = -1;
    int32_t rotationStart = 0;
    int32_t scriptValue1 = 3;
    int32_t scriptValue2 = -1;
    int32_t slotPeriodMs = 2000;
    int32_t slotCount = 8;
    int32_t runTimeMs = 0;
    // Per compiled line: the start of its source text inside its code part.
    std::vector<const char*> lineTexts;
    std::vector<std::string> includeFolders;
    CScriptThread* runningThread = nullptr;
    CScriptThread* parentThread = nullptr;
    uint16_t flags;
    CScriptThread* callerThread = nullptr;
    std::vector<std::pair<int32_t, int32_t>> lockQueue;
    CScriptDebugger* debugger = nullptr;
    std::vector<std::unique_ptr<CScriptCodePart>> codeParts;
    // The lines decoded for the threads' line loop (rebuilt when the lines change).
    CScriptRunPlan runPlan;

private:
    void registerBuiltins();
    bool loadStateRecord(_datastream& stream, CScript* parent);
    void dropLoadedThreads();
    bool loadCodeParts(_datastream& stream);
    bool loadLooseVars(_datastream& stream, ScriptIdentityMap& map, std::vector<CScriptVar*>& loose);
    void bindReferences(const ScriptIdentityMap& map, std::vector<CScriptVar*>& loose);
};

}  // namespace zq
