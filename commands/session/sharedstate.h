#pragma once
// The shared state: what a client's world must hold equal to the host's at the same tick, and what
// host and clients compare. The whole state (the save writer's blocks) cannot be equal on a client:
// a client builds its objects from the host's messages, not from the level's placed objects, and
// runs its own game script, so its records carry its own opsids, extension records, key and
// unique-id counters, random draws, sector grids and script state. The shared state is:
//  - every object the host mirrors, by its host number: unique id, type, party, energy and
//    position (exact). On the host: an announced main object; on a client: one with a host number.
//    Left out on both sides: shots (a client flies its own copy from the launch message; the hit is
//    the host's and reaches the client as energy) and the type rows that each machine makes for
//    itself (kNoReplicaType);
//  - the resource networks' table (resNetworksTableHash).

#include <cstdint>
#include <string>

namespace zq {

struct _OBJECT;

// True for an object the shared state holds (on the side this process plays, host or client).
bool sharedStateHolds(const _OBJECT& object, bool host);
// 64-bit FNV-1a over the shared state of the current world, in ascending host numbers.
uint64_t sharedStateHash(bool host);
// The same as text, one line per object ("<host nr> uid <uid> type <type> party <party> energy
// <energy> at <x>,<y>") and the networks' table hash, for a diff of the host's and a client's log.
std::string sharedStateText(bool host);

}  // namespace zq
