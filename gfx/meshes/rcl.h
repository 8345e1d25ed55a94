#pragma once
// Index lists of meshes and shapes: indices into a vertex array in groups, each closed by a
// negative terminator giving its kind (-1 a triangle list taken three by three, -2 a triangle
// strip of n - 2 triangles), and the queries shared by meshes and 3-D shapes.

#include <cstdint>
#include <vector>

namespace zq {

using rcl = std::vector<int16_t>;

inline constexpr int16_t kRclList = -1;
inline constexpr int16_t kRclStrip = -2;

// The number of terminators, and the number of indices.
int32_t rclGroupCount(const rcl& list);
int32_t countNonNegative16(const rcl& list);
// The terminator of group g; 0 when there is no such group.
int32_t rclGroupKind(const rcl& list, int32_t g);
// The position of the first index of group g (0 for g = 0); -1 when group g - 1's terminator is
// the last entry or is missing.
int32_t rclGroupStart(const rcl& list, int32_t g);
// Strips n - 2, lists n / 3 triangles for the n indices of group g; 0 for an unknown group.
int32_t rclTriangleCount(const rcl& list, int32_t g);
// The three indices of triangle t of group g; an unknown group or kind answers the triangle
// returned last.
void rclGetTriangle(int32_t g, const rcl& list, int16_t out[3], int32_t t);
// Overwrites triangle t of group 0 when it is a list; gives its position (-1 when it is not).
int32_t rclSetTriangle(rcl& list, const int16_t indices[3], int32_t t);
// Rotates three indices left by one place.
void rotateTriangleIndices(int16_t indices[3]);
// True when the entry at the position is an index (not a terminator, inside the list).
bool rclIsIndex(int32_t position, const rcl& list);

}  // namespace zq
