#pragma once
// The session's checks: a client that cannot apply a host's message has left the host's world (a
// desync: one log line with the tick, a report to the host, the session left with a notice to the
// player); the host answers a start request while its game runs instead of restarting it; and the
// host's state hashes at every so many ticks travel in its scheduled stream, so that each client
// logs its own beside them at the same point of the host's messages.

#include <cstdint>
#include <functional>
#include <string>

namespace zq {

class CNetMsgLayer;

// What the application gives the checks (each may be left empty).
struct SessionCheckHooks {
    std::function<bool()> levelRunning;              // a level runs, its initialisation over
    std::function<void(const char*)> leaveOnDesync;  // leaves the session, tells the player once
    std::function<void(const char*)> notice;         // a session line for the player or the terminal
    std::function<int32_t()> startPlayers;           // clients a start request waits for (at least 1)
    std::function<void(int32_t, int32_t)> frameStep; // client: the host's frame step (clock, frame ms)
};
void setSessionCheckHooks(SessionCheckHooks hooks);

// Registers the receivers of the check messages.
void installSessionChecks(CNetMsgLayer& layer);

// The level's tick: game time in ticks of 40 ms.
int32_t sessionLevelTick(const CNetMsgLayer& layer);

// A client cannot apply a message: the first call logs it with the tick, reports it to the host
// and leaves the session; later calls until resetSessionDesync only count. On a host (or outside a
// session) the line is logged once and nothing else happens.
void reportSessionDesync(CNetMsgLayer& layer, const char* what);
bool sessionDesynced();
int32_t sessionDesyncCount();
void resetSessionDesync();

// The resource networks' table: each slot's number and party and its members' host numbers in
// ascending order (the stock is left out: it is the host's to send).
uint32_t resNetworksTableHash();
// The same table as text, a line per network ("  nw 3 party 2: 17 40 41").
std::string resNetworksTableText();
// Whether a level runs (the application's answer; false without one).
bool sessionLevelRunning();
// The answer of the dedicated server's "statehash": "statehash tick <tick> hash <16 hex digits>",
// or "statehash: no level runs".
std::string sessionStateHashAnswer(const CNetMsgLayer& layer);

// Host: every `every` ticks of a running level, the hashes go to the log and into the scheduled
// stream (0: never). The default is [MultiPlayer] hashEvery as the application sets it.
void setSessionHashEvery(int32_t ticks);
int32_t sessionHashEvery();
// With dumps on, host and client also log the whole state at each compared tick ("[dump]" lines:
// the blocks in hexadecimal, the objects as text), for a diff of the two logs.
void setSessionHashDumps(bool on);
// Host: called once per frame of a running level; writes the hashes when a multiple of the period
// has been passed since the last call.
void sessionHashStep(CNetMsgLayer& layer);
// Host: the frame's tick is about to run (clock after the step, the frame's game time): the step
// goes into the scheduled stream, so that each client runs its tick at the same point of the
// host's messages with the same time. Nothing outside a host's running level.
void sessionWriteFrameStep(CNetMsgLayer& layer, int32_t clock, int32_t frameMs);

// A new level: the hash period starts again.
void resetSessionHashStep();

// Host: a start request from the slot is refused while a game runs with another client in it.
bool sessionGameRunsWithOthers(const CNetMsgLayer& layer, int16_t slot);
// Host: a start request (from the asking slot, which counts as present) waits while fewer clients
// than the application's startPlayers are in the session.
bool sessionStartWaitsForPlayers(const CNetMsgLayer& layer, int16_t asker, int32_t& present, int32_t& wanted);

}  // namespace zq
