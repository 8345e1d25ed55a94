#pragma once
// Animation states: columns of a type's row whose twelve-value lines configure the object's
// sprite channels 0..2 (frame lists, offsets, direction, time source, frame time, end mode, next
// state, end event). Every frame the channels are advanced, their frames and offsets computed,
// frame events fired, and an ended channel may move the object on to the next state.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int16_t kColFrameEvents = 426;
inline constexpr int16_t kAnimStateColumnBase = 251;
inline constexpr int16_t kAnimLoopEnd = 31999;

// Sets the animation state (nothing for 0 or the current one); the host tells the clients.
// `hold` marks the channels for a state set by event 304.
void do_obj_setAnimState(_OBJECT* object, uint16_t column, bool hold);
// Starts the channels the state's lines name and records the state, time source and direction
// mode of channels 0..2.
void do_animstate_configure(_OBJECT* object, uint16_t column, bool hold);
// Advances the channels by this frame's game time (nothing while paused) and computes frames and
// offsets; `refresh` recomputes without advancing and without end events.
void do_animstate_advance(_OBJECT* object, bool refresh);
// Fires the events of the type's frame-event table that name the channel and frame.
void do_animstate_fireFrameEvents(_OBJECT* object, int32_t channel, int16_t frame);

// The column byte of the messages, and back (columns 251..506 round-trip).
inline uint8_t animStateColumnByte(uint16_t column) { return uint8_t(column - kAnimStateColumnBase); }
inline uint16_t animStateColumnFromByte(uint8_t value) { return uint16_t(kAnimStateColumnBase + value); }

// A client's handling of NETMSG_ANIMSTATE_SET and NETMSG_INIT_DOASFRAMES for the object.
void applyAnimStateSet(_OBJECT* object, uint8_t columnByte);
void applyInitAnimStateFrames(_OBJECT* object);

// The object whose state changes the movement trace logs (-1 none).
void setAnimStateTraceObject(int32_t objNr);

}  // namespace zq
