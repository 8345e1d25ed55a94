#pragma once
// Interface commands: the local player's orders on an object at a map position. On a client they
// send their request to the host; on the host they run through the group-command builders.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

using InterfaceCommand = int16_t(_OBJECT* object, int32_t x, int32_t y, int32_t flags);

// Flags of an interface command: asked for its cursor, or told to act.
inline constexpr int32_t kItifQuery = 1;
inline constexpr int32_t kItifExecute = 2;

// Pending mouse commands: none, a line drag, waiting for the next click.
inline constexpr int16_t kMouseCmdNone = 0;
inline constexpr int16_t kMouseCmdLineDrag = 1;
inline constexpr int16_t kMouseCmdWaitClick = 3;

// The interface state the commands share.
struct InterfaceState {
    int16_t pendingMouseCommand = kMouseCmdNone;
};
InterfaceState& interfaceState();

InterfaceCommand ITIF_ExtractorToStation;
InterfaceCommand ITIF_NewFactoryObjectsDestination;
InterfaceCommand ITIF_NewFountainToOccupy;

// Re-forms the squad of the first selected object in another formation kind; acts only when flags
// is exactly execute: the pending mouse command is cleared and, unless this machine is a client,
// the squad gets the kind. Answers 0.
int16_t ITIF_SetFormationKind(_OBJECT* object, int32_t kind, int32_t flags);

}  // namespace zq
