#pragma once
// What the object store's drawing pass asks of the in-game object interface: the info bars of an
// object and the time of the last selection. Until the interface is built nothing is drawn and no
// selection was ever made.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

void drawObjectInfoBars(_OBJECT* object, float opacity, float brightness);
// Game time of the last selection command.
int32_t getLastSelectionTime();

}  // namespace zq
