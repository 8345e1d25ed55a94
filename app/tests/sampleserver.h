#pragma once
// Test support for running the sample level as the dedicated server runs it: its start through the
// "-ds:" switch and the part of the in-game frame that moves the world.

#include "app/buslisteners.h"
#include "app/commandline.h"
#include "app/gamecontrol.h"
#include "app/gametick.h"
#include "app/levelstart.h"
#include "app/mainloop.h"
#include "app/objecttick.h"
#include "movement/routeserver.h"
#include "zqgen_lib/gametime.h"
#include "zqgen_lib/messagebus.h"

#include <string>

namespace zq::test {

// The dedicated server's start: "-ds:" runs its console script, which posts the start of the sample
// level on the game-control channel; the bus hands it to the game-control handler.
inline void StartAsDedicatedServer()
{
    ForgetCurrentMapName();  // each run is a new server process
    InstallLevelStartSteps();
    _message& bus = _message::getInstance();
    bus.addListener(kGameControlChannelId, OnGameControlCommand);
    std::string line = "-ds:main";
    ParseCommandLine(line.data());
    bus.dispatchAll(kGameControlChannelId);
    bus.removeListener(kGameControlChannelId, OnGameControlCommand, nullptr);
}

// The part of the in-game frame that moves the world: the game clock, the object tick and the
// route server, as every frame with game time runs them.
inline void AdvanceGameFrame(int32_t ms)
{
    g_frameMs = ms;
    g_frameMsFixed = ms;
    g_prevTick = lCurrentTick;
    lCurrentTick += ms;
    advanceGameTime(ms);
    GameTick();
    routeServer().run(ms);
}

}  // namespace zq::test
