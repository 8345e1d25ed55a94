// Triggers: creation with ids that skip live triggers, lookup, counting, removal and firing.
#include "map/missions/triggers.h"

#include "zqgen_lib/diagnostics/log.h"

#include <algorithm>

namespace zq {

namespace {

// Keeps triggers in a vector in creation order, with a bit set beside it that tells which ids are
// taken. create(), remove(), clear() and restore() must change both together, or ids would be
// given twice or lost. gameTriggers() hands out the installed list, which stays owned by its
// installer, or else a static one.
CTriggers* g_installed = nullptr;

}  // namespace

int32_t CTriggers::create()
{
    // Without this test the search below would never end on a full set.
    if (m_held.all()) {
        logWarning(1, "triggers: every id is in use");
        return -1;
    }
    while (m_held.test(m_nextId))
        ++m_nextId;  // wraps at 65536
    // After id 65535 the counter goes to 0, so a removed id returns only when the counter reaches
    // it again.
    const uint16_t id = m_nextId++;
    m_triggers.emplace_back(id, int16_t(0), uint8_t(0));
    m_held.set(id);
    return id;
}

CTrigger* CTriggers::find(int32_t id)
{
    const uint16_t key = uint16_t(id);
    const auto found = std::find_if(m_triggers.begin(), m_triggers.end(), [key](const CTrigger& t) { return t.id == key; });
    return found == m_triggers.end() ? nullptr : &*found;
}

bool CTriggers::remove(int32_t id)
{
    const uint16_t key = uint16_t(id);
    const auto found = std::find_if(m_triggers.begin(), m_triggers.end(), [key](const CTrigger& t) { return t.id == key; });
    if (found == m_triggers.end())
        return false;
    m_triggers.erase(found);
    m_held.reset(key);
    return true;
}

void CTriggers::addValue(int32_t id, int16_t delta)
{
    CTrigger* trigger = find(id);
    if (!trigger)
        return;
    trigger->value = int16_t(trigger->value + delta);
    // A delta of 0 on a fresh trigger also removes it; from then on isFired() answers 1.
    if (trigger->value == 0)
        remove(id);
}

void CTriggers::clear()
{
    m_triggers.clear();
    m_held.reset();
    m_nextId = 0;
}

int32_t CTriggers::isFired(int32_t id)
{
    const CTrigger* trigger = find(id);
    return trigger ? trigger->fired : 1;
}

int32_t CTriggers::fire(int32_t id)
{
    if (CTrigger* trigger = find(id))
        trigger->fired = 1;
    return 1;
}

void CTriggers::restore(std::vector<CTrigger> triggers, uint16_t nextId)
{
    m_triggers = std::move(triggers);
    m_held.reset();
    // The bits are rebuilt from the list, so create() skips the restored ids whatever nextId says.
    for (const CTrigger& trigger : m_triggers)
        m_held.set(trigger.id);
    m_nextId = nextId;
}

CTriggers& gameTriggers()
{
    if (g_installed)
        return *g_installed;
    static CTriggers triggers;
    return triggers;
}

void setGameTriggers(CTriggers* triggers)
{
    g_installed = triggers;
}

}  // namespace zq
