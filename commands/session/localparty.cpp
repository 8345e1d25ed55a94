// The local player's party, read from and stored into the session's player table.
#include "commands/session/localparty.h"

#include "commands/gameshell.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsglayer.h"

namespace zq {

namespace {

// The local slot's record; slot 0 until a joining client has been handed its slot.
_NETPLAYER& localRecord()
{
    NetSessionState& session = netmsgLayer().session();
    const int16_t slot = session.localSlot;
    return session.players[size_t(slot >= 0 && slot < kNetPlayerSlots ? slot : 0)];
}

}  // namespace

int16_t getLocalParty()
{
    if (gameShell().isDedicatedServer())
        return kNoLocalParty;
    // A party word no player can play (a damaged table) names no party.
    const int16_t party = localRecord().sParty;
    return party >= kFirstPlayerParty && party <= kLastPlayerParty ? party : kNoLocalParty;
}

bool isLocalParty(int32_t party)
{
    const int16_t local = getLocalParty();
    return local != kNoLocalParty && party == local;
}

int16_t getLocalSlotParty()
{
    return localRecord().sParty;
}

void setLocalParty(int16_t party)
{
    localRecord().sParty = party;
}

}  // namespace zq
