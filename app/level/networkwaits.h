#pragma once
// The level-start handshake of a network game: the host asks every client whether it is ready and
// waits for all answers; a client waits for the host's ready requests and then for the level
// start. Each loop keeps the network moving. Also the small level-start steps that go with it: the
// parties that take part and the per-type table of the unit-graphics loader.

#include <cstdint>
#include <span>
#include <vector>

namespace zq {

inline constexpr int32_t kClientWaitBudgetMs = 500;
inline constexpr int32_t kClientWaitSleepMs = 10;
// The request number a client waits for before it reports ready.
inline constexpr int32_t kReadyRequestsNeeded = 2;

extern int32_t g_readyRequestCounter;
// One byte per object type; the unit-graphics loader loads the types whose byte is 0.
extern std::vector<uint8_t> g_typeUsed;

// Host: every slot's ready byte cleared, the ready request sent at once, the counter stepped.
void SendRequestReady();
// False while a used slot 1 ... 7 has not answered; the host's own slot 0 is not checked.
bool AllPlayersReady();
// Host: polls the network without sleeping until all are ready (true) or more than timeout ms
// have passed (false).
bool WaitForPlayersReady(int32_t timeoutMs);
// Client: waits (10 ms sleeps, 500 ms at most) until the host's second ready request came.
bool WaitForRequestReady();
// Client: waits likewise for the host's level-start message.
bool WaitForLevelStart();

// The number of used player slots of the session, the host's own included.
int32_t SessionPlayerCount();
// The game clock stepped once, then the tick and the previous tick set to 0.
void sm_resetGameClock();
// Host: NETMSG_PING to every client, then the network kept moving until every other player
// answered (true) or more than timeout ms have passed (false); on success NETMSG_SYNCNOW goes out
// and the clock is reset.
bool HostSyncClock(int32_t timeoutMs);
// Client: the network kept moving until the host's NETMSG_SYNCNOW came (true) or more than
// timeout ms have passed (false).
bool ClientWaitClockSync(int32_t timeoutMs);

// Parties 1 ... 8 enabled only when an object definition names them; party 0 always.
void EnablePartiesFromOps(std::span<const int16_t> definitionParties);
// A zeroed byte per object type of the item database.
void AllocTypeUsedTable();

// The sleep of the client's waits (a test counts them instead).
using WaitSleep = void (*)(uint32_t milliseconds);
void SetWaitSleep(WaitSleep sleep);

}  // namespace zq
