#pragma once
// Killing an object: it leaves its party's supply, its squad, its extension record, its command
// list, its grids, its pointer lists, its resource network and the map's tile groups, hands its
// squad lead and its opsid to a survivor, dies through its death event and takes what it carries
// with it; removing a building's tiles.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// The kill. silent: no death event and no voice notice, the body goes at once. The host tells the
// clients (NETMSG_KILLOBJECT); a pure client leaves the carried objects to the host's messages.
// The callers pass live objects, or buildings just destroyed (destroyYourself marks them dead
// first); an object whose kill is under way is not killed again, nor is a dead carried object.
void do_obj_kill(_OBJECT* object, int32_t silent);
// Runs the "c_delete" tile commands of the object's type and takes its three tile-group channels
// out of the map; the host tells the clients (NETMSG_DELETEALLTILES).
void do_obj_deleteTileGroup(_OBJECT* object);

}  // namespace zq
