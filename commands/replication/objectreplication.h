#pragma once
// The client's side of object replication: the actions that replay the host's object changes
// (creation and deletion, shots, paths, movement commands, positions, energies, flags, command
// lists, GPE entries, timers) on the current object of the stream. Every value from the host is
// still checked; a message that fails a check logs a line and is skipped.

#include <cstdint>

namespace zq {

class CNetMsgDispatcher;
class CNetMsgLayer;

// Type rows that clients never create.
inline constexpr uint16_t kNoReplicaType = 74;

// Registers the client actions of the object replication messages.
void RegisterObjectReplicationActions(CNetMsgDispatcher& dispatcher);

// The 32-step direction of a shot from its wire bytes: (x / 127, 2 y / 127).
int32_t shotDirection32(int8_t dirX, int8_t dirY);

}  // namespace zq
