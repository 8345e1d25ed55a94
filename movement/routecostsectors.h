#pragma once
// The cost map of a plan, sector by sector: a plan names its corridor and the obstacles it lays
// over the terrain (objects, recent paths, the corridor's own walls, the unit's size, the cost
// band, reserved lines), and each corridor sector's 16 x 16 cost cells are worked out only when
// the search first reads one of them. Until then they hold kCostUnprepared. A sector's cells
// depend on the terrain and obstacles around it alone, never on which sectors came first.
//
// The terrain's share of a sector (walls, the blocked terrain class and the level's border, grown
// by the unit's size and by the band's reach) is the same for every plan of that unit size: it is
// worked out once and kept per unit size until the attribute grid changes or another level comes,
// and a plan lays only its own obstacles over it.

#include "movement/routemap.h"
#include "zqgen_lib/geometry/memrectbuffer.h"
#include "zqgen_lib/geometry/rect.h"

#include <cstdint>
#include <vector>

namespace zq {

// A sector of the current corridor and which of its neighbours are outside it.
struct _corridorentry {
    enum Edge : uint8_t { kTop = 1, kBottom = 2, kLeft = 4, kRight = 8 };
    int16_t sx = 0;
    int16_t sy = 0;
    uint8_t edges = 0;
};

// A cost cell the plan has not worked out yet.
inline constexpr uint16_t kCostUnprepared = 0xFFFE;

class CRouteCostSectors {
public:
    static constexpr int32_t kCells = 16;  // route cells per sector side
    // Obstacle growth beyond this many cells is cut (a footprint of 43 cells and more).
    static constexpr int32_t kMaxGrowBlocked = 21;

    // What a plan lays over the terrain.
    struct Layers {
        bool direct = false;      // no terrain but inside terrainWindows
        bool blockClass = true;   // cells of the blocked terrain class are walls
        bool band = true;         // a band of cost 1, three cells deep, around every obstacle
        bool large = false;       // the band beside the corridor's walls is cleared one cell deeper
        int32_t growBlocked = 0;  // obstacles grown by this many cells
        std::vector<_rect> terrainWindows;
        std::vector<_rect> blocks;       // blocked rectangles, both corners included
        std::vector<int32_t> recent;     // cells that get cost 1 (obstacles to the growth)
        std::vector<int32_t> reserved;   // cells raised to kCostReserved when they hold a cost
    };

    // A new plan over the corridor's sectors; every one of them becomes unprepared. The cost map,
    // the attributes and the corridor stay the caller's and must outlive the plan.
    void begin(CAddMap& cost, const CMemRectBuffer& attributes, const std::vector<_corridorentry>& corridor,
               Layers layers);
    // Works out the sector of the cell unless it is done: a corridor sector from the layers,
    // any other sector as blocked.
    void prepare(int32_t cell);
    // Works out every corridor sector still unprepared.
    void prepareAll();
    // Sectors worked out since the plan began.
    int32_t preparedCount() const { return m_prepared; }
    bool active() const { return m_cost != nullptr; }
    const Layers& layers() const { return m_layers; }
    // Forgets the plan.
    void reset();
    // Forgets the terrain's shares kept for the level as well (a new level; a changed attribute
    // grid drops them by itself).
    void forgetTerrain();
    // Sectors whose terrain's share was worked out since the terrain was last forgotten (all unit
    // sizes together).
    int64_t terrainSectorsWorkedOut() const { return m_terrainWorkedOut; }

private:
    // The terrain's share of one sector: per row of its cells, bit lx set where the cell is a wall
    // once grown by the unit's size, and where it lies within the band's reach of one.
    struct TerrainSector {
        uint16_t wall[kCells];
        uint16_t band[kCells];
    };
    // The terrain's shares of every sector for one unit size and terrain rule, valid while the
    // attribute grid is the one it was worked out from and has not changed since.
    struct Terrain {
        const CMemRectBuffer* grid = nullptr;
        uint64_t identity = 0;
        uint64_t changes = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t grow = 0;
        bool blockClass = true;
        uint64_t lastUse = 0;
        std::vector<uint8_t> done;
        std::vector<TerrainSector> sectors;
    };
    static constexpr size_t kTerrainSlots = 4;

    void prepareSector(int32_t sx, int32_t sy);
    int32_t entryAt(int32_t sx, int32_t sy) const;
    // The slot of the plan's terrain shares (-1 for a plan that reads terrain inside windows only).
    int32_t terrainFor(const CAddMap& cost);
    const TerrainSector& terrainSector(int32_t sx, int32_t sy);
    // Whether the cell is a terrain wall (the level's border and everything outside it included).
    bool terrainAt(int32_t x, int32_t y) const;

    CAddMap* m_cost = nullptr;
    const CMemRectBuffer* m_attributes = nullptr;
    const std::vector<_corridorentry>* m_corridor = nullptr;
    Layers m_layers;
    // Per sector of the level: the corridor entry index + 1 (0 outside the corridor) and whether
    // the sector is done.
    std::vector<int32_t> m_entry;
    std::vector<uint8_t> m_done;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    int32_t m_prepared = 0;
    std::vector<Terrain> m_terrains;
    int32_t m_terrain = -1;  // slot in m_terrains
    uint64_t m_uses = 0;
    int64_t m_terrainWorkedOut = 0;
};

}  // namespace zq
