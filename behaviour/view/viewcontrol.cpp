// The minimap window, view centring, pausing and the type hotkeys.
#include "behaviour/view/viewcontrol.h"

#include "behaviour/drawing/objectdraw.h"
#include "behaviour/party/party.h"
#include "commands/gameshell.h"
#include "commands/input/selectioncalls.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/session/localparty.h"
#include "commands/session/sessions.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "hud/mousecommands.h"
#include "map/level/levelcalls.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectvector.h"
#include "objects/world/objectworld.h"
#include "sound/soundnet.h"
#include "zqgen_lib/diagnostics/rtmmgr.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

// Column of a type whose value 0 names its party's race.
constexpr int32_t kColRace = 355;
constexpr int32_t kFirstTypeHotkey = 601;
constexpr int32_t kTypeHotkeys = 6;

// Per race (1..3) the type each of the hotkeys 601..606 selects.
constexpr int32_t kHotkeyTypes[3][kTypeHotkeys] = {
    {33, 1, 16, 18, 22, -1},
    {331, 324, 336, 337, 338, 421},
    {683, 687, 710, 712, 711, 997},
};

// The last computed window. do_view_minimapToMap reads it without recomputing, so its answers
// match the window most recently handed out.
MinimapWindow g_window;

void pauseSoundEngine(bool pause)
{
    if (pause)
        g_soundEngine.pauseSFX();
    else
        g_soundEngine.resumeSFX();
}

PauseSoundsFn g_pauseSounds = &pauseSoundEngine;

// Two objects of one squad: the same key, or the same squad record.
bool sameSquad(const _OBJECT& a, const _OBJECT& b)
{
    // A squad handle of 0 means no squad record, so two objects that both hold 0 are not matched
    // by it.
    return a.sOpsId == b.sOpsId || (a.hSquad != 0 && a.hSquad == b.hSquad);
}

_OBJECT* firstOf(const _OBJECTPTRS& list)
{
    _OBJECT* first = nullptr;
    forEachObjectPtr(&list, [&](_OBJECT* object) {
        if (!first)
            first = object;
        return 0;
    });
    return first;
}

// One axis of the window: centred on the view, kept inside the map; a map smaller than the window
// sits centred in it.
int32_t windowOrigin(int32_t view, int32_t screen, int32_t side, int32_t mapSize)
{
    // Gives a negative origin: a map of 1000 under a window of 1200 starts at -100, leaving 100
    // units of margin on either side.
    if (side > mapSize)
        return (mapSize - side) / 2;
    // Half the difference in size goes on each side of the view: view 500, screen 800 and side
    // 1200 give 500 - 200 = 300. A window smaller than the screen moves inward instead.
    int32_t origin = view - (side - screen) / 2;
    origin = std::max(origin, 0);
    return std::min(origin, mapSize - side + 1);
}

float engineMinimapScale()
{
    const float scale = objectDrawEngine().minimapScale(0);
    // An infinite or NaN scale becomes 0, which makes do_view_getMinimapWindow keep its last
    // window.
    return std::isfinite(scale) ? scale : 0.0f;
}

}  // namespace

MinimapWindow do_view_getMinimapWindow()
{
    // The window stays frozen during a drag, so a minimap pixel keeps meaning the same map point
    // while the view moves under it.
    if (g_igMouse.minimapDrag)
        return g_window;
    const float s = g_igMouse.minimapZoom * engineMinimapScale();
    // A zero zoom or scale leaves the window as it was.
    if (!(s > 0.0f))
        return g_window;
    const float sideF = float(kMinimapPixels) / s;
    // Checked before the cast to an integer, which is undefined for a float out of range. The
    // negated form also turns away NaN, and a very small s ends here too.
    if (!(sideF < float(INT32_MAX / 4)))
        return g_window;
    const GameView view = gameShell().view();
    MinimapWindow w;
    w.side = int32_t(sideF);
    // Taken from the truncated side, not from sideF, so that 192 pixels span the integer side that
    // callers receive.
    w.unitsPerPixel = float(w.side) / float(kMinimapPixels);
    w.x = windowOrigin(view.left, view.width, w.side, g_mapPixelSize.width);
    w.y = windowOrigin(view.top, view.height, w.side, g_mapPixelSize.height);
    g_window = w;
    return w;
}

void do_view_getMinimapWindow(int32_t& ox, int32_t& oy, int32_t& side, float& unitsPerPixel)
{
    const MinimapWindow w = do_view_getMinimapWindow();
    ox = w.x;
    oy = w.y;
    side = w.side;
    unitsPerPixel = w.unitsPerPixel;
}

MapPoint do_view_minimapToMap(int16_t px, int16_t py)
{
    // With x at 300 and 20 units per pixel, pixel 10 lies at 10 * 20 + 300 = 500. Before a first
    // window is computed, or after resetMinimapWindow, every pixel gives 0, 0.
    const float f = g_window.unitsPerPixel;
    return {int32_t(f * float(px) + float(g_window.x)), int32_t(f * float(py) + float(g_window.y))};
}

void do_view_centerOn(int32_t x, int32_t y)
{
    IGameShell& shell = gameShell();
    const GameView view = shell.view();
    int32_t cx = x - view.width / 2;
    int32_t cy = y - view.height / 2;
    // The map size is first rounded down to a multiple of 16. A width of 1000 becomes 992, so a
    // view 800 wide has farX 192, and a cx of 192 or more is set to 190.
    const int32_t farX = g_mapPixelSize.width / 16 * 16 - view.width;
    const int32_t farY = g_mapPixelSize.height / 16 * 16 - view.height;
    // The far edge first, then 0: a map narrower than the screen ends at 0.
    if (cx >= farX)
        cx = farX - 2;
    if (cy >= farY)
        cy = farY - 1;
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    shell.setViewOrigin(cx, cy);
}

void do_game_pause(bool pause)
{
    IGameShell& shell = gameShell();
    NetMsg<NETMSG_PAUSEGAME> msg;
    msg.slot = cui_localSlot();
    msg.state = pause ? 1 : 0;
    const bool client = css_isClient();
    const bool host = css_isHost();
    // A client only sends its wish and leaves the shell's pause state alone here; the host also
    // stamps the game time on the message and applies the pause itself.
    if (client) {
        netmsgFlushImm();
        netmsgWrite(netmsgLayer(), NetStream::Immediate, msg);
        netmsgFlushImm();
    } else if (host) {
        msg.tick = getGameTime();
        netmsgFlushImm();
        netmsgWrite(netmsgLayer(), NetStream::Immediate, msg);
        netmsgFlushImm();
        shell.setPaused(pause);
    }
    // Must run before the local setPaused below: once the shell holds the new state the comparison
    // would find no change and the sounds would not follow. The host is left out, having set its
    // state already.
    if (!host && pause != shell.isPaused())
        g_pauseSounds(pause);
    if (!client && !host)
        shell.setPaused(pause);
    // Reads the state back from the shell instead of using the argument, because on a client the
    // request may not have taken effect yet.
    _rtmMgr::getInstance().setPaused(shell.isPaused());
    if (!cui_isEnabled())
        shell.releaseMouseButtons(shell.isPaused());
}

void do_obj_centerViewOnSelection()
{
    const _OBJECT* first = firstOf(objectWorld().lockList);
    if (!first)
        return;
    // The shell puts the point at the screen's centre and clamps the view to the map.
    gameShell().centreViewOn(int32_t(objectMapX(*first)), int32_t(objectMapY(*first)));
}

int32_t hotkeyTypeFor(int32_t race, int32_t hotkey)
{
    // Guards both table indices. Race 2 with hotkey 603 reads row 1, column 2, type 336; race 1
    // with 606 passes the guard but finds -1 in the table, which callers treat the same way.
    if (race < 1 || race > 3 || hotkey < kFirstTypeHotkey || hotkey >= kFirstTypeHotkey + kTypeHotkeys)
        return -1;
    return kHotkeyTypes[race - 1][hotkey - kFirstTypeHotkey];
}

void do_obj_selectTypeByHotkey(int16_t hotkey)
{
    const int16_t party = getLocalParty();
    _PARTY* record = partyRecord(party);
    if (!record)
        return;
    CObjectWorld& world = objectWorld();
    // Race 0 means not yet known. It is taken from the party's first object in the list and stored
    // in the party record, so later presses skip the search. With no such object it stays 0 and no
    // type is found.
    if (record->sRace == 0) {
        _OBJECT* own = nullptr;
        forEachObjectPtr(&world.partyList, [&](_OBJECT* object) {
            if (!own && object->sParty == party)
                own = object;
            return 0;
        });
        if (own)
            record->sRace = int16_t(typeLong(own->sGroup, kColRace));
    }
    const int32_t type = hotkeyTypeFor(record->sRace, hotkey);
    if (type < 0)
        return;
    _OBJECT* selected = firstOf(world.lockList);
    // Only the first selected object decides: if it is already of the key's type the press moves
    // on to another squad, otherwise it starts at the first candidate.
    const bool cycle = selected && selected->sGroup == type;
    std::vector<_OBJECT*> candidates;
    _OBJECT* firstCandidate = nullptr;
    forEachObjectPtr(&world.mainUsed, [&](_OBJECT* object) {
        if (object->sGroup != type || object->sParty != party || (object->lObjAttribs3 & kAttr3Inactive) ||
            !object->bSelectable)
            return 0;
        if (!firstCandidate)
            firstCandidate = object;
        if (cycle)
            candidates.push_back(object);
        return 0;
    });
    if (!cycle) {
        if (firstCandidate)
            ITIF_SelectObject(firstCandidate, 0, 2);
        return;
    }
    // The next candidate after the selected squad that belongs to another one, wrapping once.
    const auto n = candidates.size();
    bool passed = false;
    // Two rounds let the search wrap. With candidates of squads A, A, B and B selected, index 2
    // sets passed and index 3 comes back to A. If all candidates share the selected squad, nothing
    // is selected anew; an empty list skips the loop.
    for (size_t i = 0; i < 2 * n; ++i) {
        _OBJECT* candidate = candidates[i % n];
        if (sameSquad(*candidate, *selected)) {
            passed = true;
            continue;
        }
        if (passed) {
            ITIF_SelectObject(candidate, 0, 2);
            return;
        }
    }
}

void resetMinimapWindow()
{
    g_window = {};
}

void setPauseSoundsHandler(PauseSoundsFn handler)
{
    // g_pauseSounds is never left null, so do_game_pause calls it without a check.
    g_pauseSounds = handler ? handler : &pauseSoundEngine;
}

}  // namespace zq
