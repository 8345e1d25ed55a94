// The player input mode and its time-out.
#include "behaviour/input/inputmode.h"

#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netplayer.h"

namespace zq {

// Stores the mode locally first, then, on a client only, sends it with the player's slot. Entering
// mode 1 restarts the timer, even if the mode was already 1; other modes leave the timer as it
// stands.
void setPartyInputMode(CNetMsgLayer& layer, _NETPLAYER& player, int16_t mode)
{
    player.sInputMode = mode;
    if (mode == 1)
        player.lInputModeTimer = 0;
    if (!layer.session().client)
        return;
    NetMsg<NETMSG_SETINPUTMODE> msg;
    msg.slot = int16_t(getPlayerSlot(layer, player));
    msg.mode = mode;
    netmsgWrite(layer, NetStream::Immediate, msg);
}

void setPartyInputMode(_NETPLAYER& player, int16_t mode)
{
    setPartyInputMode(netmsgLayer(), player, mode);
}

void tickPartyInputMode(CNetMsgLayer& layer, _NETPLAYER& player, int32_t elapsedMs)
{
    // A timer above the period is left alone, so it neither counts nor ends mode 1. One exactly at
    // the period still passes.
    if (player.lInputModeTimer > kInputModePeriod)
        return;
    // The 64-bit sum keeps a large step from overflowing before the clamp, and a negative step
    // counts as 0. With 10 ms left, a step of 25 lands exactly on the period.
    const int64_t timer = int64_t(player.lInputModeTimer) + (elapsedMs > 0 ? elapsedMs : 0);
    player.lInputModeTimer = int32_t(timer < kInputModePeriod ? timer : kInputModePeriod);
    // The timer runs in other modes too, but only mode 1 falls back to 0 here.
    if (player.lInputModeTimer == kInputModePeriod && player.sInputMode == 1)
        setPartyInputMode(layer, player, 0);
}

void tickPartyInputMode(_NETPLAYER& player, int32_t elapsedMs)
{
    tickPartyInputMode(netmsgLayer(), player, elapsedMs);
}

_NETPLAYER* localPlayerRecord(CNetMsgLayer& layer)
{
    const int16_t slot = layer.session().localSlot;
    return netPlayerSlotValid(slot) ? &layer.session().players[size_t(slot)] : nullptr;
}

_NETPLAYER* localPlayerRecord()
{
    return localPlayerRecord(netmsgLayer());
}

// Any nonzero mode goes to 0; without a local player nothing happens.
void toggleLocalInputMode()
{
    if (_NETPLAYER* player = localPlayerRecord())
        setPartyInputMode(*player, getPartyInputMode(*player) == 0 ? 1 : 0);
}

// -1 means no countdown is running, which keeps it distinct from a progress of 0.
float localInputModeProgress()
{
    const _NETPLAYER* player = localPlayerRecord();
    if (!player || player->sInputMode != 1)
        return -1.0f;
    return getInputModeProgress(*player);
}

int16_t getPartyInputMode(const _NETPLAYER& player)
{
    return player.sInputMode;
}

float getInputModeProgress(const _NETPLAYER& player)
{
    return float(player.lInputModeTimer) / float(kInputModePeriod);
}

int32_t getInputModePeriod()
{
    return kInputModePeriod;
}

// Matches by address, so a copy of a record yields -1.
int32_t getPlayerSlot(const CNetMsgLayer& layer, const _NETPLAYER& player)
{
    const NetPlayerTable& table = layer.session().players;
    for (int32_t slot = 0; slot < kNetPlayerSlots; ++slot)
        if (&table[size_t(slot)] == &player)
            return slot;
    return -1;
}

int32_t getPlayerSlot(const _NETPLAYER& player)
{
    return getPlayerSlot(netmsgLayer(), player);
}

}  // namespace zq
