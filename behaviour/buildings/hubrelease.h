#pragma once
// Releasing the worker squad of a hub: the held objects that carry a key leave the hub's vector 0
// for its vector 2, from which the hub lets them out.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int16_t kTypeCuHub = 684;

// For a hub (type 684): every reference of vector 0, from the last to the first, that resolves to
// an object whose opsid is the key moves to vector 2, both moves mirrored to the clients. Another
// type raises an error first and the release goes on.
void do_hub_releaseSquadOpsId(_OBJECT* hub, int32_t key);

}  // namespace zq
