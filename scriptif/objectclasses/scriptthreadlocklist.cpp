// The lock queue of script threads.
#include "scriptif/objectclasses/scriptthreadlocklist.h"

#include "zqscript_lib/runtime/scriptthread.h"
#include "zqscript_lib/script.h"

#include <algorithm>

namespace zq {

namespace {

// Every live queue, so that a removed thread can leave all of them. The list is never destroyed:
// queues held by scripts that static objects own (the shell's engines) leave it at the program's
// exit, after a destroyed function-local list would be gone.
std::vector<CScriptThreadLockList*>& liveQueues()
{
    static auto* lists = new std::vector<CScriptThreadLockList*>;
    return *lists;
}

}  // namespace

CScriptThreadLockList::CScriptThreadLockList()
{
    liveQueues().push_back(this);
}

CScriptThreadLockList::CScriptThreadLockList(const CScriptThreadLockList&)
{
    liveQueues().push_back(this);
}

CScriptThreadLockList::~CScriptThreadLockList()
{
    std::vector<CScriptThreadLockList*>& lists = liveQueues();
    const auto it = std::find(lists.begin(), lists.end(), this);
    if (it != lists.end()) {
        *it = lists.back();
        lists.pop_back();
    }
}

int32_t CScriptThreadLockList::dropThreadEverywhere(uint32_t threadId)
{
    int32_t dropped = 0;
    for (CScriptThreadLockList* list : liveQueues()) {
        const auto it = std::find(list->queue.begin(), list->queue.end(), threadId);
        if (it == list->queue.end())
            continue;
        list->queue.erase(it);
        ++dropped;
    }
    return dropped;
}

int32_t CScriptThreadLockList::liveLists()
{
    return static_cast<int32_t>(liveQueues().size());
}

bool CScriptThreadLockList::lock(uint32_t threadId)
{
    if (std::find(queue.begin(), queue.end(), threadId) == queue.end())
        queue.push_back(threadId);
    return holds(threadId);
}

bool CScriptThreadLockList::unlock(uint32_t threadId)
{
    if (!holds(threadId))
        return false;
    queue.erase(queue.begin());
    return true;
}

uint32_t CScriptThreadLockList::runningThreadId(const CScript* script)
{
    return script && script->runningThread ? script->runningThread->threadId : 0;
}

}  // namespace zq
