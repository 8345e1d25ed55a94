#pragma once
// Runs a started engine until none of its threads has anything left to do at once. A slice of
// process() is measured in wall-clock time, so on a loaded machine one call may end a thread's
// slice after its first line; tests that need the script's state wait for that state instead.

#include "zqscript_lib/runtime/scriptthread.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptline.h"

#include <cstdint>

namespace zq::test {

// True once every thread sleeps or has ended; false on a run error or if that never comes.
inline bool processUntilSettled(CScript& script, int32_t maxRounds = 10000)
{
    for (int32_t round = 0; round < maxRounds; ++round) {
        bool busy = false;
        for (int32_t i = 0; i < script.threads.count(); ++i) {
            const CScriptThread* thread = script.threads.at(i);
            busy = busy || (thread->isRunning() && thread->isAwake());
        }
        if (!busy)
            return true;
        if (script.process(1) == SCRIPT_LINE_ERROR)
            return false;
    }
    return false;
}

}  // namespace zq::test
