// The "dimarray" class: a fixed grid of up to three dimensions.

#include "zqscript_lib/values/scriptvardimarray.h"

#include <algorithm>

#include "zqgen_lib/io/datastream.h"

namespace zq {

// Keeps a grid of one to three dimensions in one flat vector. init fixes the shape and zeroes the
// cells, cellAt turns indexes into a pointer into that vector, and save and load carry the shape
// followed by the cells. A pointer from cellAt is good only until the next init or load, which may
// reallocate the storage.
bool CScriptVarDimArray::init(int16_t dimensions, int32_t extent1, int32_t extent2, int32_t extent3)
{
    // The old grid is dropped before the checks, so a refused shape leaves an empty grid with no
    // dimensions.
    cells.clear();
    dims = 0;
    size1 = size2 = size3 = 0;
    if (dimensions < 1 || dimensions > 3)
        return false;
    const int32_t extents[3] = {extent1, dimensions >= 2 ? extent2 : 1, dimensions >= 3 ? extent3 : 1};
    int64_t count = 1;
    for (int32_t extent : extents) {
        if (extent < 0)
            return false;
        count *= extent;
        // Checking after each factor keeps the 64-bit product from overflowing: it is at most
        // 16777216 before it is multiplied by a 32-bit extent.
        if (count > MAX_CELLS)
            return false;
    }
    dims = dimensions;
    size1 = extent1;
    size2 = dimensions >= 2 ? extent2 : 0;
    size3 = dimensions >= 3 ? extent3 : 0;
    cells.assign(static_cast<size_t>(count), 0);
    return true;
}

int32_t* CScriptVarDimArray::cellAt(int32_t i, int32_t j, int32_t k)
{
    if (i < 0 || i >= size1)
        return nullptr;
    switch (dims) {
    case 1:
        if (j != -1 || k != -1)
            return nullptr;
        return &cells[static_cast<size_t>(i)];
    case 2:
        if (j < 0 || j >= size2 || k != -1)
            return nullptr;
        // The first index varies fastest: in a 4 by 3 grid, cell (1, 2) is at 1 + 2 * 4 = 9.
        return &cells[static_cast<size_t>(i) + static_cast<size_t>(j) * static_cast<size_t>(size1)];
    case 3:
        if (j < 0 || j >= size2 || k < 0 || k >= size3)
            return nullptr;
        // In a 4 by 3 by 2 grid, cell (1, 2, 1) is at 1 + (2 + 1 * 3) * 4 = 21 of 24 cells.
        return &cells[static_cast<size_t>(i) +
                      (static_cast<size_t>(j) + static_cast<size_t>(k) * static_cast<size_t>(size2)) *
                          static_cast<size_t>(size1)];
    default:
        return nullptr;
    }
}

void CScriptVarDimArray::zero()
{
    std::fill(cells.begin(), cells.end(), 0);
}

bool CScriptVarDimArray::save(_datastream& stream)
{
    // No cell count is written, since load derives it from the extents.
    stream << dims << size1 << size2 << size3;
    for (int32_t cell : cells)
        stream << cell;
    return !stream.hasFailed();
}

bool CScriptVarDimArray::load(_datastream& stream)
{
    int16_t dimensions = 0;
    int32_t e1 = 0;
    int32_t e2 = 0;
    int32_t e3 = 0;
    stream >> dimensions >> e1 >> e2 >> e3;
    if (stream.hasFailed())
        return false;
    // A grid that was never set up is saved with zero dimensions, which init would refuse, so it
    // is restored here.
    if (dimensions == 0) {
        cells.clear();
        dims = 0;
        size1 = size2 = size3 = 0;
    } else if (!init(dimensions, e1, e2, e3)) {
        return false;
    }
    // Each cell takes four bytes, so a record too short for its stated shape is refused before any
    // cell is read.
    if (static_cast<int64_t>(cells.size()) * 4 > stream.getRemaining())
        return false;
    for (int32_t& cell : cells)
        stream >> cell;
    return !stream.hasFailed();
}

}  // namespace zq
