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

#include "zqscript_lib/scriptvars.h"

namespace zq {

class CScript;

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

    CScriptThread(CScript* owner, const char* threadName);
    CScriptThread(const CScriptThread&) = delete;
    CScriptThread& operator=(const CScriptThread&) = delete;
    virtual ~CScriptThread();

    // The thread whose line runs now, or null (while compiling, or outside any run).
    static CScriptThread* current() { return s_current; }
    static void setCurrent(CScriptThread* thread) { s_current = thread; }
    // Makes the thread current and keeps the previous one for popCurrent.
    static void pushCurrent(CScriptThread* thread);
    static void popCurrent();
    // The next id of the process-wide counter (starts at 10).
    static uint32_t nextId();
    // Raises the counter past an id a saved thread brings back.
    static void reserveId(uint32_t id);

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
    static inline CScriptThread* s_current = nullptr;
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

private:
    CScript* script;
    std::vector<std::unique_ptr<CScriptThread>> threads;
};

}  // namespace zq
