// The tile-object Process routine (nothing yet).
#include "objects/placed/tileobjects.h"

namespace zq {

void ProcessTileObject(_OBJECT*) {}

}  // namespace zq
