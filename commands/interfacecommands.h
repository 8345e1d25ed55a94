#pragma once
// Interface commands: the local player's orders on an object at a map position. On a client they
// send their request to the host; on the host they run through the group-command builders.

#include "objects/object.h"

#include <cstdint>

namespace zq {

using InterfaceCommand = int16_t(_OBJECT* object, int32_t x, int32_t y, int32_t flags);

InterfaceCommand ITIF_ExtractorToStation;
InterfaceCommand ITIF_NewFactoryObjectsDestination;
InterfaceCommand ITIF_NewFountainToOccupy;

}  // namespace zq
