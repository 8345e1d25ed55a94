#pragma once
// The operations of a tile set editor over the tables the game loads: tiles (create, convert,
// delete, renumber, flags, memory), min-tile codes and the min-tile store (opacity, comparison,
// order, cache kind), bones and their vertex references, tile actions, and writing a tile set and
// its "%s.act" back through the writers. The game calls none of them. Every operation checks its
// numbers, cells and indices against the tables: a refused edit answers false (or null) and leaves
// the tables as they were.

#include <cstdint>
#include <string>
#include <vector>

#include "map/tiles/tile.h"

namespace zq {

class CLevelMap;
class CMinTiles;
class CTileActionData;
class CTileBones;
class CTileBoneVertexReferences;
class CTileGroup;
class CTileGroups;
class CTiles;
struct _MINTILE;
struct _TILEACTION;
struct TileDrawTarget;

// Tile sizes in memory as the editor counts them.
inline constexpr int32_t kImageTileMemory = 364;
inline constexpr int32_t kReferenceTileMemory = 168;
inline constexpr int32_t kReferenceCellMemory = 14;
inline constexpr int32_t kVariantTileMemory = 228;
inline constexpr int32_t kProxyTileMemory = 160;
// Tiles this close to the screen are drawn with the visible part of the sheet.
inline constexpr int32_t kSheetDrawMargin = 20;
// The largest tile the editor makes (a side in pixels).
inline constexpr int32_t kMaxTileSide = 2048;
// The flag bits the editor sets and clears for many tiles at once: selected, half hidden, hidden.
inline constexpr uint32_t kTileEditableFlags = 0x001 | 0x080 | 0x100;
// Bones: a point this close to a bone's line (in pixels) is on it; the bone under the mouse and the
// others; the slot markers.
inline constexpr int32_t kBonePickDistance = 4;
inline constexpr uint32_t kBoneHotColor = 0xFFC400C4;
inline constexpr uint32_t kBoneColor = 0xFF00A0A0;
inline constexpr uint32_t kBoneSlotColor = 0xFFFFFFFF;
// Group flag bits: marked for the group operations, hidden.
inline constexpr int16_t kGroupMarked = 0x0004;
inline constexpr int16_t kGroupHidden = int16_t(0x8000);

class CTileOp {
public:
    virtual ~CTileOp() = default;

    // A new tile of a type and size (sides positive multiples of 32) numbered with the table's
    // next number: an image tile with zeroed attributes and no min-tiles, a reference tile whose
    // cells refer to nothing, a zeroed variant or proxy tile. Null when refused.
    static _TILE* create(CTiles& tiles, int16_t type, int32_t width, int32_t height);
    // A reference tile of an image tile's size and sheet position, each cell referring to the
    // image tile's cell.
    static _TILE* makeReference(CTiles& tiles, _TILE& image);
    // A variant tile of tiles of the table (at most 16, no number twice), the first one current.
    static _TILE* makeVariant(CTiles& tiles, const std::vector<int32_t>& numbers);
    // Deletes the selected tiles (flag bit 0); cell references to tiles that no longer exist
    // become {-1, -1, none}, and the groups (when given) lose them. Answers how many went.
    static int32_t deleteSelected(CTiles& tiles, CTileGroups* groups = nullptr);
    // Numbers the tiles 1, 2, 3 ... in table order and rewrites every cell reference, variant
    // list and proxy number to match; a number no tile held becomes "none" (-1 in references, 0
    // elsewhere).
    static void renumber(CTiles& tiles);
    // Sheet positions rounded down to multiples of 32.
    static void roundPositions(CTiles& tiles);
    // Sets or clears flag bits 0, 7 and 8 of all tiles or only of the selected ones; false (and
    // nothing changed) for any other bit.
    static bool setFlags(CTiles& tiles, uint32_t bits, bool on, bool selectedOnly);
    // The topmost tile whose sheet area, widened by margin, holds the point; tiles with flag bit 7
    // or 8 are passed over.
    static _TILE* tileAt(const CTiles& tiles, int32_t x, int32_t y, int32_t margin);
    // drawTile at its sheet position for every tile within kSheetDrawMargin of the screen.
    static void drawSheet(const TileDrawTarget& target, const CTiles& tiles, int32_t screenWidth,
                          int32_t screenHeight, uint32_t flags);
    static int32_t memory(const _TILE& tile);
    static int64_t memory(const CTiles& tiles);

    // Every cell of the tile gets the special code (0 .. 15).
    static bool setSpecialCode(CTiles& tiles, _TILE& tile, int32_t code);
    // Cell i gets the code of the other tile's cell i plus offset (clamped to -112 .. 127), for
    // the cells both tiles have.
    static bool copyCodes(CTiles& tiles, _TILE& tile, const _TILE& from, int32_t offset);
};

class CTileSetOp {
public:
    virtual ~CTileSetOp() = default;

    // The cell of an image tile that holds the store's min-tile number; -1 when none.
    static int32_t findCell(const _TILE& tile, uint16_t number);
    // The cell of a tile under a sheet point; -1 outside.
    static int32_t cellAt(const _TILE& tile, int32_t x, int32_t y);
    // Sets or clears the opaque bit of one cell's min-tile attribute.
    static bool setOpaque(_TILE& tile, int32_t cell, bool opaque);
    // Every cell's opaque bit from its min-tile's pixels (as the store marked them when cut).
    static bool setOpaqueFromPixels(_TILE& tile, const CMinTiles& store);
    // Makes a store a copy of another (entries not yet cached).
    static void copyStore(const CMinTiles& from, CMinTiles& to);
    // Same 0x4100 kind bits, same quarter attributes, and pixels equal: within a tenth of each
    // channel's range for the 4-4-4-4 and alpha-keyed kinds, by the graphics engine's 32 x 32
    // block comparison (five steps of each colour channel of the display's layout) for display
    // pixels.
    static bool sameMinTile(const _MINTILE& a, const _MINTILE& b);
    // The sum of one channel (0 blue, 1 green, 2 red, 3 alpha) over the min-tile's pixels.
    static int64_t channelSum(const _MINTILE& tile, int32_t channel);
    // The order of min-tiles: special codes (0x0800) first, then by the signed low byte.
    static bool minTileLess(const _MINTILE& a, const _MINTILE& b);
    // The graphics cache kind of an entry: 16641 for the 0x4100 kinds, else 16640.
    static int32_t cacheKind(const _MINTILE& tile);

    // Groups. Flag bits of a group: 2 marked, 15 hidden.
    // A copy of a group (name, flags, tiles) with a new id and no parent or sub-groups.
    static CTileGroup* copyGroup(CTileGroups& groups, const CTileGroup& group);
    // Makes the group a sub-group of parent (leaving its old parent); false when that would close
    // a loop.
    static bool attachGroup(CTileGroup& group, CTileGroup& parent);
    static void detachGroup(CTileGroup& group);
    // Adds a tile once; removes every entry of it.
    static bool addGroupTile(CTileGroup& group, _TILE* tile);
    static bool removeGroupTile(CTileGroup& group, const _TILE* tile);
    // Sets or clears tile flag bits 7 and 8 of the tiles of the marked groups; false for other bits.
    static bool setMarkedGroupTileFlags(CTileGroups& groups, uint32_t bits, bool on);
    static int32_t deleteMarkedGroups(CTileGroups& groups);
    static void showMarkedGroups(CTileGroups& groups, bool show);
    // Moves the group one place up (-1) or down (+1) among its parent's sub-groups.
    static bool moveGroup(CTileGroup& group, int32_t step);
    // The table and every group's sub-groups ordered by flags (as unsigned words, so hidden groups
    // go last), then by sheet position (top, then left, of the tiles; groups without tiles last);
    // groups equal in both keep their order.
    static void sortGroups(CTileGroups& groups);
    // Ids 0, 1, 2 ... in table order; the next new id follows them.
    static void renumberGroupIds(CTileGroups& groups);
    // The tree below a group for the screen: "; <name>" (or "; - unnamed - ") and "   (<tiles>)" a
    // group, ";\b<invisible>" after a hidden one, sub-groups indented by two spaces.
    static std::string groupListing(const CTileGroup& group);

    // Tile actions. An appended tile-set record gets the next switch serial.
    static void appendAction(CTileActionData& actions, _TILEACTION record);
    // Field 0 kind, 1 value, 2 x, 3 y of the last record; false (nothing set) without records or
    // for another field.
    static bool setLastActionField(CTileActionData& actions, int32_t field, int32_t value);
    static bool getLastActionField(const CTileActionData& actions, int32_t field, int32_t& value);
    // The indices of the placements whose tile (looked up in the tile set of its switch, sets[index])
    // covers the map point; placements of unknown tiles or sets cover nothing.
    static std::vector<size_t> placementsAt(const CTileActionData& actions, const std::vector<const CTiles*>& sets,
                                            int32_t x, int32_t y);
    // Draws every placement's tile at its cell position with drawTile and the flags; placements of
    // unknown tiles or sets draw nothing.
    static void drawPlacements(const TileDrawTarget& target, const CTileActionData& actions,
                               const std::vector<const CTiles*>& sets, uint32_t flags);
    // The records of a tile set become kind 0; higher tile set indices go down by one.
    static void removeTileSet(CTileActionData& actions, uint16_t index);
    // Every placement moved by a cell offset; false (nothing moved) when one would leave 0 .. 65535.
    static bool movePlacements(CTileActionData& actions, int32_t dx, int32_t dy);
    // Writes "%s.act" (levelPath without extension): kind-0 records and records under a tile set
    // index without a file name (names[index] empty or missing) are left out.
    static bool writeActions(const CTileActionData& actions, const std::vector<std::string>& tileSetFiles,
                             const char* levelPath, std::string* error = nullptr);

    // Writes a tile set from its tables: the tiles (image tiles with their pixels taken back from
    // the store), the groups, bones and bone vertex references; the old file goes to the backup.
    static bool write(const char* path, const CTiles& tiles, const CTileGroups* groups, const CTileBones* bones,
                      const CTileBoneVertexReferences* vertexRefs, std::string* error = nullptr);
    // Loads a tile set with its min-tiles (into the store) and its groups in one call; false, with
    // the tables as they were, when CTiles::load refuses the file (problem says why).
    static bool load(const char* path, CTiles& tiles, CMinTiles& store, CTileGroups& groups,
                     std::string* problem = nullptr);
    // Empties every store of a tile-set slot of the map: groups, bones, vertex references, tiles
    // and min-tiles (the store keeps its base). False for a slot outside the map's slots.
    static bool clearSlot(CLevelMap& map, int32_t slot);
};

class CTileBoneOp {
public:
    virtual ~CTileBoneOp() = default;

    // A bone from slot A of one tile to slot B of another (slots 0 .. 15); false when refused.
    static bool add(CTileBones& bones, int32_t tileA, int16_t slotA, int32_t tileB, int16_t slotB);
    // The index of the first bone with that end; -1 when none.
    static int32_t find(const CTileBones& bones, int32_t tile, int16_t slot);
    static int32_t removeSlot(CTileBones& bones, int32_t tile, int16_t slot);
    static int32_t removeTile(CTileBones& bones, int32_t tile);
    // Bones whose ends are the same slot of the same tile, or whose second tile is -1.
    static int32_t removeDegenerate(CTileBones& bones);

    // The sheet point at the centre of a used attachment slot of a tile; false for an empty slot
    // or one outside 0 .. 15.
    static bool slotCentre(const _TILE& tile, int32_t slot, int32_t& x, int32_t& y);
    // The used slot whose 32 x 32 cell holds the sheet point, searched from the topmost tile;
    // false when none does.
    static bool slotAt(const CTiles& tiles, int32_t x, int32_t y, int32_t& tile, int16_t& slot);
    // The bone whose line between its slot centres passes nearest the sheet point, within
    // kBonePickDistance; -1 when none (bones with an end that does not resolve are passed over).
    static int32_t boneAt(const CTileBones& bones, const CTiles& tiles, int32_t x, int32_t y);
    // Every bone as a line between its slot centres (the one under the mouse's sheet point in
    // kBoneHotColor) and a marker at every used slot of the tiles.
    static void draw(const TileDrawTarget& target, const CTileBones& bones, const CTiles& tiles, int32_t mouseX,
                     int32_t mouseY);
    // Moves the tiles joined to a proxy tile, and the tiles joined to those, so that the two slots
    // of every bone on the way meet; the proxy stays, every tile moves at most once. False, nothing
    // moved, for a tile that is no proxy or a move past the sheet's 16-bit positions.
    static bool alignToProxy(CTiles& tiles, const CTileBones& bones, const _TILE& proxy);
    // Makes a store a copy of another (the tile table it serves stays).
    static void copy(const CTileBones& from, CTileBones& to);
};

class CTileBoneVertexOp {
public:
    virtual ~CTileBoneVertexOp() = default;

    // A vertex reference for a joint: the id of an existing reference with either end in common,
    // else a new one. Answers the id; -1 when refused (slots outside 0 .. 15).
    static int32_t add(CTileBoneVertexReferences& refs, int32_t tileA, int16_t slotA, int32_t tileB, int16_t slotB);
    static void copy(const CTileBoneVertexReferences& from, CTileBoneVertexReferences& to);
};

}  // namespace zq
