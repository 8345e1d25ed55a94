#pragma once
// CFOWMap: a party's fog-of-war map, one 2-byte cell per 128 x 128 map units with a one-cell
// border, and the fade steps that age it and move the fog display toward it.
//
// Cell value: bits 0-7 the fog value (0 visible now, 1..126 fading, 127 seen before, 255 never
// seen), bits 8-14 a hold count (the cell does not fade while it is non-zero), bit 15 set when the
// fade reached 127. Reads outside the grid give 255.
//
// Stream form: mark "fowmap"; the rectangle buffer's stored form ("mrb" ... "/mrb"); f32 cell
// width; f32 cell height; mark "/fowmap".

#include "zqgen_lib/geometry/memrectbuffer.h"

#include <cstdint>

namespace zq {

class _datastream;

inline constexpr int32_t kFowCellSize = 128;
inline constexpr uint16_t kFowVisible = 0;
inline constexpr uint16_t kFowSeen = 127;
inline constexpr uint16_t kFowNeverSeen = 255;
inline constexpr uint16_t kFowFadeStep = 8;
inline constexpr uint16_t kFowFadeJump = 120;
inline constexpr uint16_t kFowDarkFrom = 126;
inline constexpr uint16_t kFowFadedBit = 0x8000;

class CFOWMap : public CMemRectBuffer {
public:
    // A map for a level of width x height map units: (w / 128 + 2) x (h / 128 + 2) cells, all 255.
    CFOWMap(int32_t mapWidth, int32_t mapHeight);
    ~CFOWMap() override;

    // Opens a circle of `radius` map units around the map point. Seen-only marks never-seen cells
    // as seen before (127) and leaves the others; otherwise the cells become visible (0) with the
    // hold count. A negative radius counts as 0; a mask larger than the map is cut to its size.
    void revealCircle(int32_t holdCount, int32_t x, int32_t y, int32_t radius, bool seenOnly);

    // At least three of the four cells from the point's cell to the lower right have a fog value
    // of 126 or more.
    bool isDarkAt(int32_t x, int32_t y);
    // At least three of the same four cells have been seen (fog value other than 255).
    bool isExploredAt(int32_t x, int32_t y);
    // All twelve cells around the point's four have never been seen.
    bool isUnexploredAround(int32_t x, int32_t y);

    // The fog value (low byte) of a cell; 255 outside.
    uint16_t fogValue(int32_t col, int32_t row);
    static int32_t columnOf(int32_t x) { return x / kFowCellSize + 1; }
    static int32_t rowOf(int32_t y) { return y / kFowCellSize + 1; }

    virtual bool save(_datastream& stream);
    // Reads the stream form. The marks, cell size 2 and this map's width and height are checked
    // before anything changes; a bad map raises a message naming the field, answers false and
    // leaves this map as it was.
    virtual bool load(_datastream& stream);

    float cellWidth() const { return m_cellWidth; }
    float cellHeight() const { return m_cellHeight; }

private:
    float m_cellWidth = float(kFowCellSize);
    float m_cellHeight = float(kFowCellSize);
};

// One fade step over every cell; with countDown, hold counts first count down by one.
void fowStepDisplayCells(CFOWMap* map, bool countDown);
// Moves each cell of the fog display (a 2-byte grid of the map's layout) up to 8 toward the
// map's fog value. Nothing without a map or with another layout.
void fowFadeDisplayToward(CMemRectBuffer& display, CFOWMap* map);

}  // namespace zq
