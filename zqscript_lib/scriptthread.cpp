/*
 * Runs a script thread's lifetime and tracks which thread is current, and manages the list of
 * threads a script owns. pushCurrent and popCurrent must be paired, because each push saves the
 * replaced thread on one stack shared by all scripts. New ids come from a single program-wide
 * counter, and findById searches a script's own list first, then its parents' lists.
 */
#include "zqscript_lib/scriptthread.h"

#include "zqscript_lib/script.h"

namespace zq {

namespace {
uint32_t g_nextThreadId = 10;
std::vector<CScriptThread*> g_savedCurrent;
}  // namespace

CScriptThread::CScriptThread(CScript* owner, const char* threadName)
    : name(threadName ? threadName : ""), threadId(nextId()), script(owner), vars(this)
{
    if (script) {
        scriptValue1 = script->scriptValue1;
        scriptValue2 = script->scriptValue2;
    }
}

CScriptThread::~CScriptThread()
{
    vars.clear();
    if (s_current == this)
        s_current = nullptr;
    // A saved current thread that goes away is restored as none.
    for (CScriptThread*& saved : g_savedCurrent) {
        if (saved == this)
            saved = nullptr;
    }
}

void CScriptThread::pushCurrent(CScriptThread* thread)
{
    g_savedCurrent.push_back(s_current);
    s_current = thread;
}

void CScriptThread::popCurrent()
{
    if (g_savedCurrent.empty()) {
        s_current = nullptr;
        return;
    }
    s_current = g_savedCurrent.back();
    g_savedCurrent.pop_back();
}

uint32_t CScriptThread::nextId()
{
    return g_nextThreadId++;
}

void CScriptThread::reserveId(uint32_t id)
{
    // Reserving 25 while the counter stands at 10 makes the next id 26; an id below the counter
    // changes nothing.
    if (g_nextThreadId <= id)
        g_nextThreadId = id + 1;
}

CScriptThread* CScriptThreads::create(const char* name)
{
    threads.push_back(std::make_unique<CScriptThread>(script, name));
    return threads.back().get();
}

CScriptThread* CScriptThreads::findById(uint32_t threadId) const
{
    for (const CScriptThreads* list = this; list;) {
        for (const auto& thread : list->threads) {
            if (thread->threadId == threadId)
                return thread.get();
        }
        CScript* parent = list->script ? list->script->getParentScript() : nullptr;
        list = parent ? &parent->threads : nullptr;
    }
    return nullptr;
}

void CScriptThreads::clear()
{
    while (!threads.empty()) {
        CScriptThread* thread = threads.back().get();
        // The queue entries are dropped by id while the thread still exists; popping it then runs
        // the destructor, which clears the current and saved pointers to it.
        if (script)
            script->dropLockQueueEntries(thread->threadId);
        threads.pop_back();
    }
}

}  // namespace zq
