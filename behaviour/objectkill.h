#pragma once
// Killing an object. Until the kill with its events, squad and reference release lands, the kill
// sets the destroyed and removal flags and, on the host, writes NETMSG_KILLOBJECT.

#include "objects/object.h"

#include <cstdint>

namespace zq {

void do_obj_kill(_OBJECT* object, int32_t silent);
// Runs the "c_delete" tile commands of the object's type and takes its three tile-group channels
// out of the map; the host tells the clients (NETMSG_DELETEALLTILES).
void do_obj_deleteTileGroup(_OBJECT* object);

}  // namespace zq
