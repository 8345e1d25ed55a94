#pragma once
// The host's side of the clients' requests: interface commands, selection requests and object
// requests run for the player who sent them. A request names only its sender's slot, orders only
// objects of its sender's party or of a party allied to it, and refers only to objects that are
// still the ones meant; what breaks a rule is skipped with one refusal line (see
// CNetMsgDispatcher::refuse) and the package goes on.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CNetMsgLayer;

// Registers the host actions of the client requests with the layer's dispatcher.
void installHostRequests(CNetMsgLayer& layer);

// The player's leader on the host: the first object of the player's selection whose unique id
// still matches; null without one (or for a slot outside 0..7).
_OBJECT* hostPlayerLeader(int32_t slot);

// Whether a player of the party may order the object: the object's party is the party or one the
// party holds relation 16 or 17 to.
bool hostMayCommand(int32_t party, const _OBJECT* object);

}  // namespace zq
