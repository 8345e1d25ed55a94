#pragma once
// Release of the command-menu marker objects. Until the command menu lands it does nothing.

namespace zq {

void freeMarkerObjects();

}  // namespace zq
