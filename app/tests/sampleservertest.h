#pragma once
// The fixture of the tests that run the sample level on the dedicated server's path: the level
// start prepared in a test game folder, and afterwards the map, the command line, the level-start
// steps, the game state and the party relations put back.

#include "app/frame/mainloop.h"
#include "app/level/levelstart.h"
#include "app/startup/commandline.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "map/level/levelcalls.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zq::test {

// The first object of the type and party in the world's pool; null when there is none.
inline _OBJECT* firstOfType(CObjectWorld& world, int16_t type, int16_t party)
{
    _OBJECT* found = nullptr;
    forEachObjectPtr(&world.mainUsed, [&found, type, party](_OBJECT* o) {
        if (!found && o->sGroup == type && o->sParty == party)
            found = o;
        return 0;
    });
    return found;
}

class SampleServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PrepareLevelStart());
        m_state = g_gameState;
    }
    void TearDown() override
    {
        ForgetCurrentMapName();
        ResetCommandLineValues();
        setLevelStartSteps(nullptr);
        setLevelRestartSteps(nullptr);
        g_gameState = m_state;
        g_partyRelations.reset();
        ReleaseLevelStartResources();
    }

    // The records of every live object of the world.
    static uint64_t worldHash(CObjectWorld& world)
    {
        uint64_t h = 0;
        forEachObjectPtr(&world.mainUsed, [&](_OBJECT* o) {
            if (!o->bDeleted && hashedRecord(*o))
                h = h * 31 + recordHash(*o);
            return 0;
        });
        return h;
    }

    GameFolder m_folder{true};
    int16_t m_state = 0;
};

}  // namespace zq::test
