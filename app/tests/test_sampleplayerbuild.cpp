// The player's building on the sample level, headless, as the clicks make it: party 1's player
// selects a build bot, picks the barrack in its command menu and places the site with the order
// click; the bot walks over and raises it, and the finished barrack fires its built event. A Har
// bought through the barrack's menu (the level's own barrack, and the one just built) is made,
// comes out and walks away from it.
#include "app/control/appgameshell.h"
#include "app/level/levelstart.h"
#include "app/scripts/gamescripts.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/events/events.h"
#include "behaviour/input/commandmenu.h"
#include "behaviour/state/objectpredicates.h"
#include "commands/gameshell.h"
#include "commands/input/interfacecommands.h"
#include "commands/input/itifchoice.h"
#include "commands/input/selectioncalls.h"
#include "commands/input/selectionsets.h"
#include "commands/orders/groupcmdutils.h"
#include "objects/interface/commandmenu.h"
#include "objects/orders/locklist.h"
#include "objects/processing/objectentry.h"
#include "objects/records/object.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace zq;

namespace {

constexpr int32_t kTick = 40;
constexpr int16_t kBuildbot = 1;
constexpr int16_t kHar = 2;
constexpr int16_t kBarrack = 16;
// Clear of the barrack's hall (112 x 64) and of the point below it where its units come out.
constexpr float kOutside = 160.0f;

_OBJECT* menuItem(CObjectWorld& world, int16_t id)
{
    _OBJECT* found = nullptr;
    forEachObjectPtr(&world.markerUsed, [&](_OBJECT* item) {
        if (!found && readRecordView<int16_t>(*item, kMenuItemId) == id)
            found = item;
        return 0;
    });
    return found;
}

std::set<_OBJECT*> objectsOfType(CObjectWorld& world, int16_t type, int16_t party)
{
    std::set<_OBJECT*> found;
    forEachObjectPtr(&world.mainUsed, [&](_OBJECT* o) {
        if (o->sGroup == type && o->sParty == party && !o->bDeleted)
            found.insert(o);
        return 0;
    });
    return found;
}

class SamplePlayerBuildTest : public test::SampleServerTest {
protected:
    void SetUp() override
    {
        InstallAppGameShell();
        SampleServerTest::SetUp();
    }
    void TearDown() override
    {
        unlockAllObjects();
        selectionState().reset();
        installGameShell(nullptr);
        SampleServerTest::TearDown();
    }

    // The sample level started as a player's and run a moment, its first party's main network
    // stocked for any purchase.
    static void startTheLevelWellSupplied()
    {
        InstallLevelStartSteps();
        StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 1);
        frames(50);
        CResNetwork* network = resNetworks().mainOfParty(1);
        ASSERT_NE(network, nullptr);
        network->stock = _PRICE(1000.0f, 1000.0f, 1000.0f, 1000.0f);
    }

    static void select(_OBJECT* object)
    {
        unlockAllObjects();
        cui_selectObject(object);
        cui_updateSelectionInfo();
        updateMenuItemAvailability();
    }

    // The player buys a Har at the barrack through its menu: it is made, comes out and walks away.
    static void expectAHarWalksOut(CObjectWorld& world, _OBJECT* barrack)
    {
        select(barrack);
        const std::set<_OBJECT*> hars = objectsOfType(world, kHar, 1);
        _OBJECT* item = menuItem(world, kHar);
        ASSERT_NE(item, nullptr) << "the barrack's menu offers the Har";
        ASSERT_TRUE(clickMenuItem(item));
        _OBJECT* unit = nullptr;
        float distance = 0.0f;
        for (int32_t i = 0; i < 1500 && distance < kOutside; ++i) {
            frames(1);
            if (!unit)
                for (_OBJECT* o : objectsOfType(world, kHar, 1))
                    if (!hars.count(o))
                        unit = o;
            if (unit)
                distance = std::hypot(objectMapX(*unit) - objectMapX(*barrack), objectMapY(*unit) - objectMapY(*barrack));
        }
        ASSERT_NE(unit, nullptr) << "the barrack makes the Har";
        EXPECT_GE(distance, kOutside) << "the Har leaves the barrack";
    }

    static void frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) {
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
        }
    }
};

TEST_F(SamplePlayerBuildTest, AHarBoughtAtTheLevelsBarrackWalksOut)
{
    CObjectWorld world;
    test::SampleRun sample(world);
    ASSERT_NO_FATAL_FAILURE(startTheLevelWellSupplied());
    _OBJECT* barrack = test::firstOfType(world, kBarrack, 1);
    ASSERT_NE(barrack, nullptr);
    expectAHarWalksOut(world, barrack);
    sample.end();
}

TEST_F(SamplePlayerBuildTest, ABarrackPlacedByClickIsBuiltAndItsBoughtHarWalksOut)
{
    CObjectWorld world;
    test::SampleRun sample(world);
    ASSERT_NO_FATAL_FAILURE(startTheLevelWellSupplied());
    _OBJECT* bot = test::firstOfType(world, kBuildbot, 1);
    ASSERT_NE(bot, nullptr);

    // The bot's menu: the barrack item arms the placement.
    select(bot);
    _OBJECT* item = menuItem(world, kBarrack);
    ASSERT_NE(item, nullptr) << "the build bot's menu offers the barrack";
    ASSERT_TRUE(clickMenuItem(item));
    ASSERT_EQ(interfaceState().pendingBuildingType, kBarrack);

    // The order click on the first free place south of the base the barrack fits, as the player's
    // right click runs it.
    const std::string name = complexNameOfType(kBarrack);
    const std::set<_OBJECT*> before = objectsOfType(world, kBarrack, 1);
    _OBJECT* site = nullptr;
    for (int32_t y = 640; y <= 1280 && !site; y += 128) {
        for (int32_t x = 512; x <= 896 && !site; x += 128) {
            if (!CGroupCmdUtils::complexFits(kBarrack, name.c_str(), "01", x, y))
                continue;
            runItif(nullptr, x, y, kItifExecute);
            for (_OBJECT* o : objectsOfType(world, kBarrack, 1))
                if (!before.count(o))
                    site = o;
        }
    }
    ASSERT_NE(site, nullptr) << "the order click places a site";
    EXPECT_FALSE(do_obj_isSelectable(site)) << "a site under construction";
    _REFOBJ ref{};
    setRefFromObject(ref, site);

    // The bot walks over and raises it (20 s of build time): the built event and the voice.
    firedEvents().clear();
    bool built = false;
    int32_t work = 0;
    for (int32_t i = 0; i < 4000 && !built; ++i) {
        frames(1);
        const _OBJECT* s = getRefObjectLive(ref);
        ASSERT_NE(s, nullptr) << "the site stands";
        work = std::max(work, s->lBuildPointsReceived);
        for (const auto& [number, event] : firedEvents())
            built = built || (number == s->sObjNr && event == kEventBuilt);
        firedEvents().clear();
    }
    EXPECT_GT(work, 0) << "the bot works on its site";
    ASSERT_TRUE(built) << "the site is finished; build points " << work;
    EXPECT_EQ(site->sState, kStateActiveUnit);
    EXPECT_TRUE(do_obj_isSelectable(site));

    // Bought at the finished barrack, a Har comes out and walks away from it.
    frames(100);
    expectAHarWalksOut(world, site);
    sample.end();
}

}  // namespace
