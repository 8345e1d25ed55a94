#pragma once
// The lock list: the objects the local player has selected. Selecting marks the object and puts
// it on the list; unlocking all clears the marks and the list and, on the host, tells the clients.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// The selection-pulse setting: with kSelectionPulseOn every object locked starts its lock marker's
// pulse.
inline constexpr int16_t kSelectionPulseOn = 2;
extern int16_t g_selectionPulseSetting;

int32_t countLockedObjects();
// Marks every member of the object's command group (or the object alone) selected and puts it on
// the lock list; on the host path the group then belongs to the local player's slot (told to the
// clients, unless it is his already).
void lockObject(_OBJECT* object);
// Takes the object off the lock list and clears its mark.
void unlockObject(_OBJECT* object);
// For every locked object: mark cleared, 103 on the host, lock party -1, display flag bit 0
// cleared; then the list is emptied.
void unlockAllObjects();
// Gives the object (every member of its command group) the lock owner slot; the host tells the
// clients (102). On the host path an object the local player had locked and selected first clears
// the local selection.
void setObjectLockParty(_OBJECT* object, int16_t slot);

}  // namespace zq
