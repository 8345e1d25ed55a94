#pragma once
// An object's dme entry: a cell of the item database (its column, and its row or the object's
// own type) that describes a timed state: kind, duration and the event fired when it runs out.
// Setting and resetting are mirrored to the clients.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// The message carries (column - 84) modulo 256; the dme columns lie from 340 on, so receivers add 340.
inline constexpr int16_t kDmeColumnBase = 84;
inline constexpr int16_t kDmeColumnDecodeBase = 340;

// Sets the entry: a destroyed object is left alone unless `force`; kinds that the running entry
// does not admit change nothing. With `mirror` the host tells the clients (NETMSG_DME_SET).
void do_dme_set(_OBJECT* object, int16_t column, int16_t row, bool force, bool mirror);
// Clears the entry and stops its ticker; with `mirror` the host sends NETMSG_DME_RESET.
void do_dme_reset(_OBJECT* object, bool mirror);
// Values 0, 1 and 2 of the entry's cell (0 without an entry), and whether value 3 is nonzero.
int32_t do_dme_getKind(const _OBJECT* object);
int32_t do_dme_getDuration(const _OBJECT* object);
int32_t do_dme_getEvent(const _OBJECT* object);
bool do_dme_getFlag(const _OBJECT* object);
// How far the entry has come, 0..1: for kind 9 the object's build ratio; else elapsed / period
// while the ticker runs, 1 when it is stopped, has no period or, not repeating, has run out.
float do_dme_getProgress(const _OBJECT* object);
// Whether the entry has ended: kind 9 once the building is complete, any other kind once its time
// is up when value 3 of its cell is set.
bool do_dme_hasEnded(const _OBJECT* object);
// Advances the entry's ticker; true when its event fired (never on a client). On the host an
// entry that has ended (do_dme_hasEnded) is then reset and the reset told to the clients.
bool do_dme_step(_OBJECT* object, int32_t elapsedMs);

// The column byte of NETMSG_DME_SET, and back.
inline uint8_t dmeColumnByte(int16_t column) { return uint8_t(column - kDmeColumnBase); }
inline int16_t dmeColumnFromByte(uint8_t value) { return int16_t(kDmeColumnDecodeBase + value); }
// A client's handling of NETMSG_DME_SET and NETMSG_DME_RESET for the object.
void applyDmeSet(_OBJECT* object, uint8_t columnByte, int16_t row);
void applyDmeReset(_OBJECT* object);

}  // namespace zq
