#pragma once
// The building-cell control sequences run when a building is placed: "c_insert" records the
// building's cell and starts its check tickers; "c_buildgrid_insert" places it on the building
// grid, joins its resource networks and enters it into the map.

#include "objects/records/object.h"

namespace zq {

class CResString;

inline constexpr int32_t kBuildingCellSize = 32;
// The building's delivery point lies this far left and down of it.
inline constexpr int32_t kDeliveryOffsetX = -384;
inline constexpr int32_t kDeliveryOffsetY = 192;

// Runs "c_insert" of the resource's tile group (when it resolves to one), records the cell
// position and starts the two check tickers.
void onCInsert(_OBJECT* object, CResString* resource);
// Runs "c_buildgrid_insert" and the insertion steps for a building placed on the building grid.
void onCBuildGridInsert(CResString* resource, _OBJECT* object);

}  // namespace zq
