#pragma once
// Proximity groups of a squad: its members split into groups of members standing within the
// connect distance of one another (chains included), for the quick-select keys and markers.

#include "objects/records/object.h"
#include "objects/world/objectvector.h"

#include <cstdint>
#include <vector>

namespace zq {

inline constexpr int16_t kDefaultConnectDistance = 256;

// The distance up to which two members are connected (map units).
int16_t getNodeGroupConnectDistance();
void setNodeGroupConnectDistance(int16_t distance);

// Fills groups with the proximity groups of the object's squad (the object alone without one),
// each set holding its members in squad order; groups are numbered by their first member.
void do_obj_buildNodeGroups(_OBJECT* object, std::vector<CObjectVector>& groups);
int32_t do_obj_getNodeGroupCount(const std::vector<CObjectVector>& groups);
// Copies into out the group of the size rank (0 the largest; of equal sizes the later group
// first); a rank outside 0 .. count - 1 leaves out empty.
void do_obj_pickNodeGroup(int32_t count, int32_t rank, const std::vector<CObjectVector>& groups, CObjectVector& out);

}  // namespace zq
