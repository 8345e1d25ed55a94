// The in-game key commands of bus channel 50.
#include "app/input/keycommands.h"

#include "app/control/gamecontrol.h"
#include "app/devtools/developermode.h"
#include "app/frame/gamewindow.h"
#include "app/input/mouse.h"
#include "app/menu/ingamemenu.h"
#include "app/scripts/directscript.h"
#include "app/scripts/scriptengineslot.h"
#include "app/view/viewposition.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/input/inputmode.h"
#include "behaviour/orders/objectactions.h"
#include "behaviour/orders/squadactions.h"
#include "behaviour/squads/proximitygroups.h"
#include "behaviour/squads/squadleader.h"
#include "commands/input/interfacecommands.h"
#include "commands/input/selectioncalls.h"
#include "commands/input/squadforming.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgids.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/session/chatline.h"
#include "commands/session/localparty.h"
#include "commands/session/sessioncontrol.h"
#include "commands/session/sessions.h"
#include "hud/chatlinewindow.h"
#include "hud/screenfader.h"
#include "map/level/levelcalls.h"
#include "objects/interface/objectcalls.h"
#include "objects/placed/opsobjects.h"
#include "objects/world/objectworld.h"
#include "scriptif/gamefunctions/pickfunctions.h"
#include "sound/soundcalls.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/time/perfcounter.h"

#include <vector>

namespace zq {

std::string& g_longSequenceMarker = scriptCallbackResult();
int32_t g_versionType = 1;
bool g_miniMapVisible = false;
bool g_miniMapCompanion = false;

namespace {

// Type flags: objects that never take operating modes, objects that never stop on key S.
constexpr uint32_t kTypeFlagNoModes = 0x2000000;
constexpr uint32_t kTypeFlagNoStop = 0x200000;
// The health pick takes members at or below this share of their maximum energy.
constexpr float kLowEnergyShare = 0.6f;
// Item-database column of the operating-mode values.
constexpr int32_t kModeColumn = 541;
constexpr int32_t kDevLevelStep = 100;
constexpr int32_t kDevLevelDebugger = 1000;

int32_t g_nextEvent = 0;
int32_t g_lastQuickSelectMs = 0;
int32_t g_lastQuickSelectKey = -1;
int32_t g_quickSelectPresses = 0;

// 1 while objects are selected (the selection panel's rule); the keys that order the selection
// read it.
int32_t selectionKind()
{
    return getFirstSelectedObject() ? 1 : 0;
}

bool isOwn(const _OBJECT* object)
{
    return object && isLocalParty(objectParty(object));
}

void scrollView(int32_t dx, int32_t dy)
{
    ScrollViewBy(dx, dy, g_mapPixelSize.width, g_mapPixelSize.height);
}

void centreOn(const ObjectAnchor& anchor)
{
    CenterViewOn(anchor.x, anchor.y, g_mapPixelSize.width, g_mapPixelSize.height);
}

// Key 607: the game events in turn; nothing when there are none. An event whose object is gone
// takes its turn without moving the view.
void nextGameEvent()
{
    const int32_t count = gameEventCount();
    if (count <= 0)
        return;
    ObjectAnchor at;
    if (gameEventPosition(g_nextEvent % count, at))
        centreOn(at);
    ++g_nextEvent;
}

void toggleMiniMap()
{
    g_miniMapVisible = !g_miniMapVisible;
    g_miniMapCompanion = false;
    g_soundCalls.play(1272);
}

void squadAction(int32_t action)
{
    _OBJECT* first = getFirstSelectedObject();
    if (selectionKind() != 1 || !isOwn(first))
        return;
    do_squad_action(first, action, (g_modifierKeys & kModifierOption) ? 1 : 0);
}

// The object that takes an operating mode for the first selected object.
_OBJECT* modeTarget(_OBJECT* selected)
{
    _OBJECT* target = selected;
    _OBJECT* member = findSquadMemberWithCol102(selected);
    if (member && objectTypeValue(member, kModeColumn, 0) != 0)
        target = member;
    if (objectTypeValue(target, kModeColumn, 2) == 1)
        return member ? member : target;
    return do_squad_getLeader(target);
}

void operatingMode(int32_t set)
{
    _OBJECT* selected = getFirstSelectedObject();
    if (selectionKind() != 1 || !isOwn(selected) || (objectTypeFlags(selected) & kTypeFlagNoModes))
        return;
    const bool reverse = (g_modifierKeys & kModifierOption) != 0;
    if (css_isClient()) {
        // A client's operating-mode request travels as the squad-action message.
        netmsgWrite(netmsgLayer(), NetStream::Immediate,
                    NetMsg<NETMSG_SQUADACTION>{g_localPlayer.number, int16_t(set), int16_t(reverse ? 1 : 0)});
        netmsgFlushImm();
        return;
    }
    _OBJECT* target = modeTarget(selected);
    if (!target)
        return;
    const int32_t kind = objectTypeValue(target, kModeColumn, 0);
    if (kind == 1) {
        if (!isTypeItemEnabled(objectType(target), objectParty(target)))
            return;
        if (!reverse)
            g_destinationLinePending = false;
        setOperatingMode(target, reverse ? 0 : 1);
        return;
    }
    if (kind < 2 || kind > 5)
        return;
    // Reverse while the set must wait (request 80 answers 0 or 1): the switch is deferred.
    if (reverse && do_obj_mustQueueAction(set, target)) {
        do_obj_queueModeSetSwitch(set, target);
        return;
    }
    if (kind == 2)
        do_obj_request(target, nullptr, 21, objectTypeValue(target, kModeColumn, 1));
    else if (do_obj_request(target, nullptr, 81, set).asInteger() < 2)
        do_obj_request(target, nullptr, 30, kind - 2);
}

// The objects a key chose (own, live ones) leave their squads and become one squad led by the
// first: on the host and in single play at once; a client selects them through the
// rectangle-selection request, whose answer at the host forms the squad. A foreign object is only
// selected.
void formSquadOf(const std::vector<_OBJECT*>& chosen)
{
    std::vector<_OBJECT*> own;
    for (_OBJECT* object : chosen)
        if (cui_liveObject(object) && isOwn(object))
            own.push_back(object);
    if (own.empty()) {
        if (!chosen.empty() && cui_liveObject(chosen.front()))
            cui_selectObject(chosen.front());
        return;
    }
    if (css_isClient())
        cui_rectSelect(own);
    else
        cui_formSquad(own);
}

void selectUnderCursor()
{
    if (_OBJECT* object = pickObjectAt(g_viewX + g_mouseX, g_viewY + g_mouseY, 1))
        formSquadOf({object});
}

bool isLowOnEnergy(const _OBJECT* object)
{
    return objectEnergy(object) <= kLowEnergyShare * objectMaxEnergy(object);
}

// The wounded of the squad under the cursor (else of the first selected object) become a squad of
// their own; a single object only when it is wounded itself.
void pickLowEnergy()
{
    _OBJECT* object = pickObjectAt(g_viewX + g_mouseX, g_viewY + g_mouseY, 1);
    if (!object)
        object = getFirstSelectedObject();
    if (!object)
        return;
    std::vector<_OBJECT*> members = squadMembers(object);
    if (members.empty())
        members.push_back(object);
    std::vector<_OBJECT*> wounded;
    for (_OBJECT* member : members)
        if (isLowOnEnergy(member))
            wounded.push_back(member);
    if (!wounded.empty())
        formSquadOf(wounded);
}

void stopSquads()
{
    for (_OBJECT* object : cui_collectSelected()) {
        if (isOwn(object) && !(objectTypeFlags(object) & kTypeFlagNoStop) && do_squad_countFlagged(object) == 0)
            do_squad_stop(object);
    }
}

// The chat key opens the chat line for everybody; on an open line it sends what was typed and
// closes it.
void chatKey()
{
    if (g_chatMode == kChatClosed) {
        g_chatMode = kChatToAll;
        return;
    }
    chatSend();
    g_chatMode = kChatClosed;
    destroyChatInputLine();
}

// Quick save, quick load and escape first skip a running long sequence; only without one do they
// reach the menu script.
void menuKey(const char* script)
{
    if (CScriptThread* game = shellScripts().game.engine().runningThread) {
        CScript skip;
        if (CompileDirectScript(skip, game, "igs_longseq_skip();"))
            RunDirectScript(skip);
    }
    if (g_longSequenceMarker == "0")
        RunMenuScriptText(script);
}

void storeQuickSelect(int32_t group)
{
    _OBJECT* first = getFirstSelectedObject();
    g_quickSelect.assign(group, first ? first->sOpsId : -1);
    g_soundCalls.play(107);
    g_lastQuickSelectMs = GetTimeMs();
}

// A repeated recall of the selected group cycles the view through the proximity groups of the
// first selected object's squad, largest first; nothing when no groups form.
void cycleQuickSelect(int32_t key, _OBJECT* first)
{
    if (key == g_lastQuickSelectKey) {
        ++g_quickSelectPresses;
    } else {
        g_quickSelectPresses = 0;
        g_lastQuickSelectKey = key;
    }
    std::vector<CObjectVector> groups;
    do_obj_buildNodeGroups(first, groups);
    const int32_t count = do_obj_getNodeGroupCount(groups);
    if (count == 0)
        return;
    CObjectVector group;
    do_obj_pickNodeGroup(count, g_quickSelectPresses % count, groups, group);
    if (_OBJECT* object = group.size() > 0 ? getRefObjectLive(group.entries().front()) : nullptr)
        centreOn(objectAnchor(object));
}

void recallQuickSelect(int32_t key)
{
    const int32_t opsId = cui_getQsFirstOpsId(key - 680);
    _OBJECT* object = opsId < 0 ? nullptr : cui_liveObject(findObjectByOpsId(opsId));
    if (!object)
        return;
    _OBJECT* first = getFirstSelectedObject();
    const int32_t now = GetTimeMs();
    if (object == first && now - g_lastQuickSelectMs < kQuickSelectRepeatMs) {
        cycleQuickSelect(key, first);
    } else {
        const ObjectAnchor at = objectAnchor(object);
        ITIF_SelectObject(object, at.x, 2);
    }
    g_lastQuickSelectMs = now;
}

void letterHotkey(char letter)
{
    for (_OBJECT* object : cui_collectSelected()) {
        if (objectHotkeyLetter(object) != letter)
            continue;
        if (hasObjectHotkeyAction(object)) {
            g_soundCalls.play(1273);
            runObjectHotkeyAction(object);
        }
        return;
    }
}

void raiseDevLevelByVersion()
{
    if (g_versionType != 2 || g_devLevel >= kDevLevelKeys)
        return;
    ++g_devLevel;
    if (g_devLevel >= kDevLevelKeys)
        g_debuggerView = true;
}

void raiseDevLevel()
{
    g_devLevel += kDevLevelStep;
    if (g_devLevel >= kDevLevelDebugger)
        g_debuggerView = true;
}

}  // namespace

void ResetKeyCommandState()
{
    g_nextEvent = 0;
    g_lastQuickSelectMs = 0;
    g_lastQuickSelectKey = -1;
    g_quickSelectPresses = 0;
}

void RunKeyCommand(int32_t code)
{
    // Over the in-game menu the game's keys rest; Escape closes it.
    if (IsInGameMenuOpen() && code != kEscapeKeyCommand)
        return;
    if (code >= 601 && code <= 606)
        return do_obj_selectTypeByHotkey(int16_t(code));
    if (code >= 611 && code <= 616)
        return do_obj_centerViewOnSelection();
    if (code >= 670 && code <= 679)
        return storeQuickSelect(code - 670);
    if (code >= 680 && code <= 689)
        return recallQuickSelect(code);
    if (code >= 700 && code <= 725)
        return letterHotkey(char('A' + code - 700));
    switch (code) {
    case 607: nextGameEvent(); break;
    case 608: toggleMiniMap(); break;
    case 621: squadAction(1); break;
    case 622: squadAction(2); break;
    case 623: operatingMode(3); break;
    case 624: operatingMode(4); break;
    case 625: selectUnderCursor(); break;
    case 626: toggleLocalInputMode(); break;
    case 627: stopSquads(); break;
    case 628: pickLowEnergy(); break;
    case 629: cui_scatterToLastDestination(); break;
    case 631: chatKey(); break;
    case 651: menuKey("menu_onQuickSave()"); break;
    case 652: menuKey("menu_onQuickLoad()"); break;
    case kEscapeKeyCommand: menuKey("menu_onEsc()"); break;
    case 663: {
        _OBJECT* first = getFirstSelectedObject();
        const int32_t objectKind = first ? objectClass(first) : 0;
        if (objectKind == 4 || objectKind == 5)
            do_obj_deconstruct(first);
        break;
    }
    case 4096: scrollView(0, -kScrollStep); break;
    case 4097: scrollView(0, kScrollStep); break;
    case 4098: scrollView(-kScrollStep, 0); break;
    case 4099: scrollView(kScrollStep, 0); break;
    case 32766: raiseDevLevelByVersion(); break;
    case 32767: raiseDevLevel(); break;
    default: break;
    }
}

int32_t OnKeyCommand(int32_t, _datastream& payload, void*)
{
    const int32_t code = payload.readLong();
    if (!payload.hasFailed())
        RunKeyCommand(int16_t(code));
    return 0;
}

}  // namespace zq
