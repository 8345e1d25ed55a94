#pragma once
// The fixture of the in-game mouse and overlay tests: a world of the local party's soldiers, the
// fake shell as the application (view 800 x 600), recording interface actions and panel calls.

#include "commands/gameshell.h"
#include "commands/input/interfacecommands.h"
#include "commands/input/selectioncalls.h"
#include "commands/session/localparty.h"
#include "hud/hudcontext.h"
#include "hud/interactionoverlay.h"
#include "hud/mousecommands.h"
#include "objects/orders/locklist.h"
#include "objects/tests/grouptestworld.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zq::test {

inline constexpr int16_t kLocal = 1;

struct RecordingActions final : IHudActions {
    std::vector<std::string> calls;
    void endSelectionRect() override { calls.push_back("end"); }
    void beginSelectionRect() override { calls.push_back("begin"); }
    void recordSelectionStart() override { calls.push_back("start"); }
    // An open console whose window lies over the point when consoleHit is set.
    bool routeClickToConsole(int32_t, int32_t) override
    {
        ++consoleClicks;
        return consoleHit;
    }
    bool consoleHit = false;
    int32_t consoleClicks = 0;
};

// Moves the fake shell's view, kept inside the map (0: no bounds).
struct FakeViewMover final : IViewMover {
    explicit FakeViewMover(FakeShell& s) : shell(s) {}
    void scrollView(int32_t dx, int32_t dy) override
    {
        GameView& v = shell.gameView;
        v.left += dx;
        v.top += dy;
        if (mapWidth > 0)
            v.left = std::clamp(v.left, 0, std::max(0, mapWidth - v.width));
        if (mapHeight > 0)
            v.top = std::clamp(v.top, 0, std::max(0, mapHeight - v.height));
    }
    bool isViewScrollHeld(bool modal) const override { return held || (modal && modalHeld); }
    void setMouseCursorPos(int32_t x, int32_t y) override
    {
        shell.mouseX = x;
        shell.mouseY = y;
    }
    FakeShell& shell;
    int32_t mapWidth = 0;
    int32_t mapHeight = 0;
    bool held = false;
    bool modalHeld = false;
};

// The detail panel as a flag and the calls it saw.
struct FakeDetailPanel {
    static inline bool rows = false;
    static inline int32_t clears = 0;
    static inline std::vector<int32_t> opened;
    static bool hasRows() { return rows; }
    static void clear()
    {
        rows = false;
        ++clears;
    }
    static bool open(_OBJECT* object, int32_t, int32_t)
    {
        opened.push_back(object->sObjNr);
        rows = true;
        return true;
    }
};

class IgMouseTest : public GroupWorldTest {
public:
    using GroupWorldTest::shell;

    void SetUp() override
    {
        GroupWorldTest::SetUp();
        // The soldiers are commandable (column 480): the ground under the mouse means a move.
        TypeTable()
            .set(kSoldier, 98, {3})
            .set(kSoldier, 480, {1})
            .set(kSoldier, 1, {300})
            .set(kSoldier, 2, {90})
            .set(kSoldier, 31, {1, 2})
            .set(kSoldier, 94, {kSoldier})
            .set(kWeaponRow, 128, {0, 300})
            .setFloat(kSettingsRow, 483, 0.25f)
            .set(kSettingsRow, 414, {1000})
            .load();
        installGameShell(&shell);
        m_savedParty = getLocalSlotParty();
        setLocalParty(kLocal);
        shell.gameView = {0, 0, 800, 600};
        resetInterfaceState();
        cui_enable(true);
        g_igMouse = IgMouseState{};
        g_hud = HudContext{};
        g_hud.actions = &actions;
        g_hud.localParty = kLocal;
        g_hud.screenWidth = 800;
        g_hud.screenHeight = 600;
        FakeDetailPanel::rows = false;
        FakeDetailPanel::clears = 0;
        FakeDetailPanel::opened.clear();
        SetDetailPanelCalls({&FakeDetailPanel::hasRows, &FakeDetailPanel::clear});
        InfoPanelCalls panels;
        panels.detailHasRows = &FakeDetailPanel::hasRows;
        panels.detailOpen = &FakeDetailPanel::open;
        SetInfoPanelCalls(panels);
        ResetInteractionOverlay();
        SetViewMover(&mover);
    }
    void TearDown() override
    {
        SetViewMover(nullptr);
        unlockAllObjects();
        SetDetailPanelCalls({});
        SetInfoPanelCalls({});
        ResetInteractionOverlay();
        g_hud = HudContext{};
        g_igMouse = IgMouseState{};
        resetInterfaceState();
        setLocalParty(m_savedParty);
        installGameShell(nullptr);
        GroupWorldTest::TearDown();
    }
    // A soldier of the party that the click and hover picks can find (seen, selectable, a box).
    _OBJECT* soldier(int16_t x, int16_t y, int16_t party = kLocal)
    {
        _OBJECT* object = create(kSoldier, party, x, y);
        object->bSelectable = 1;
        object->sLockParty = -1;
        object->sBoxWidth = 20;
        object->partyVisibility[kLocal] = 1;
        return object;
    }
    void mouseAt(int32_t x, int32_t y)
    {
        shell.mouseX = x;
        shell.mouseY = y;
        g_hud.mouseX = x;
        g_hud.mouseY = y;
    }
    std::vector<_OBJECT*> selected() { return cui_collectSelected(); }

    RecordingActions actions;
    FakeViewMover mover{shell};
    int16_t m_savedParty = 0;
};

}  // namespace zq::test
