// The lock queue of script threads.
#include "scriptif/objectclasses/scriptthreadlocklist.h"

#include "zqscript_lib/runtime/scriptthread.h"
#include "zqscript_lib/script.h"

#include <algorithm>

namespace zq {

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
