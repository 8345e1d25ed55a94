#pragma once
// The event service: fires numbered events on objects (the type's native handler, then the
// event list of the type's row), runs the seven-value lines of a list, and keeps the queue of
// delayed lines, the current event object and the suspension count.

#include "objects/records/object.h"

#include <cstdint>
#include <list>
#include <utility>

namespace zq {

class CIDbCell;
class CItemDb;

// One delayed line.
struct _EVENTLINE {
    int32_t lObjNr = -1;      // -1 when queued without an object
    int32_t lUniqueId = -1;   // the object's unique id at queue time
    uint32_t lEventAndLine = 0;  // event in the low 16 bits, line index in the high 16 bits
    int32_t lDelay = 0;       // milliseconds still to run
};

inline constexpr int32_t kEventLineValues = 7;
inline constexpr int32_t kEventNestingLimit = 32;
inline constexpr int32_t kEventLogVariable = 537;
inline constexpr int16_t kEventEachTickClient = 349;
inline constexpr int16_t kEventEachTickHost = 350;
inline constexpr int16_t kEventHold = 304;

class CEventService {
public:
    explicit CEventService(const CItemDb& db);
    CEventService(const CEventService&) = delete;
    CEventService& operator=(const CEventService&) = delete;

    // Fires the event; true when a line run at once set an animation state.
    bool fire(_OBJECT* object, int16_t event, bool skipNative);
    // The type's native event handler; true without one; false on a client except for 349.
    bool callEvtFunction(int16_t event, _OBJECT* object);
    // Runs line `line` of the list; true only when action 1 or 16 was carried out.
    bool processLine(int32_t line, const CIDbCell* list, _OBJECT* object, int16_t event, bool log);
    void queueLine(_OBJECT* object, int16_t event, int32_t line, int32_t delay);
    // Counts the pending lines down by the frame's step and runs those that are due.
    void processQueue(int32_t stepMs);
    // Drops every pending line (level start, restart, load).
    void clearQueue() { m_pending.clear(); }
    size_t pendingCount() const { return m_pending.size(); }
    // The pending lines in queue order, and the queue replaced by saved lines (a load).
    const std::list<_EVENTLINE>& pendingLines() const { return m_pending; }
    void restoreQueue(std::list<_EVENTLINE> lines) { m_pending = std::move(lines); }

    // While suspended (count above 0) firing does nothing.
    void suspend() { ++m_suspended; }
    void resume() { if (m_suspended > 0) --m_suspended; }
    int16_t suspensionCount() const { return m_suspended; }

    // The "[el]" log switch (debug variable 537).
    void setLogSwitch(int32_t value) { m_logSwitch = value; }
    _OBJECT* currentObject() const { return m_current; }
    // Whether lines run for the object log: the switch is on and the object is selected.
    bool logFor(const _OBJECT& object) const;
    // The item-database name of a column ("" for none).
    const char* columnName(int32_t column) const;

private:
    bool conditionPasses(const _OBJECT& object, int16_t condition, const CIDbCell* param, int32_t paramValue) const;
    bool runAction(_OBJECT& object, int16_t action, uint16_t name, int16_t value, int16_t event, bool log);
    void runQueuedLine(const _EVENTLINE& line);
    // With the log flag: the error text of an emitter action whose name is no emitter column.
    void logSlotError(int16_t action, uint16_t name, bool log) const;
    // The effect and emitter actions (2, 3, 6, 7, 26 to 29); names of no slot do nothing.
    void runEffectAction(_OBJECT& object, int16_t action, uint16_t name, int16_t value);

    const CItemDb& m_db;
    std::list<_EVENTLINE> m_pending;
    _OBJECT* m_current = nullptr;
    int16_t m_suspended = 0;
    int32_t m_logSwitch = 0;
    int32_t m_nesting = 0;
};

// The game's event service (over g_itemDb), or the one a test installed.
CEventService& eventService();
// Installs a service (null: back to the game's).
void setEventService(CEventService* service);

bool do_event_callEvtFunction(int16_t event, _OBJECT* object);
bool do_event_processLine(int32_t line, const CIDbCell* list, _OBJECT* object, int16_t event, bool log);
void do_event_queueLine(_OBJECT* object, int16_t event, int32_t line, int32_t delay);
void do_event_processQueue(int32_t stepMs);

}  // namespace zq
