// Tests of the game view's services: the minimap window on narrow and wide maps, centring clamped
// at the far corner, pausing in single play, on a client and on the host, and the type hotkeys.
#include "behaviour/view/viewcontrol.h"
#include "behaviour/drawing/objectdraw.h"
#include "behaviour/party/party.h"
#include "commands/input/selectioncalls.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsglayer.h"
#include "objects/records/typeprops.h"
#include "commands/session/localparty.h"
#include "commands/tests/fakeshell.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "hud/mousecommands.h"
#include "map/level/levelcalls.h"
#include "objects/orders/cmdgroups.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;
using zq::test::TypeTable;

namespace {

constexpr int16_t kRace1First = 33;   // hotkey 601 of race 1
constexpr int16_t kRace1Second = 1;   // hotkey 602 of race 1
constexpr int16_t kOtherType = 40;

// What the pause-sounds handler was called with, in order. It sits at namespace scope because the
// handler set in SetUp captures nothing.
std::vector<bool> g_soundCalls;

// Stands in for the network: every send succeeds and its bytes are kept for the test to inspect.
class RecordingTransport final : public INetMsgTransport {
public:
    bool send(const uint8_t* data, int32_t length) override
    {
        // Copies the bytes, since the caller's buffer need not outlive the call.
        packages.emplace_back(data, data + length);
        return true;
    }
    std::vector<std::vector<uint8_t>> packages;
};

// Points the game's globals at a fake shell, a recording transport and a small type table, and
// puts them back afterwards so that no state leaks into other tests.
class ViewControlTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        // The party records are global, so a race or object left by an earlier test would
        // otherwise show up here.
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        TypeTable()
            .set(kRace1First, 98, {3})
            .set(kRace1First, 355, {1})
            .set(kRace1Second, 98, {3})
            .set(kOtherType, 98, {4})
            .set(kOtherType, 355, {1})
            .load();
        world().createSectorGrids(4096, 4096);
        world().initialState = 2;
        shell.gameView = {0, 0, 800, 600};
        installGameShell(&shell);
        // The map size, mouse state and local party are saved before they are overwritten;
        // TearDown writes them back.
        m_mapSize = g_mapPixelSize;
        // Twice as wide as high, so one square minimap window can fit the width and still exceed
        // the height.
        g_mapPixelSize = {4096, 2048};
        m_mouse = g_igMouse;
        g_igMouse.minimapZoom = 1.0f;
        g_igMouse.minimapDrag = false;
        m_localParty = getLocalParty();
        setLocalParty(1);
        // The last window is remembered between calls, so one from an earlier test must not carry
        // over.
        resetMinimapWindow();
        g_soundCalls.clear();
        setPauseSoundsHandler([](bool pause) { g_soundCalls.push_back(pause); });
        // A default session is neither client nor host, which the single-play test relies on; the
        // network test sets its own role.
        netmsgLayer().session() = NetSessionState{};
        netmsgLayer().setTransport(&transport);
        setGameTime(5000);
    }
    void TearDown() override
    {
        // The layer is global while the transport is a member of this fixture, so it is detached
        // before the fixture is destroyed. The shell below is uninstalled for the same reason.
        netmsgLayer().setTransport(nullptr);
        netmsgLayer().session() = NetSessionState{};
        setPauseSoundsHandler(nullptr);
        world().deleteAllObjects();
        setLocalParty(m_localParty);
        g_igMouse = m_mouse;
        g_mapPixelSize = m_mapSize;
        installGameShell(nullptr);
        setGameTime(0);
        ObjectWorldTest::TearDown();
    }
    // Creates an object and marks it selectable, by default for party 1, the local party set in
    // SetUp. A failed creation is passed on as null.
    _OBJECT* create(int16_t type, int16_t x, int16_t y, int16_t party = 1)
    {
        _OBJECT* object = createMainObject(world(), party, type, x, y);
        if (object)
            object->bSelectable = 1;
        return object;
    }
    // Builds one squad in a row 20 units apart at y 500: from x 300 with size 2 the members stand
    // at 300 and 320. Each later member is appended to the first one's group.
    std::vector<_OBJECT*> squad(int16_t type, int16_t x, int32_t size)
    {
        std::vector<_OBJECT*> members;
        for (int32_t i = 0; i < size; ++i) {
            members.push_back(create(type, int16_t(x + 20 * i), 500));
            if (members.size() > 1)
                appendToCmdGroup(members.back(), members.front(), false, false, false);
        }
        return members;
    }
    // The visitor keeps the first object it is handed and ignores later ones; an empty lock list
    // gives null.
    _OBJECT* firstLocked()
    {
        _OBJECT* first = nullptr;
        forEachObjectPtr(&world().lockList, [&](_OBJECT* object) {
            if (!first)
                first = object;
            return 0;
        });
        return first;
    }

    test::FakeShell shell;
    RecordingTransport transport;
    MapPixelSize m_mapSize;
    IgMouseState m_mouse;
    int16_t m_localParty = 0;
};

TEST_F(ViewControlTest, TheMinimapWindowCentresAMapSmallerThanItAndKeepsInsideALargerOne)
{
    // The engine's scale before any minimap is made is 1.0: at zoom 1 the window is 192 units.
    ASSERT_EQ(objectDrawEngine().minimapScale(0), 1.0f);
    shell.gameView = {1000, 700, 800, 600};
    g_igMouse.minimapZoom = 1.0f;
    MinimapWindow w = do_view_getMinimapWindow();
    EXPECT_EQ(w.side, 192);
    EXPECT_FLOAT_EQ(w.unitsPerPixel, 1.0f);
    // The window shares the view's centre: 1000 + 400 - 96 = 1304 across and 700 + 300 - 96 = 904
    // down.
    EXPECT_EQ(w.x, 1000 - (192 - 800) / 2);
    EXPECT_EQ(w.y, 700 - (192 - 600) / 2);

    // Zoomed out to a window wider than the 2048-unit-high map: centred, the origin negative.
    g_igMouse.minimapZoom = 0.0625f;  // 3072 units
    w = do_view_getMinimapWindow();
    EXPECT_EQ(w.side, 3072);
    EXPECT_EQ(w.y, (2048 - 3072) / 2);
    EXPECT_LT(w.y, 0);
    // Centring would give 1000 - 1136 = -136, so the left edge is held at 0.
    EXPECT_EQ(w.x, std::min(1000 - (3072 - 800) / 2 < 0 ? 0 : 1000 - (3072 - 800) / 2, 4096 - 3072 + 1));

    // While the minimap is dragged the window stays; a zoom of 0 never divides.
    g_igMouse.minimapDrag = true;
    // Without the drag this view would move the window to 3000 - 1136 = 1864, limited to 1025, so
    // an unchanged x shows that it was held.
    shell.gameView.left = 3000;
    EXPECT_EQ(do_view_getMinimapWindow().x, w.x);
    g_igMouse.minimapDrag = false;
    g_igMouse.minimapZoom = 0.0f;
    EXPECT_EQ(do_view_getMinimapWindow().x, w.x);

    // A minimap pixel maps back through the last window.
    const MapPoint p = do_view_minimapToMap(96, 10);
    // 3072 units over 192 pixels make 16 units a pixel. Pixel 10 down gives 160 - 512 = -352, a
    // point above the map, as the window's negative origin is kept.
    EXPECT_EQ(p.x, int32_t(16.0f * 96 + float(w.x)));
    EXPECT_EQ(p.y, int32_t(16.0f * 10 + float(w.y)));
}

TEST_F(ViewControlTest, CentringClampsTheFarCornerTwoAndOneShortAndANarrowMapAtZero)
{
    do_view_centerOn(100000, 100000);
    // The far corner stops at 3294 across and 1447 down.
    EXPECT_EQ(shell.gameView.left, 4096 - 800 - 2);
    EXPECT_EQ(shell.gameView.top, 2048 - 600 - 1);
    do_view_centerOn(-50, -50);
    EXPECT_EQ(shell.gameView.left, 0);
    EXPECT_EQ(shell.gameView.top, 0);
    do_view_centerOn(2000, 1000);
    // Away from the edges the view's half size is taken off: 2000 - 400 and 1000 - 300.
    EXPECT_EQ(shell.gameView.left, 1600);
    EXPECT_EQ(shell.gameView.top, 700);
    // The map is now smaller than the view, so the far limit is negative (512 - 800 - 2 = -290)
    // and 0 has to win.
    g_mapPixelSize = {512, 400};
    do_view_centerOn(300, 300);
    EXPECT_EQ(shell.gameView.left, 0);
    EXPECT_EQ(shell.gameView.top, 0);
}

TEST_F(ViewControlTest, PausingTwiceInSinglePlayTouchesTheSoundsOnce)
{
    do_game_pause(true);
    do_game_pause(true);
    EXPECT_TRUE(shell.paused);
    do_game_pause(false);
    EXPECT_FALSE(shell.paused);
    EXPECT_EQ(g_soundCalls, (std::vector<bool>{true, false}));
    EXPECT_TRUE(transport.packages.empty());
    // Player input is on: the mouse is left alone.
    EXPECT_TRUE(shell.mouseReleases.empty());
}

TEST_F(ViewControlTest, AClientOnlyAsksTheHostAndTheHostPausesAndTells)
{
    const auto sentPause = [&](int16_t state) {
        for (const auto& package : transport.packages)
            for (size_t i = 0; i + 4 <= package.size(); ++i)
                if (package[i] == 73 && package[i + 1] == 0 && package[i + 4] == uint8_t(state))
                    return true;
        return false;
    };
    netmsgLayer().session().client = true;
    do_game_pause(true);
    // The client's own game keeps running; only the request goes out.
    EXPECT_FALSE(shell.paused);
    EXPECT_TRUE(sentPause(1));

    netmsgLayer().session() = NetSessionState{};
    netmsgLayer().session().host = true;
    // Cleared so that the client's request cannot pass for the host's message.
    transport.packages.clear();
    g_soundCalls.clear();
    do_game_pause(true);
    EXPECT_TRUE(shell.paused);
    EXPECT_TRUE(sentPause(1));
    // The host's sounds follow its own pause handling, not this call's.
    EXPECT_TRUE(g_soundCalls.empty());
}

TEST_F(ViewControlTest, HotkeysOfTheRaceSelectTheTypeAndAlternateBetweenSquads)
{
    // The same hotkey depends on the race: 606 has no type for race 1 but has one for race 2. An
    // unknown race or hotkey also gives -1.
    EXPECT_EQ(hotkeyTypeFor(1, 606), -1);
    EXPECT_EQ(hotkeyTypeFor(2, 606), 421);
    EXPECT_EQ(hotkeyTypeFor(3, 601), 683);
    EXPECT_EQ(hotkeyTypeFor(4, 601), -1);
    EXPECT_EQ(hotkeyTypeFor(1, 600), -1);

    create(kOtherType, 100, 100);  // the party's first object tells its race
    const std::vector<_OBJECT*> a = squad(kRace1First, 300, 2);
    const std::vector<_OBJECT*> b = squad(kRace1First, 900, 3);
    // Same type but not the local party's: the presses below must go from a to b and back to a
    // without stopping here.
    create(kRace1First, 1500, 500, 2);  // another party's

    do_obj_selectTypeByHotkey(606);
    EXPECT_EQ(firstLocked(), nullptr);
    EXPECT_EQ(partyRecord(1)->sRace, 1);

    do_obj_selectTypeByHotkey(601);
    ASSERT_NE(firstLocked(), nullptr);
    EXPECT_EQ(firstLocked(), a.front());
    do_obj_selectTypeByHotkey(601);
    ASSERT_NE(firstLocked(), nullptr);
    // Squads are compared by handle, so it does not matter which member is locked first.
    EXPECT_EQ(firstLocked()->hSquad, b.front()->hSquad);
    do_obj_selectTypeByHotkey(601);
    ASSERT_NE(firstLocked(), nullptr);
    EXPECT_EQ(firstLocked()->hSquad, a.front()->hSquad);
}

TEST_F(ViewControlTest, CentringOnTheSelectionAsksTheShellForTheFirstSelectedObject)
{
    do_obj_centerViewOnSelection();
    // With nothing selected the shell is not asked at all.
    EXPECT_TRUE(shell.presentation.empty());
    _OBJECT* unit = create(kRace1First, 1234, 567);
    ITIF_SelectObject(unit, 0, 2);
    ASSERT_EQ(firstLocked(), unit);
    do_obj_centerViewOnSelection();
    ASSERT_EQ(shell.presentation.size(), 1u);
    // The expected text is built from the object's own position, cut to whole units, so the test
    // does not depend on creation placing it at exactly 1234, 567.
    EXPECT_EQ(shell.presentation[0], "centre " + std::to_string(int32_t(objectMapX(*unit))) + "," +
                                         std::to_string(int32_t(objectMapY(*unit))));
}

}  // namespace
