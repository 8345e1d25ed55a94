#pragma once
// The player input mode: a per-player switch that falls back to 0 thirty seconds after it was set
// to 1. A client mirrors its changes to the host, which applies them to the sender's slot.

#include "commands/protocol/netplayer.h"

#include <cstdint>

namespace zq {

class CNetMsgLayer;

inline constexpr int32_t kInputModePeriod = 30000;

// Stores the mode; mode 1 restarts the timer. On a client of the layer's session it also writes
// NETMSG_SETINPUTMODE with the player's slot and the mode into the immediate package.
void setPartyInputMode(CNetMsgLayer& layer, _NETPLAYER& player, int16_t mode);
void setPartyInputMode(_NETPLAYER& player, int16_t mode);

// Once per in-game frame for the local player: the timer advances by the frame's milliseconds up
// to the period; at the period mode 1 falls back to 0. A timer above the period never advances.
void tickPartyInputMode(CNetMsgLayer& layer, _NETPLAYER& player, int32_t elapsedMs);
void tickPartyInputMode(_NETPLAYER& player, int32_t elapsedMs);

// The local player's record in the layer's player table; null when the local slot is none.
_NETPLAYER* localPlayerRecord(CNetMsgLayer& layer);
_NETPLAYER* localPlayerRecord();
// The local player switches the input mode: 1 while it is 0, back to 0 while it is 1.
void toggleLocalInputMode();
// The progress of the local player's input mode while it is 1 (0 to 1); -1 otherwise.
float localInputModeProgress();

int16_t getPartyInputMode(const _NETPLAYER& player);
float getInputModeProgress(const _NETPLAYER& player);
int32_t getInputModePeriod();
// The record's slot in the layer's player table; -1 when it is not one of its records.
int32_t getPlayerSlot(const CNetMsgLayer& layer, const _NETPLAYER& player);
int32_t getPlayerSlot(const _NETPLAYER& player);

}  // namespace zq
