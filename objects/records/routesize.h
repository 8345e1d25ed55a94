#pragma once
// The route size of an object: the record's footprint word at 1698 as the route server reads it,
// the footprint size in route cells (16 x 16 map units), set at creation from the type's column 11
// (value 0). Above 1 the object plans on the large-unit path sectors.

#include "objects/records/object.h"

#include <cstddef>
#include <cstdint>

namespace zq {

inline constexpr size_t kRouteSizeWord = 1698;  // i16
static_assert(offsetof(_OBJECT, sFootprintW) == kRouteSizeWord, "the route size is the footprint word");

inline int16_t sRouteSize(const _OBJECT& o) { return o.sFootprintW; }
inline void setRouteSize(_OBJECT& o, int16_t v) { o.sFootprintW = v; }

}  // namespace zq
