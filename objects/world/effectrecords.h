#pragma once
// The main pool's effect records. Effects (smoke, hits, particles) are records of the main pool,
// drawn and processed with the world's objects, but a dedicated server makes none and where a
// window game makes them depends on its view. So they take the pool's last records from a free
// list of their own and unique ids from a range of their own: the world's objects get the same
// numbers, free order and unique ids on every machine, whatever effects it shows.

#include "objects/world/mainpool.h"

#include <cstdint>

namespace zq {

class CObjectWorld;
struct _OBJECTPTRS;

// Numbers from here to the end of the main pool are the effects' once the first effect is made; the
// saved free order leaves them out, so that a world with effects and one without save alike.
inline constexpr int32_t kFirstEffectRecord = 7168;
// The first unique id of effect records, above any the world reaches.
inline constexpr int32_t kFirstEffectUniqueId = 0x60000000;

inline bool isEffectRecordNumber(int32_t number)
{
    return number >= kFirstEffectRecord && number < kMainPoolSize;
}

// Moves the free records of the effects' range from the world's free list to the effects' own, at
// the first effect (a world that never shows one, a dedicated server's, keeps the whole pool).
void reserveEffectRecords(CObjectWorld& world);
bool effectRecordsReserved(CObjectWorld& world);
// The world's free effect records (empty before the reservation).
_OBJECTPTRS& effectFreeRecords(CObjectWorld& world);
// The unique id the next effect record takes.
int32_t effectUniqueIdCounter(CObjectWorld& world);

}  // namespace zq
