#pragma once
// The visibility refresh of one object for the parties that look at it.

#include "objects/records/object.h"

namespace zq {

// Host and single play: every active party 1..8; a client: the local player's party.
void do_party_forEachNotify(_OBJECT* object);

}  // namespace zq
