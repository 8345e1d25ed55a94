#pragma once
// The spawn of an event-list line: an object of the line's type created near the object.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CIDbCell;

// Creates an object of `type` for party 0 at the object's map point moved by the offsets cell
// (dx, dy, dz or dx, dy, dz, jitter x, jitter y; any other count: no offset), turned with the
// drive direction for units, at the object's height plus dz. The host tells the clients the new
// object's height (NETMSG_SETOBJHEIGHT). A type that is no row creates nothing; answers the object.
_OBJECT* do_event_spawn(_OBJECT& object, int16_t type, const CIDbCell* offsets);

}  // namespace zq
