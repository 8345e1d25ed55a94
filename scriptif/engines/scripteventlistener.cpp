// Releasing the objects held by ended script threads.
#include "scriptif/engines/scripteventlistener.h"

#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "scriptif/objectclasses/scriptthreadlocklist.h"
#include "zqscript_lib/script.h"

#include <algorithm>

namespace zq {

namespace {

// Undoes the holds of a script thread when an engine reports its removal. The listener turns that
// event into two clean-ups keyed by the thread id, one over the party list's objects and one over
// the object lists' lock queues. attachScriptEventListener ties the one shared listener to a
// script.
constexpr int32_t kThreadRemovedEvent = 1;

}  // namespace

int32_t releaseObjectsOfThread(int32_t threadId)
{
    return forEachObjectPtr(&objectWorld().partyList, [threadId](_OBJECT* object) {
        if (!object || object->lLockedForThreadId != threadId)
            return 0;
        object->lLockedForThreadId = 0;
        // Each freed object counts 1 and each skipped one 0, which gives the returned number.
        return 1;
    });
}

bool CEventListenerScriptIG::onEvent(int32_t eventCode, int32_t value, int32_t)
{
    if (eventCode != kThreadRemovedEvent)
        return false;
    releaseObjectsOfThread(value);
    CScriptThreadLockList::dropThreadEverywhere(static_cast<uint32_t>(value));
    return true;
}

CEventListenerScriptIG& scriptEventListener()
{
    static CEventListenerScriptIG listener;
    return listener;
}

void attachScriptEventListener(CScript& script)
{
    CEventListenerScriptIG& listener = scriptEventListener();
    const auto& casters = listener.casters();
    // The listener's own list of casters shows whether this script is already tied to it.
    if (std::find(casters.begin(), casters.end(), &script) != casters.end())
        return;
    script.attach(&listener);
}

}  // namespace zq
