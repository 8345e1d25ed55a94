#pragma once
// Killing an object. Until the kill with its party accounts, squad and reference release lands, the
// kill writes NETMSG_KILLOBJECT on the host, hands a squad's lead to the member nearest the leader
// slot when the leader dies, and sets the destroyed and removal flags; the object leaves its squad
// when the sweep deletes it.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

void do_obj_kill(_OBJECT* object, int32_t silent);
// Runs the "c_delete" tile commands of the object's type and takes its three tile-group channels
// out of the map; the host tells the clients (NETMSG_DELETEALLTILES).
void do_obj_deleteTileGroup(_OBJECT* object);

}  // namespace zq
