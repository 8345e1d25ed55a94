// Selection, quick-select groups and chat input: logged until selection is part of the build.
#include "commands/input/selectioncalls.h"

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

_OBJECT* getFirstSelectedObject()
{
    return nullptr;
}

std::vector<_OBJECT*> cui_collectSelected()
{
    return {};
}

void cui_selectObject(_OBJECT*)
{
    dbgLog("(call) cui_selectObject\n");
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

int16_t ITIF_SelectObject(_OBJECT*, int32_t mapX, int32_t mode)
{
    dbgLog("(call) ITIF_SelectObject %d %d\n", int(mapX), int(mode));
    return 0;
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

}  // namespace zq
