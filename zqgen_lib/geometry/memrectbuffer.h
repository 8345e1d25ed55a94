#pragma once
// CMemRectBuffer: a rectangular grid of 1-, 2- or 4-byte cells with a clip rectangle, the base
// of the fog-of-war, route, add and building maps, path-sector regions and image buffers.
//
// Cell (x, y) lives at index y * width + x, row after row. A grid either owns its cells (one
// zeroed buffer, freed with the grid) or borrows the caller's ("attached"). Every operation that
// may change cells or geometry counts a change, so that what is worked out from a grid can tell
// whether it still holds (a writer through getCells() calls markChanged() itself). Rectangles are
// inclusive corners (x0, y0, x1, y1); an x0 of -1 stands for the clip rectangle. Every rectangle
// is intersected with the whole grid before it is touched. Operations between grids of different
// cell sizes do nothing (comparisons answer false) and set errorWord to -1.
//
// Stored form (state_get / state_set, inside a _datastream, little-endian):
//   text "mrb"; int16 cellSize; int32 width, height, clipWidth, clipHeight; uint32 outsideValue;
//   int32 clip x0, y0, x1, y1; cellSize * width * height bytes of cells; text "/mrb".

#include "zqgen_lib/diagnostics/error.h"
#include "zqgen_lib/geometry/rect.h"

#include <cstdint>
#include <memory>

namespace zq {

class _datastream;

class CMemRectBuffer : public CError {
public:
    // errorWord after an access outside the grid.
    static constexpr int32_t kOutsideError = int32_t(0x80000000u);
    // errorWord after an operation between grids of different cell sizes or an unsupported format.
    static constexpr int32_t kMismatchError = -1;
    // The image formats isSimilarImage compares: 4 x 4-bit and 1 + 3 x 5-bit pixels.
    static constexpr int32_t kFormat4444 = 4096;
    static constexpr int32_t kFormat1555 = 8192;
    // Largest cell block a stored grid may carry.
    static constexpr int64_t kMaxStoredBytes = int64_t(256) << 20;

    CMemRectBuffer();
    ~CMemRectBuffer() override;
    CMemRectBuffer(const CMemRectBuffer&) = delete;
    CMemRectBuffer& operator=(const CMemRectBuffer&) = delete;

    // Writes the stored form; a grid that does not own its cells raises and answers false.
    virtual bool state_get(_datastream& stream);
    // Reads the stored form. A bad field gives false with a message naming it, and the grid
    // keeps what it had; on success the grid owns the cells it read.
    virtual bool state_set(_datastream& stream);

    // --- construction and storage ---
    void reset();
    void attach8(uint8_t* data, int32_t w, int32_t h) { setData(data, 1, w, h); }
    void attach16(uint16_t* data, int32_t w, int32_t h) { setData(data, 2, w, h); }
    void attach32(uint32_t* data, int32_t w, int32_t h) { setData(data, 4, w, h); }
    uint8_t* create8(int32_t w, int32_t h) { return static_cast<uint8_t*>(create(1, w, h)); }
    uint16_t* create16(int32_t w, int32_t h) { return static_cast<uint16_t*>(create(2, w, h)); }
    uint32_t* create32(int32_t w, int32_t h) { return static_cast<uint32_t*>(create(4, w, h)); }
    // Zeroed, owned cells; answers the cells (an empty grid still owns a one-byte block).
    void* create(int16_t size, int32_t w, int32_t h);
    // Geometry only; the cells are left alone. Clip = the whole grid.
    void setDims(int16_t size, int32_t w, int32_t h);
    // Frees owned cells and borrows the caller's. Clip = the whole grid.
    void setData(void* data, int16_t size, int32_t w, int32_t h);
    // Zeroed, owned cells for the current geometry (owned cells held before are freed).
    void allocData();
    void freeData();
    void setOutsideValue255() { outsideValue = 255; }

    int16_t getCellSize() const { return cellSize; }
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    int32_t getClipWidth() const { return clipWidth; }
    int32_t getClipHeight() const { return clipHeight; }
    const _rect& getClip() const { return clip; }
    uint32_t getOutsideValue() const { return outsideValue; }
    void* getCells() { return cells; }
    const void* getCells() const { return cells; }
    bool ownsCells() const { return m_ownedCells != nullptr; }
    bool hasCells() const { return cells != nullptr && width > 0 && height > 0; }
    // cellSize * width * height; 0 for a negative geometry.
    int64_t getByteCount() const;

    // --- changes ---
    // A number no other grid of this process carries, and how many changes this grid has seen:
    // the two together say whether cells read earlier may have changed since.
    uint64_t identity() const { return m_identity; }
    uint64_t changeCount() const { return m_changes; }
    // For writers that go through getCells().
    void markChanged() { ++m_changes; }

    // --- clip rectangle ---
    void setClip(int32_t xa, int32_t ya, int32_t xb, int32_t yb);
    void resetClip();
    void shrinkClip();

    // --- cells ---
    uint32_t get(int32_t x, int32_t y);
    void set(int32_t x, int32_t y, uint32_t value);
    void* cellAddress(int32_t x, int32_t y);
    bool isInside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    // --- rectangles (values cut to the cell size) ---
    void fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value);
    void orRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t mask);
    void andRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t mask);
    void replaceInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t a, uint32_t b);
    // noneMode false: every cell equals value; true: no cell equals value. A rectangle that
    // misses the grid answers true; a grid without cells false.
    bool checkRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value, bool noneMode);
    // No cell has bit 31 set; always true on 1- and 2-byte grids.
    bool checkRectTopBit(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    // Four strips of width w inside the clip rectangle: top and bottom rows, then the left and
    // right columns between them.
    void fillBorder(int32_t w, uint32_t value);
    void orBorder(int32_t w, uint32_t mask);
    void andBorder(int32_t w, uint32_t mask);
    bool checkBorder(int32_t w, uint32_t value, bool noneMode);

    // The disc of radius r around (cx, cy), by the midpoint rule.
    void fillCircle(int32_t r, uint32_t value, int32_t cx, int32_t cy);

    // --- between grids: the source's clip block lands at (x, y), cut by this clip rectangle ---
    void copyFrom(const CMemRectBuffer& source, int32_t x, int32_t y);
    // ORs the source's clip block in at this grid's clip origin, cell by cell through get/set.
    void orFrom(CMemRectBuffer& source);
    // From the level-data stamp grid; nothing while it is unset.
    void orStamp(int32_t x, int32_t y);
    void andStamp(int32_t x, int32_t y);
    // From the sprite stamp grid, skipping source cells equal to key; nothing while it is unset.
    void copyStampKeyed(int32_t x, int32_t y, uint32_t key);
    // This grid's clip block placed at (x, y) in grid (cut by its clip rectangle) equals the cells
    // there; false when nothing is left to compare.
    bool matchesAt(const CMemRectBuffer& grid, int32_t x, int32_t y);
    // The other grid's clip block against this grid's cells from (0, 0) on, cut to this clip
    // rectangle; 2-byte pixels in format 4096 or 8192 only.
    bool isSimilarImage(CMemRectBuffer& other, float threshold, int32_t format);

    // --- whole-grid passes ---
    // Mode 2 only marks 0 cells next to non-zero, non-key cells with key; mode 3 only turns key
    // cells into replacement; any other mode does both. Stays one cell inside the grid.
    void neighbourPass(uint32_t replacement, uint32_t key, int32_t mode);
    // Fills the 4-connected region of 0 cells around (x, y) with value, when the grid's outer
    // border holds no 0. A value of 0 (after cutting) does nothing.
    void floodFill(uint32_t value, int32_t x, int32_t y);
    // (5 x centre + the 8 neighbours) / 13 over the interior of the clip block.
    void smooth();
    // width * height 2-byte cells to or from a file; 2-byte grids only.
    bool writeRaw(const char* fileName) const;
    bool readRaw(const char* fileName);

protected:
    int16_t cellSize = 0;
    int32_t height = 0;
    int32_t width = 0;
    int32_t clipWidth = 0;
    int32_t clipHeight = 0;
    uint8_t* cells = nullptr;
    uint32_t outsideValue = 0;
    _rect clip{0, 0, 0, 0};

private:
    // The rectangle of the public operations: x0 = -1 stands for the clip rectangle.
    _rect givenRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
    // Cuts r to the grid; false when nothing is left or there are no cells.
    bool cutToGrid(_rect& r) const;
    // The rectangle operations on computed rectangles, where -1 is a coordinate like any other.
    void fillCells(_rect r, uint32_t value);
    void orCells(_rect r, uint32_t mask);
    void andCells(_rect r, uint32_t mask);
    bool checkCells(_rect r, uint32_t value, bool noneMode);
    // Calls op(row, count) with the cell type's row pointer on every row of r cut to the grid.
    template <typename RowOp>
    void forCellRows(_rect r, RowOp op);
    // Same cell size as other; otherwise errorWord = -1 and false.
    bool sameCellSize(const CMemRectBuffer& other);
    // The source's clip block placed at (x, y) and cut by this clip rectangle, row by row:
    // combine(destination row, source row, count). Nothing without a source.
    template <typename Combine>
    void combineFrom(const CMemRectBuffer* source, int32_t x, int32_t y, Combine combine);
    void freeOwned();

    std::unique_ptr<uint8_t[]> m_ownedCells;
    uint64_t m_identity = 0;
    uint64_t m_changes = 0;
};

// The program-wide stamp grids: the level data sets the first before orStamp/andStamp, the sprite
// drawing the second before copyStampKeyed. The grid operations only read them.
extern const CMemRectBuffer* g_levelDataStampGrid;
extern const CMemRectBuffer* g_spriteStampGrid;

}  // namespace zq
