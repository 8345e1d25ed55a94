// The tile set editor's operations over tiles, min-tiles, bones, tile actions and files.
#include "tools/tileedit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "gfx/draw/pixel16.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/sprites/puregfx.h"
#include "map/level/levelmap.h"
#include "map/level/tileactiondata.h"
#include "map/tilegroups/tilegroup.h"
#include "map/tilegroups/tilegroups.h"
#include "map/tiles/mintiles.h"
#include "map/tiles/tilebones.h"
#include "map/tiles/tiledrawing.h"
#include "map/tiles/tiles.h"
#include "tools/tileactionwriter.h"
#include "tools/tilesetwriter.h"
#include "zqgen_lib/resources/resfinder.h"

namespace zq {

namespace {

// Carries out a tile set editor's edits, hit tests, drawing and file traffic on containers the
// caller passes in. Selection and marking are read from flag bits in the tiles and groups
// themselves. Groups and resolved references point at tiles, while variants, proxies, bones and
// actions name them by number. Tile actions are a sequence: a switch record sets the tile set for
// the placements after it, so they are walked from the start. Saving collects everything in a
// writer first and then writes the file in one call.
constexpr uint32_t kSelected = 0x001;
// tileAt looks through tiles that carry either bit, and setMarkedGroupTileFlags accepts no bits
// but these two.
constexpr uint32_t kPassedOver = 0x080 | 0x100;
constexpr int32_t kSpecialBase = -128;
constexpr int32_t kLowestCode = -112;
constexpr int32_t kHighestCode = 127;
constexpr int16_t kSlotCount = int16_t(kTileAttachSlots);
// Min-tiles with either bit are compared channel by channel with a tolerance; those with neither
// are compared as whole blocks.
constexpr uint16_t kKindBits = MINTILE_1555 | MINTILE_4444;
constexpr int32_t kCacheKindKeyed = 16641;
constexpr int32_t kCacheKindPlain = 16640;

// A side is a whole number of cells, at least one. With 32-pixel cells 64 passes, while 0 and 48
// do not.
bool goodSide(int32_t side)
{
    return side > 0 && side <= kMaxTileSide && side % kTileCellSize == 0;
}

// Takes the raw pointer before the move, because the list owns the tile afterwards. The number is
// set first so that the tile enters the list already numbered.
_TILE* append(CTiles& tiles, std::unique_ptr<_TILE> tile)
{
    _TILE* kept = tile.get();
    kept->number = tiles.nextNumber;
    tiles.add(std::move(tile));
    return kept;
}

// Guards the 16-bit slot numbers stored in bones and vertex references, which later index a tile's
// attach array.
bool goodSlot(int16_t slot)
{
    return slot >= 0 && slot < kSlotCount;
}

// A channel of a 16-bit pixel as a fraction of its range, for the keyed kinds.
double channel(uint16_t pixel, int32_t which, bool is4444)
{
    // Fields count from the low bits, and field 3 is the top one. In 1555 the pixel 0x7C1F gives
    // 1.0, 0.0, 1.0 and 0.0 for fields 0 to 3.
    if (is4444)
        return double((pixel >> (4 * which)) & 0xF) / 15.0;
    if (which == 3)
        return double(pixel >> 15);
    return double((pixel >> (5 * which)) & 0x1F) / 31.0;
}

}  // namespace

// ---- tiles --------------------------------------------------------------------------------------

_TILE* CTileOp::create(CTiles& tiles, int16_t type, int32_t width, int32_t height)
{
    // Nothing joins the list until size and type have both been accepted, so a null result leaves
    // the tiles unchanged.
    if (!goodSide(width) || !goodSide(height))
        return nullptr;
    auto tile = std::make_unique<_TILE>();
    if (type == TILE_IMAGE) {
        *tile = makeImageTile(0, int16_t(width), int16_t(height), false);
    } else if (type == TILE_REFERENCE) {
        tile->type = type;
        tile->width = int16_t(width);
        tile->height = int16_t(height);
        tile->cells = tile->columns() * tile->rows();
        // Each cell starts unresolved: tile number -1, cell -1 and no pointer. renumber and
        // deleteSelected put a reference back into this same state when its tile is gone.
        tile->refs.assign(size_t(tile->cells), _TILEREF{-1, -1, nullptr, false});
        tile->minTileAttribs.assign(size_t(tile->cells), 0);
        // Eight cells get 5 bytes and seven get 4, so an odd last cell still has room.
        tile->circles.assign(size_t(tile->cells / 2 + 1), 0);  // two codes a byte, as the reader counts
    } else if (type == TILE_VARIANT || type == TILE_PROXY) {
        // Variants and proxies get a size but no cells here; their links to other tiles are filled
        // in later by number.
        tile->type = type;
        tile->width = int16_t(width);
        tile->height = int16_t(height);
    } else {
        return nullptr;
    }
    return append(tiles, std::move(tile));
}

// Builds a reference tile that shows the image unchanged: cell n refers to cell n of the image, by
// number and by pointer. The image must fill its grid exactly, since the new tile has columns
// times rows cells and each needs a source.
_TILE* CTileOp::makeReference(CTiles& tiles, _TILE& image)
{
    if (image.type != TILE_IMAGE || image.cells != image.columns() * image.rows())
        return nullptr;
    _TILE* made = create(tiles, TILE_REFERENCE, image.width, image.height);
    if (!made)
        return nullptr;
    made->x = image.x;
    made->y = image.y;
    for (int32_t cell = 0; cell < made->cells; ++cell)
        made->refs[size_t(cell)] = {image.number, cell, &image, true};
    return made;
}

// Every number must belong to an existing tile, and the first one lends its size and position to
// the variant. The checks come before create, so a bad list adds no tile.
_TILE* CTileOp::makeVariant(CTiles& tiles, const std::vector<int32_t>& numbers)
{
    // The upper limit also protects the copy into the variants array further down.
    if (numbers.empty() || numbers.size() > size_t(kTileMaxVariants))
        return nullptr;
    // A set drops repeats, so {4, 7, 4} gives 2 against 3 and is refused.
    if (std::set<int32_t>(numbers.begin(), numbers.end()).size() != numbers.size())
        return nullptr;
    const _TILE* first = nullptr;
    for (const int32_t number : numbers) {
        const _TILE* tile = tiles.findByNumber(number);
        if (!tile)
            return nullptr;
        first = first ? first : tile;
    }
    _TILE* made = create(tiles, TILE_VARIANT, first->width, first->height);
    if (!made)
        return nullptr;
    made->x = first->x;
    made->y = first->y;
    made->variantCount = int32_t(numbers.size());
    std::copy(numbers.begin(), numbers.end(), made->variants.begin());
    return made;
}

// Removes the selected tiles and then clears what still refers to them. The pointers are taken out
// of the groups before the tiles are destroyed, and references are tidied afterwards. Without
// groups that step is skipped; the result is the count reported by removeFlagged.
int32_t CTileOp::deleteSelected(CTiles& tiles, CTileGroups* groups)
{
    std::set<const _TILE*> going;
    for (const auto& tile : tiles.tiles()) {
        if (tile->flags & kSelected)
            going.insert(tile.get());
    }
    for (size_t i = 0; groups && i < groups->size(); ++i)
        std::erase_if(groups->at(i)->tiles, [&](const _TILE* tile) { return going.count(tile) != 0; });
    const int32_t removed = tiles.removeFlagged(kSelected);
    // References may now hold pointers to destroyed tiles. They are only compared with the
    // addresses of the surviving tiles and never followed.
    std::set<const _TILE*> alive;
    for (const auto& tile : tiles.tiles())
        alive.insert(tile.get());
    for (const auto& tile : tiles.tiles()) {
        for (_TILEREF& ref : tile->refs) {
            // A resolved reference is judged by its pointer. One without a pointer is judged by
            // its number, and -1 is already empty.
            const bool gone = ref.tile ? !alive.count(ref.tile) : (ref.tileNumber != -1 && !tiles.findByNumber(ref.tileNumber));
            if (gone)
                ref = {-1, -1, nullptr, false};
        }
    }
    return removed;
}

// Gives the tiles the numbers 1, 2, 3 and so on in list order and carries references, variants and
// proxies along. Old numbers 5, 9, 5 become 1, 2, 3, and a link that knows only the number 5 then
// leads to tile 1. Starting at 1 keeps 0 free as the "none" of variants and proxies.
void CTileOp::renumber(CTiles& tiles)
{
    std::map<int32_t, int32_t> numbers;
    // Tiles that share a number can be told apart only by address, so resolved references go
    // through this map.
    std::map<const _TILE*, int32_t> byTile;
    int32_t next = 1;
    for (const auto& tile : tiles.tiles()) {
        numbers.emplace(tile->number, next);  // the first tile of a number keeps it, as findByNumber
        byTile[tile.get()] = next++;
    }
    // The caller names the value for a missing number, because references use -1 for none while
    // variants and proxies use 0.
    const auto mapped = [&](int32_t number, int32_t none) {
        const auto found = numbers.find(number);
        return found == numbers.end() ? none : found->second;
    };
    for (const auto& tile : tiles.tiles()) {
        for (_TILEREF& ref : tile->refs) {
            // The pointer wins over the stored number. A pointer to a tile outside this list falls
            // through to the lookup by number.
            if (ref.tile && byTile.count(ref.tile))
                ref.tileNumber = byTile[ref.tile];
            else if (ref.tileNumber != -1)
                ref.tileNumber = mapped(ref.tileNumber, -1);
            // Catches both references that were empty before and those whose number was not found,
            // so no stale cell or pointer stays behind.
            if (ref.tileNumber == -1)
                ref = {-1, -1, nullptr, false};
        }
        for (int32_t i = 0; i < std::min(tile->variantCount, kTileMaxVariants); ++i)
            tile->variants[size_t(i)] = mapped(tile->variants[size_t(i)], 0);
        if (tile->type == TILE_PROXY) {
            // Zero is kept without a lookup, as it means that the proxy has no such tile.
            tile->standsFor = tile->standsFor == 0 ? 0 : mapped(tile->standsFor, 0);
            tile->standsForCells = tile->standsForCells == 0 ? 0 : mapped(tile->standsForCells, 0);
        }
    }
    for (const auto& tile : tiles.tiles())
        tile->number = byTile[tile.get()];
    // The next tile created gets the number after the last one given out here.
    tiles.nextNumber = next;
}

void CTileOp::roundPositions(CTiles& tiles)
{
    for (const auto& tile : tiles.tiles()) {
        // The mask rounds down and needs a cell size that is a power of two. With 32-pixel cells
        // 70 becomes 64 and -5 becomes -32, not 0.
        tile->x = int16_t(tile->x & ~(kTileCellSize - 1));
        tile->y = int16_t(tile->y & ~(kTileCellSize - 1));
    }
}

// One bit outside the editable set refuses the whole call before a tile is touched, so the flags
// are never half applied.
bool CTileOp::setFlags(CTiles& tiles, uint32_t bits, bool on, bool selectedOnly)
{
    if (bits & ~kTileEditableFlags)
        return false;
    for (const auto& tile : tiles.tiles()) {
        if (selectedOnly && !(tile->flags & kSelected))
            continue;
        tile->flags = on ? (tile->flags | bits) : (tile->flags & ~bits);
    }
    return true;
}

_TILE* CTileOp::tileAt(const CTiles& tiles, int32_t x, int32_t y, int32_t margin)
{
    // Searches from the back of the list, because drawSheet draws from the front and later tiles
    // cover earlier ones.
    for (auto it = tiles.tiles().rbegin(); it != tiles.tiles().rend(); ++it) {
        _TILE& tile = **it;
        if (tile.flags & kPassedOver)
            continue;
        // The margin widens the tile on all four sides. The right and bottom edges are exclusive:
        // a tile at 64 with width 32 and no margin takes x from 64 to 95.
        if (x >= tile.x - margin && x < tile.x + tile.width + margin && y >= tile.y - margin &&
            y < tile.y + tile.height + margin)
            return &tile;
    }
    return nullptr;
}

void CTileOp::drawSheet(const TileDrawTarget& target, const CTiles& tiles, int32_t screenWidth, int32_t screenHeight,
                        uint32_t flags)
{
    for (const auto& tile : tiles.tiles()) {
        // The test for being off screen uses the position rounded down to the cell grid and moved
        // into the view. Only tiles further out than kSheetDrawMargin are skipped.
        const int32_t x = (tile->x & ~(kTileCellSize - 1)) - target.viewX;
        const int32_t y = (tile->y & ~(kTileCellSize - 1)) - target.viewY;
        if (x + tile->width < -kSheetDrawMargin || y + tile->height < -kSheetDrawMargin ||
            x > screenWidth + kSheetDrawMargin || y > screenHeight + kSheetDrawMargin)
            continue;
        drawTile(target, tiles, tile.get(), -1, -1, flags);
    }
}

int32_t CTileOp::memory(const _TILE& tile)
{
    switch (tile.type) {
    case TILE_IMAGE:
        // Attribs and cells cost 4 each: 4 attribs and 8 cells add 48 to the fixed part.
        return kImageTileMemory + 4 * (int32_t(tile.attribs.size()) + tile.cells);
    case TILE_REFERENCE:
        return kReferenceTileMemory + kReferenceCellMemory * tile.cells;
    case TILE_VARIANT:
        return kVariantTileMemory;
    case TILE_PROXY:
        return kProxyTileMemory;
    default:
        return 0;
    }
}

// Sums in 64 bits, as a large sheet may add up to more than the 32-bit figure of a single tile can
// hold.
int64_t CTileOp::memory(const CTiles& tiles)
{
    int64_t total = 0;
    for (const auto& tile : tiles.tiles())
        total += memory(*tile);
    return total;
}

// Writes one special code into all cells of the tile. The codes 0 to 15 become -128 to -113, so
// code 3 is stored as -125.
bool CTileOp::setSpecialCode(CTiles& tiles, _TILE& tile, int32_t code)
{
    if (code < 0 || code > 15)
        return false;
    for (int32_t cell = 0; cell < tile.cells; ++cell)
        tiles.setMinTileCode(cell, tile, kSpecialBase + code);
    return true;
}

// Copies cell by cell up to the shorter of the two tiles; further cells keep their codes. An
// offset of 255 already spans the whole range from -128 to 127.
bool CTileOp::copyCodes(CTiles& tiles, _TILE& tile, const _TILE& from, int32_t offset)
{
    if (&tile == &from || offset < -255 || offset > 255)
        return false;
    // The clamp keeps results in the ordinary range: 120 plus 10 becomes 127, and a special -125
    // with offset 0 becomes -112.
    for (int32_t cell = 0; cell < std::min(tile.cells, from.cells); ++cell)
        tiles.setMinTileCode(cell, tile, std::clamp(getMinTileCode(cell, &from, tiles) + offset, kLowestCode, kHighestCode));
    return true;
}

// ---- min-tiles ----------------------------------------------------------------------------------

int32_t CTileSetOp::findCell(const _TILE& tile, uint16_t number)
{
    // The marker for an empty cell must not be searched for, or the first empty cell would count
    // as a match.
    if (number == kNoMinTile)
        return -1;
    const auto found = std::find(tile.minTileNumbers.begin(), tile.minTileNumbers.end(), number);
    return found == tile.minTileNumbers.end() ? -1 : int32_t(found - tile.minTileNumbers.begin());
}

// Cells are numbered row by row. In a tile two cells wide at (64, 0) with 32-pixel cells, the
// point (100, 40) lies in row 1, column 1, which is cell 3.
int32_t CTileSetOp::cellAt(const _TILE& tile, int32_t x, int32_t y)
{
    // Points outside have to go before the division: it truncates toward zero, so a point just
    // left of the tile would otherwise land in column 0.
    if (x < tile.x || y < tile.y || x >= tile.x + tile.width || y >= tile.y + tile.height)
        return -1;
    const int32_t cell = ((y - tile.y) / kTileCellSize) * tile.columns() + (x - tile.x) / kTileCellSize;
    return cell < tile.cells ? cell : -1;
}

bool CTileSetOp::setOpaque(_TILE& tile, int32_t cell, bool opaque)
{
    if (cell < 0 || size_t(cell) >= tile.minTileAttribs.size())
        return false;
    uint16_t& attr = tile.minTileAttribs[size_t(cell)];
    attr = opaque ? uint16_t(attr | MINTILE_OPAQUE) : uint16_t(attr & ~MINTILE_OPAQUE);
    return true;
}

// Takes the opaque bit of each cell from its min-tile in the store. A cell with no min-tile, or
// one the store does not know, becomes not opaque. The loop ends with the shorter of the two
// arrays.
bool CTileSetOp::setOpaqueFromPixels(_TILE& tile, const CMinTiles& store)
{
    if (tile.type != TILE_IMAGE)
        return false;
    for (size_t cell = 0; cell < tile.minTileAttribs.size() && cell < tile.minTileNumbers.size(); ++cell) {
        const uint16_t number = tile.minTileNumbers[cell];
        const _MINTILE* entry = number == kNoMinTile ? nullptr : store.entry(number);
        setOpaque(tile, int32_t(cell), entry && (entry->usFlags & MINTILE_OPAQUE));
    }
    return true;
}

// Both must agree in pixel kind and in their four attrib values before pixels are looked at. Plain
// tiles then need equal blocks, while keyed ones may differ slightly in each channel.
bool CTileSetOp::sameMinTile(const _MINTILE& a, const _MINTILE& b)
{
    if ((a.usFlags & kKindBits) != (b.usFlags & kKindBits))
        return false;
    if (!std::equal(&a.attribs[0][0], &a.attribs[0][0] + 4, &b.attribs[0][0]))
        return false;
    if (!(a.usFlags & kKindBits)) {
        // The block comparison is chosen before every use, so this function does not rely on an
        // earlier call having done it.
        setBlockCompareForLayout();
        return compareBlocks32x32(a.pixels, b.pixels) != 0;
    }
    // The kinds are already known to be equal, so the flags of one tile decide how both are read.
    const bool is4444 = (a.usFlags & MINTILE_4444) != 0;
    for (int32_t i = 0; i < _MINTILE::kPixels; ++i) {
        for (int32_t c = 0; c < 4; ++c) {
            // A 5-bit channel may be 3 steps apart (3/31 is about 0.097) but not 4, and a 4-bit
            // one 1 step (about 0.067) but not 2. The single top bit of 1555 has to match.
            if (std::abs(channel(a.pixels[i], c, is4444) - channel(b.pixels[i], c, is4444)) > 0.1)
                return false;
        }
    }
    return true;
}

void CTileSetOp::copyStore(const CMinTiles& from, CMinTiles& to)
{
    to.copyFrom(from);
}

// Adds up raw field values, not the fractions that channel() gives, so sums from different pixel
// kinds are on different scales. A channel outside 0 to 3 gives 0.
int64_t CTileSetOp::channelSum(const _MINTILE& tile, int32_t which)
{
    if (which < 0 || which > 3)
        return 0;
    const bool is4444 = (tile.usFlags & MINTILE_4444) != 0;
    int64_t sum = 0;
    for (const uint16_t pixel : tile.pixels) {
        if (is4444)
            sum += (pixel >> (4 * which)) & 0xF;
        else
            sum += which == 3 ? (pixel >> 15) : ((pixel >> (5 * which)) & 0x1F);
    }
    return sum;
}

// Orders special codes before ordinary ones and then by the code as a signed byte, so 0xF0 counts
// as -16 and comes before 0. Equal codes are not less either way, as a sort needs.
bool CTileSetOp::minTileLess(const _MINTILE& a, const _MINTILE& b)
{
    const bool aSpecial = (a.usFlags & MINTILE_SPECIALCODE) != 0;
    const bool bSpecial = (b.usFlags & MINTILE_SPECIALCODE) != 0;
    if (aSpecial != bSpecial)
        return aSpecial;
    return int8_t(a.usFlags & MINTILE_CODEMASK) < int8_t(b.usFlags & MINTILE_CODEMASK);
}

int32_t CTileSetOp::cacheKind(const _MINTILE& tile)
{
    return (tile.usFlags & kKindBits) ? kCacheKindKeyed : kCacheKindPlain;
}

// ---- groups -------------------------------------------------------------------------------------

CTileGroup* CTileSetOp::copyGroup(CTileGroups& groups, const CTileGroup& group)
{
    auto copy = std::make_unique<CTileGroup>(group.name.c_str());
    copy->flags = group.flags;
    copy->tiles = group.tiles;
    // The pointer is kept before ownership moves to the groups.
    CTileGroup* kept = copy.get();
    groups.add(std::move(copy), true);
    return kept;
}

// Hangs the group under a new parent, as its last child. Attaching again to the same parent
// therefore moves it to the end.
bool CTileSetOp::attachGroup(CTileGroup& group, CTileGroup& parent)
{
    // Walks from the new parent to the root. Meeting the group on the way means it would become
    // its own ancestor; this also covers attaching a group to itself.
    for (const CTileGroup* up = &parent; up; up = up->parent) {
        if (up == &group)
            return false;
    }
    // Leaving the old parent first keeps the group in one child list only.
    detachGroup(group);
    group.parent = &parent;
    group.parentId = parent.id;
    parent.subGroups.push_back(&group);
    return true;
}

// Clears both sides of the link: the parent's child list and the group's pointer and id. A group
// without a parent just has its fields reset.
void CTileSetOp::detachGroup(CTileGroup& group)
{
    if (group.parent)
        std::erase(group.parent->subGroups, &group);
    group.parent = nullptr;
    group.parentId = -1;
}

// Refuses null and repeats, so one tile is not entered twice and the count in groupListing stays
// true.
bool CTileSetOp::addGroupTile(CTileGroup& group, _TILE* tile)
{
    if (!tile || std::find(group.tiles.begin(), group.tiles.end(), tile) != group.tiles.end())
        return false;
    group.tiles.push_back(tile);
    return true;
}

bool CTileSetOp::removeGroupTile(CTileGroup& group, const _TILE* tile)
{
    return std::erase(group.tiles, tile) > 0;
}

// Changes the tiles, not the groups, so a tile that also belongs to an unmarked group changes
// there too. Other bits are refused before the first change.
bool CTileSetOp::setMarkedGroupTileFlags(CTileGroups& groups, uint32_t bits, bool on)
{
    if (bits & ~kPassedOver)
        return false;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (!(groups.at(i)->flags & kGroupMarked))
            continue;
        for (_TILE* tile : groups.at(i)->tiles)
            tile->flags = on ? (tile->flags | bits) : (tile->flags & ~bits);
    }
    return true;
}

int32_t CTileSetOp::deleteMarkedGroups(CTileGroups& groups)
{
    return groups.removeFlagged(kGroupMarked);
}

void CTileSetOp::showMarkedGroups(CTileGroups& groups, bool show)
{
    for (size_t i = 0; i < groups.size(); ++i) {
        CTileGroup& group = *groups.at(i);
        // The mark itself stays, so the same groups can be shown again by a second call.
        if (group.flags & kGroupMarked)
            group.flags = int16_t(show ? (group.flags & ~kGroupHidden) : (group.flags | kGroupHidden));
    }
}

// Swaps the group with its neighbour among its siblings. The first child cannot go to -1, nor the
// last beyond the end, and a root group has no siblings here to swap with.
bool CTileSetOp::moveGroup(CTileGroup& group, int32_t step)
{
    if (!group.parent || (step != -1 && step != 1))
        return false;
    std::vector<CTileGroup*>& siblings = group.parent->subGroups;
    const auto at = std::find(siblings.begin(), siblings.end(), &group);
    const auto index = at - siblings.begin();
    if (at == siblings.end() || index + step < 0 || index + step >= std::ptrdiff_t(siblings.size()))
        return false;
    std::swap(siblings[size_t(index)], siblings[size_t(index + step)]);
    return true;
}

// Sorts by flags first, then from top to bottom and left to right. Flags compare as unsigned, so a
// set bit 15 puts a group last instead of first.
void CTileSetOp::sortGroups(CTileGroups& groups)
{
    groups.sort([](const CTileGroup& a, const CTileGroup& b) {
        if (uint16_t(a.flags) != uint16_t(b.flags))
            return uint16_t(a.flags) < uint16_t(b.flags);
        const auto place = [](const CTileGroup& group) {
            _rect bounds{};
            group.getBounds(bounds, true, false);
            // An empty group's bounds start at (32767, 32767): it sorts after every placed one.
            return std::pair{bounds.y0, bounds.x0};
        };
        return place(a) < place(b);
    });
}

void CTileSetOp::renumberGroupIds(CTileGroups& groups)
{
    for (size_t i = 0; i < groups.size(); ++i)
        groups.at(i)->id = int32_t(i);
    // A second pass is needed because a parent may stand later in the list than its child, and its
    // new id must be set before it is copied.
    for (size_t i = 0; i < groups.size(); ++i)
        groups.at(i)->parentId = groups.at(i)->parent ? groups.at(i)->parent->id : -1;
    groups.nextId = int32_t(groups.size());
}

namespace {

// Writes the group and then its children, two spaces deeper per level. A group "wall" with 3 tiles
// at depth 1 becomes ";   wall   (3);".
void listGroup(const CTileGroup& group, int32_t depth, std::string& out, std::set<const CTileGroup*>& seen)
{
    // A group already listed is skipped with its children, so a loop in the links ends and repeats
    // are left out.
    if (!seen.insert(&group).second)
        return;
    const std::string indent(size_t(2 * depth), ' ');
    const bool named = group.name.hasText() && *group.name.c_str();
    out += named ? "; " + indent + group.name.c_str() : "; " + indent + "- unnamed - ";
    out += "   (" + std::to_string(group.tiles.size()) + ")";
    if (group.flags & kGroupHidden)
        out += ";\\b<invisible>";
    out += ";";
    for (const CTileGroup* sub : group.subGroups)
        listGroup(*sub, depth + 1, out, seen);
}

}  // namespace

std::string CTileSetOp::groupListing(const CTileGroup& group)
{
    std::string out;
    std::set<const CTileGroup*> seen;
    listGroup(group, 0, out, seen);
    return out;
}

// ---- tile actions -------------------------------------------------------------------------------

void CTileSetOp::appendAction(CTileActionData& actions, _TILEACTION record)
{
    // Switches are numbered by the list's own counter, whatever value the caller put in. The
    // record is a copy, so the caller does not see the number.
    if (record.kind == TILEACTION_TILESET)
        record.value = ++actions.lastSwitchSerial;
    actions.append(record);
}

// Fields 0 to 3 are kind, value, x and y, in the same order as getLastActionField. The narrower
// fields keep only their low bits: 65537 stored in x becomes 1.
bool CTileSetOp::setLastActionField(CTileActionData& actions, int32_t field, int32_t value)
{
    if (actions.records.empty())
        return false;
    _TILEACTION& last = actions.records.back();
    switch (field) {
    case 0:
        last.kind = int16_t(value);
        return true;
    case 1:
        last.value = value;
        return true;
    case 2:
        last.x = uint16_t(value);
        return true;
    case 3:
        last.y = uint16_t(value);
        return true;
    default:
        return false;
    }
}

bool CTileSetOp::getLastActionField(const CTileActionData& actions, int32_t field, int32_t& value)
{
    // The range check protects the array index below. When the answer is false, the caller's value
    // is left as it was.
    if (actions.records.empty() || field < 0 || field > 3)
        return false;
    const _TILEACTION& last = actions.records.back();
    const int32_t fields[] = {last.kind, last.value, last.x, last.y};
    value = fields[field];
    return true;
}

// Returns record indexes in file order. drawPlacements draws in that order too, so the last index
// is the placement on top.
std::vector<size_t> CTileSetOp::placementsAt(const CTileActionData& actions, const std::vector<const CTiles*>& sets,
                                             int32_t x, int32_t y)
{
    std::vector<size_t> found;
    // Placements before the first switch belong to tile set 0.
    uint16_t current = 0;
    for (size_t i = 0; i < actions.records.size(); ++i) {
        const _TILEACTION& record = actions.records[i];
        if (record.kind == TILEACTION_TILESET)
            current = record.x;
        // A placement whose tile set is absent or null is passed over, but the walk goes on, since
        // a later switch may name a set that is there.
        if (record.kind != TILEACTION_PLACE || current >= sets.size() || !sets[current])
            continue;
        const _TILE* tile = sets[current]->findByNumber(record.value);
        // Records hold cells, not pixels: with 32-pixel cells, column 3 starts at x 96.
        const int32_t left = record.x * kTileCellSize, top = record.y * kTileCellSize;
        if (tile && x >= left && y >= top && x < left + tile->width && y < top + tile->height)
            found.push_back(i);
    }
    return found;
}

void CTileSetOp::drawPlacements(const TileDrawTarget& target, const CTileActionData& actions,
                                const std::vector<const CTiles*>& sets, uint32_t flags)
{
    // Must follow switches exactly as placementsAt does, or a click would pick something other
    // than what is drawn.
    uint16_t current = 0;
    for (const _TILEACTION& record : actions.records) {
        if (record.kind == TILEACTION_TILESET)
            current = record.x;
        if (record.kind != TILEACTION_PLACE || current >= sets.size() || !sets[current])
            continue;
        if (const _TILE* tile = sets[current]->findByNumber(record.value))
            drawTile(target, *sets[current], tile, record.x * kTileCellSize, record.y * kTileCellSize, flags);
    }
}

// Marks the switches to this set and their records as removed, and closes the gap in the indexes.
// Removing set 1 from switches to 0, 1 and 2 drops the middle run and turns the last switch into
// one to 1. Records stay in place, so record indexes remain valid until writeActions leaves the
// removed ones out.
void CTileSetOp::removeTileSet(CTileActionData& actions, uint16_t index)
{
    uint16_t current = 0;
    for (_TILEACTION& record : actions.records) {
        if (record.kind == TILEACTION_TILESET) {
            // Keeps the old index, taken before the decrement. With the new one, the records of
            // set 2 would look like those of set 1 and be removed as well.
            current = record.x;
            if (record.x > index)
                --record.x;
        }
        if (current == index && record.kind != TILEACTION_REMOVED)
            record.kind = TILEACTION_REMOVED;
    }
}

// Moves all placements or none. A first pass checks every target cell, so a placement in column 2
// moved by -3 refuses the whole move before any record has changed.
bool CTileSetOp::movePlacements(CTileActionData& actions, int32_t dx, int32_t dy)
{
    const auto inside = [](int32_t v) { return v >= 0 && v <= 0xFFFF; };
    for (const _TILEACTION& record : actions.records) {
        if (record.kind == TILEACTION_PLACE && (!inside(record.x + dx) || !inside(record.y + dy)))
            return false;
    }
    for (_TILEACTION& record : actions.records) {
        if (record.kind == TILEACTION_PLACE) {
            record.x = uint16_t(record.x + dx);
            record.y = uint16_t(record.y + dy);
        }
    }
    return true;
}

bool CTileSetOp::writeActions(const CTileActionData& actions, const std::vector<std::string>& tileSetFiles,
                              const char* levelPath, std::string* error)
{
    CTileActionWriter writer;
    uint16_t current = 0;
    // A tile set without a file name cannot be found again from the level, so its switches and
    // placements are left out.
    const auto named = [&](uint16_t index) { return index < tileSetFiles.size() && !tileSetFiles[index].empty(); };
    for (const _TILEACTION& record : actions.records) {
        if (record.kind == TILEACTION_TILESET)
            current = record.x;
        // The switch is applied before this test, so a switch to an unnamed set is dropped
        // together with the placements after it.
        if (record.kind == TILEACTION_REMOVED || !named(current))
            continue;
        writer.add(record);
    }
    const bool ok = writer.write((std::string(levelPath ? levelPath : "") + ".act").c_str());
    if (!ok && error)
        *error = writer.error();
    return ok;
}

// ---- files --------------------------------------------------------------------------------------

bool CTileSetOp::write(const char* path, const CTiles& tiles, const CTileGroups* groups, const CTileBones* bones,
                       const CTileBoneVertexReferences* vertexRefs, std::string* error)
{
    CTileSetWriter writer;
    // Owns the rebuilt pictures until the function returns, because the writer is given plain
    // pointers to them before it writes.
    std::vector<PureGfxPtr> images;
    for (const auto& tile : tiles.tiles()) {
        if (tile->type != TILE_IMAGE) {
            writer.addTile(*tile);
            continue;
        }
        // The pixels come back from the store, cell by cell.
        images.emplace_back(pureGfx_new(2, tile->width, tile->height));
        auto* pixels = reinterpret_cast<uint16_t*>(images.back()->pData);
        const int32_t columns = tile->columns();
        for (int32_t cell = 0; columns > 0 && cell < tile->cells && size_t(cell) < tile->minTileNumbers.size();
             ++cell) {
            const uint16_t number = tile->minTileNumbers[size_t(cell)];
            const _MINTILE* entry = number == kNoMinTile || !tiles.store() ? nullptr : tiles.store()->entry(number);
            // A cell without a min-tile in the store contributes no pixels.
            if (!entry)
                continue;
            // In a tile four columns wide, cell 5 goes to column 1, row 1, so with 32-pixel cells
            // it starts at (32, 32).
            const int32_t left = (cell % columns) * kTileCellSize, top = (cell / columns) * kTileCellSize;
            for (int32_t row = 0; row < kTileCellSize && top + row < tile->height; ++row)
                std::copy_n(entry->pixels + row * kTileCellSize, kTileCellSize,
                            pixels + size_t(top + row) * size_t(tile->width) + size_t(left));
        }
        writer.addTile(*tile, images.back().get());
    }
    for (size_t i = 0; groups && i < groups->size(); ++i)
        writer.addGroup(tileGroupSource(*groups->at(i)));
    for (size_t i = 0; bones && i < bones->bones.size(); ++i) {
        if (bones->bones[i])
            writer.addBone(*bones->bones[i]);
    }
    for (size_t i = 0; vertexRefs && i < vertexRefs->references.size(); ++i) {
        if (vertexRefs->references[i])
            writer.addBoneVertexReference(*vertexRefs->references[i]);
    }
    const bool ok = writer.write(path);
    if (!ok && error)
        *error = writer.error();
    return ok;
}

// The tiles come first because the groups are read against them. If they fail to load, the
// function stops before the groups are cleared.
bool CTileSetOp::load(const char* path, CTiles& tiles, CMinTiles& store, CTileGroups& groups, std::string* problem)
{
    if (!tiles.load(path, &store, problem))
        return false;
    groups.clear();
    groups.load(path, tiles);
    return true;
}

// The slot is checked first because it indexes the group tables and each of the map's containers
// below.
bool CTileSetOp::clearSlot(CLevelMap& map, int32_t slot)
{
    if (slot < 0 || slot >= kTileSetSlotCount)
        return false;
    // Groups point at tiles and resolved names at groups; the tiles release their min-tiles into
    // the store, which therefore goes last.
    g_resFinderTileGroup.resetAll();
    g_tileGroupTables[slot].clear();
    map.bones(slot).clear();
    map.boneVertexReferences(slot).clear();
    map.tiles(slot).clear();
    map.store(slot).clear();
    return true;
}

// ---- bones --------------------------------------------------------------------------------------

bool CTileBoneOp::add(CTileBones& bones, int32_t tileA, int16_t slotA, int32_t tileB, int16_t slotB)
{
    if (!goodSlot(slotA) || !(goodSlot(slotB) || tileB == -1))
        return false;
    auto bone = std::make_unique<_TILEBONE>();
    *bone = {tileA, tileB, slotA, slotB};
    bones.bones.push_back(std::move(bone));
    return true;
}

// Either end may match, and the bone earliest in the list is returned. Null entries are skipped
// but still count in the index.
int32_t CTileBoneOp::find(const CTileBones& bones, int32_t tile, int16_t slot)
{
    for (size_t i = 0; i < bones.bones.size(); ++i) {
        const _TILEBONE* b = bones.bones[i].get();
        if (b && ((b->tileA == tile && b->slotA == slot) || (b->tileB == tile && b->slotB == slot)))
            return int32_t(i);
    }
    return -1;
}

namespace {

// Null entries are erased along with the matching bones and are included in the count. Indexes
// obtained from find or boneAt no longer hold afterwards.
int32_t eraseBones(CTileBones& bones, auto&& drop)
{
    const size_t before = bones.bones.size();
    std::erase_if(bones.bones, [&](const std::unique_ptr<_TILEBONE>& b) { return !b || drop(*b); });
    return int32_t(before - bones.bones.size());
}

}  // namespace

int32_t CTileBoneOp::removeSlot(CTileBones& bones, int32_t tile, int16_t slot)
{
    return eraseBones(bones, [&](const _TILEBONE& b) {
        return (b.tileA == tile && b.slotA == slot) || (b.tileB == tile && b.slotB == slot);
    });
}

int32_t CTileBoneOp::removeTile(CTileBones& bones, int32_t tile)
{
    return eraseBones(bones, [&](const _TILEBONE& b) { return b.tileA == tile || b.tileB == tile; });
}

// Drops bones with an open second end and bones that join a slot to itself. A bone between two
// different slots of one tile stays.
int32_t CTileBoneOp::removeDegenerate(CTileBones& bones)
{
    return eraseBones(bones, [](const _TILEBONE& b) {
        return b.tileB == -1 || (b.tileA == b.tileB && b.slotA == b.slotB);
    });
}

// Slots that meet share one vertex id. If an existing reference holds either end, its id is
// reused; otherwise the counter moves on, so after 4 the new id is 5. When several match, the
// earliest in the list decides.
int32_t CTileBoneVertexOp::add(CTileBoneVertexReferences& refs, int32_t tileA, int16_t slotA, int32_t tileB,
                               int16_t slotB)
{
    if (!goodSlot(slotA) || !goodSlot(slotB))
        return -1;
    const auto holds = [](const _TILEBONEVERTEXREF& r, int32_t tile, int16_t slot) {
        return (r.tileA == tile && r.slotA == slot) || (r.tileB == tile && r.slotB == slot);
    };
    int32_t id = -1;
    for (const auto& r : refs.references) {
        if (r && (holds(*r, tileA, slotA) || holds(*r, tileB, slotB))) {
            id = r->vertexId;
            break;
        }
    }
    if (id == -1)
        id = ++refs.lastVertexId;
    auto made = std::make_unique<_TILEBONEVERTEXREF>();
    *made = {id, tileA, tileB, slotA, slotB};
    refs.references.push_back(std::move(made));
    return id;
}

// A column of -1 marks a slot that is not in use. With 32-pixel cells, column 2 of a tile at x 64
// has its centre at 64 + 64 + 16 = 144. The outputs are not touched on false.
bool CTileBoneOp::slotCentre(const _TILE& tile, int32_t slot, int32_t& x, int32_t& y)
{
    if (slot < 0 || slot >= kTileAttachSlots || tile.attach[size_t(slot)].column == -1)
        return false;
    const _TILEATTACH& at = tile.attach[size_t(slot)];
    x = tile.x + at.column * kTileCellSize + kTileCellSize / 2;
    y = tile.y + at.row * kTileCellSize + kTileCellSize / 2;
    return true;
}

bool CTileBoneOp::slotAt(const CTiles& tiles, int32_t x, int32_t y, int32_t& tile, int16_t& slot)
{
    // Goes from the topmost tile down, and within a tile from slot 0 up, so the first hit is the
    // one the user sees on top.
    for (auto it = tiles.tiles().rbegin(); it != tiles.tiles().rend(); ++it) {
        for (int16_t s = 0; s < kSlotCount; ++s) {
            int32_t cx = 0, cy = 0;
            constexpr int32_t half = kTileCellSize / 2;
            // The target is one whole cell around the centre, with its right and bottom edges left
            // out so that neighbouring slots do not overlap.
            if (slotCentre(**it, s, cx, cy) && x >= cx - half && x < cx + half && y >= cy - half && y < cy + half) {
                tile = (*it)->number;
                slot = s;
                return true;
            }
        }
    }
    return false;
}

namespace {

// The two slot centres of a bone; false when an end does not resolve.
bool boneEnds(const _TILEBONE& bone, const CTiles& tiles, int32_t& ax, int32_t& ay, int32_t& bx, int32_t& by)
{
    // If only the second end fails, the first pair has already been written, so callers must
    // ignore all four values on false.
    const _TILE* a = tiles.findByNumber(bone.tileA);
    const _TILE* b = tiles.findByNumber(bone.tileB);
    return a && b && CTileBoneOp::slotCentre(*a, bone.slotA, ax, ay) && CTileBoneOp::slotCentre(*b, bone.slotB, bx, by);
}

// The distance of a point from the segment (ax, ay) - (bx, by).
double segmentDistance(int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t bx, int32_t by)
{
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    // t is how far along the segment the nearest point lies. For (0, 0) - (10, 0), the point (5,
    // 3) gives t 0.5 and distance 3. Two equal ends would divide by zero, so t is 0 and the
    // distance is to that point.
    double t = length2 > 0.0 ? ((x - ax) * dx + (y - ay) * dy) / length2 : 0.0;
    // Keeps the nearest point between the ends: (13, 4) gives 1.3, becomes 1 and is 5 away from
    // (10, 0).
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

}  // namespace

int32_t CTileBoneOp::boneAt(const CTileBones& bones, const CTiles& tiles, int32_t x, int32_t y)
{
    int32_t best = -1;
    double bestDistance = 0.0;
    for (size_t i = 0; i < bones.bones.size(); ++i) {
        int32_t ax = 0, ay = 0, bx = 0, by = 0;
        if (!bones.bones[i] || !boneEnds(*bones.bones[i], tiles, ax, ay, bx, by))
            continue;
        const double distance = segmentDistance(x, y, ax, ay, bx, by);
        // Distances beyond kBonePickDistance do not count. The strict comparison lets the earlier
        // bone win a tie.
        if (distance <= kBonePickDistance && (best == -1 || distance < bestDistance)) {
            best = int32_t(i);
            bestDistance = distance;
        }
    }
    return best;
}

// Draws the bones first and the slot frames over them. The mouse position is in sheet coordinates,
// since boneAt gets it without the view offset, while everything drawn has that offset taken off.
void CTileBoneOp::draw(const TileDrawTarget& target, const CTileBones& bones, const CTiles& tiles, int32_t mouseX,
                       int32_t mouseY)
{
    if (!target.engine)
        return;
    CGfxEngine& engine = *target.engine;
    // Worked out once for all bones, so at most one is drawn in the hot colour.
    const int32_t hot = boneAt(bones, tiles, mouseX, mouseY);
    engine.setBlendFx(kTileOverlayBlend);
    engine.setLineWidth(1);
    for (size_t i = 0; i < bones.bones.size(); ++i) {
        int32_t ax = 0, ay = 0, bx = 0, by = 0;
        if (!bones.bones[i] || !boneEnds(*bones.bones[i], tiles, ax, ay, bx, by))
            continue;
        engine.setColor(int32_t(i) == hot ? kBoneHotColor : kBoneColor);
        engine.drawLine(ax - target.viewX, ay - target.viewY, bx - target.viewX, by - target.viewY, 0);
    }
    engine.setColor(kBoneSlotColor);
    for (const auto& tile : tiles.tiles()) {
        for (int32_t s = 0; s < kTileAttachSlots; ++s) {
            int32_t cx = 0, cy = 0;
            if (slotCentre(*tile, s, cx, cy))
                engine.drawFrame(cx - 3 - target.viewX, cy - 3 - target.viewY, cx + 3 - target.viewX,
                                 cy + 3 - target.viewY, 0);
        }
    }
}

// Moves the tiles joined to the proxy, directly or through other tiles, until their bone slots
// meet. It spreads outward from the proxy, which stays where it is. Each tile is placed once, by
// the first bone that reaches it, so loops end.
bool CTileBoneOp::alignToProxy(CTiles& tiles, const CTileBones& bones, const _TILE& proxy)
{
    if (proxy.type != TILE_PROXY)
        return false;
    // Work out every move first, so that a refused one leaves the sheet as it was.
    std::map<const _TILE*, std::pair<int32_t, int32_t>> placed{{&proxy, {proxy.x, proxy.y}}};
    std::vector<_TILE*> moved;
    std::deque<const _TILE*> open{&proxy};
    while (!open.empty()) {
        const _TILE* from = open.front();
        open.pop_front();
        for (const auto& bone : bones.bones) {
            if (!bone)
                continue;
            int32_t fromSlot = -1, toNumber = 0, toSlot = -1;
            // A bone works in both directions, so the end on the current tile becomes the start
            // and the other end the tile to move.
            if (bone->tileA == from->number) {
                fromSlot = bone->slotA, toNumber = bone->tileB, toSlot = bone->slotB;
            } else if (bone->tileB == from->number) {
                fromSlot = bone->slotB, toNumber = bone->tileA, toSlot = bone->slotA;
            } else {
                continue;
            }
            _TILE* to = tiles.findByNumber(toNumber);
            int32_t fx = 0, fy = 0, tx = 0, ty = 0;
            if (!to || placed.count(to) || !slotCentre(*from, fromSlot, fx, fy) || !slotCentre(*to, toSlot, tx, ty))
                continue;
            // The joined slot of the tile moved before sits where that tile now goes.
            const auto [px, py] = placed.at(from);
            // Tiles still hold their old positions here, so px - from->x is the shift already
            // planned for the tile before. With the proxy at (100, 50), its slot at (116, 66) and
            // a tile at (0, 0) with its slot at (48, 16), the tile goes to (68, 50) and its slot
            // lands on (116, 66).
            const int32_t x = to->x + (fx + px - from->x) - tx, y = to->y + (fy + py - from->y) - ty;
            // Positions are stored in 16 bits. One that does not fit refuses the whole alignment,
            // as nothing has been written yet.
            if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX)
                return false;
            placed[to] = {x, y};
            moved.push_back(to);
            open.push_back(to);
        }
    }
    for (_TILE* tile : moved) {
        tile->x = int16_t(placed[tile].first);
        tile->y = int16_t(placed[tile].second);
    }
    return true;
}

// Makes separate copies of the bones, so the two lists can change independently. Null entries are
// copied as null, which keeps the indexes the same.
void CTileBoneOp::copy(const CTileBones& from, CTileBones& to)
{
    // Clearing the target would empty the source if both were the same list.
    if (&from == &to)
        return;
    to.clear();
    for (const auto& bone : from.bones)
        to.bones.push_back(bone ? std::make_unique<_TILEBONE>(*bone) : nullptr);
    to.reserved = from.reserved;
}

void CTileBoneVertexOp::copy(const CTileBoneVertexReferences& from, CTileBoneVertexReferences& to)
{
    if (&from == &to)
        return;
    to.clear();
    for (const auto& ref : from.references)
        to.references.push_back(ref ? std::make_unique<_TILEBONEVERTEXREF>(*ref) : nullptr);
    to.reserved = from.reserved;
    // The counter goes along, so that ids given out later by add do not repeat those just copied.
    to.lastVertexId = from.lastVertexId;
}

}  // namespace zq
