#pragma once
// Announcing an object with its whole visible state to the peers: the add-object message and the
// attributes a peer cannot derive (selectable, direction, background kind, energies), written into
// the immediate stream. A host sends the whole world this way at level start.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CNetMsgLayer;

// Every tenth announced object flushes the immediate stream.
inline constexpr int32_t kAnnounceFlushEvery = 10;

// Writes the object's state into the layer's immediate stream (the object-message layer when
// null; nothing where there is none) and marks the object announced. Answers 1.
int32_t writeObjectStateMessage(_OBJECT* object, CNetMsgLayer* layer = nullptr);
// The running count of announced objects, and its reset (each world announcement starts at 0).
int32_t announcedObjectCount();
void resetAnnouncedObjectCount();

}  // namespace zq
