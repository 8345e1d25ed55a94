// The developer overlays over the sample level, headless: with every switch of the object overlay,
// the command-queue text and the debug overlays on, the in-game frame's drawing on the game's engine
// over the null device draws them (the sector dump going through all its grids and lists), and the
// objects' records stay tick by tick what they are in a run with the switches off.
#include "app/control/appgameshell.h"
#include "app/devtools/debugoverlays.h"
#include "app/frame/gameframe.h"
#include "app/frame/gamewindow.h"
#include "app/input/mouse.h"
#include "app/scripts/gamescripts.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "app/view/viewposition.h"
#include "behaviour/developer/devvariables.h"
#include "commands/input/itifchoice.h"
#include "commands/input/selectioncalls.h"
#include "commands/input/selectionsets.h"
#include "objects/world/objectptrs.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace zq;

namespace {

constexpr int32_t kTick = 40;
constexpr int16_t kHarType = 2;
constexpr int32_t kGroundX = 1000;
constexpr int32_t kGroundY = 1400;

struct OverlayRun {
    std::vector<uint64_t> hashes;
    size_t drawCalls = 0;
    std::set<std::string> colours;  // the colours the device was given
    std::vector<PushCircleMark> rockCircles;
    int32_t selected = 0;
};

void setOverlaySwitches(bool on)
{
    const int32_t value = on ? 1 : 0;
    for (const int32_t number : {kDbgReferenceLines, kDbgObjectText, kDbgWeaponPoints, kDbgThreadLocks, kDbgGfxPoints,
                                 kDbgPathOverlay, 0x105, 0x102, 0x215, 0x204, 0x208, 0x209, 0x210})
        SetDevVariable(number, value);
    SetDevVariable(kDbgShapeTest, on ? 2 : 0);
    SetDevVariable(0x300, on ? 1 : 0);
}

std::string colourCall(uint32_t argb)
{
    char text[32];
    std::snprintf(text, sizeof text, "pipe_setColor(0x%08X)", argb);
    return text;
}

class SampleOverlaysTest : public test::SampleServerTest {
protected:
    void SetUp() override
    {
        InstallAppGameShell();
        SampleServerTest::SetUp();
    }
    void TearDown() override
    {
        ResetDevVariables();
        g_modifierKeys = 0;
        installGameShell(nullptr);
        SampleServerTest::TearDown();
    }

    static OverlayRun run(bool overlays)
    {
        OverlayRun result;
        gapiSetReportSink([](const std::string&) {});
        zqgapi_bm_null* null = StartHeadlessGraphics(800, 600);
        EXPECT_NE(null, nullptr);
        if (!null)
            return result;
        EXPECT_TRUE(HasGraphicsDevice());

        CObjectWorld world;
        test::SampleRun sample(world);
        StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 1);
        for (int32_t tick = 0; tick < 50; ++tick) {
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
        }
        // The level's pushing rock at the top left shows its circles in the sector dump's look.
        result.rockCircles = PushCircleDumpMarks(0, 0, 800, 600);
        // Party 1's Hars selected and sent to open ground: command lists, paths and route requests.
        std::vector<_OBJECT*> hars;
        forEachObjectPtr(&world.partyList, [&](_OBJECT* object) {
            if (object->sParty == 1 && object->sGroup == kHarType && !object->bDestroyed)
                hars.push_back(object);
            return 0;
        });
        EXPECT_FALSE(hars.empty());
        int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
        for (const _OBJECT* har : hars) {
            x0 = std::min(x0, int32_t(objectMapX(*har)) - 40);
            y0 = std::min(y0, int32_t(objectMapY(*har)) - 40);
            x1 = std::max(x1, int32_t(objectMapX(*har)) + 40);
            y1 = std::max(y1, int32_t(objectMapY(*har)) + 40);
        }
        g_viewX = x1 - 300;
        g_viewY = y1 - 200;
        g_mouseX = 300;
        g_mouseY = 200;
        cui_onSelectRect(x0, y0, g_viewX + g_mouseX, g_viewY + g_mouseY);
        result.selected = int32_t(cui_collectSelected().size());
        g_viewX = kGroundX - g_mouseX;
        g_viewY = kGroundY - g_mouseY;
        executeItifAtMouse(nullptr);
        // The mouse over the first Har, whose block the overlay then shows as picked.
        if (!hars.empty()) {
            g_mouseX = int32_t(objectMapX(*hars.front())) - g_viewX;
            g_mouseY = int32_t(objectMapY(*hars.front())) - g_viewY;
        }

        setOverlaySwitches(overlays);
        g_modifierKeys = overlays ? kModifierShiftBinding : 0;
        null->clearCalls();
        for (int32_t tick = 1; tick <= 200; ++tick) {
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
            // The sector dump shows each of its grids and lists in turn.
            if (overlays)
                SetDevVariable(0x300, 1 + tick % 9);
            DrawGameFrame();
            if (tick % 50 == 0)
                result.hashes.push_back(worldHash(world));
            result.drawCalls += null->calls().size();
            for (const std::string& call : null->calls())
                if (call.rfind("pipe_setColor(", 0) == 0)
                    result.colours.insert(call);
            null->clearCalls();
        }
        setOverlaySwitches(false);
        g_modifierKeys = 0;
        DrawGameFrame();  // lets the previews go while the engine still exists
        StopHeadlessGraphics();
        selectionState().reset();
        sample.end();
        gapiSetReportSink(nullptr);
        return result;
    }
};

TEST_F(SampleOverlaysTest, EverySwitchOnDrawsAndChangesNoRecord)
{
    const OverlayRun plain = run(false);
    const OverlayRun shown = run(true);
    EXPECT_GT(plain.selected, 0);
    EXPECT_GT(plain.drawCalls, 0u) << "the map and the objects are drawn";
    EXPECT_GT(shown.drawCalls, plain.drawCalls);
    // Colours only the overlays use: the selected units' path lines, the resource networks and
    // the object lists of the sector dump.
    for (const uint32_t colour : {0xFF202080u, 0xFFFFD040u, 0xFF00FFFFu}) {
        EXPECT_EQ(plain.colours.count(colourCall(colour)), 0u) << std::hex << colour;
        EXPECT_EQ(shown.colours.count(colourCall(colour)), 1u) << std::hex << colour;
    }
    EXPECT_FALSE(plain.rockCircles.empty());
    EXPECT_EQ(plain.rockCircles, shown.rockCircles);
    ASSERT_EQ(plain.hashes.size(), 4u);
    EXPECT_EQ(plain.hashes, shown.hashes);
}

}  // namespace
