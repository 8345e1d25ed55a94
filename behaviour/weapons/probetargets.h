#pragma once
// Probe objects (lObjAttribs4 bit 23) that a target search meets among its best candidates. The
// probes' own behaviour is not built yet: registering one does nothing.

#include "objects/records/object.h"

namespace zq {

void do_obj_registerProbeTarget(_OBJECT* object, _OBJECT* probe);

}  // namespace zq
