#pragma once
// CTileActionData: a level's ground as the list of its tile placements, read from "%s.act" (18-byte
// records one after another, no header), replayed into fresh layers by rebuildLevelTiles, and the
// push circles that the placed reference tiles give.
//
// Record (little-endian): 0 i16 kind; kind 2 places a tile: 2 i32 tile number, 6 u16 cell x,
// 8 u16 cell y; kind 3 switches the tile set: 2 i32 switch serial (i16 in the low half), 6 u16 tile
// set index; bytes 10 to 17 are kept as read. Kind 0 marks a removed record; readers skip every
// kind but 2 and 3. Placements before the first switch use tile set 0.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zq {

class CBuildingGrid;
class CLevelData;
class CLevelMap;

enum : int16_t {
    TILEACTION_REMOVED = 0,
    TILEACTION_PLACE = 2,
    TILEACTION_TILESET = 3,
};

inline constexpr int32_t kTileActionSize = 18;
inline constexpr int32_t kMaxPushCircles = 8192;
// The circles one object keeps; a tile with more is reported.
inline constexpr int32_t kMaxPushCirclesPerTile = 18;

struct _TILEACTION {
    int16_t kind = 0;
    int32_t value = 0;   // tile number, or the switch serial
    uint16_t x = 0;      // cell x, or the tile set index
    uint16_t y = 0;
    std::array<uint8_t, 8> rest{};

    static _TILEACTION decode(const uint8_t* data);
    void encode(uint8_t* out) const;
};

// {x, y, radius} in map pixels; radius -1 opens the circles of one placed tile.
struct _TILEPUSHCIRCLE {
    int16_t x = 0;
    int16_t y = 0;
    int16_t radius = 0;
};

class CTileActionData {
public:
    CTileActionData() = default;
    CTileActionData(const CTileActionData&) = delete;
    CTileActionData& operator=(const CTileActionData&) = delete;
    virtual ~CTileActionData() = default;

    // Reads "%s.act" (level path without extension). False when the file is missing, empty (a
    // level without ground), is not a whole number of records (cut short) or holds a record of an
    // unknown kind (not a placement file); problem (when given) then says what is wrong and the
    // list stays as it was.
    bool load(const char* levelPath, std::string* problem = nullptr);
    // Runs every switch record's tile set index through the pairs (old, new) in order.
    void remapTileSets(const std::vector<std::pair<uint16_t, uint16_t>>& pairs);
    // Fills out (room for kMaxPushCircles) and answers the count, separators included.
    int32_t getAllPushCircles(const CLevelMap& map, _TILEPUSHCIRCLE* out) const;

    void clear() { records.clear(); }
    void append(const _TILEACTION& record) { records.push_back(record); }

    int16_t lastSwitchSerial = 0;
    std::vector<_TILEACTION> records;
};

// Replays the placements into a fresh level data of the level's size with 2 layers, creates the
// building grid of that size (when one is given) and recomputes the derived grids.
void rebuildLevelTiles(const CTileActionData& actions, CLevelData& level, CBuildingGrid* grid);

}  // namespace zq
