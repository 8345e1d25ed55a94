#pragma once
// Setting up and clearing the object pools at level start and end, and the two temporary objects
// of the game interface (one in pool 2, one in the main pool).

#include <cstdint>

namespace zq {

// Object numbers of the temporary objects and of the object picked through them; -1 when absent.
extern int32_t g_tempPool2ObjNr;
extern int32_t g_tempMainObjNr;
extern int32_t g_tempPickObjNr;

// Returns each temporary object that exists to its pool's free list; all three numbers become -1.
void DeleteTemporaryObjects();
// Level set-up: the temporary objects deleted, every list of the object world emptied, the pools'
// records zeroed and numbered, and every record on its pool's free list.
void InitObjectPools();
// Game teardown: the temporary objects and all objects deleted, then each global object list is
// taken over (a lock left by an interrupted user is dropped first), emptied and released.
void ResetObjectLists();

}  // namespace zq
