// An object's seven general timers.
#include "behaviour/state/objecttimers.h"

#include "behaviour/events/events.h"
#include "objects/messages/groupmessages.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <initializer_list>

namespace zq {

namespace {

constexpr int32_t kSpecialStateTimer = 2;  // the builders' work clock (event 329)
constexpr int16_t kEventSpecialStateEnd = 321;
constexpr int16_t kEventSpecialState2End = 444;

// Null for a null object or a number outside 0..6, so the callers index the array without a check
// of their own.
_ticker* timerOf(_OBJECT* object, int32_t n)
{
    if (!object || n < 0 || n >= kGeneralTimers)
        return nullptr;
    return &object->timers[n];
}

const _ticker* timerOf(const _OBJECT* object, int32_t n)
{
    // The cast only shares the range check; the result goes back as const.
    return timerOf(const_cast<_OBJECT*>(object), n);
}

bool isTypeOf(const _OBJECT& object, std::initializer_list<int16_t> types)
{
    for (int16_t type : types)
        if (object.sGroup == type)
            return true;
    return false;
}

}  // namespace

void do_timer_start(_OBJECT* object, int32_t periodMs, bool repeat, int32_t n, bool mirror)
{
    if (!object)
        return;
    if (_ticker* timer = timerOf(object, n))
        timer->start(periodMs, repeat);
    // Written whether or not a timer was found above. The number is cut to eight bits: -1 travels
    // as 255, which applyTimerStart rejects.
    if (mirror)
        writeHostObjectMessage(*object, NetMsg<NETMSG_TIMER_START>{uint8_t(n), periodMs, uint8_t(repeat ? 1 : 0)});
}

void do_timer_stop(_OBJECT* object, int32_t n, bool mirror)
{
    if (!object)
        return;
    if (_ticker* timer = timerOf(object, n))
        timer->reset();
    if (mirror)
        writeHostObjectMessage(*object, NetMsg<NETMSG_TIMER_STOP>{uint8_t(n)});
}

// Writes no message, as with pause and resume, so the change stays in this world's record.
void do_timer_setElapsed(_OBJECT* object, int32_t n, int32_t value)
{
    if (_ticker* timer = timerOf(object, n))
        timer->elapsed = value;
}

void do_timer_pause(_OBJECT* object, int32_t n)
{
    if (_ticker* timer = timerOf(object, n))
        timer->pause();
}

void do_timer_resume(_OBJECT* object, int32_t n)
{
    if (_ticker* timer = timerOf(object, n))
        timer->resume();
}

bool do_timer_isRunning(const _OBJECT* object, int32_t n)
{
    const _ticker* timer = timerOf(object, n);
    return timer && timer->isRunning();
}

bool do_timer_isPaused(const _OBJECT* object, int32_t n)
{
    const _ticker* timer = timerOf(object, n);
    return timer && timer->isPaused();
}

void do_timer_advanceAll(_OBJECT* object, int32_t elapsedMs)
{
    if (!object)
        return;
    // Ascending order matters: if the event of timer 0 starts timer 3, the same call still
    // advances timer 3 by this step.
    for (int32_t n = 0; n < kGeneralTimers; ++n) {
        _ticker& timer = object->timers[n];
        if (!timer.isRunning() || timer.paused)
            continue;
        // A repeating timer fires once for every period the step passed, until a handler stops it.
        const int16_t periods = timer.advance(elapsedMs);
        // The running test is repeated before each firing because the handler works on the same
        // record. A repeating 100 ms timer at elapsed 0 that gets a step of 250 ms fires twice, or
        // once if the first handler stops it.
        for (int16_t i = 0; i < periods && timer.isRunning(); ++i)
            do_event_fire(object, kTimerEvents[n], false);
    }
}

void applyTimerStart(_OBJECT* object, uint8_t n, int32_t periodMs, uint8_t repeat)
{
    if (n >= kGeneralTimers) {
        dbgLog("[W] timer start: no timer %d\n", int(n));
        return;
    }
    // Mirroring is off, since this start itself came from a message.
    do_timer_start(object, periodMs, repeat != 0, n, false);
}

void applyTimerStop(_OBJECT* object, uint8_t n)
{
    if (n >= kGeneralTimers) {
        dbgLog("[W] timer stop: no timer %d\n", int(n));
        return;
    }
    do_timer_stop(object, n, false);
}

void do_obj_endSpecialState(_OBJECT* object)
{
    if (!object || !isTypeOf(*object, {1, 324, 687}) || object->sState != 42)
        return;
    if (do_timer_isRunning(object, kSpecialStateTimer)) {
        // Stopped before the event, so a handler that starts the timer again keeps it running.
        do_timer_stop(object, kSpecialStateTimer, false);
        do_event_fire(object, kEventSpecialStateEnd, false);
    }
    // Set even when the timer was not running; only the event depends on the timer. A state
    // written by the handler is overwritten here.
    object->sState = 2;
}

void do_obj_endSpecialState2(_OBJECT* object)
{
    if (!object || !isTypeOf(*object, {1, 8, 324, 687}) || object->sState != 7)
        return;
    if (do_timer_isRunning(object, kSpecialStateTimer)) {
        // The order is the reverse of do_obj_endSpecialState: the handler still finds the timer
        // running, and a restart made there is undone by the stop.
        do_event_fire(object, kEventSpecialState2End, false);
        do_timer_stop(object, kSpecialStateTimer, false);
    }
    object->sState = 2;
}

}  // namespace zq
