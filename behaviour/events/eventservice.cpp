// The event service: firing events, running event-list lines and the queue of delayed lines.
#include "behaviour/events/eventservice.h"

#include "behaviour/animation/animstates.h"
#include "behaviour/buildings/tganimstates.h"
#include "behaviour/effects/objectsounds.h"
#include "behaviour/effects/emitters.h"
#include "behaviour/effects/fxswitches.h"
#include "behaviour/events/eventspawn.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/state/dme.h"
#include "behaviour/state/objecttimers.h"
#include "objects/messages/objectmessages.h"
#include "objects/records/typeprops.h"
#include "objects/world/mainpool.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"

namespace zq {

namespace {

// Either bit alone is enough to make fire refuse the object.
constexpr uint32_t kEventLockBits = (1u << 22) | (1u << 23);

// Action numbers of a line.
enum EventAction : int16_t {
    // These numbers are stored as value 1 of each line in the item database, so an existing one
    // cannot be renumbered without changing the data.
    kActAnimState = 1,
    kActFxStart = 2,
    kActFxStop = 3,
    kActSoundStart = 4,
    kActSoundStop = 5,
    kActEmitStart = 6,
    kActEmitStop = 7,
    kActDmeSet = 15,
    kActTgAnimStart = 16,
    kActTgAnimStop = 17,
    kActAssert = 18,
    kActDmeReset = 21,
    kActEmitToggle = 26,
    kActPemStart = 27,
    kActPemStop = 28,
    kActPemStrobe = 29,
    kActEmitStrobe = 32,
    kActSpawn = 33,
    kActKillBaseGround = 34,
};

// Timer actions: start and stop of timers 1..7 (note 22/24 start timers 6/5).
constexpr int16_t kTimerStartActions[kGeneralTimers] = {9, 11, 13, 19, 24, 22, 30};
// Runs parallel to the start table: the same index means the same timer. Action 25 is found at
// index 4, which is timer 5, just as start action 24 is.
constexpr int16_t kTimerStopActions[kGeneralTimers] = {10, 12, 14, 20, 25, 23, 31};

// Gives the zero-based timer index that the timer operations take; the logs add one. The result -1
// lets runAction go on to its next test.
int32_t timerIndexOf(const int16_t (&actions)[kGeneralTimers], int16_t action)
{
    for (int32_t i = 0; i < kGeneralTimers; ++i)
        if (actions[i] == action)
            return i;
    return -1;
}

// The texts of the actions that log only their column name.
const char* namedActionText(int16_t action)
{
    // Each text is used as a format string with exactly one %s for the column name. Null means
    // that the action has no such text.
    switch (action) {
    case kActFxStart: return "[el] ... fx_start %s \n";
    case kActFxStop: return "[el] ... fx_stop %s \n";
    case kActSoundStart: return "[el] ... sound_start %s \n";
    case kActSoundStop: return "[el] ... sound_stop %s \n";
    case kActEmitStart: return "[el] ... emit_start %s \n";
    case kActEmitStop: return "[el] ... emit_stop %s \n";
    case kActEmitToggle: return "[el] ... emit_toggle %s \n";
    case kActPemStart: return "[el] ... pem_start %s \n";
    case kActPemStop: return "[el] ... pem_stop %s \n";
    case kActPemStrobe: return "[el] ... pem_strobe %s \n";
    default: return nullptr;
    }
}

// Reads one field of a line as 16 bits; wider fields, such as the delay, are read directly from
// the cell instead.
int16_t lineValue(const CIDbCell* list, int32_t line, int32_t field)
{
    return int16_t(list->getLong(int16_t(line * kEventLineValues + field)));
}

// Not owned; null selects the built-in service.
CEventService* g_installed = nullptr;

}  // namespace

CEventService::CEventService(const CItemDb& db) : m_db(db) {}

bool CEventService::logFor(const _OBJECT& object) const
{
    return m_logSwitch != 0 && object.bSelected != 0;
}

const char* CEventService::columnName(int32_t column) const
{
    // A line may name any 16-bit column, so a number beyond the table gives an empty text instead
    // of reading past its end.
    if (column < 0 || size_t(column) >= m_db.propertyNames.size())
        return "";
    return m_db.propertyNames[size_t(column)].text();
}

// Runs the native handler first, which may veto the rest, then walks the list in line order. Lines
// with a positive delay are queued and the others run at once. Only the latter count towards the
// result, so a delayed animation change does not make it true.
bool CEventService::fire(_OBJECT* object, int16_t event, bool skipNative)
{
    if (!object || m_suspended > 0 || (object->lObjAttribs4 & kEventLockBits))
        return false;
    const bool log = logFor(*object) && event != kEventEachTickClient && event != kEventEachTickHost;
    if (log)
        dbgLog("[el] evt: %s (oid: %d) \n", columnName(uint16_t(event)), int(object->sObjNr));
    // Counts the fire calls still on the stack, so events whose actions fire each other end here
    // instead of recursing without limit. The message is logged even for objects that are not
    // being logged.
    if (m_nesting >= kEventNestingLimit) {
        dbgLog("[el] ... event nesting too deep: %s (oid: %d)\n", columnName(uint16_t(event)), int(object->sObjNr));
        return false;
    }
    ++m_nesting;
    bool result = false;
    // With skipNative the handler is not called at all and cannot veto the list.
    if (skipNative || callEvtFunction(event, object)) {
        const CIDbCell* list = m_db.getCell(object->sGroup, event);
        if (list) {
            // Set before the first value is read, because the item database's parameter sources
            // answer for the current event object.
            m_current = object;
            // The integer division leaves out an incomplete line at the end of the cell.
            for (int32_t line = 0; line < list->getCount() / kEventLineValues; ++line) {
                const int32_t delay = list->getLong(int16_t(line * kEventLineValues));
                if (delay > 0)
                    queueLine(object, event, line, delay);
                else
                    result |= processLine(line, list, object, event, log);
            }
        }
    } else if (log) {
        dbgLog("[el->] ... event function skipped further processing...\n");
    }
    --m_nesting;
    return result;
}

// True means that the event list may go on. A missing object or a type without a handler also
// gives true, so a list works without native code.
bool CEventService::callEvtFunction(int16_t event, _OBJECT* object)
{
    // On a client just the client tick event passes. Other events stop here with false, so their
    // lists run only when the caller sets skipNative.
    if (objectsOnClient() && event != kEventEachTickClient)
        return false;
    if (!object)
        return true;
    const int32_t handle = m_db.getLong(object->sGroup, kColEventHandler, 0);
    EventHandler* handler = handlerAs<EventHandler>(handlerTable().find(handle), HandlerKind::Event);
    return handler ? handler(object, event) : true;
}

// In codes 10 to 22 the tens choose without a path (10) or with one (20), and the last digit adds
// operating mode 0 (1) or mode 1 (2). Code 21, for example, needs a path and mode 0. Unknown codes
// pass.
bool CEventService::conditionPasses(const _OBJECT& object, int16_t condition, const CIDbCell* param,
                                    int32_t paramValue) const
{
    const bool mode0 = object.sOperatingMode == 0;
    const bool mode1 = object.sOperatingMode == 1;
    const bool noPath = object.sPathIndex <= 0;
    // Conditions 30 and 41 need a cell of exactly two values; with anything else they pass.
    const bool pairGiven = param && param->getCount() == 2;
    switch (condition) {
    case 1: return mode0;
    case 2: return mode1;
    case 10: return noPath;
    case 11: return noPath && mode0;
    case 12: return noPath && mode1;
    case 20: return !noPath;
    case 21: return !noPath && mode0;
    case 22: return !noPath && mode1;
    case 30: {
        if (!pairGiven)
            return true;
        const int32_t divisor = param->getLong(0);
        if (divisor == 0)
            return true;  // a zero divisor is malformed data: it passes like any malformed pair
        // Selects objects by their random word. With the pair 3 and 1, a word of 7 passes (7 % 3
        // is 1) and a word of 9 does not (9 % 3 is 0).
        return int32_t(object.wRandom) % divisor == param->getLong(1);
    }
    case 40: return paramValue != 0;
    case 41: return !pairGiven || param->getLong(0) == param->getLong(1);
    default: return true;
    }
}

bool CEventService::processLine(int32_t line, const CIDbCell* list, _OBJECT* object, int16_t event, bool log)
{
    // The whole line must lie inside the cell. A queued line is looked up again when its delay
    // ends, and other callers pass their own line number, so the check cannot be left to fire.
    if (!list || !object || line < 0 || (line + 1) * kEventLineValues > list->getCount())
        return false;
    const int16_t action = lineValue(list, line, 1);
    const uint16_t name = uint16_t(lineValue(list, line, 2));
    const int16_t value = lineValue(list, line, 4);
    const int16_t condition = lineValue(list, line, 5);
    // Value 6 is read in two ways: as a number for condition 40 and as a nested cell for
    // conditions 30 and 41.
    const int32_t paramValue = list->getLong(int16_t(line * kEventLineValues + 6));
    const CIDbCell* param = list->getCell(int16_t(line * kEventLineValues + 6));
    if (!conditionPasses(*object, condition, param, paramValue))
        return false;
    // Handled here because it needs value 3 and the cell at value 4, which runAction is not given.
    if (action == kActSpawn) {
        const int16_t type = lineValue(list, line, 3);
        do_event_spawn(*object, type, list->getCell(int16_t(line * kEventLineValues + 4)));
        return false;
    }
    return runAction(*object, action, name, value, event, log);
}

// Returns true only for the two actions that set an animation state, 1 and 16. Each branch
// returns, and whatever no branch claims falls through to the effect actions at the end.
bool CEventService::runAction(_OBJECT& object, int16_t action, uint16_t name, int16_t value, int16_t event,
                              bool log)
{
    const char* columnText = columnName(name);
    if (action == kActAnimState) {
        if (log)
            dbgLog("[el] ... animstate_set %s \n", columnText);
        // A destroyed object keeps its animation state; the result is then false, as nothing was
        // set.
        if (object.bDestroyed)
            return false;
        do_obj_setAnimState(&object, name, event == kEventHold);
        return true;
    }
    if (action == kActTgAnimStart) {
        if (log)
            dbgLog("[el] ... tg_animstate_start %s \n", columnText);
        // The order matters: the tile-group state is stopped before it is started again, and the
        // object's own animation state is set and advanced before the tile-group start.
        do_tg_animStateStop(&object, name);
        do_obj_setAnimState(&object, name, event == kEventHold);
        do_animstate_advance(&object, true);
        do_tg_animStateStart(&object, name, value);
        return true;
    }
    if (action == kActTgAnimStop) {
        if (log)
            dbgLog("[el] ... tg_animstate_stop %s \n", columnText);
        do_tg_animStateStop(&object, name);
        return false;
    }
    if (action == kActSoundStart || action == kActSoundStop) {
        // Both sound actions have a text, so the format is not null here.
        if (log)
            dbgLog(namedActionText(action), columnText);
        if (action == kActSoundStart)
            playObjectSound(&object, name);
        else
            stopObjectSound(&object, name);
        return false;
    }
    if (action == kActDmeSet) {
        if (log)
            dbgLog("[el] ... dme_set %s \n", columnText);
        do_dme_set(&object, int16_t(name), 0, false, true);
        return false;
    }
    if (action == kActDmeReset) {
        if (log)
            dbgLog("[el] ... dme_reset %s \n", columnText);
        do_dme_reset(&object, true);
        return false;
    }
    // The index is zero-based: action 22 gives index 5 and is logged as timer6.
    if (const int32_t timer = timerIndexOf(kTimerStartActions, action); timer >= 0) {
        if (log)
            dbgLog("[el] ... timer%d_start\n", int(timer + 1));
        do_timer_start(&object, value, false, timer, false);
        return false;
    }
    if (const int32_t timer = timerIndexOf(kTimerStopActions, action); timer >= 0) {
        if (log)
            dbgLog("[el] ... timer%d_stop\n", int(timer + 1));
        do_timer_stop(&object, timer, false);
        return false;
    }
    if (action == kActAssert) {
        // Logged whether or not the object is being logged; the game carries on.
        dbgLog("assertion failed: do_event_processLine (defaultobject)\n");
        return false;
    }
    if (action == kActEmitStrobe) {
        if (log)
            dbgLog("[el] ... emit_strobe %s %d \n", columnText, int(value));
        logSlotError(action, name, log);
        do_emitter_strobe(&object, name, value);
        return false;
    }
    if (action == kActKillBaseGround) {
        if (log)
            dbgLog("[el] ... tg_killbaseground\n");
        do_tg_killBaseGround(&object);
        return false;
    }
    // An action without a text is not logged, and runEffectAction ignores numbers that it does not
    // know.
    if (const char* text = namedActionText(action); text && log)
        dbgLog(text, columnText);
    logSlotError(action, name, log);
    runEffectAction(object, action, name, value);
    return false;
}

void CEventService::runEffectAction(_OBJECT& object, int16_t action, uint16_t name, int16_t value)
{
    // A run value of 0 in the line means endless.
    const int32_t run = value != 0 ? value : -1;
    // A name outside the emitter or particle family makes the matching actions do nothing, which
    // also keeps a slot of -1 from indexing the run values.
    const bool emitter = emitterSlotOf(name) >= 0;
    const bool particle = particleEmitterSlotOf(name) >= 0;
    switch (action) {
    case kActFxStart:
        // An effect that still runs is left alone, so firing the event again does not pile up
        // effect objects.
        if (!do_fx_isRunning(&object, name)) {
            // Only types of class 1 to 5 ask for the start to be recorded, which makes the host
            // tell peers. A type without a class reads as 0 and stays unrecorded.
            const int32_t objectClass = m_db.getLong(object.sGroup, kColClass, 0);
            do_fx_start(&object, name, objectClass >= 1 && objectClass <= 5);
        }
        break;
    case kActFxStop: do_fx_stop(&object, name); break;
    case kActEmitStart:
        if (emitter)
            do_emitter_start(name, &object, run);
        break;
    case kActEmitStop:
        if (emitter)
            do_emitter_stop(name, &object);
        break;
    case kActEmitToggle:
        // Any nonzero run value counts as on, including -1 for endless.
        if (emitter && object.lEmitterRun[emitterSlotOf(name)] != 0)
            do_emitter_stop(name, &object);
        else if (emitter)
            do_emitter_start(name, &object, run);
        break;
    case kActPemStart:
        if (particle)
            do_pemitter_start(name, &object, run);
        break;
    case kActPemStop:
        if (particle)
            do_pemitter_stop(name, &object);
        break;
    case kActPemStrobe:
        // The fixed run value -2 asks for one burst, so the line's own value has no effect here.
        if (particle)
            do_pemitter_start(name, &object, -2);
        break;
    default: break;
    }
}

void CEventService::logSlotError(int16_t action, uint16_t name, bool log) const
{
    // Only reports a name of the wrong family; it does not stop the action.
    if (!log)
        return;
    const bool emitterAction = action == kActEmitStart || action == kActEmitStop || action == kActEmitToggle ||
                               action == kActEmitStrobe;
    const bool particleAction = action == kActPemStart || action == kActPemStop || action == kActPemStrobe;
    if (emitterAction && emitterSlotOf(name) < 0)
        dbgLog("  [el] ... ERROR %s is no eme...\n", columnName(name));
    if (particleAction && particleEmitterSlotOf(name) < 0)
        dbgLog("  [el] ... ERROR %s is no pem...\n", columnName(name));
}

// Keeps the object's number and unique id instead of a pointer, since the object may be gone when
// the delay ends.
void CEventService::queueLine(_OBJECT* object, int16_t event, int32_t line, int32_t delay)
{
    _EVENTLINE pending;
    pending.lObjNr = object ? object->sObjNr : -1;
    pending.lUniqueId = object ? object->lUniqueId : -1;
    pending.lEventAndLine = uint32_t(uint16_t(event)) | (uint32_t(uint16_t(line)) << 16);
    pending.lDelay = delay;
    m_pending.push_back(pending);
}

void CEventService::runQueuedLine(const _EVENTLINE& line)
{
    if (line.lObjNr == -1)
        return;
    _OBJECT* object = getMainPoolObject(line.lObjNr);
    // The number may belong to a different object by now; the unique id tells them apart, and the
    // line is then dropped.
    if (!object || object->lUniqueId != line.lUniqueId)
        return;
    const int16_t event = int16_t(line.lEventAndLine & 0xffffu);
    const CIDbCell* list = m_db.getCell(object->sGroup, event);
    if (!list)
        return;
    m_current = object;
    // Goes straight to processLine, so the native handler, lock bits and nesting limit are not
    // consulted again. The line's condition is tested now, not when it was queued.
    processLine(int32_t(line.lEventAndLine >> 16), list, object, event, logFor(*object));
}

void CEventService::processQueue(int32_t stepMs)
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        it->lDelay -= stepMs;
        // A line runs only once its delay falls below zero. With a delay of 100 and steps of 50 it
        // reaches 50, then 0, and runs in the third step.
        if (it->lDelay >= 0) {
            ++it;
            continue;
        }
        // Run before unlinking, so that lines queued by this one are still reached by this walk.
        runQueuedLine(*it);
        // The iterator must stay valid while the line appends to the queue. An appended line also
        // loses this step's time: with a delay of 20 and a step of 50 it runs in the same walk.
        it = m_pending.erase(it);
    }
}

CEventService& eventService()
{
    // Built on the first call and bound to the global item database; an installed service takes
    // precedence over it.
    static CEventService game(g_itemDb);
    return g_installed ? *g_installed : game;
}

void setEventService(CEventService* service)
{
    // The caller keeps ownership, so the service must outlive its installation; null brings back
    // the built-in one.
    g_installed = service;
}

bool do_event_callEvtFunction(int16_t event, _OBJECT* object)
{
    // Like the functions below, this goes through eventService, so it reaches an installed service
    // too.
    return eventService().callEvtFunction(event, object);
}

bool do_event_processLine(int32_t line, const CIDbCell* list, _OBJECT* object, int16_t event, bool log)
{
    return eventService().processLine(line, list, object, event, log);
}

void do_event_queueLine(_OBJECT* object, int16_t event, int32_t line, int32_t delay)
{
    eventService().queueLine(object, event, line, delay);
}

void do_event_processQueue(int32_t stepMs)
{
    eventService().processQueue(stepMs);
}

}  // namespace zq
