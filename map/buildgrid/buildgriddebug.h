#pragma once
// The building grid's debug overlay: a small blue outline at the top-left corner point of every
// visible cell, and for every cell a building holds a larger red outline and the cell's value.

#include <cstdint>
#include <vector>

namespace zq {

class CBuildingGrid;
class CFont;
class CGfxEngine;

inline constexpr uint32_t kBuildGridCellColor = 0xFF0000FF;
inline constexpr uint32_t kBuildGridHeldColor = 0xFFFF0000;

// A cell's corner point on the screen and its value.
struct BuildGridMark {
    int32_t x = 0;
    int32_t y = 0;
    int16_t value = -1;
    bool operator==(const BuildGridMark&) const = default;
};

// The cells whose corner points (with their outlines) fall on a screen of width x height whose
// top-left corner is the map point (viewX, viewY), row after row.
std::vector<BuildGridMark> bgridDebugMarks(CBuildingGrid& grid, int32_t viewX, int32_t viewY, int32_t width,
                                           int32_t height);
// Draws the marks of the program's building grid over the engine's screen: a 7 x 7 outline (+-3)
// in blue for every cell, and for a cell that is not free an 11 x 11 outline (+-5) in red and the
// value 5 units right of and below the point in the font.
void bgridDrawDebug(CGfxEngine& gfx, const CFont* font, int32_t viewX, int32_t viewY);
void bgridDrawDebug(CGfxEngine& gfx, CBuildingGrid& grid, const CFont* font, int32_t viewX, int32_t viewY);

}  // namespace zq
