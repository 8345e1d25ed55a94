// Release of the marker objects (nothing yet).
#include "behaviour/markers.h"

namespace zq {

void freeMarkerObjects() {}

}  // namespace zq
