// The run-length form of save-game cell grids.
#include "map/savegame/rlegrid.h"

#include "zqgen_lib/geometry/memrectbuffer.h"
#include "zqgen_lib/io/serialbuffer.h"

#include <cstring>

namespace zq {

namespace {

// Two-byte cells are joined low byte first. The index counts cells, not bytes, and a size other
// than 1 is read as 2, so callers must have settled the size before.
uint32_t cellAt(const uint8_t* cells, int16_t size, int64_t i)
{
    return size == 1 ? cells[i] : uint32_t(cells[2 * i] | (cells[2 * i + 1] << 8));
}

void writeCell(CSerialBuffer& out, int16_t size, uint32_t value)
{
    if (size == 1)
        out.writeUChar(uint8_t(value));
    else
        out.writeUShort(uint16_t(value));
}

}  // namespace

void rleWriteGrid(CSerialBuffer& out, const CMemRectBuffer& grid)
{
    const int16_t size = grid.getCellSize();
    const bool cells = grid.getCells() && grid.getWidth() > 0 && grid.getHeight() > 0;
    out.writeLong(cells ? grid.getWidth() : 0);
    out.writeLong(cells ? grid.getHeight() : 0);
    out.writeUShort(uint16_t(size));
    // A grid without cells ends here with its 10-byte head, which the reader takes as complete
    // because width times height is 0.
    if (!cells || (size != 1 && size != 2))
        return;
    const uint8_t* data = static_cast<const uint8_t*>(grid.getCells());
    const int64_t n = int64_t(grid.getWidth()) * grid.getHeight();
    // Two equal cells starting at i.
    auto pairAt = [&](int64_t i) { return i + 1 < n && cellAt(data, size, i) == cellAt(data, size, i + 1); };
    int64_t i = 0;
    while (i < n) {
        out.writeUShort(kRleMarker);
        // The cells 5 5 5 7 8 8 become three packets: a run of 3 with value 5, a literal of the
        // single cell 7, which stops where the pair of 8s begins, and a run of 2 with value 8.
        if (pairAt(i)) {
            const uint32_t value = cellAt(data, size, i);
            int64_t end = i + 2;
            while (end < n && cellAt(data, size, end) == value)
                ++end;
            out.writeLong(int32_t(end - i));
            writeCell(out, size, value);
            i = end;
            continue;
        }
        int64_t end = i + 1;
        while (end < n && !pairAt(end))
            ++end;
        out.writeULong(uint32_t(end - i) | kRleLiteralBit);
        out.writeBlock(data + i * size, int32_t((end - i) * size));
        i = end;
    }
}

bool rleReadGrid(CSerialBuffer& in, RleGrid& out, int64_t maxCells, std::string& fault)
{
    out = RleGrid{};
    out.width = in.readLong();
    out.height = in.readLong();
    out.cellSize = int16_t(in.readUShort());
    if (in.hasFailed()) {
        fault = "grid head cut short";
        return false;
    }
    if (out.width < 0 || out.height < 0) {
        fault = "grid size negative";
        return false;
    }
    // Multiplied in 64 bits, so that two large 32-bit sides cannot wrap to a small count and slip
    // past the limit. The buffer below is sized from this number.
    const int64_t n = int64_t(out.width) * out.height;
    if (n > maxCells) {
        fault = "grid larger than the map";
        return false;
    }
    if (n == 0)
        return true;
    if (out.cellSize != 1 && out.cellSize != 2) {
        fault = "grid cell size not 1 or 2";
        return false;
    }
    const int16_t size = out.cellSize;
    out.cells.resize(size_t(n * size));
    int64_t i = 0;
    while (i < n) {
        const uint16_t marker = in.readUShort();
        const uint32_t word = in.readULong();
        if (in.hasFailed()) {
            fault = "grid packet cut short";
            return false;
        }
        if (marker != kRleMarker) {
            fault = "grid packet marker missing";
            return false;
        }
        const int64_t count = word & ~kRleLiteralBit;
        // A count of 0 would leave i where it is and the loop would not end; a count above n - i
        // would write past the cells. With 10 cells and 7 covered, a packet may hold 1 to 3.
        if (count < 1 || count > n - i) {
            fault = "grid packet count out of range";
            return false;
        }
        uint8_t* cells = out.cells.data() + i * size;
        if (word & kRleLiteralBit) {
            // Compared with the bytes left before the copy, so a literal that is cut short is
            // reported instead of being left half filled.
            if (count * size > in.getRemaining()) {
                fault = "grid literal cut short";
                return false;
            }
            in.readBlock(cells, int32_t(count * size));
        } else {
            uint8_t value[2] = {};
            if (!in.readBlock(value, size)) {
                fault = "grid run cut short";
                return false;
            }
            for (int64_t k = 0; k < count; ++k)
                std::memcpy(cells + k * size, value, size_t(size));
        }
        i += count;
    }
    return true;
}

void rleApplyGrid(const RleGrid& staged, CMemRectBuffer& grid)
{
    if (staged.cells.empty()) {
        // The grid comes back as it was saved: no cells, with the saved cell size.
        grid.reset();
        grid.setDims(staged.cellSize, 0, 0);
        return;
    }
    void* cells = grid.create(staged.cellSize, staged.width, staged.height);
    // Relies on create returning room for width x height x cellSize bytes, the size rleReadGrid
    // gave the staged cells.
    std::memcpy(cells, staged.cells.data(), staged.cells.size());
}

}  // namespace zq
