// The developer keys of the running game and the in-game key handler.
#include "app/devtools/developerkeys.h"

#include "app/control/gamecontrol.h"
#include "app/devtools/developermode.h"
#include "app/frame/gamespeed.h"
#include "app/frame/gametick.h"
#include "app/frame/gamewindow.h"
#include "app/input/keybindings.h"
#include "app/input/mouse.h"
#include "app/view/viewposition.h"
#include "behaviour/combat/damage.h"
#include "behaviour/combat/energy.h"
#include "behaviour/developer/developercalls.h"
#include "commands/input/selectioncalls.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/session/sessions.h"
#include "gui/text/contentbm.h"
#include "hud/gametc.h"
#include "hud/hudlogs.h"
#include "map/level/levelcalls.h"
#include "objects/interface/objectcalls.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "platform/input/virtualkeys.h"
#include "platform/window/winmsg.h"
#include "zqgen_lib/gamefuncs.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <algorithm>
#include <cstdio>

namespace zq {

// Turns key messages of the running game into actions. GameKeyHandler offers a pressed key to the
// script bindings first, then to DeveloperKeys, which picks the Ctrl table or the plain table by
// the modifiers; F11 is looked at last. Actions on an object find it through the replaceable
// picker at the cursor's map position. Destroying, creating and changing the speed are sent as
// messages on a client that is not the host, and done directly otherwise.
bool g_frameScreenshotSeriesRequested = false;

namespace {

using namespace platform;

constexpr uint32_t kFlagBit28 = 1u << 28;
constexpr float kLightDamageShare = 1.0f / 20.0f;
constexpr int32_t kCreateMany = 50;
// Other bits of the modifier state are masked out before a key is looked up.
constexpr uint32_t kModifierMask = kModifierCtrl | kModifierShift | kModifierAlt;

_OBJECT* pickWithFlag(int32_t mapX, int32_t mapY)
{
    return pickObjectAt(mapX, mapY, 1);
}

CursorObjectPicker g_picker = pickWithFlag;

// Map position is the view origin plus the mouse position on the screen: a view at 1000 and the
// mouse at 50 give 1050.
int32_t cursorMapX()
{
    return g_viewX + g_mouseX;
}

int32_t cursorMapY()
{
    return g_viewY + g_mouseY;
}

_OBJECT* objectUnderCursor()
{
    return g_picker(cursorMapX(), cursorMapY());
}

// A client that is not also the host asks the host instead of acting.
bool asksHost()
{
    return css_isClient() && !css_isHost();
}

template <uint16_t Op>
void sendToHost(NetMsg<Op> msg)
{
    netmsgWrite(netmsgLayer(), NetStream::Immediate, msg);
}

void scrollByScreens(int32_t columns, int32_t rows)
{
    ScrollViewBy(columns * g_screenWidth, rows * g_screenHeight, g_mapPixelSize.width, g_mapPixelSize.height);
}

// Damage without an attacker, then the destroyed check.
void applyDeveloperDamage(_OBJECT* object, float damage)
{
    // The damage argument has 16 bits, so the value is capped first: 40000 becomes 32767 instead
    // of overflowing in the cast.
    do_obj_applyDamage(int16_t(std::min(damage, 32767.0f)), nullptr, object, 1.0f);
    do_obj_checkDestroyed(object);
}

void destroyUnderCursor()
{
    _OBJECT* object = objectUnderCursor();
    if (!object)
        return;
    if (asksHost()) {
        sendToHost(NetMsg<NETMSG_DESTROYOBJECT>{object->sObjNr, object->lUniqueId});
        return;
    }
    // Damage equal to the full energy takes the normal damage path, so the destroyed check that
    // follows decides about the object.
    applyDeveloperDamage(object, float(do_obj_getMaxEnergy(object)));
}

void damageUnderCursor()
{
    _OBJECT* object = objectUnderCursor();
    if (!object)
        return;
    const float damage = do_obj_getMaxEnergy(object) * kLightDamageShare;
    // The damage is passed on as a whole number, so a share below 1 would become 0. An object with
    // a maximum energy of 400 takes 20; one with less than 20 is left alone.
    if (damage < 1.0f)
        return;
    applyDeveloperDamage(object, damage);
}

void selectionToNextParty()
{
    // The party number wraps round: after the last party, kPartyCount - 1, comes party 0.
    for (_OBJECT* object : cui_collectSelected())
        do_obj_changeParty(object, int16_t((object->sParty + 1) % kPartyCount));
}

void toggleFlagUnderCursor()
{
    // Exclusive or flips the bit, so a second press on the same object restores it.
    if (_OBJECT* object = objectUnderCursor())
        object->lFlagWord ^= kFlagBit28;
}

void stepSpeed(int16_t step)
{
    if (!asksHost()) {
        SetGameSpeed(step);
        return;
    }
    NetMsg<NETMSG_SETGAMESPEED> msg;
    // The message carries the same step, 1 or -1, that SetGameSpeed gets in the direct path,
    // together with the current tick.
    msg.speedFactor = float(step);
    msg.tick = lCurrentTick;
    sendToHost(msg);
}

void createLikeSelection(int32_t count)
{
    const _OBJECT* model = getFirstSelectedObject();
    if (!model)
        return;
    if (asksHost()) {
        NetMsg<NETMSG_ADDOBJECT> msg;
        msg.hostObjNr = model->sHostObjNr;
        msg.uniqueId = model->lUniqueId;
        msg.type = uint16_t(model->sGroup);
        msg.party = model->sParty;
        // The message holds the distance from the model object, not a map position: with the
        // cursor at 500 and the model at 420 it sends 80. The direct path below passes the
        // cursor's map position itself.
        msg.x = int16_t(cursorMapX() - int32_t(objectMapX(*model)));
        msg.y = int16_t(cursorMapY() - int32_t(objectMapY(*model)));
        sendToHost(msg);
        return;
    }
    // Type and party are read once before the loop, so creating objects does not depend on the
    // model any more.
    const int16_t type = model->sGroup;
    const int16_t party = model->sParty;
    for (int32_t i = 0; i < count; ++i)
        createMainObject(objectWorld(), party, type, int16_t(cursorMapX()), int16_t(cursorMapY()));
}

void changeFontDelta(int16_t change)
{
    // The new delta is stored first, so the printed line shows it and the logs are rebuilt after
    // the change.
    g_contentStyle.fontDelta = int16_t(g_contentStyle.fontDelta + change);
    char text[32];
    std::snprintf(text, sizeof text, "fontdelta = %d\n", int(g_contentStyle.fontDelta));
    g_gameTC.print(text);
    HudLogsRebuild();
}

void setAllResources(const _PRICE& resources)
{
    // Starts at 1, so party 0 keeps its resources.
    for (int16_t party = 1; party < kPartyCount; ++party)
        do_party_setResources(party, resources);
}

// The developer keys with Ctrl (and maybe Shift); false for a key without an entry.
bool runCtrlKey(int32_t key, bool shift)
{
    switch (key) {
    case VK_LEFT: scrollByScreens(-1, 0); return true;
    case VK_RIGHT: scrollByScreens(1, 0); return true;
    case VK_UP: scrollByScreens(0, -1); return true;
    case VK_DOWN: scrollByScreens(0, 1); return true;
    case VK_ADD: changeFontDelta(1); return true;
    case VK_SUBTRACT: changeFontDelta(-1); return true;
    case 'V': createLikeSelection(shift ? kCreateMany : 1); return true;
    default: return false;
    }
}

// The developer keys without a modifier or with Shift alone; false for a key without an entry.
bool runPlainKey(int32_t key, bool shift)
{
    switch (key) {
    // True means that the key has an entry, not that something happened: without an object under
    // the cursor the key still counts as used.
    case VK_DELETE: shift ? damageUnderCursor() : destroyUnderCursor(); return true;
    case 'V': stepSpeed(shift ? -1 : 1); return true;
    case VK_F4: setAllResources(shift ? _PRICE(250, 250, 250, 250) : _PRICE(0, 0, 500, 0)); return true;
    case 'P':
        if (shift)
            g_singleStepRequest = true;
        else
            _message::getInstance().postValues(kGameControlChannel, GCC_PAUSE, g_gamePaused ? 0 : 1);
        return true;
    default: break;
    }
    // The keys above have a meaning with Shift as well; those below work only without it.
    if (shift)
        return false;
    switch (key) {
    case 'I': selectionToNextParty(); return true;
    case 'J': toggleFlagUnderCursor(); return true;
    default: return false;
    }
}

bool runDeveloperKey(int32_t key, uint32_t modifiers)
{
    const bool shift = (modifiers & kModifierShift) != 0;
    // Ctrl is tested before Alt, so Ctrl with Alt uses the Ctrl table, while Alt alone has no
    // developer keys.
    if (modifiers & kModifierCtrl)
        return runCtrlKey(key, shift);
    if (modifiers & kModifierAlt)
        return false;
    return runPlainKey(key, shift);
}

}  // namespace

void SetCursorObjectPicker(CursorObjectPicker picker)
{
    // Null restores the default picker, so g_picker can be called without a check.
    g_picker = picker ? picker : pickWithFlag;
}

// False means that the caller may still use the key. With developer mode off the answer is true,
// which also keeps GameKeyHandler from acting on F11.
bool DeveloperKeys(uint32_t message, int32_t key)
{
    if (!IsDeveloperKeyMode())
        return true;
    if (message != WM_KEYDOWN)
        return false;
    return runDeveloperKey(key, g_modifierKeys & kModifierMask);
}

bool GameKeyHandler(uint32_t message, int32_t key)
{
    if (message == WM_KEYUP || message == WM_SYSKEYUP)
        return true;
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN)
        return false;
    // A script binding that takes the key ends the handling here, so it wins over a developer key
    // on the same key.
    if (OfferKeyToScriptBindings(key, int32_t(g_modifierKeys)))
        return true;
    if (!DeveloperKeys(message, key) && key == VK_F11)
        g_frameScreenshotSeriesRequested = true;
    return true;
}

}  // namespace zq
