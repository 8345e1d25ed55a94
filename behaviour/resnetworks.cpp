// The resource networks (none yet).
#include "behaviour/resnetworks.h"

namespace zq {

void resNetworksRemoveObject(_OBJECT*) {}
void resNetworksDeleteAll() {}

}  // namespace zq
