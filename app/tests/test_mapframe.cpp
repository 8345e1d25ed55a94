// The sample skirmish map on screen: started through game-control command 1, in-game frames at
// 1024 x 768 on the OpenGL device under the software renderer draw its ground from the ground grid,
// the tree line over a unit standing behind it (drawn from its part table at its position and
// depth: shadow, body and party colour), the other party's base with its status ring, the pond's water shape and the local party's fog; the capture equals its
// golden, and scrolling by one cell composes one new column. The level script's banner scrolls
// with the game clock. The selected barrack's command menu shows its items with their ornaments
// and, under the pointer, the item's detail panel. The resource bar's numbers follow the stock as a
// purchase pays and an extractor delivers. The statistics graphs add their grey panels over the
// frame.

#include "app/control/appgameshell.h"
#include "app/frame/appactive.h"
#include "app/view/cinescope.h"
#include "app/startup/commandline.h"
#include "app/control/gamecontrol.h"
#include "app/frame/gameframe.h"
#include "app/frame/gametick.h"
#include "app/frame/gamewindow.h"
#include "app/typedata/itemdbloader.h"
#include "app/level/leavegame.h"
#include "app/world/levelground.h"
#include "app/level/levelstart.h"
#include "app/frame/mainloop.h"
#include "app/menu/menuframe.h"
#include "app/scripts/scriptengineslot.h"
#include "app/settings/settings.h"
#include "app/scripts/startscripts.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/samplemapframe.h"
#include "app/typedata/typetables.h"
#include "app/typedata/unitgfx.h"
#include "app/settings/videosettings.h"
#include "app/view/viewposition.h"
#include "app/tests/headlesswindow.h"
#include "behaviour/developer/devvariables.h"
#include "behaviour/drawing/minimap.h"
#include "behaviour/input/commandmenu.h"
#include "behaviour/input/markers.h"
#include "commands/input/selectioncalls.h"
#include "commands/input/selectionsets.h"
#include "objects/interface/commandmenu.h"
#include "objects/orders/locklist.h"
#include "objects/world/objectptrs.h"
#include "behaviour/drawing/objectdrawsteps.h"
#include "behaviour/drawing/parttable.h"
#include "behaviour/party/party.h"
#include "commands/gameshell.h"
#include "commands/session/sessioncontrol.h"
#include "app/input/ingamemouse.h"
#include "app/input/mouse.h"
#include "gui/text/contentbm.h"
#include "hud/guiframe.h"
#include "hud/resourcebar.h"
#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "commands/orders/groupcmdutils.h"
#include "objects/placed/opsobjects.h"
#include "hud/interactionoverlay.h"
#include "hud/mousecommands.h"
#include "hud/screenfader.h"
#include "hud/squadbottompanel.h"
#include "hud/squadinfopanels.h"
#include "zqgen_lib/itemdb/textitemdb.h"
#include "zqgen_lib/markup/content.h"
#include "hud/timerwindow.h"
#include "scriptif/classes/gameillos.h"
#include "scriptif/mediafunctions/gfxfunctions.h"
#include "scriptif/classes/scriptvarillo.h"
#include "scriptif/tests/samplefonts.h"
#include "gfx/fonts/standardfonts.h"
#include "map/level/levelcalls.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/tests/golden.h"
#include "map/fog/fowmap.h"
#include "objects/drawing/objectanimation.h"
#include "objects/effects/effectfields.h"
#include "behaviour/effects/effectspawner.h"
#include "behaviour/events/events.h"
#include "scriptif/mediafunctions/gfxfunctions.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "platform/files/files.h"
#include "platform/threads/clock.h"
#include "platform/window/windowsystem.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zq;

namespace {

// The view: the tree line (row 38) and the pond (columns 40 to 45, rows 40 to 44) on screen.
constexpr int32_t kViewX = 1088;
constexpr int32_t kViewY = 1024;
// A harvester of the local party standing just behind the tree line.
constexpr int16_t kUnitX = 1300;
constexpr int16_t kUnitY = 1212;

class MapFrameTest : public test::SampleMapFrameTest {
protected:
    // Game-control command 1, as the menu's Skirmish button posts it, carried out by the next frame.
    void startSampleMap()
    {
        postSampleMapStart();
        frames(1);
    }

    void frames(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            g_viewX = m_viewX + m_scroll;
            g_viewY = m_viewY;
            s_fakeNs += kFrameNs * m_frameSteps;
            GameFrame();
        }
    }

    // The in-game texts as the level shows them: the sample fonts bound, the English text database
    // and the markup content with the "fnt_ig" fonts; endInGameTexts puts all of it back.
    void beginInGameTexts()
    {
        ASSERT_EQ(test::LoadSampleFonts(), CStandardFonts::kCount);
        standardFonts().bind(g_resGfx);
        ASSERT_TRUE(CTextItemDb::parseTextFile("lng\\en\\tdb_general.txt", g_tdb));
        m_keptStyle = g_contentStyle;
        setContentFactory(_content_bm::create);
        for (int32_t i = 0; i < CContentStyle::kFontCount; ++i)
            g_contentStyle.fonts[i] = gameFont(("fnt_ig" + std::to_string(i)).c_str());
    }

    void endInGameTexts()
    {
        g_contentStyle = m_keptStyle;
        setContentFactory(nullptr);
        g_tdb.clear();
        standardFonts().reset();
    }

    std::vector<uint8_t> capture()
    {
        std::vector<uint8_t> rgb(size_t(g_gfxEngine.api().screen_getMem()));
        EXPECT_EQ(g_gfxEngine.api().screen_capture(rgb.data()), kWidth * kHeight * 3);
        return rgb;
    }

    static uint32_t pixel(const std::vector<uint8_t>& rgb, int32_t x, int32_t y)
    {
        const size_t at = (size_t(y) * kWidth + size_t(x)) * 3;
        return uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
    }

    CContentStyle m_keptStyle;
    int32_t m_scroll = 0;
    int32_t m_frameSteps = 1;  // frame times per frame: more for a long wait, as on a slow machine
    int32_t m_viewX = kViewX;
    int32_t m_viewY = kViewY;
};

}  // namespace

TEST_F(MapFrameTest, TheSampleMapShowsGroundTreesWaterAndFogAndScrollsByOneColumn)
{
    startSampleMap();
    ASSERT_EQ(g_currentLevelPath, "skirmish1");
    ASSERT_FALSE(g_levelInitPhase);
    ASSERT_NE(LevelGroundDrawSource(), nullptr);
    _OBJECT* unit = createMainObject(m_world, 1, 2, kUnitX, kUnitY);
    ASSERT_NE(unit, nullptr);
    // The local party sees the pond; the rest of the view keeps its fog.
    ASSERT_NE(partyFowMap(1), nullptr);
    partyFowMap(1)->revealCircle(1000000, 1376, 1344, 260, false);
    // The level script fades the screen in from black over 2,000 ms of real time.
    frames(130);
    ASSERT_EQ(g_screenFader.getColor(), 0u);
    EXPECT_NE(unit->lScreenRect[0], kUnsetScreenCoord) << "the unit behind the tree line is drawn";

    DrawGameFrame();
    const std::vector<uint8_t> rgb = capture();
    test::expectGolden("map_skirmish1", rgb, kWidth, kHeight, "app/tests/golden");
    // The unit's body (its sprite's corner at the unit's point) shows its top rows above the tree
    // line; the rest lies under the trees.
    const int32_t unitX = kUnitX - kViewX + 16, unitY = kUnitY - kViewY;
    EXPECT_NE(pixel(rgb, unitX, unitY + 2), pixel(rgb, unitX - 100, unitY + 2));
    EXPECT_EQ(pixel(rgb, unitX, unitY + 10), pixel(rgb, unitX - 100, unitY + 10));
    // The pond's water shape (its texture's fill) over the pond's ground.
    EXPECT_EQ(pixel(rgb, 288, 336), 0x316BBDu);

    CGroundTexGrid& grid = g_gfxEngine.groundGrid();
    EXPECT_EQ(grid.columns(), 18);
    EXPECT_EQ(grid.rows(), 14);
    const int64_t composed = grid.cellsComposed();
    frames(1);
    EXPECT_EQ(grid.cellsComposed(), composed) << "a frame at the same place composes nothing";
    m_scroll = 64;
    frames(1);
    EXPECT_EQ(grid.cellsComposed(), composed + grid.rows()) << "one new column";
}

// Party 1's barrack in the south of its base, in view and seen: facing its exit (south-east), it
// shows its hall with the party-coloured roof ridge along its top and its shadow at its lower
// right, from the corner at its point.
TEST_F(MapFrameTest, TheBarrackShowsItsHallRoofRidgeAndShadowWhicheverWayItFaces)
{
    m_viewX = 0;
    m_viewY = 1300;
    startSampleMap();
    _OBJECT* barrack = nullptr;
    forEachObjectPtr(&m_world.mainUsed, [&](_OBJECT* o) {
        if (o->sGroup == 16)
            barrack = o;
        return 0;
    });
    ASSERT_NE(barrack, nullptr);
    ASSERT_NE(barrack->sDriveDirection, 0) << "the barrack faces its exit";
    ASSERT_NE(partyFowMap(1), nullptr);
    partyFowMap(1)->revealCircle(1000000, 256, 1600, 400, false);
    frames(130);
    ASSERT_EQ(g_screenFader.getColor(), 0u);
    // The hall (112 x 64) centred on the barrack, with its picking margin of 10.
    EXPECT_EQ(barrack->lScreenRect[0], 256 - 56 - 10);
    EXPECT_EQ(barrack->lScreenRect[1], 1600 - 32 - 10);
    EXPECT_EQ(barrack->lScreenRect[2], 256 + 56 + 10);

    DrawGameFrame();
    const std::vector<uint8_t> rgb = capture();
    const int32_t x = 256 - m_viewX, y = 1600 - m_viewY;
    // The roof above the ridge, the ridge, and the shadow beside the hall's lower right corner.
    const uint32_t grass = pixel(rgb, x - 70, y + 40);
    const uint32_t hall = pixel(rgb, x - 30, y - 20);
    const uint32_t ridge = pixel(rgb, x + 14, y - 9);
    const uint32_t shadow = pixel(rgb, x + 58, y + 30);
    EXPECT_NE(hall, grass);
    EXPECT_NE(ridge, hall) << "the roof ridge takes the party's colour";
    EXPECT_NE(shadow, grass);
    for (int shift : {16, 8, 0})
        EXPECT_LE((shadow >> shift) & 0xFF, (grass >> shift) & 0xFF) << "the shadow darkens the grass";
}

// A level script's planned barrack (a ghost of type 926) north of party 1's base: it stays past the
// three seconds an effect lives and shows the barrack's display tiles, half see-through, where a
// barrack put up at its point would stand.
TEST_F(MapFrameTest, APlannedBarracksGhostStaysAndShowsItsDisplayTiles)
{
    m_viewX = 200;
    m_viewY = 500;
    startSampleMap();
    ASSERT_NE(partyFowMap(1), nullptr);
    partyFowMap(1)->revealCircle(1000000, 500, 800, 400, false);
    frames(130);
    DrawGameFrame();
    const std::vector<uint8_t> before = capture();

    _OBJECT* ghost = createMainObject(m_world, 0, 926, 500, 800);
    ASSERT_NE(ghost, nullptr);
    ghost->sSpecialCounters[8] = 16;
    frames(300);
    EXPECT_FALSE(ghost->bDeleted) << "the place stays free, so the ghost stays";
    DrawGameFrame();
    const std::vector<uint8_t> after = capture();
    // The display tile (128 x 64) centred on the ghost's point; the ground beside it is unchanged.
    const int32_t x = 500 - m_viewX, y = 800 - m_viewY;
    EXPECT_NE(pixel(after, x, y), pixel(before, x, y));
    EXPECT_NE(pixel(after, x - 60, y - 28), pixel(before, x - 60, y - 28));
    EXPECT_EQ(pixel(after, x - 80, y), pixel(before, x - 80, y));
    EXPECT_EQ(pixel(after, x, y + 40), pixel(before, x, y + 40));
}

// Halfway through a fade-in from black, with the mission timer box open over the faded frame.
TEST_F(MapFrameTest, AHalfFadedFrameShowsTheTimerBoxOverTheFader)
{
    startSampleMap();
    ASSERT_FALSE(g_levelInitPhase);
    ASSERT_NE(partyFowMap(1), nullptr);
    partyFowMap(1)->revealCircle(1000000, 1376, 1344, 260, false);
    frames(120);
    // The timer box's digital font, bound as the program binds it at start-up.
    ASSERT_EQ(test::LoadSampleFonts(), CStandardFonts::kCount);
    standardFonts().bind(g_resGfx);
    ASSERT_NE(gameFont("fnt_digital"), nullptr);
    const CTimerWindow kept = g_timerWindow;
    g_timerWindow.setBGText("88:88");
    g_timerWindow.setText("01:23");
    g_timerWindow.open();
    ScreenFaderSet(0xFF000000);
    ScreenFaderFadeIn();
    ScreenFaderAdvance(1000);
    ASSERT_EQ(g_screenFader.getColor(), 0x7F000000u);
    DrawGameFrame();
    const std::vector<uint8_t> rgb = capture();
    g_timerWindow = kept;
    standardFonts().reset();
    test::expectGolden("map_skirmish1_faded", rgb, kWidth, kHeight, "app/tests/golden");
    // The pond's water at half its brightness.
    const uint32_t water = pixel(rgb, 288, 336);
    EXPECT_NEAR(double(water >> 16), double(0x31) / 2, 2.0);
    EXPECT_NEAR(double(water & 0xFF), double(0xBD) / 2, 2.0);
}

// A unit under the resting mouse: its hover panel above the pointer and, half slid in, its bottom
// panel; the game's fonts set the panels' texts.
TEST_F(MapFrameTest, AUnitUnderTheRestingMouseShowsItsHoverPanelAndSlidesInItsBottomPanel)
{
    startSampleMap();
    ASSERT_FALSE(g_levelInitPhase);
    ASSERT_NE(partyFowMap(1), nullptr);
    partyFowMap(1)->revealCircle(1000000, 1376, 1344, 260, false);
    _OBJECT* unit = createMainObject(m_world, 1, 2, 1376, 1344);
    ASSERT_NE(unit, nullptr);
    ASSERT_NO_FATAL_FAILURE(beginInGameTexts());
    frames(130);
    ASSERT_NE(unit->lScreenRect[0], kUnsetScreenCoord);
    g_mouseX = int16_t((unit->lScreenRect[0] + unit->lScreenRect[2]) / 2 - kViewX);
    g_mouseY = int16_t((unit->lScreenRect[1] + unit->lScreenRect[3]) / 2 - kViewY);
    g_mouse.reset();
    // The mouse rests after 250 ms; the panel then slides in for 600 ms: stop about halfway.
    frames(36);
    const bool hover = g_hoverInfo.hasRows();
    const int16_t slide = g_pointedPanel.sState;
    const float fraction = g_pointedPanel.slideFraction();
    DrawGameFrame();
    const std::vector<uint8_t> rgb = capture();
    endInGameTexts();
    g_pointedPanel.reset();
    g_hoverInfo.setObject(nullptr, 0, 0);
    EXPECT_TRUE(hover);
    EXPECT_EQ(slide, CSquadBottomPanel::kSlidingIn);
    EXPECT_GT(fraction, 0.2f);
    EXPECT_LT(fraction, 0.8f);
    test::expectGolden("hud_skirmish1", rgb, kWidth, kHeight, "app/tests/golden");
}

// The barrack selected: its command menu down the left edge, three items with their shadows,
// frames and the frame's corner ornaments; the pointer over the first item shows its detail panel
// (the unit's name and price) beside it.
// A Har of the local party fires (its shot event's list): its smoke emitter starts the smoke puff
// and the turning puff of its effect entry, which turns through the 32 frames of its shape and
// rises. The level mirrors the host's own effects to its clients.
TEST_F(MapFrameTest, AFiringHarsTurningSmokePuffTurnsThroughItsFramesAndRises)
{
    constexpr uint16_t kTurningPuff = 1011;
    startSampleMap();
    ASSERT_FALSE(g_levelInitPhase);
    EXPECT_TRUE(otaoMirroring());
    // The start-up loader's mesh (the level start of this fixture runs no start-up script).
    ASSERT_TRUE(GfxLoadMeshSet("gfx\\effects.g3d", "Gen_SmokeTurning2", "Gen_SmokeTurning2", 1.0f));
    ASSERT_NE(partyFowMap(1), nullptr);
    partyFowMap(1)->revealCircle(1000000, 1376, 1344, 260, false);
    _OBJECT* har = createMainObject(m_world, 1, 2, 1376, 1344);
    ASSERT_NE(har, nullptr);
    frames(130);
    do_event_fire(har, 303, false);
    EXPECT_NE(har->lEmitterRun[0], 0) << "the shot switched the smoke emitter on";
    _OBJECT* puff = nullptr;
    for (int32_t i = 0; i < 30 && !puff; ++i) {
        frames(1);
        forEachObjectPtr(&m_world.mainUsed, [&](_OBJECT* o) {
            if (!puff && !o->bDeleted && effectCode(*o) == kTurningPuff)
                puff = o;
            return 0;
        });
    }
    ASSERT_NE(puff, nullptr) << "the smoke emitter made no turning puff";
    const _ANIMCNT& a = puff->animChannels[0];
    EXPECT_EQ(a.sLast, 31);
    EXPECT_EQ(a.sFrameTime, 20);
    EXPECT_EQ(readRecordView<uint8_t>(*puff, kParticleColorMode), 3);
    const float y = puff->fSubY;
    const int32_t id = puff->lUniqueId;
    frames(12);
    ASSERT_EQ(puff->lUniqueId, id);
    EXPECT_GE(a.sAnimCnt, 5) << "the puff turns";
    EXPECT_LT(puff->fSubY, y) << "and rises";
}

TEST_F(MapFrameTest, TheSelectedBarracksMenuShowsItsItemsAndTheDetailPanelOfTheItemUnderThePointer)
{
    startSampleMap();
    ASSERT_FALSE(g_levelInitPhase);
    ASSERT_NO_FATAL_FAILURE(beginInGameTexts());
    // The level's graphics script is not run here: the menu's unit icons and the frame's pieces, in
    // fresh lists; lists an earlier test of the process looked for in vain are looked for again.
    for (const char* list : {"GUI_HU_Icons", "guiframe"}) {
        g_resGfx.remove(list);
        ASSERT_TRUE(GfxLoadSpriteList("gfx\\interface.gfx", list, list, false)) << list;
    }
    g_resFinderGfx.resetAll();
    ResourceBarReset();
    forgetMinimapSprites();
    forgetGuiFrameSprites();
    forgetMenuIcons();
    ASSERT_NE(partyFowMap(1), nullptr);
    partyFowMap(1)->revealCircle(1000000, 1376, 1344, 600, false);
    frames(130);
    _OBJECT* barrack = nullptr;
    forEachObjectPtr(&m_world.mainUsed, [&](_OBJECT* object) {
        if (!barrack && object->sGroup == 16 && object->sParty == 1)
            barrack = object;
        return 0;
    });
    ASSERT_NE(barrack, nullptr);
    cui_selectObject(barrack);
    g_mouseX = 60;
    g_mouseY = 30;
    g_mouse.reset();
    frames(10);
    std::vector<int16_t> items;
    bool hovered = false;
    forEachObjectPtr(&m_world.markerUsed, [&](_OBJECT* item) {
        items.push_back(readRecordView<int16_t>(*item, kMenuItemId));
        hovered = hovered || (readRecordView<int16_t>(*item, kMenuItemSlot) == 0 &&
                              readRecordView<int16_t>(*item, kMenuItemHover) == 1);
        return 0;
    });
    DrawGameFrame();
    const std::vector<uint8_t> rgb = capture();
    // The pointer leaves the menu, so nothing stays pointed at when the items go.
    g_mouseX = 600;
    g_mouseY = 400;
    frames(1);
    unlockAllObjects();
    selectionState().reset();
    endInGameTexts();
    EXPECT_EQ(items, (std::vector<int16_t>{2, 7, 1})) << "a harvester, an artillery and a buildbot";
    EXPECT_TRUE(hovered) << "the pointer rests on the first item";
    test::expectGolden("hud_commandmenu", rgb, kWidth, kHeight, "app/tests/golden");
}

// The resource bar as a player watches it: the level's stock of party 1 (blue, green, yellow, red
// from the left), less a barrack's price once it is paid, and more green once the extractor sent to
// the green field has delivered its first load to the base. The numbers are read from what the bar
// draws, in its order: the four stocks, the capacity, the maximum supply and the supply in use.
TEST_F(MapFrameTest, TheResourceBarShowsTheStockFallingWithAPurchaseAndRisingWithADelivery)
{
    startSampleMap();
    ASSERT_FALSE(g_levelInitPhase);
    ASSERT_NO_FATAL_FAILURE(beginInGameTexts());
    // The in-game frames take the local party once the screen has faded in.
    frames(130);
    const auto barTexts = [] {
        g_gfxEngine.beginPipe();
        DrawResourceBar(g_gfxEngine);
        g_gfxEngine.endPipe();
        std::vector<std::string> texts;
        for (const CGfxPipeCmd* cmd : g_gfxEngine.pipe()) {
            if (cmd->sOpcode == GFXOP_DRAWTEXT)
                texts.emplace_back(CGfxPipeCmd::asPtr<const char>(cmd->lParamA));
        }
        g_gfxEngine.clearPipe();
        return texts;
    };
    const auto stocks = [&] {
        std::vector<std::string> texts = barTexts();
        texts.resize(4);
        return texts;
    };
    const std::vector<std::string> start = barTexts();
    ASSERT_EQ(start.size(), 7u);
    EXPECT_EQ(stocks(), (std::vector<std::string>{"0", "500", "0", "200"}));
    EXPECT_EQ(start[4], "2000") << "the base's storage";

    // A barrack's price: 150 green and 50 red.
    ASSERT_TRUE(resNetworks().payFromParty(getTypePrice(g_itemDb, 16), 1));
    EXPECT_EQ(stocks(), (std::vector<std::string>{"0", "350", "0", "150"}));

    _OBJECT* extractor = nullptr;
    forEachObjectPtr(&m_world.mainUsed, [&](_OBJECT* object) {
        if (!extractor && !object->bDeleted && object->sGroup == 3 && object->sParty == 1)
            extractor = object;
        return 0;
    });
    _OBJECT* field = findObjectByOpsId(21);
    ASSERT_NE(extractor, nullptr);
    ASSERT_NE(field, nullptr);
    CGroupCmdUtils::addHarvest(extractor, field, 0);
    // The extractor drives to the field, loads and drives back: bounded by frames, not by time.
    bool delivered = false;
    m_frameSteps = 4;
    for (int32_t frame = 0; frame < 5000 && !delivered; frame += 25) {
        frames(25);
        delivered = std::stoi(stocks()[1]) > 350;
    }
    m_frameSteps = 1;
    EXPECT_TRUE(delivered) << "green stays at " << stocks()[1];
    const std::vector<std::string> after = stocks();
    EXPECT_EQ(after[0], "0");
    EXPECT_EQ(after[3], "150") << "only green is taken from a green field";
    endInGameTexts();
}

// A double click on the unit opens its detail panel at the mouse (it grows for 500 ms, then shows
// the unit's detail text framed, the cursor turned to the panel's); then the developer's cache
// viewer (texture statistics 1) shows the sprite caches in their grid over the frame.
TEST_F(MapFrameTest, ADoubleClickedUnitShowsItsDetailPanelAndTheCacheViewerItsGrid)
{
    startSampleMap();
    ASSERT_FALSE(g_levelInitPhase);
    partyFowMap(1)->revealCircle(1000000, 1376, 1344, 260, false);
    _OBJECT* unit = createMainObject(m_world, 1, 2, 1376, 1344);
    ASSERT_NE(unit, nullptr);
    ASSERT_NO_FATAL_FAILURE(beginInGameTexts());
    InstallHudActions();
    frames(130);
    ASSERT_NE(unit->lScreenRect[0], kUnsetScreenCoord);
    g_mouseX = int16_t((unit->lScreenRect[0] + unit->lScreenRect[2]) / 2 - kViewX);
    g_mouseY = int16_t((unit->lScreenRect[1] + unit->lScreenRect[3]) / 2 - kViewY);
    g_mouse.reset();
    frames(2);
    g_igMouse.openDetailAtMouse = true;  // what the left double click sets
    frames(40);
    const bool detail = g_detailInfo.hasRows();
    const int16_t cursor = g_overlay.cursor;
    DrawGameFrame();
    const std::vector<uint8_t> rgb = capture();
    // The cache viewer draws last, over everything.
    g_devVars.textureStats = 1;
    frames(1);
    DrawGameFrame();
    const std::vector<uint8_t> caches = capture();
    g_devVars.textureStats = 0;
    SetInfoPanelCalls({});
    SetDetailPanelCalls({});
    g_detailInfo.setObject(nullptr, 0, 0);
    g_hoverInfo.setObject(nullptr, 0, 0);
    g_pointedPanel.reset();
    endInGameTexts();
    EXPECT_TRUE(detail);
    EXPECT_EQ(cursor, kCursorDetailPanel);
    test::expectGolden("hud_skirmish1_detail", rgb, kWidth, kHeight, "app/tests/golden");
    test::expectGolden("hud_skirmish1_caches", caches, kWidth, kHeight, "app/tests/golden");
}

// The level script's banner, a 256-pixel window into a 512-pixel panorama moving 128 pixels a
// second of game time: each in-game frame moves it by the frame's game time, a paused game holds
// it, and it comes to rest where the window shows the panorama's right half.
TEST_F(MapFrameTest, TheLevelScriptsBannerScrollsWithTheGameClockAndRestsAtThePanoramasEdge)
{
    startSampleMap();
    ASSERT_FALSE(g_levelInitPhase);
    CScriptVarIllo* banner = nullptr;
    for (int32_t i = 0; i < 10 && !banner; ++i) {
        frames(1);
        for (CScriptVar* var : gameIllos()) {
            auto* illo = dynamic_cast<CScriptVarIllo*>(var);
            if (illo && illo->bVisible)
                banner = illo;
        }
    }
    ASSERT_NE(banner, nullptr) << "the level script shows its banner";
    EXPECT_EQ(banner->sW, 256);
    ASSERT_EQ(banner->imageWidth(), 512);
    ASSERT_FALSE(banner->bTileable);

    // Ten frames of 16 ms real time, each moving the game clock by the game's speed.
    const float start = banner->fXOfs;
    frames(10);
    const int32_t gameMs = int32_t(16 * g_speedFactor);
    ASSERT_EQ(g_frameMs, gameMs);
    EXPECT_NEAR(banner->fXOfs - start, 128.0f * float(10 * gameMs) / 1000.0f, 0.001f);
    EXPECT_EQ(banner->sXOfs, int16_t(banner->fXOfs));

    const uint8_t paused = g_gamePaused;
    g_gamePaused = 1;
    const float held = banner->fXOfs;
    frames(10);
    g_gamePaused = paused;
    EXPECT_EQ(banner->fXOfs, held) << "no game time passes while the game is paused";

    frames(150);
    EXPECT_EQ(banner->sXOfs, 256);
    EXPECT_EQ(banner->fXOfs, 256.0f);
}


// Developer variable 545 at 3: the statistics graphs add their two grey panels (the counts' at the
// top, the times' below it) to the frame, in their plain colour over whatever the frame drew last
// (the minimap's texture stays bound below them); the rest of the frame stays as it was.
TEST_F(MapFrameTest, TheStatisticsGraphsAddTwoGreyPanelsToTheFrame)
{
    startSampleMap();
    ASSERT_FALSE(g_levelInitPhase);
    ASSERT_NE(partyFowMap(1), nullptr);
    partyFowMap(1)->revealCircle(1000000, 1376, 1344, 260, false);
    frames(130);
    DrawGameFrame();
    const std::vector<uint8_t> plain = capture();
    SetDevVariable(kDbgStatisticsOverlay, 3);
    DrawGameFrame();
    const std::vector<uint8_t> graphs = capture();
    SetDevVariable(kDbgStatisticsOverlay, 0);

    // Inside a panel each channel gains the grey's 0x80 (the panels add their colour), away from
    // the grid lines (a quarter of the panel's height apart) and the scale labels at the right.
    const auto added = [](uint32_t before, uint32_t after) {
        for (const int shift : {16, 8, 0}) {
            const int expected = std::min(255, int(before >> shift & 0xFF) + 0x80);
            if (std::abs(int(after >> shift & 0xFF) - expected) > 3)
                return false;
        }
        return true;
    };
    struct Area {
        const char* panel;
        int32_t left, top, right, bottom;
    } const areas[] = {
        {"counts", 14, 104, kWidth - 180, 170},
        {"counts", 14, 330, kWidth - 180, 396},
        {"times", 14, 404, kWidth / 2 - 100, 420},
        {"times", 14, 480, kWidth / 2 - 100, 498},
    };
    for (const Area& area : areas) {
        int32_t wrong = 0, tested = 0;
        for (int32_t y = area.top; y <= area.bottom; y += 3) {
            for (int32_t x = area.left; x <= area.right; x += 7) {
                ++tested;
                wrong += added(pixel(plain, x, y), pixel(graphs, x, y)) ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0) << area.panel << " panel from y " << area.top << ": " << wrong << " of " << tested;
    }
    // Right of the counts' panel and below the times' panel the frame is unchanged.
    for (const auto& [x, y] : std::vector<std::array<int32_t, 2>>{{kWidth - 60, 200}, {300, 560}, {kWidth - 200, 450}})
        EXPECT_EQ(pixel(graphs, x, y), pixel(plain, x, y)) << x << "," << y;
}
