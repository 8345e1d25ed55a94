#pragma once
// A host's and a client's worlds of a sample level run frame by frame side by side: the host's frame
// moves the clocks, ticks the objects and runs the route server; the client's tick runs over the
// same frame in its own world with tick counters of its own. As in a session's level, the host's
// scheduled packages carry the game time of the frame that wrote them and the client runs them as
// such (a copy takes a path change at the host's date).

#include "app/frame/gametick.h"
#include "app/frame/mainloop.h"
#include "app/frame/objecttick.h"
#include "app/level/leavegame.h"
#include "app/level/levelstart.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/typedata/idtables.h"
#include "behaviour/party/party.h"
#include "commands/tests/hostclientworlds.h"
#include "movement/routeserver.h"
#include "objects/placed/opstable.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"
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

// A sample level of a copy of the game folder started on the host's world as a level starts in
// single play (the test announces to the client what it is to have), with the client's world
// beside it. Derived fixtures call prepareLevels() and startLevel() from SetUp, endLevel() and
// releaseLevels() from TearDown; a test may end and start the level again in between.
class HostClientLevel : public HostClientFrames {
protected:
    // Call as ASSERT_NO_FATAL_FAILURE(prepareLevels()).
    void prepareLevels()
    {
        HostClientWorlds::SetUp();
        fillDirectionTables();  // the game's start-up fills them
        setObjectMessages(nullptr);
        ASSERT_NO_FATAL_FAILURE(test::PrepareLevelStart());
        m_state = g_gameState;
    }
    // Call as ASSERT_NO_FATAL_FAILURE(startLevel(...)). The random numbers start anew each time,
    // the host's and the client's each from the seed, as every machine of a session seeds its own.
    void startLevel(const char* file, const char* name)
    {
        m_random = SidesRandom{CRandom{kSeed}, CRandom{kSeed}};
        m_sidesRandom = &m_random;
        setRandom(&m_random.host);
        for (_PARTY& party : g_parties) {
            party = _PARTY{};
            party.itemStates.assign(g_itemDb.items.size(), 0);  // as the item database's loading sizes them
        }
        setObjectWorld(&hostWorld);
        setObjectMessages(nullptr);  // the level starts as in single play
        ResetGameTickState();
        ResetGameTicks(0);
        // As the program's level-start installation does: complexes are found by type names.
        setObjectTypeNames(&g_idsGroup);
        StartLevelSteps(file, name, 1);
        ASSERT_EQ(g_gameState, 30) << "level not started";
        clientWorld.createSectorGrids(2048, 2048);
    }
    void endLevel()
    {
        setObjectMessages(nullptr);
        setObjectWorld(&hostWorld);
        LeaveGame();
        routeServer().clear();
        for (CObjectWorld* w : {&hostWorld, &clientWorld}) {
            setObjectWorld(w);
            for (int32_t i = 0; i < kPathSlots; ++i)
                freeObjectPath(*w->mainObject(i));
            w->deleteAllObjects();
        }
        m_sidesRandom = nullptr;
        useHost();
        setRandom(nullptr);
        g_animTicks = 0;
        ResetGameTicks(0);
        ResetGameTickState();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        ForgetCurrentMapName();
        setObjectTypeNames(nullptr);
    }
    void releaseLevels()
    {
        HostClientWorlds::TearDown();
        g_gameState = m_state;
        test::ReleaseLevelStartResources();
    }

    static constexpr uint32_t kSeed = 5;

    test::GameFolder m_folder{true};
    int16_t m_state = 0;
    SidesRandom m_random{CRandom{kSeed}, CRandom{kSeed}};
};

}  // namespace zq::test
