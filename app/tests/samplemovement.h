#pragma once
// Test support for headless runs on the generated sample level: a fixture that works in the
// build's data folder with the item database loaded, and a world that loads the level's ground,
// builds its route map and installs the object world, the route server and the attribute grid
// for the game tick, undoing it all at its end.

#include "app/frame/objecttick.h"
#include "app/tests/sampleground.h"
#include "app/typedata/itemdbloader.h"
#include "behaviour/party/party.h"
#include "map/level/currentlevel.h"
#include "movement/pathworld.h"
#include "movement/routeserver.h"
#include "objects/world/objectworld.h"
#include "platform/files/files.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zq::test {

class SampleLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = platform::currentDirectory();
        ASSERT_TRUE(platform::setCurrentDir(std::string(ZQ_BINARY_DIR) + "/data"));
        ASSERT_TRUE(LoadItemDb());
        fillDirectionTables();
    }
    void TearDown() override
    {
        FreeTypeTileGroupsAndNames();
        platform::setCurrentDir(previous);
    }

    std::string previous;
};

class SampleMovementWorld {
public:
    explicit SampleMovementWorld(uint32_t seed) : random{seed}
    {
        setRandom(&random);
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        setObjectWorld(&world);
        if (!level.load("Levels\\skirmish1")) {
            failure = "level not loaded";
            return;
        }
        world.createSectorGrids(level.width(), level.height());
        paths.setClock([] { return 0; });
        if (!paths.prepath(level.attributes(), "skirmish1")) {
            failure = "no route map";
            return;
        }
        routeServer().clear();
        routeServer().setLevel(&paths, &level.attributes());
        setCurrentAttributeGrid(&level.attributes());
        setGameTime(0);
        ResetGameTickState();
    }
    ~SampleMovementWorld()
    {
        routeServer().clear();
        routeServer().setLevel(nullptr, nullptr);
        setCurrentAttributeGrid(nullptr);
        setObjectWorld(nullptr);
        setRandom(nullptr);
        setGameTime(0);
        ResetGameTickState();
    }
    SampleMovementWorld(const SampleMovementWorld&) = delete;
    SampleMovementWorld& operator=(const SampleMovementWorld&) = delete;

    // The moving part of the in-game frame: the game clock, the object tick, then the route server.
    void tick(int32_t ms)
    {
        advanceGameTime(ms);
        GameTick();
        routeServer().run(ms);
    }

    CRandom random;
    CObjectWorld world;
    SampleGround level;
    CPathWorld paths;
    std::string failure;  // empty when the world stands
};

}  // namespace zq::test
