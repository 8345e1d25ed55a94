#pragma once
// The session's player table: eight `_NETPLAYER` records indexed by player slot, and their 76-byte
// wire form (the payload of NETMSG_PLAYERINFO and NETMSG_SENDSINGLEPLAYER).

#include "commands/protocol/netmsgfields.h"

#include <array>
#include <cstdint>

namespace zq {

inline constexpr int32_t kNetPlayerSlots = 8;
inline constexpr int32_t kNetPlayerRecordSize = 76;
inline constexpr int32_t kNetPlayerTableSize = kNetPlayerSlots * kNetPlayerRecordSize;
inline constexpr int32_t kNetPlayerNameSize = 34;

struct _NETPLAYER {
    int16_t sParty = 1;
    NetText<kNetPlayerNameSize> name;
    int32_t lAddress = 0;
    uint16_t usPort = 0;
    uint8_t bSlotUsed = 0;
    uint8_t bReserved45 = 0;  // cleared on a slot reset and by NETMSG_SENDSINGLEPLAYER
    uint8_t bPresent = 0;
    uint8_t bReady = 0;
    uint8_t bClientReady = 0;
    uint8_t bInMenu = 0;
    std::array<int32_t, 4> viewRect{};
    int16_t sPreferredTarget = -1;
    int16_t sInputMode = 0;
    int32_t lInputModeTimer = 0;
};

using NetPlayerTable = std::array<_NETPLAYER, kNetPlayerSlots>;

// The record's wire form; the unused bytes 42-43 and 50-51 are written as 0, the name always
// terminated.
void netPlayerEncode(const _NETPLAYER& player, uint8_t* out);
_NETPLAYER netPlayerDecode(const uint8_t* in);

void netPlayerTableEncode(const NetPlayerTable& table, uint8_t* out);
void netPlayerTableDecode(const uint8_t* in, NetPlayerTable& table);

inline bool netPlayerSlotValid(int32_t slot)
{
    return slot >= 0 && slot < kNetPlayerSlots;
}

}  // namespace zq
