#pragma once
// GPE tables: up to five timed effects on an object (key, remaining time, value, period). The
// object's table sits at offset 456 of its record; keys with bit 7 address its group's table in
// the extension record (created by the first group key added). Kinds 2, 5 and 8
// multiply the object's speed factor; the host mirrors every change to the clients.

#include "objects/records/object.h"

#include <array>
#include <cstdint>

namespace zq {

struct _GPEENTRY {
    int32_t lTime;      // remaining ms; -1 permanent
    int32_t lGathered;  // ms gathered toward the next period
    int32_t lValue;
    uint8_t cKey;       // 0: free entry
    uint8_t cSpare;
    int16_t sPeriod;    // ms; 0 none
};
static_assert(sizeof(_GPEENTRY) == 16);

inline constexpr int32_t kGpeEntries = 5;
inline constexpr int32_t kGpePermanent = -1;
inline constexpr uint8_t kGpeGroupKeyBit = 0x80;
inline constexpr uint8_t kGpeKeepProcessing = 15;

using GpeTable = std::array<_GPEENTRY, kGpeEntries>;

GpeTable loadGpeTable(const _OBJECT& object);
void storeGpeTable(_OBJECT& object, const GpeTable& table);

// Table level (no messages).
bool gpeHas(const GpeTable& table, uint8_t key);
bool gpeErase(GpeTable& table, uint8_t key);
void gpeEraseAt(GpeTable& table, int32_t index);
bool gpeSet(GpeTable& table, uint8_t key, int32_t time, int32_t value, int16_t period);
int32_t gpeValue(const GpeTable& table, uint8_t key);
void gpeSetAllValues(GpeTable& table, uint8_t key, int32_t value);

// Object level.
int32_t gpeGetValue(const _OBJECT* object, uint8_t key);
bool gpeHasKey(const _OBJECT* object, uint8_t key);
void gpeSetValue(_OBJECT* object, uint8_t key, int32_t value);
bool gpeAdd(_OBJECT* object, uint8_t key, int32_t time, int32_t value, int16_t period);
bool gpeRemove(_OBJECT* object, uint8_t key, bool flag = false);
void gpeOnRemove(_OBJECT* object, uint8_t key);
// Ages the object's table by the tick's elapsed time, runs due periods, ends expired effects and
// recomputes the speed factor (kinds 2, 5 and 8).
void gpeAgeTables(_OBJECT* object);
// Ages a table by elapsed ms; answers whether any entry expired (expired keys in `expired`, in
// the order found, entries 4 down to 0; the periodic effect runs inside).
int32_t gpeAge(GpeTable& table, _OBJECT* object, int32_t elapsed, std::array<uint8_t, kGpeEntries>& expired);

// The 16-bit wire form of a GPE time: -1 (permanent) as 0xFFFF, other times unsigned, capped at
// 65534 (negative times as 0); the reader takes 0xFFFF as permanent.
uint16_t gpeTimeToWire(int32_t time);
int32_t gpeTimeFromWire(uint16_t wire);

}  // namespace zq
