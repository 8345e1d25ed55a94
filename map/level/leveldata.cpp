// CLevelData: the layer stack, placing and removing min-tiles in layer order, tiles, and the
// code and attribute grids kept up to date cell by cell.
#include "map/level/leveldata.h"

#include <algorithm>

#include "gfx/engine/mintile.h"
#include "gfx/gameengine/mapdisplay.h"
#include "map/fog/fowmap.h"
#include "map/level/levelfile.h"
#include "map/level/levelmap.h"
#include "map/level/tileactiondata.h"
#include "map/tilegroups/tilegroup.h"
#include "map/tiles/tile.h"
#include "map/tiles/tiles.h"
#include "objects/world/mainpool.h"

namespace zq {

namespace {

// Floors first, then the rest; each by ascending signed order code.
int32_t orderKey(const _MINTILE& tile)
{
    // The masked code is read as a signed byte, so 0xFE sorts as -2, below 0.
    const int32_t code = int8_t(tile.usFlags & MINTILE_CODEMASK);
    // Floor keys span -128 to 127 and the others 128 to 383. The ranges do not meet, so a floor
    // sorts below the rest whatever its code.
    return (tile.usFlags & MINTILE_SPECIALCODE) ? code : 256 + code;
}

}  // namespace

// Drops the old contents first. Division cuts off a partial cell: a width of 100 gives 3 columns
// of 32 and 6 of 16. Each 32-unit cell covers 2 x 2 attribute cells, which the update methods rely
// on.
void CLevelData::create(int32_t width, int32_t height, int32_t layerCount)
{
    clear();
    m_width = width;
    m_height = height;
    m_columns32 = width / 32;
    m_rows32 = height / 32;
    m_columns16 = width / 16;
    m_rows16 = height / 16;
    m_attributes.create32(m_columns16, m_rows16);
    m_codes.create16(m_columns32, m_rows32);
    m_codes.fillRect(0, 0, m_columns32 - 1, m_rows32 - 1, kEmptyCodeCell);
    for (int32_t i = 0; i < layerCount; ++i)
        addLayer();
}

void CLevelData::clear()
{
    m_attributes.reset();
    m_codes.reset();
    m_layers.clear();
    m_width = m_height = 0;
    m_columns32 = m_rows32 = m_columns16 = m_rows16 = 0;
}

// The old level is cleared before the file is read, so a failed load leaves an empty level. A
// successful one has its size and grids but no layers yet; inserting tiles adds them.
bool CLevelData::load(const char* levelPath)
{
    clear();
    LevelFileInfo info;
    if (!readLevelFile((std::string(levelPath) + ".lvd").c_str(), info))
        return false;
    create(info.width, info.height, 0);
    return true;
}

// The level and action files are read into locals, so a failure there leaves the caller's level
// and actions as they were. Once loading the tile sets fails, both are cleared, since their
// numbers refer to the map's tile sets.
bool LoadLevelData(const char* levelPath, CLevelMap& map, CLevelData& level, CTileActionData& actions,
                   const char* gfxFolder, std::string* problem)
{
    const auto refuse = [problem](std::string why) {
        if (problem)
            *problem = std::move(why);
        return false;
    };
    std::string why;
    const std::string lvd = std::string(levelPath) + ".lvd";
    LevelFileInfo info;
    if (!readLevelFile(lvd.c_str(), info, &why))
        return refuse(lvd + ": " + why);
    CTileActionData read;
    // The read starts from the caller's last serial, and the result is handed back with the
    // records once the tile sets have loaded.
    read.lastSwitchSerial = actions.lastSwitchSerial;
    if (!read.load(levelPath, &why))
        return refuse(std::string(levelPath) + ".act: " + why);

    // The paths and the remap table come from one list, so the action records are renumbered to
    // match the sets in the order they were loaded.
    const TileSetLoadList list = makeTileSetLoadList(info.tileSets);
    std::vector<std::string> paths;
    for (const std::string& name : list.names)
        paths.push_back(std::string(gfxFolder) + name);
    if (!map.loadTileSets(paths, &why)) {
        level.clear();
        actions.clear();
        return refuse(why);
    }
    actions.records = std::move(read.records);
    actions.lastSwitchSerial = read.lastSwitchSerial;
    actions.remapTileSets(list.remap);
    level.create(info.width, info.height, 0);
    // The fog display has to share the layout of the fog maps, as fading toward one needs equal
    // sizes. A level 2048 units wide has 128 columns of 16, giving 2049 / 128 + 2 = 18 fog
    // columns.
    mapDisplay().setFogDisplay(std::make_unique<CFOWMap>(level.columns16() * 16 + 1, level.rows16() * 16 + 1));
    // The level has no layers at this point, so this writes 0 to each attribute cell and 0x8080 to
    // each code cell.
    level.rebuildDerivedGrids();
    level.publishStrides();
    level.setCurrentTileSet(0);
    return true;
}

bool CLevelData::writeLevelFile(const char* levelPath, const std::vector<std::string>& tileSets)
{
    // This changes the live level as well as preparing the write: layer counts taken before the
    // call may no longer hold.
    removeEmptyLayers();
    return zq::writeLevelFile((std::string(levelPath) + ".lvd").c_str(), tileSets, m_width, m_height);
}

void CLevelData::addLayer()
{
    auto layer = std::make_unique<CMinTileLayer>();
    layer->create(m_columns32, m_rows32);
    m_layers.push_back(std::move(layer));
}

void CLevelData::removeEmptyLayers()
{
    // Cells are filled from layer 0 up without gaps, so a layer without tiles has none above it
    // either, and dropping it does not move a tile to another layer number.
    std::erase_if(m_layers, [](const auto& layer) { return !layer->exists() || layer->used == 0; });
}

// The effect is left untouched when the layer or cell does not exist, so callers give it a
// starting value.
uint16_t CLevelData::getTile(int32_t layer, int32_t column, int32_t row, uint8_t* effect)
{
    if (layer < 0 || layer >= layerCount())
        return kNoMinTile;
    CMinTileLayer& l = *m_layers[size_t(layer)];
    if (!l.exists() || !l.tiles.isInside(column, row))
        return kNoMinTile;
    if (effect)
        *effect = l.effectAt(column, row);
    return l.tileAt(column, row);
}

// Counts up to the first empty layer. That is right because insertMinTile and removeMinTile keep
// each cell's stack without gaps; a tile above a gap would go unseen. Cells outside the grid give
// 0.
int32_t CLevelData::getLayerCountAt(int32_t column, int32_t row)
{
    int32_t n = 0;
    while (n < layerCount() && getTile(n, column, row) != kNoMinTile)
        ++n;
    return n;
}

bool CLevelData::hasMinTileAt(int32_t column, int32_t row, uint16_t number)
{
    for (int32_t i = 0, n = getLayerCountAt(column, row); i < n; ++i) {
        if (getTile(i, column, row) == number)
            return true;
    }
    return false;
}

// Null stands both for an empty place and for a number without a min-tile entry, so loops over a
// stack skip it instead of stopping.
_MINTILE* CLevelData::entryAt(int32_t layer, int32_t column, int32_t row)
{
    const uint16_t number = getTile(layer, column, row);
    return number == kNoMinTile ? nullptr : m_map.getTileByNumber(number);
}

// A quarter refuses when the ground and the min-tile's matching quarter both carry refusing bits;
// one side alone is accepted. Cell (3, 5) is checked against attribute cells (6..7, 10..11).
// Unknown numbers are accepted, and cells off the map read 0 and refuse nothing.
bool CLevelData::cellAcceptsMinTile(uint16_t number, int32_t column, int32_t row)
{
    const _MINTILE* entry = m_map.getTileByNumber(number);
    if (!entry)
        return true;
    for (int32_t dy = 0; dy < 2; ++dy) {
        for (int32_t dx = 0; dx < 2; ++dx) {
            const int32_t x = column * 2 + dx, y = row * 2 + dy;
            const uint32_t cell = attributeAt(x, y);
            if ((cell & kCellRefusingBits) && (entry->attribs[dy][dx] & kMinTileRefusedBits))
                return false;
        }
    }
    return true;
}

void CLevelData::insertMinTile(int32_t column, int32_t row, uint16_t number)
{
    if (column < 0 || row < 0 || column >= m_columns32 || row >= m_rows32)
        return;
    // The shift below writes one layer above the present top. With two layers both filled here,
    // the third must exist before that.
    if (getLayerCountAt(column, row) == layerCount())
        addLayer();
    const _MINTILE* entry = m_map.getTileByNumber(number);
    if (!entry)
        return;
    // An override of -1 means none; any other value beats the effect setTile has put in
    // m_currentEffect.
    const uint8_t effect = uint8_t(m_overrideEffect != -1 ? m_overrideEffect : m_currentEffect);
    const int32_t occupied = getLayerCountAt(column, row);
    int32_t at = occupied;
    for (int32_t i = 0; i < occupied; ++i) {
        const _MINTILE* present = entryAt(i, column, row);
        // The strict comparison puts a tile above those of equal key, so equals stay in the order
        // they were placed. With keys 3, 256, 260 present, a new 256 goes to layer 2.
        if (present && orderKey(*entry) < orderKey(*present)) {
            at = i;
            break;
        }
    }
    // Runs from the top down so that each tile is copied before its place is overwritten, and its
    // effect moves along with it.
    for (int32_t i = occupied; i > at; --i) {
        uint8_t moved = 0;
        const uint16_t tile = getTile(i - 1, column, row, &moved);
        m_layers[size_t(i)]->setCell(column, row, tile, moved);
    }
    m_layers[size_t(at)]->setCell(column, row, number, effect);
    // Both updates read the stack back from the layers, so they have to come after the new tile is
    // in place.
    if (entry->usFlags & MINTILE_HASATTRIBS)
        updateAttributeCell(column, row);
    if (!(entry->usFlags & MINTILE_SPECIALCODE))
        updateCodeCell(column, row);
}

// Takes out the lowest tile with this number; further copies higher in the same cell stay.
void CLevelData::removeMinTile(int32_t column, int32_t row, uint16_t number)
{
    const _MINTILE* entry = m_map.getTileByNumber(number);
    const int32_t occupied = getLayerCountAt(column, row);
    for (int32_t i = 0; i < occupied; ++i) {
        if (getTile(i, column, row) != number)
            continue;
        // Tiles above slide down one layer to close the gap. Removing A from A, B, C gives B, C,
        // C, and the old top is then emptied to leave B, C.
        for (int32_t j = i; j + 1 < occupied; ++j) {
            uint8_t moved = 0;
            const uint16_t tile = getTile(j + 1, column, row, &moved);
            m_layers[size_t(j)]->setCell(column, row, tile, moved);
        }
        m_layers[size_t(occupied - 1)]->setCell(column, row, kNoMinTile, 0);
        break;
    }
    // A number without an entry has no flags to go by, so both derived cells are refreshed.
    if (!entry || (entry->usFlags & MINTILE_HASATTRIBS))
        updateAttributeCell(column, row);
    if (!entry || !(entry->usFlags & MINTILE_SPECIALCODE))
        updateCodeCell(column, row);
}

CellLayerInfo CLevelData::getCellLayerInfo(int32_t column, int32_t row)
{
    CellLayerInfo info;
    const int32_t occupied = getLayerCountAt(column, row);
    if (occupied > 0)
        info.occupied = int16_t(occupied);
    // Going from the top down, the first match for each field is the highest one; a negative field
    // means nothing has been found yet.
    for (int32_t i = occupied - 1; i >= 0; --i) {
        uint8_t effect = 0;
        const uint16_t number = getTile(i, column, row, &effect);
        const _MINTILE* entry = m_map.getTileByNumber(number);
        if (!entry)
            continue;
        // An opaque tile with any effect, even a level of 1, does not count as blocking.
        if (info.blocking < 0 && (entry->usFlags & MINTILE_OPAQUE) && effect == 0)
            info.blocking = int16_t(i);
        if (info.floor < 0 && (entry->usFlags & MINTILE_SPECIALCODE) && !(entry->usFlags & MINTILE_EMPTY))
            info.floor = int16_t(i);
    }
    return info;
}

// Answers 0 both when layer 0 is the floor and when there is no floor; use getCellLayerInfo where
// the difference matters.
int32_t CLevelData::getTopFloorLayer(int32_t column, int32_t row)
{
    return std::max<int32_t>(getCellLayerInfo(column, row).floor, 0);
}

int32_t CLevelData::getTopBlockingLayer(int32_t column, int32_t row)
{
    return std::max<int32_t>(getCellLayerInfo(column, row).blocking, 0);
}

// Adjusts the lowest tile with this number and stops. It changes the layer's effect byte alone;
// the code and attribute grids do not depend on effects and need no refresh.
void CLevelData::setEffectLevel(uint16_t number, int32_t column, int32_t row, int32_t operation)
{
    for (int32_t i = 0, n = getLayerCountAt(column, row); i < n; ++i) {
        uint8_t effect = 0;
        if (getTile(i, column, row, &effect) != number)
            continue;
        // The top three bits are the kind, the low five the level. 0x45 is kind 2, level 5;
        // operation 3 adds 4 and gives 0x49.
        int32_t kind = effect >> 5, level = effect & 31;
        switch (operation) {
        case 1: level += 1; break;
        case 2: level += 2; break;
        case 3: level += 4; break;
        case 4: level -= 1; break;
        case 5: level -= 2; break;
        case 6: level -= 4; break;
        case 7: kind = level = 0; break;
        default: break;
        }
        // The clamp keeps the level inside its five bits: 30 plus 4 stops at 31 instead of
        // carrying into the kind.
        m_layers[size_t(i)]->setCell(column, row, number, uint8_t(std::clamp(level, 0, 31) | (kind << 5)));
        return;
    }
}

void CLevelData::updateCodeCell(int32_t column, int32_t row)
{
    if (!m_codes.hasCells() || !m_codes.isInside(column, row))
        return;
    // The lowest signed byte, so any real code replaces it. A cell without known tiles keeps it
    // and ends up as 0x8080.
    int32_t highest = -128;
    bool allFloor = true;
    for (int32_t i = 0, n = getLayerCountAt(column, row); i < n; ++i) {
        const _MINTILE* entry = entryAt(i, column, row);
        if (!entry)
            continue;
        highest = std::max<int32_t>(highest, int8_t(entry->usFlags & MINTILE_CODEMASK));
        allFloor = allFloor && (entry->usFlags & MINTILE_SPECIALCODE);
    }
    // The low byte holds the highest signed code and the top bit says that all known tiles are
    // floors. Floors with codes -2 and 3 give 0x8003; adding a non-floor of code 5 gives 0x0005.
    m_codes.set(column, row, uint8_t(highest) | (allFloor ? 0x8000u : 0u));
}

void CLevelData::updateAttributeCell(int32_t column, int32_t row)
{
    // Testing the lower right of the four attribute cells is enough for the far edges, as the
    // other three lie to its left or above.
    if (!m_attributes.hasCells() || !m_attributes.isInside(column * 2 + 1, row * 2 + 1))
        return;
    uint32_t cells[2][2] = {};
    bool locked[2][2] = {};
    // Bottom to top matters here: each tile adds its bits to what lies below and may clear some of
    // them, so another order would give other attributes.
    for (int32_t i = 0, n = getLayerCountAt(column, row); i < n; ++i) {
        const _MINTILE* entry = entryAt(i, column, row);
        if (!entry)
            continue;
        for (int32_t q = 0; q < 4; ++q) {
            const uint32_t word = entry->attribs[q / 2][q % 2];
            bool& lock = locked[q / 2][q % 2];
            uint32_t mask = 0xFFFFFFFFu;
            // The clear works on the bits gathered so far and on this tile's own word, but not
            // once a lower tile has locked the quarter.
            if ((word & kAttribClears31) && !lock)
                mask &= ~(1u << 31);
            if ((word & kAttribClears29) && !lock)
                mask &= ~(1u << 29);
            // A lock does not set bit 31; it keeps the bit if present, even when the same word
            // asks to clear it. It also turns off both kinds of clearing for the tiles above. A
            // clear of bit 29 in this same word still takes effect.
            if (word & kAttribLocks) {
                mask |= 1u << 31;
                lock = true;
            }
            cells[q / 2][q % 2] = (cells[q / 2][q % 2] | word) & mask;
        }
    }
    // Each quarter is written by q % 2 as column and q / 2 as row, matching attribs[row][column].
    for (int32_t q = 0; q < 4; ++q)
        m_attributes.set(column * 2 + q % 2, row * 2 + q / 2, cells[q / 2][q % 2]);
}

uint16_t CLevelData::codeAt(int32_t column, int32_t row)
{
    return m_codes.hasCells() && m_codes.isInside(column, row) ? uint16_t(m_codes.get(column, row)) : kEmptyCodeCell;
}

// Cells outside the grid read 0, so callers may scan past the map's edge without checking.
uint32_t CLevelData::attributeAt(int32_t column16, int32_t row16)
{
    return m_attributes.hasCells() && m_attributes.isInside(column16, row16) ? m_attributes.get(column16, row16) : 0;
}

template <typename Op>
bool CLevelData::forTileCells(_TILE* tile, int32_t column, int32_t row, Op op)
{
    const CTiles& tiles = m_map.tiles(m_currentTileSet);
    _TILE* resolved = resolveTile(tile, tiles);
    // A tile that cannot be resolved or has no width answers true without calling op, so testTile
    // accepts it and isTilePlaced reports it as placed.
    if (!resolved || resolved->width <= 0)
        return true;
    // Tiles hold indexes local to their set, while layers store numbers across all sets; adding
    // the set's base turns one into the other.
    const int32_t base = m_map.store(m_currentTileSet).base;
    const int32_t columns = resolved->columns();
    const int32_t cells = columns * resolved->rows();
    bool all = true;
    for (int32_t cell = 0; cell < cells; ++cell) {
        const uint16_t index = getMinTileIndex(resolved, cell, tiles);
        if (index == kNoMinTile)
            continue;
        // op stands on the left of && so that it runs for each used cell even after an earlier one
        // answered false. Cells go row by row: with 3 columns, cell 4 is column 1, row 1.
        all = op(*resolved, column + cell % columns, row + cell / columns, uint16_t(base + index)) && all;
    }
    return all;
}

bool CLevelData::testTile(_TILE* tile, int32_t column, int32_t row, CMinTilePosList* failures)
{
    bool refused = false;
    forTileCells(tile, column, row, [&](const _TILE&, int32_t x, int32_t y, uint16_t number) {
        // Without a list one refusal is enough, so the remaining cells are not tested; with a list
        // each refusing cell is collected.
        if (refused && !failures)
            return false;
        if (cellAcceptsMinTile(number, x, y))
            return true;
        refused = true;
        if (failures)
            failures->add({int16_t(x), int16_t(y)});
        return false;
    });
    return !refused;
}

void CLevelData::setTile(_TILE* tile, int32_t column, int32_t row, CMinTilePosList* changed)
{
    forTileCells(tile, column, row, [&](const _TILE& t, int32_t x, int32_t y, uint16_t number) {
        // insertMinTile takes the effect from this member, not from an argument. It is put back to
        // 0 after the loop so that later direct inserts do not inherit this tile's effect.
        m_currentEffect = t.effectCode();
        insertMinTile(x, y, number);
        if (changed)
            changed->add({int16_t(x), int16_t(y)});
        return true;
    });
    m_currentEffect = 0;
}

// Each used cell must hold its min-tile on some layer; the layer, the effect and other tiles in
// the cell make no difference.
bool CLevelData::isTilePlaced(_TILE* tile, int32_t column, int32_t row)
{
    return forTileCells(tile, column, row, [&](const _TILE&, int32_t x, int32_t y, uint16_t number) {
        return hasMinTileAt(x, y, number);
    });
}

void CLevelData::clearTile(_TILE* tile, int32_t column, int32_t row, CMinTilePosList* changed)
{
    forTileCells(tile, column, row, [&](const _TILE&, int32_t x, int32_t y, uint16_t number) {
        removeMinTile(x, y, number);
        if (changed)
            changed->add({int16_t(x), int16_t(y)});
        return true;
    });
    // Done once after the loop, so the layer stack keeps its size while the cells are being
    // removed.
    removeEmptyLayers();
}

void CLevelData::replaceTile(_TILE* oldTile, _TILE* newTile, int32_t column, int32_t row)
{
    const CTiles& tiles = m_map.tiles(m_currentTileSet);
    _TILE* from = resolveTile(oldTile, tiles);
    _TILE* to = resolveTile(newTile, tiles);
    if (!to || to->width <= 0)
        return;
    const int32_t base = m_map.store(m_currentTileSet).base;
    // Positions beyond the old tile's size count as empty, so a larger new tile just adds cells
    // there.
    auto globalNumber = [&](_TILE* tile, int32_t x, int32_t y) -> uint16_t {
        if (!tile || x >= tile->columns() || y >= tile->rows())
            return kNoMinTile;
        const uint16_t index = getMinTileIndex(tile, y * tile->columns() + x, tiles);
        return index == kNoMinTile ? kNoMinTile : uint16_t(base + index);
    };
    m_currentEffect = to->effectCode();
    // The walk covers the new tile's area; cells of a larger old tile beyond it are left in place.
    for (int32_t y = 0; y < to->rows(); ++y) {
        for (int32_t x = 0; x < to->columns(); ++x) {
            const uint16_t before = globalNumber(from, x, y), after = globalNumber(to, x, y);
            // A cell whose number is the same in both tiles is left alone, so it keeps its present
            // effect and is not reported as changed.
            if (before == after)
                continue;
            if (before != kNoMinTile)
                removeMinTile(column + x, row + y, before);
            if (after != kNoMinTile)
                insertMinTile(column + x, row + y, after);
            // Changed cells go straight to the map display here, where the other tile methods fill
            // a list for the caller.
            mapDisplay().addChangedCell(int16_t(column + x), int16_t(row + y));
        }
    }
    removeEmptyLayers();
    m_currentEffect = 0;
}

void CLevelData::adjustTileEffect(_TILE* tile, int32_t column, int32_t row, int32_t operation,
                                  CMinTilePosList* changed)
{
    forTileCells(tile, column, row, [&](const _TILE&, int32_t x, int32_t y, uint16_t number) {
        setEffectLevel(number, x, y, operation);
        if (changed)
            changed->add({int16_t(x), int16_t(y)});
        return true;
    });
}

template <typename Op>
void CLevelData::forGroupTiles(CTileGroup& group, int32_t column, int32_t row, bool force, Op op)
{
    // A hidden group is skipped together with all its subgroups; force shows the whole tree, as it
    // is passed down.
    if ((group.flags & TILEGROUP_INVISIBLE) && !force)
        return;
    _rect bounds;
    group.getBounds(bounds, true, true);
    // Positions are taken from the group's own top left corner: a tile two cells right of
    // bounds.x0 lands on column + 2, wherever the group stands in its tile set.
    for (_TILE* tile : group.tiles)
        op(tile, column + (tile->x - bounds.x0) / kTileCellSize, row + (tile->y - bounds.y0) / kTileCellSize);
    for (CTileGroup* sub : group.subGroups) {
        _rect inner;
        sub->getBounds(inner, true, true);
        // The subgroup measures its tiles from its own corner, so its distance from the parent's
        // corner has to be added to the start cell here.
        forGroupTiles(*sub, column + (inner.x0 - bounds.x0) / kTileCellSize,
                      row + (inner.y0 - bounds.y0) / kTileCellSize, force, op);
    }
}

bool CLevelData::testTileGroup(CTileGroup& group, int32_t column, int32_t row, CMinTilePosList* failures, bool force)
{
    bool all = true;
    forGroupTiles(group, column, row, force, [&](_TILE* tile, int32_t x, int32_t y) {
        // testTile comes first in the && so that failures of later tiles still reach the list.
        all = testTile(tile, x, y, failures) && all;
    });
    return all;
}

void CLevelData::setTileGroup(CTileGroup& group, int32_t column, int32_t row, CMinTilePosList* changed, bool force)
{
    forGroupTiles(group, column, row, force, [&](_TILE* tile, int32_t x, int32_t y) { setTile(tile, x, y, changed); });
}

void CLevelData::clearTileGroup(CTileGroup& group, int32_t column, int32_t row, CMinTilePosList* changed, bool force)
{
    forGroupTiles(group, column, row, force, [&](_TILE* tile, int32_t x, int32_t y) { clearTile(tile, x, y, changed); });
}

void CLevelData::toggleTileGroup(CTileGroup& group, int32_t column, int32_t row, CMinTilePosList* changed, bool force)
{
    forGroupTiles(group, column, row, force, [&](_TILE* tile, int32_t x, int32_t y) {
        // Decided tile by tile, so a group with some tiles placed has those cleared and the others
        // set. A tile missing just one of its cells counts as not placed.
        if (isTilePlaced(tile, x, y))
            clearTile(tile, x, y, changed);
        else
            setTile(tile, x, y, changed);
    });
}

void CLevelData::adjustTileGroupEffect(CTileGroup& group, int32_t column, int32_t row, int32_t operation,
                                       CMinTilePosList* changed, bool force)
{
    forGroupTiles(group, column, row, force, [&](_TILE* tile, int32_t x, int32_t y) {
        adjustTileEffect(tile, x, y, operation, changed);
    });
}

// Derives both grids from the layers alone, so it can be run again at any time; it is needed when
// layers change without insertMinTile or removeMinTile.
void CLevelData::rebuildDerivedGrids()
{
    for (int32_t column = 0; column < m_columns32; ++column) {
        for (int32_t row = 0; row < m_rows32; ++row)
            updateAttributeCell(column, row);
    }
    for (int32_t column = 0; column < m_columns32; ++column) {
        for (int32_t row = 0; row < m_rows32; ++row)
            updateCodeCell(column, row);
    }
}

AttribGridStrides g_attribGridStrides;

void CLevelData::publishStrides() const
{
    // An attribute cell takes 4 bytes. With 128 columns and 64 rows the first value is 8192 cells,
    // and the others are byte steps: 512, -512, 1024, 516 and 504. create does not publish them,
    // so this has to follow each change of size.
    const int32_t rowBytes = 4 * m_columns16;
    g_attribGridStrides = {m_columns16 * m_rows16, rowBytes, -rowBytes, 2 * rowBytes, rowBytes + 4, rowBytes - 8};
}

// Searches column by column from the left, each from top to bottom, and answers the first
// selectable object.
int32_t findObjectInAttributeRect(CLevelData& level, int32_t column16, int32_t row16, int32_t columns, int32_t rows)
{
    for (int32_t x = column16; x < column16 + columns; ++x) {
        for (int32_t y = row16; y < row16 + rows; ++y) {
            // The low 14 bits hold the object number plus one, with 0 for none. A value of 5 looks
            // up object 4, and 5 is what the caller gets back, so callers subtract one.
            const int32_t v = int32_t(level.attributeAt(x, y) & 0x3FFF);
            if (v == 0)
                continue;
            const _OBJECT* object = getMainPoolObject(v - 1);
            if (object && object->bSelectable != 0)
                return v;
        }
    }
    return 0;
}

}  // namespace zq
