#pragma once
// The local player's party: the party word of the local slot's record in the session's player
// table (slot 0 in single play and on a host, the slot the host handed out on a client). The level
// start stores the party it starts for there; a client's table follows the host's player info.
//
// A dedicated server has no local player, so no local party: getLocalParty() answers
// kNoLocalParty there and isLocalParty() is false for every party. Its callers then see nothing
// locally: no object counts as visible or seen (fades show every object whole: no fog map is the
// local one), no game event is kept, no view centre or lock list follows a party and no target link
// counts as the local party's. The save header alone keeps a party: the host slot's
// (getLocalSlotParty()).

#include <cstdint>

namespace zq {

inline constexpr int16_t kNoLocalParty = 0;
inline constexpr int16_t kFirstPlayerParty = 1;
inline constexpr int16_t kLastPlayerParty = 8;

// The local player's party (1 to 8); kNoLocalParty on a dedicated server.
int16_t getLocalParty();
// True when the party is the local player's (never on a dedicated server).
bool isLocalParty(int32_t party);
// The party word of the local slot's record, also on a dedicated server (the host slot's party).
int16_t getLocalSlotParty();
// Stores the party into the local slot's record (the level start's party).
void setLocalParty(int16_t party);

}  // namespace zq
