// The local player's selection on the sample level, headless: a rectangle at the mouse position
// takes party 1's Har squad and nothing of party 2, the same rectangle in squad mode makes one
// squad of it, quick-select key 1 stores it as group 1, a click on open ground sends it there, and
// two runs agree tick by tick.
#include "app/control/appgameshell.h"
#include "app/input/keycommands.h"
#include "app/scripts/gamescripts.h"
#include "app/frame/mainloop.h"
#include "app/input/mouse.h"
#include "app/view/viewposition.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/startup/commandline.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "commands/gameshell.h"
#include "commands/input/itifchoice.h"
#include "commands/input/selectioncalls.h"
#include "commands/input/selectionsets.h"
#include "commands/input/squadforming.h"
#include "objects/records/objext.h"
#include "objects/world/objectptrs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace zq;

namespace {

constexpr int32_t kTick = 40;
constexpr int16_t kHarType = 2;
constexpr int32_t kMargin = 40;
// Open ground south of the plateau, where the click sends the squad.
constexpr int32_t kGroundX = 1000;
constexpr int32_t kGroundY = 1400;

struct SelectionRun {
    std::vector<uint64_t> hashes;
    std::vector<_OBJECT*> hars;
    std::vector<_OBJECT*> selected;
    bool otherPartyTaken = false;
    int32_t squadSize = 0;
    int32_t squads = 0;
    int32_t group1 = -1;
    int32_t harOpsId = -1;
    bool inputOn = false;
    float distanceBefore = 0.0f;  // the Hars' mean distance to the clicked ground
    float distanceAfter = 0.0f;
};

float meanDistance(const std::vector<_OBJECT*>& hars, int32_t x, int32_t y)
{
    float sum = 0.0f;
    for (const _OBJECT* har : hars)
        sum += std::hypot(objectMapX(*har) - float(x), objectMapY(*har) - float(y));
    return hars.empty() ? 0.0f : sum / float(hars.size());
}

std::vector<_OBJECT*> harsOf(CObjectWorld& world, int16_t party)
{
    std::vector<_OBJECT*> hars;
    forEachObjectPtr(&world.partyList, [&](_OBJECT* object) {
        if (object->sParty == party && object->sGroup == kHarType && !object->bDestroyed)
            hars.push_back(object);
        return 0;
    });
    std::sort(hars.begin(), hars.end());
    return hars;
}

class SampleSelectionTest : public test::SampleServerTest {
protected:
    void SetUp() override
    {
        InstallAppGameShell();
        SampleServerTest::SetUp();
    }
    void TearDown() override
    {
        installGameShell(nullptr);
        SampleServerTest::TearDown();
    }

    static SelectionRun run()
    {
        SelectionRun result;
        CObjectWorld world;
        test::SampleRun sample(world);
        StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 1);
        // The placed units enter the map and become selectable; the level script hands the player
        // the input.
        for (int32_t tick = 0; tick < 50; ++tick) {
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
        }
        result.inputOn = cui_isEnabled();
        result.hars = harsOf(world, 1);
        if (result.hars.empty()) {
            sample.end();
            return result;
        }
        int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
        for (const _OBJECT* har : result.hars) {
            x0 = std::min(x0, int32_t(objectMapX(*har)) - kMargin);
            y0 = std::min(y0, int32_t(objectMapY(*har)) - kMargin);
            x1 = std::max(x1, int32_t(objectMapX(*har)) + kMargin);
            y1 = std::max(y1, int32_t(objectMapY(*har)) + kMargin);
        }
        // The drag ends at the mouse: the view scrolled so that the mouse is over the far corner.
        g_viewX = x1 - 300;
        g_viewY = y1 - 200;
        g_mouseX = 300;
        g_mouseY = 200;
        cui_onSelectRect(x0, y0, g_viewX + g_mouseX, g_viewY + g_mouseY);
        result.selected = cui_collectSelected();
        std::sort(result.selected.begin(), result.selected.end());
        for (const _OBJECT* object : result.selected)
            result.otherPartyTaken |= object->sParty != 1;

        cui_formSquadInRect(x0, y0, g_viewX + g_mouseX, g_viewY + g_mouseY);
        result.squadSize = squadBlockGetSize(result.hars.front());
        std::vector<const _OBJECTPTRS*> squads;
        for (const _OBJECT* har : result.hars)
            if (std::find(squads.begin(), squads.end(), squadListOf(har)) == squads.end())
                squads.push_back(squadListOf(har));
        result.squads = int32_t(squads.size());

        RunKeyCommand(671);  // store the selection's first object as group 1
        result.group1 = cui_getQsFirstOpsId(1);
        result.harOpsId = result.hars.front()->sOpsId;

        // The view scrolls to open ground, the mouse over it, and a click sends the squad there.
        g_viewX = kGroundX - g_mouseX;
        g_viewY = kGroundY - g_mouseY;
        result.distanceBefore = meanDistance(result.hars, kGroundX, kGroundY);
        executeItifAtMouse(nullptr);
        for (int32_t tick = 1; tick <= 300; ++tick) {
            test::AdvanceGameFrame(kTick);
            g_quickSelect.update();
            if (tick % 100 != 0)
                continue;
            uint64_t h = 0;
            for (const _OBJECT* har : harsOf(world, 1))
                h = h * 31 + test::recordHash(*har);
            result.hashes.push_back(h);
        }
        result.distanceAfter = meanDistance(result.hars, kGroundX, kGroundY);
        g_quickSelect.clear();
        selectionState().reset();
        sample.end();
        return result;
    }
};

TEST_F(SampleSelectionTest, TheRectangleTakesTheHarSquadWhichFormsOneSquadAndKeepsItsGroup)
{
    const SelectionRun first = run();
    ASSERT_GE(first.hars.size(), 2u) << "party 1's Har squad of the sample level";
    EXPECT_EQ(first.selected, first.hars);
    EXPECT_FALSE(first.otherPartyTaken);
    EXPECT_EQ(first.squads, 1);
    EXPECT_EQ(first.squadSize, int32_t(first.hars.size()));
    EXPECT_EQ(first.group1, first.harOpsId);
    EXPECT_TRUE(first.inputOn);
    EXPECT_LT(first.distanceAfter, first.distanceBefore - 200.0f);

    const SelectionRun second = run();
    EXPECT_EQ(first.hashes.size(), 3u);
    EXPECT_EQ(first.hashes, second.hashes);
}

}  // namespace
