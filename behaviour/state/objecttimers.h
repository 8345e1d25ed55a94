#pragma once
// An object's seven general timers, started and stopped by type handlers, event lists and
// scripts; the host mirrors starts and stops to the clients. The default object update advances
// them and fires their expiry events.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kGeneralTimers = 7;
// The events fired when timer 0..6 expires.
inline constexpr int16_t kTimerEvents[kGeneralTimers] = {328, 330, 329, 397, 447, 465, 535};

// Timer n := {period, elapsed 0, repeat}; n outside 0..6 stores nothing. With `mirror` the host
// sends NETMSG_TIMER_START (even for such an n).
void do_timer_start(_OBJECT* object, int32_t periodMs, bool repeat, int32_t n, bool mirror);
// Timer n := stopped; with `mirror` the host sends NETMSG_TIMER_STOP.
void do_timer_stop(_OBJECT* object, int32_t n, bool mirror);
void do_timer_setElapsed(_OBJECT* object, int32_t n, int32_t value);
void do_timer_pause(_OBJECT* object, int32_t n);
void do_timer_resume(_OBJECT* object, int32_t n);
bool do_timer_isRunning(const _OBJECT* object, int32_t n);
bool do_timer_isPaused(const _OBJECT* object, int32_t n);

// Advances the seven timers by the frame's step and fires the event of each that expires, a
// repeating timer once for every period the step passed.
void do_timer_advanceAll(_OBJECT* object, int32_t elapsedMs);

// A client's handling of NETMSG_TIMER_START and NETMSG_TIMER_STOP; a timer outside 0..6 is logged.
void applyTimerStart(_OBJECT* object, uint8_t n, int32_t periodMs, uint8_t repeat);
void applyTimerStop(_OBJECT* object, uint8_t n);

// Ends of timer-driven special states of a few types (state words 42 and 7).
void do_obj_endSpecialState(_OBJECT* object);
void do_obj_endSpecialState2(_OBJECT* object);

}  // namespace zq
