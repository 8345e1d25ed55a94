#pragma once
// Session control: the local player, the player table of the session, the hosted session record
// and the end of a session once every package buffer is empty.

#include "commands/protocol/appsession.h"

#include <cstdint>

namespace zq {

// The local player: slot number and the "in session" byte. Its party is the local slot's record of
// the player table (getLocalParty, commands/session/localparty.h).
struct LocalPlayer {
    int16_t number = 0;
    uint8_t inSession = 0;
};
extern LocalPlayer g_localPlayer;

bool css_isSessionActive();
bool css_inSession();

// The player table. Slot queries answer -1 when not hosting or when nothing matches.
int32_t css_findPlayerSlot(int32_t address, uint16_t port);
int32_t css_findFreePlayerSlot();
void css_setPlayerSlot(int32_t slot, bool used, int32_t address, uint16_t port);
void css_resetPlayerSlots();

// The hosted session record; each does nothing unless hosting.
void css_setSessionInfo(const uint8_t* info);
void css_setSessionGameMode(int32_t mode);
void css_setSessionHumanPlayers(int32_t count);
void css_setSessionAiPlayers(int32_t count);
void css_setSessionStarted();
bool css_getHostedSession(_APPSESSION& out);

// The number of clients in the session (0 when not hosting).
int32_t css_getClientCount();

// A peer was lost: "onConnectionLostTo (slot);" runs in the game script (slot 0 on a client: the
// host); a dedicated server that has at most one client left stops the session.
void css_onConnectionLostTo(int32_t slot);
void css_onConnectionLost(int32_t address, uint16_t port);

// Quit-on-empty: arming drops the packages still queued (they would never run), so the session
// ends at the first frame at which the queue and both write buffers are empty and no network
// datagram waits on the bus.
void css_set_quitOnEmptyPackageBuffer();
bool css_isQuitOnEmptyArmed();
void css_quitIfIdle();

}  // namespace zq
