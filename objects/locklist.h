#pragma once
// The lock list: the objects the local player has selected. Selecting marks the object and puts
// it on the list; unlocking all clears the marks and the list and, on the host, tells the clients.

#include "objects/object.h"

#include <cstdint>

namespace zq {

int32_t countLockedObjects();
// Marks the object selected and puts it on the lock list.
void lockObject(_OBJECT* object);
// Takes the object off the lock list and clears its mark.
void unlockObject(_OBJECT* object);
// For every locked object: mark cleared, 103 on the host, lock party -1, display flag bit 0
// cleared; then the list is emptied.
void unlockAllObjects();

}  // namespace zq
