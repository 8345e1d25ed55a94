#pragma once
// Object handles of scripts: the one way every script class and function turns a main-pool record
// into the 32-bit value a script holds, and back.
//
// Layout: 0x20000000 | (lUniqueId & 0xFFFF) << 13 | object number (0 to 8191). A value whose bits
// 29 and 30 are not 01 is no handle; bit 31 is the follow flag of object variables and is ignored
// here. 0 is no object.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr uint32_t kObjectHandleBase = 0x20000000u;
inline constexpr uint32_t kObjectHandleKindMask = 0x60000000u;
inline constexpr uint32_t kObjectHandleFollowBit = 0x80000000u;
inline constexpr uint32_t kObjectHandleNumberMask = 0x1FFFu;
inline constexpr int32_t kObjectHandleUniqueShift = 13;
// The unique id a stale handle is taken with: no record carries it.
inline constexpr int32_t kStaleUniqueId = -2;

// What a handle designates: the object number and the unique id to compare on use.
struct ObjectHandleRef {
    int16_t objNr = -1;
    int32_t uniqueId = -1;
};

// The handle of a main-pool record with a unique id; 0 for null and for other records.
int32_t objectToHandle(const _OBJECT* object);
// Whether the value (bit 31 ignored) has the layout of a handle.
bool isObjectHandle(uint32_t value);
// Decodes a handle: false for a value that is no handle. The unique id is the record's when its
// low 16 bits still match the handle's, else kStaleUniqueId, so a stale handle reads no object.
bool objectHandleToRef(uint32_t value, ObjectHandleRef& ref);
// The live object a handle designates (number, unique id matching, not flagged for deletion); null otherwise.
_OBJECT* objectFromHandle(uint32_t value);
// The record of the number when its unique id is the given one and it is not flagged for deletion.
_OBJECT* liveObject(int16_t objNr, int32_t uniqueId);

}  // namespace zq
