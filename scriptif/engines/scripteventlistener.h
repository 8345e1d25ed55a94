#pragma once
// CEventListenerScriptIG: frees the objects and the object-list locks a script thread held when the
// thread ends. It listens
// to the level script, whose engine tells its listeners the id of every thread it removes.

#include "zqgen_lib/messaging/eventlistener.h"

#include <cstdint>

namespace zq {

class CScript;

class CEventListenerScriptIG : public CEventListener {
public:
    // Event 1 with a thread id: every object of the party list held by that thread is free again and
    // the thread leaves every object list's lock queue (true). Other events answer false.
    bool onEvent(int32_t eventCode, int32_t value, int32_t reserved) override;
};

// The game's listener.
CEventListenerScriptIG& scriptEventListener();
// Attaches the game's listener to the script (once; later calls change nothing).
void attachScriptEventListener(CScript& script);

// Clears lLockedForThreadId of every object of the party list that the thread holds; the count.
int32_t releaseObjectsOfThread(int32_t threadId);

}  // namespace zq
