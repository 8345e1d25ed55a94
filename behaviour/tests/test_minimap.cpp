// Tests of the minimap drawing: nothing while paused, in cinema bars or switched off; squads as
// small squares by their size; buildings only on alert; resource fields blinking below 30 % and
// unseen ones only in a network game; the grid of a square and a non-square map; the whole
// command text of an empty map; the pointer test over the minimap's own square; the zoom a map
// starts with and the view rectangle it gives.
#include "behaviour/drawing/minimap.h"
#include "behaviour/party/party.h"
#include "behaviour/tests/minimaptestworld.h"
#include "behaviour/view/viewcontrol.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsglayer.h"
#include "objects/records/typeprops.h"
#include "hud/hudcontext.h"
#include "hud/mousecommands.h"
#include "map/level/levelcalls.h"
#include "map/savegame/savegameshell.h"
#include "objects/orders/cmdgroups.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zq;
using zq::test::TypeTable;

namespace {

constexpr int16_t kUnit = 5;      // class 3
constexpr int16_t kBuilding = 6;  // class 4
constexpr int16_t kField = 7;     // class 1, colour 0xFF102030
constexpr uint32_t kOnMinimap = 1u << 31;
// The local party of the draw world.
constexpr int16_t kLocal = 2;

class MinimapTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        TypeTable()
            .set(kUnit, 98, {3})
            .set(kUnit, 1, {100})
            .set(kBuilding, 98, {4})
            .set(kBuilding, 1, {100})
            .set(kField, 98, {1})
            .set(kField, 122, {int32_t(0xFF102030)})
            .set(kSettingsRow, 414, {1000})
            .load();
        world().createSectorGrids(4096, 4096);
        world().initialState = 2;
        // A fresh session table first: the draw world then makes party 2 the local party.
        netmsgLayer().session() = NetSessionState{};
        pipe.install();
        forgetMinimapSprites();
        pipe.addNamedList("GUI_MMapResource", 2);
        pipe.addNamedList("GUI_SmallIcons", 2);
        pipe.addNamedList("guiframe", 1);
        m_map = g_mapPixelSize;
        g_mapPixelSize = {2048, 2048};
        m_mouse = g_igMouse;
        g_igMouse.minimapZoom = 1.0f;
        g_igMouse.minimapDrag = false;
        m_hud = g_hud;
        g_hud.cinemaBars = false;
        g_hud.clockMs = 250;  // the clock blink off
        g_minimapSwitch = 1;
        resetMinimapWindow();
        // 1/32 as the game makes it: the 2048-unit map is 64 pixels, centred in the square.
        pipe.engine->minimapCreate(2048, 2048, 1.0f / 32.0f, 1.0f / 128.0f);
        pipe.draw.shell.mouseX = 10;
        pipe.draw.shell.mouseY = 10;
        setGameTime(4000);
    }
    void TearDown() override
    {
        world().deleteAllObjects();
        netmsgLayer().session() = NetSessionState{};
        g_minimapSwitch = 1;
        g_hud = m_hud;
        g_igMouse = m_mouse;
        g_mapPixelSize = m_map;
        forgetMinimapSprites();
        pipe.uninstall();
        ObjectWorldTest::TearDown();
    }

    std::vector<std::string> drawn()
    {
        return pipe.record([&] { drawMinimap(minimap, *pipe.engine); });
    }
    _OBJECT* create(int16_t type, int16_t x, int16_t y, int16_t party = kLocal)
    {
        _OBJECT* object = createMainObject(world(), party, type, x, y);
        if (object) {
            object->lObjAttribs2 |= kOnMinimap;
            object->partyVisibility[kLocal] = 1;
        }
        return object;
    }
    static int32_t count(const std::vector<std::string>& lines, const std::string& line)
    {
        return int32_t(std::count(lines.begin(), lines.end(), line));
    }
    // The command after the first one that equals `line`.
    static std::vector<std::string> around(const std::vector<std::string>& lines, const std::string& line, int32_t before)
    {
        const auto at = std::find(lines.begin(), lines.end(), line);
        if (at == lines.end())
            return {};
        return {at - std::min<ptrdiff_t>(before, at - lines.begin()), at + 1};
    }
    // The screen pixel of a map point at zoom 1 on this map: the map sits 64 pixels in.
    static int32_t px(int32_t x) { return 608 + (x + 2048) / 32; }
    static int32_t py(int32_t y) { return 408 + (y + 2048) / 32; }

    test::PipeWorld pipe;
    _OBJECT minimap{};
    MapPixelSize m_map;
    IgMouseState m_mouse;
    HudContext m_hud;
};

TEST_F(MinimapTest, AnEmptyMapDrawsTerrainGridViewRectangleAndFrame)
{
    const std::vector<std::string> expected = {
        "push viewport 608,408 192x192",
        // The window (6144 units) is larger than the map: the square is cleared first.
        "colour 00000000", "blend 110", "rect 608,408 799,599",
        "terrain at 608,408", "pop viewport", "push viewport 608,408 192x192",
        "blend 0",
        // Grid: four main lines each way at 0, 512, 1024 and 1536, then four faint ones.
        "line width 1", "blend 111", "colour 20C7CFEF",
        "line 672,408 672,664", "line 688,408 688,664", "line 704,408 704,664", "line 720,408 720,664",
        "line 608,472 864,472", "line 608,488 864,488", "line 608,504 864,504", "line 608,520 864,520",
        "colour 10C7CFEF",
        "line 680,408 680,664", "line 696,408 696,664", "line 712,408 712,664", "line 728,408 728,664",
        "line 608,480 864,480", "line 608,496 864,496", "line 608,512 864,512", "line 608,528 864,528",
        // The view rectangle: 800 x 600 units from the origin.
        "colour 40C7CFEF", "blend 113", "rect 672,472 697,490",
        "colour FF808080", "blend 111", "frame 671,471 698,491",
        "colour FF404040", "blend 112", "frame 672,472 697,490",
        "pop viewport",
        "colour FFFFFFFF", "blend 6", "sprite guiframe.0 at 576,376",
    };
    // The grid colour: party 2's colour 0xFF2040C0 a quarter, white three quarters.
    EXPECT_EQ(drawn(), expected);
    EXPECT_EQ(minimap.fSubX, 608.0f);
    EXPECT_EQ(minimap.fSubY, 408.0f);
    EXPECT_EQ(minimap.sBoxWidth, 192);
    EXPECT_EQ(minimap.bBarFlag, 1);
}

TEST_F(MinimapTest, PauseCinemaBarsAndTheSwitchHideEverything)
{
    create(kUnit, 1000, 1000);
    ASSERT_FALSE(drawn().empty());
    pipe.draw.shell.paused = true;
    EXPECT_TRUE(drawn().empty());
    pipe.draw.shell.paused = false;
    g_hud.cinemaBars = true;
    EXPECT_TRUE(drawn().empty());
    g_hud.cinemaBars = false;
    g_minimapSwitch = 0;
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(minimap.bBarFlag, 0);
}

TEST_F(MinimapTest, ASquadShowsOnlyItsLeaderSizedByItsMembers)
{
    struct Case {
        int32_t members;
        int32_t side;
    };
    for (const Case c : {Case{1, 2}, Case{5, 2}, Case{7, 3}, Case{12, 4}}) {
        SCOPED_TRACE(c.members);
        world().deleteAllObjects();
        std::vector<_OBJECT*> squad;
        for (int32_t i = 0; i < c.members; ++i) {
            squad.push_back(create(kUnit, int16_t(1000 + 40 * i), 1000));
            if (i > 0)
                appendToCmdGroup(squad.back(), squad.front(), false, false, false);
        }
        const std::vector<std::string> lines = drawn();
        const int32_t x0 = px(1000), y0 = py(1000), h = c.side / 2, s = c.side;
        const std::string border = "rect " + std::to_string(x0 - h - 1) + "," + std::to_string(y0 - h - 1) + " " +
                                   std::to_string(x0 - h + s) + "," + std::to_string(y0 - h + s);
        const std::string inner = "rect " + std::to_string(x0 - h) + "," + std::to_string(y0 - h) + " " +
                                  std::to_string(x0 - h + s - 1) + "," + std::to_string(y0 - h + s - 1);
        EXPECT_EQ(around(lines, border, 2), (std::vector<std::string>{"colour FF404040", "blend 112", border}));
        EXPECT_EQ(count(lines, inner), 1);
        // One dark border for the whole squad.
        EXPECT_EQ(count(lines, "blend 112"), 2);  // the border and the view rectangle's frame
    }
}

TEST_F(MinimapTest, ABuildingShowsOnlyWhileOnAlertAndBlinking)
{
    _OBJECT* building = create(kBuilding, 1024, 1024);
    const std::string square = "rect " + std::to_string(px(1024) - 3) + "," + std::to_string(py(1024) - 3) + " " +
                               std::to_string(px(1024) + 2) + "," + std::to_string(py(1024) + 2);
    EXPECT_EQ(count(drawn(), square), 0);
    building->lLastDamageTick = 3500;  // hit 500 ms ago: on alert for 1000 ms
    EXPECT_EQ(count(drawn(), square), 0);  // the blink is off
    g_hud.clockMs = 375;
    EXPECT_EQ(around(drawn(), square, 2), (std::vector<std::string>{"colour FF808080", "blend 111", square}));
    building->sParty = 3;
    building->partyVisibility[kLocal] = 0;  // buildings take part unseen as well
    EXPECT_EQ(around(drawn(), square, 2), (std::vector<std::string>{"colour FF202020", "blend 111", square}));
    building->lLastDamageTick = 2000;
    EXPECT_EQ(count(drawn(), square), 0);
}

TEST_F(MinimapTest, ResourceFieldsBlinkBelowThirtyPercentAndUnseenOnesShowOnlyInANetworkGame)
{
    _OBJECT* field = create(kField, 1024, 1024, 0);
    field->sMaxEnergy = 100;
    const std::string at = "sprite GUI_MMapResource.1 at " + std::to_string(px(1024) - 9) + "," +
                           std::to_string(py(1024) - 9);
    // 0xFF102030 times 4.
    for (int32_t time : {4000, 4125}) {
        setGameTime(time);
        field->sEnergy = 30;
        EXPECT_EQ(around(drawn(), at, 1), (std::vector<std::string>{"colour FF4080C0", at})) << time;
    }
    field->sEnergy = 29;
    setGameTime(4125);
    EXPECT_EQ(around(drawn(), at, 1), (std::vector<std::string>{"colour FFC4C4C4", at}));
    setGameTime(4250);
    EXPECT_EQ(around(drawn(), at, 1), (std::vector<std::string>{"colour FF4080C0", at}));

    field->partyVisibility[kLocal] = 0;
    const std::string unseen = "sprite GUI_MMapResource.0 at " + std::to_string(px(1024) - 9) + "," +
                               std::to_string(py(1024) - 9);
    std::vector<std::string> lines = drawn();
    EXPECT_EQ(count(lines, at) + count(lines, unseen), 0);
    netmsgLayer().session().client = true;
    lines = drawn();
    EXPECT_EQ(count(lines, unseen), 1);
}

TEST_F(MinimapTest, ANonSquareMapCountsItsHorizontalLinesFromItsHeight)
{
    g_mapPixelSize = {2048, 1024};
    const std::vector<std::string> lines = drawn();
    int32_t vertical = 0, horizontal = 0;
    for (const std::string& line : lines) {
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (std::sscanf(line.c_str(), "line %d,%d %d,%d", &x1, &y1, &x2, &y2) != 4)
            continue;
        (x1 == x2 ? vertical : horizontal) += 1;
    }
    EXPECT_EQ(vertical, 8);
    EXPECT_EQ(horizontal, 4);
}

TEST_F(MinimapTest, ThePointerOverTheMinimapsOwnSquareRestartsItsClock)
{
    minimap.lTurnAccumulator = 500;
    pipe.draw.shell.mouseX = 100;  // bottom left: not the minimap
    pipe.draw.shell.mouseY = 500;
    drawn();
    EXPECT_EQ(minimap.lTurnAccumulator, 500);
    pipe.draw.shell.mouseX = 700;
    drawn();
    EXPECT_EQ(minimap.lTurnAccumulator, 0);
}

}  // namespace

namespace {

// The zoom a map starts with: at least the one at which the map fills the square, so the view
// rectangle of an 800 x 600 view is 75 pixels wide on the 2048-unit sample map.
TEST_F(MinimapTest, ASmallMapFillsTheSquareAndTheViewRectangleScalesWithTheZoom)
{
    struct Case {
        int32_t width, height;
        float keptZoom;  // the zoom before the map starts
        float zoom;
        const char* viewRect;
    };
    const Case cases[] = {
        {2048, 2048, 1.0f, 3.0f, "rect 608,408 683,462"},  // 64 cells: 192 / 64 = 3, 25 x 3 = 75 wide
        {2048, 2048, 2.5f, 3.0f, "rect 608,408 683,462"},  // a zoom kept from a larger map rises too
        {1024, 1024, 1.0f, 6.0f, "rect 608,408 758,516"},
        {4096, 2048, 1.0f, 1.0f, "rect 640,472 665,490"},  // 128 cells: zoom 1 fills it, the map centred
        {4096, 2048, 2.0f, 2.0f, "rect 608,440 658,476"},  // a zoom within the bounds stays
        {8192, 8192, 1.0f, 1.0f, "rect 608,408 633,426"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " from " + std::to_string(c.keptZoom));
        g_mapPixelSize = {c.width, c.height};
        g_igMouse.minimapZoom = c.keptZoom;
        resetMinimapWindow();
        FitMinimapZoom(c.width, c.height);
        EXPECT_FLOAT_EQ(g_igMouse.minimapZoom, c.zoom);
        const std::vector<std::string> lines = drawn();
        EXPECT_EQ(around(lines, c.viewRect, 1), (std::vector<std::string>{"blend 113", c.viewRect}));
    }
}

}  // namespace
