// Selection, quick-select groups and chat input. The selection is the lock list; the requests a
// client sends for it and the rectangle selections are logged until the selection code lands.
#include "commands/input/selectioncalls.h"

#include "behaviour/input/markers.h"
#include "commands/input/interfacecommands.h"
#include "commands/session/sessions.h"
#include "objects/orders/locklist.h"
#include "objects/interface/objectcalls.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/datastream.h"

namespace zq {

cui_selectionState g_selection;
int16_t g_lockState = 0;
cui_qs g_quickSelect;
int32_t g_chatInputState = 0;

namespace {

bool g_inputEnabled = true;

}  // namespace

namespace {

// A first selected object of such a type stands for the second one.
constexpr int32_t kColSelectsSecond = 102;

}  // namespace

_OBJECT* getFirstSelectedObject()
{
    const std::vector<_OBJECT*> selected = cui_collectSelected();
    if (selected.empty())
        return nullptr;
    if (selected.size() > 1 && typeHas(selected[0]->sGroup, kColSelectsSecond))
        return selected[1];
    return selected[0];
}

std::vector<_OBJECT*> cui_collectSelected()
{
    return objectPtrsMembers(&objectWorld().lockList);
}

void cui_selectObject(_OBJECT* object)
{
    if (!object)
        return;
    // A client's request to the host comes with the selection code; its own list shows the object.
    if (css_isClient() && !css_isHost())
        dbgLog("(call) cui_selectObject\n");
    lockObject(object);
}

void cui_deselectAll()
{
    dbgLog("(call) cui_deselectAll\n");
    g_selection = cui_selectionState{};
}

void cui_onSelectRect(int32_t mapX, int32_t mapY)
{
    dbgLog("(call) cui_onSelectRect %d %d\n", int(mapX), int(mapY));
}

int32_t cui_getQsFirstObjectUid(int32_t group)
{
    if (group < 0 || group >= 10 || g_quickSelect.group(group).empty())
        return -1;
    return g_quickSelect.group(group).front();
}

_OBJECT* getQsFirstLiveMember(int32_t group)
{
    if (group < 0 || group >= cui_qs::kGroups)
        return nullptr;
    for (const int32_t uid : g_quickSelect.group(group)) {
        _OBJECT* object = objectByUid(uid);
        if (object && !object->bDestroyed)
            return object;
    }
    return nullptr;
}

void cui_qs::assign(int32_t group, const std::vector<int32_t>& uids)
{
    if (group >= 0 && group < 10)
        m_groups[std::size_t(group)] = uids;
}

void cui_qs::clear()
{
    for (std::vector<int32_t>& group : m_groups)
        group.clear();
}

void cui_qs::save(_datastream& stream) const
{
    stream.writeLong(kGroups);
    for (const std::vector<int32_t>& group : m_groups) {
        stream.writeLong(int32_t(group.size()));
        for (int32_t uid : group)
            stream.writeLong(uid);
    }
}

bool cui_qs::load(_datastream& stream)
{
    if (stream.readLong() != kGroups || stream.hasFailed())
        return false;
    std::array<std::vector<int32_t>, kGroups> groups;
    for (std::vector<int32_t>& group : groups) {
        const int32_t count = stream.readLong();
        if (stream.hasFailed() || count < 0 || count > stream.getRemaining() / 4)
            return false;
        group.resize(size_t(count));
        for (int32_t& uid : group)
            uid = stream.readLong();
    }
    m_groups = std::move(groups);
    return true;
}

int16_t ITIF_NewDestination(_OBJECT*, int32_t mapX, int32_t mapY)
{
    dbgLog("(call) ITIF_NewDestination %d %d\n", int(mapX), int(mapY));
    return 0;
}

int16_t ITIF_SelectObject(_OBJECT* object, int32_t mapX, int32_t mode)
{
    dbgLog("(call) ITIF_SelectObject %d %d\n", int(mapX), int(mode));
    // A client's selection request to the host comes with the selection code.
    if (!object || (css_isClient() && !css_isHost()))
        return 0;
    // The host and a single player select the object alone.
    unlockAllObjects();
    lockObject(object);
    return 1;
}

void chatSend()
{
    dbgLog("(call) chatSend\n");
}

void resetChatInputWindow()
{
}

bool cui_isEnabled()
{
    return g_inputEnabled;
}

void cui_enable(bool enable)
{
    g_inputEnabled = enable;
}

std::vector<_OBJECT*> cui_collectOwnObjectsInRect(const _rect& rect)
{
    dbgLog("(call) cui_collectOwnObjectsInRect %d %d %d %d\n", int(rect.x0), int(rect.y0), int(rect.x1),
           int(rect.y1));
    return {};
}

void cui_onSelectRect(const _rect& rect)
{
    dbgLog("(call) cui_onSelectRect %d %d %d %d\n", int(rect.x0), int(rect.y0), int(rect.x1), int(rect.y1));
}

void cui_onCommandClick(const _rect& rect)
{
    dbgLog("(call) cui_onCommandClick %d %d %d %d\n", int(rect.x0), int(rect.y0), int(rect.x1), int(rect.y1));
}

// ---- used by the interface commands ----

void cui_resetSelection()
{
    interfaceState().pendingBuildingType = 0;
    if (css_isClient())
        cui_deselectAll();
    unlockAllObjects();
    freeMarkerObjects();
}

void cui_groupObjects(_OBJECT* object)
{
    lockObject(object);
}

void cui_joinSelectedSquad(_OBJECT* object)
{
    (void)object;
}

}  // namespace zq
