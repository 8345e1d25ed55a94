#pragma once
// A host's and a client's worlds of a sample level run frame by frame side by side: the host's frame
// moves the clocks, ticks the objects and runs the route server; the client's tick runs over the
// same frame in its own world with tick counters of its own. As in a session's level, the host's
// scheduled packages carry the game time of the frame that wrote them and the client runs them as
// such (a copy takes a path change at the host's date).

#include "app/frame/gametick.h"
#include "app/frame/objecttick.h"
#include "commands/tests/hostclientworlds.h"
#include "movement/routeserver.h"
#include "zqgen_lib/time/gametime.h"

#include <cstdint>
#include <utility>

namespace zq::test {

class HostClientFrames : public HostClientWorlds {
protected:
    static constexpr int32_t kFrameMs = 40;

    void hostFrame()
    {
        g_frameMs = kFrameMs;
        g_frameMsFixed = kFrameMs;
        g_prevTick = lCurrentTick;
        lCurrentTick += kFrameMs;
        advanceGameTime(kFrameMs);
        p.hostShell.setGameTick(lCurrentTick);
        p.clientShell.setGameTick(lCurrentTick);
        p.client.setExecutionSync(true);
        g_animTicks = 1;
        GameTick();
        routeServer().run(kFrameMs);
    }

    void clientFrame()
    {
        useClient();
        std::swap(g_tickCounters, m_clientCounters);
        GameTick();
        std::swap(g_tickCounters, m_clientCounters);
        useHost();
    }

    GameTickCounters m_clientCounters;
};

}  // namespace zq::test
