#pragma once
// CBuildingGrid: which building stands on which part of the map, a coarse grid of diamond cells
// (64 x 32 map units at start) over the whole map, each holding an object number (on a client the
// host's) or -1 for free. Every change on the host is mirrored to the clients as one
// NETMSG_SETBUILDGRID; a client applies what arrives and sends nothing.

#include <cstdint>

#include "zqgen_lib/geometry/memrectbuffer.h"

namespace zq {

class CNetMsgDispatcher;
class CTileGroup;

inline constexpr int16_t kBuildGridFree = -1;

class CBuildingGrid {
public:
    static constexpr int16_t kCellWidth = 64;
    static constexpr int16_t kCellHeight = 32;

    CBuildingGrid() = default;
    CBuildingGrid(const CBuildingGrid&) = delete;
    CBuildingGrid& operator=(const CBuildingGrid&) = delete;
    virtual ~CBuildingGrid() = default;

    // A new grid of (map width / cell width + 1) x (map height / cell height + 1) free cells.
    void create(int32_t mapWidth, int32_t mapHeight);
    // On the host the change goes out first (i32 x, i32 y, i16 value); then the cell of (x, y) is set.
    void setAt(int16_t value, int32_t x, int32_t y);
    // The cell of the point snapped to the nearest edge middle of the doubled lattice; a free cell
    // answers the building on both sides of it in its row, else the cell to its left.
    int16_t getAt(int32_t x, int32_t y);
    // The cell holding map point (x, y); free outside the grid.
    int16_t cellAt(int32_t x, int32_t y);
    // Sets the cell under each tile's centre (plus dx, dy) to value, where only is -1 or the cell
    // holds only.
    void markTiles(const CTileGroup& group, int16_t value, int32_t dx, int32_t dy, int16_t only);

    CMemRectBuffer& cells() { return m_cells; }
    int16_t cellWidth = kCellWidth;
    int16_t cellHeight = kCellHeight;

private:
    int16_t cell(int32_t column, int32_t row);

    CMemRectBuffer m_cells;
};

// The program's building grid (created on first use unless one is installed).
CBuildingGrid& buildingGrid();
// Installs a building grid; null goes back to the program's own. The caller keeps ownership.
void setBuildingGrid(CBuildingGrid* grid);

void bgridCreate(int32_t mapWidth, int32_t mapHeight);
void bgridSetAt(int16_t value, int32_t x, int32_t y);
int16_t bgridGetAt(int32_t x, int32_t y);
void bgridMarkTiles(const CTileGroup& group, int16_t value, int32_t dx, int32_t dy, int16_t only);

// The client's action of NETMSG_SETBUILDGRID.
void RegisterBuildGridMessageActions(CNetMsgDispatcher& dispatcher);

}  // namespace zq
