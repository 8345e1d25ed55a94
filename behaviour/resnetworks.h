#pragma once
// The resource networks. Until the economy lands there are none: removal and deleting all do
// nothing.

#include "objects/object.h"

namespace zq {

void resNetworksRemoveObject(_OBJECT* object);
void resNetworksDeleteAll();

}  // namespace zq
