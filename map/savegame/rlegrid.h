#pragma once
// The run-length form of a cell grid in save games:
//   i32 width, i32 height (cells), u16 cell size in bytes; then packets until width x height
//   cells are covered: u16 marker 0x1314, i32 count; a count without bit 31 is a run (one cell
//   value follows and stands for count equal cells), a count with bit 31 a literal
//   (count & 0x7FFFFFFF cells follow raw).
// The writer emits, from the current cell, a run when at least two equal cells begin there (its
// full length), else a literal up to the start of the next two equal cells or the end. Only cell
// sizes 1 and 2 are encoded; other grids are written as their head alone.

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class CMemRectBuffer;
class CSerialBuffer;

inline constexpr uint16_t kRleMarker = 0x1314;
inline constexpr uint32_t kRleLiteralBit = 0x80000000u;

// A grid read from a save, not yet applied.
struct RleGrid {
    int32_t width = 0;
    int32_t height = 0;
    int16_t cellSize = 0;
    std::vector<uint8_t> cells;  // width * height * cellSize bytes, little-endian cells
};

void rleWriteGrid(CSerialBuffer& out, const CMemRectBuffer& grid);
// Reads one grid; false with the fault when the head or a packet is damaged or the grid is larger
// than maxCells cells.
bool rleReadGrid(CSerialBuffer& in, RleGrid& out, int64_t maxCells, std::string& fault);
// Replaces the grid's cells with the staged ones (an empty grid is reset to no cells of the saved
// cell size, so that it is saved again as it was).
void rleApplyGrid(const RleGrid& staged, CMemRectBuffer& grid);

}  // namespace zq
