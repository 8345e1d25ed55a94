// Tests of the tile set editor's operations: tables written and read back, tile actions written
// without their removed records, deleting and renumbering tiles, a failed write that keeps the old
// file and the backup, and the comparison and order of min-tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gfx/engine/gfxpipecmd.h"
#include "gfx/tests/enginetest.h"
#include "map/level/levelmap.h"
#include "map/level/tileactiondata.h"
#include "map/tilegroups/tilegroups.h"
#include "map/tiles/mintiles.h"
#include "map/tiles/tilebones.h"
#include "map/tiles/tiledrawing.h"
#include "map/tiles/tiles.h"
#include "platform/tests/tempfolder.h"
#include "tools/tileedit.h"
#include "tools/tilesetwriter.h"
#include "zqgen_lib/io/chunkfile.h"

namespace zq {
namespace {

// Binary mode keeps the bytes as they are on disk, for comparing whole files and for finding chunk
// names in them.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TileEdit : public ::testing::Test {
protected:
    void SetUp() override { tiles.setStore(&store); }
    // Takes the write fault hook off even when a test stops at a fatal check, so that later writes
    // in the process do not fail.
    void TearDown() override { CChunkFile::setWriteFaultHook(nullptr); }

    std::string path(const char* name) const { return folder.path() + "/" + name; }

    // An image tile of 2 x 2 cells with pixels, attributes and codes, cut into the store.
    _TILE& image()
    {
        // 64 x 64 pixels are 2 x 2 cells of 32, numbered 0 to 3 row by row.
        _TILE* tile = CTileOp::create(tiles, TILE_IMAGE, 64, 64);
        tile->x = 96;
        tile->y = 32;
        tile->image.reset(pureGfx_new(2, 64, 64));
        auto* pixels = reinterpret_cast<uint16_t*>(tile->image->pData);
        // Consecutive pixels differ by 7, and the largest value is 1 + 4095 * 7 = 28666, below the
        // modulus. The 4096 pixels are therefore all different and none is 0, so the four cells
        // cannot be mistaken for one another.
        for (int32_t i = 0; i < 64 * 64; ++i)
            pixels[i] = uint16_t(1 + (i * 7) % 0x7FFE);
        tile->attribs[5] = 0x21;
        tile->minTileAttribs = {0x0005, 0x00FE, MINTILE_OPAQUE | 0x10, 0x0001};
        // Cutting reads the pixels, so the image may be dropped only afterwards. From then on the
        // pixels live in the store and the tile keeps min-tile numbers.
        store.cutTile(*tile);
        tile->image.reset();
        return *tile;
    }

    // All four kinds: the image, a reference to it, a variant of both and a proxy of the image.
    void allKinds()
    {
        // The reference stays valid while more tiles are added, because the set holds its tiles
        // through pointers. In order of creation the four get the numbers 1 to 4, which the tests
        // rely on.
        _TILE& im = image();
        _TILE* ref = CTileOp::makeReference(tiles, im);
        ref->minTileAttribs[1] = MINTILE_OPAQUE;
        // A fatal check leaves only this helper, not the test that called it.
        ASSERT_NE(CTileOp::makeVariant(tiles, {im.number, ref->number}), nullptr);
        _TILE* proxy = CTileOp::create(tiles, TILE_PROXY, 64, 64);
        proxy->standsForCells = im.number;
    }

    platform::test::TempFolder folder;
    // Has to stay above tiles: it is then destroyed after them, and the tiles release their
    // min-tiles into it.
    CMinTiles store;
    CTiles tiles;
};

TEST_F(TileEdit, TablesWrittenReadBackEqual)
{
    allKinds();
    CTileGroups groups;
    CTileGroup* walls = groups.add("walls");
    walls->addTile(tiles.tiles()[0].get());
    walls->addTile(tiles.tiles()[3].get());
    CTileBones bones;
    // A bone is given as tile and slot of one end, then tile and slot of the other: slot 2 of tile
    // 1 joins slot 3 of tile 4.
    ASSERT_TRUE(CTileBoneOp::add(bones, 1, 2, 4, 3));
    CTileBoneVertexReferences vertexRefs;
    // Returns the id of the joint rather than a success flag; the first joint gets 0.
    ASSERT_EQ(CTileBoneVertexOp::add(vertexRefs, 1, 2, 4, 3), 0);
    std::string error;
    ASSERT_TRUE(CTileSetOp::write(path("set.tsn").c_str(), tiles, &groups, &bones, &vertexRefs, &error)) << error;

    CMinTiles readStore;
    CTiles read;
    ASSERT_TRUE(read.load(path("set.tsn").c_str(), &readStore, &error)) << error;
    ASSERT_EQ(read.tiles().size(), tiles.tiles().size());
    // a is the tile as written, b the one read back at the same place. Both sets keep the same
    // order, so the index pairs them.
    for (size_t i = 0; i < tiles.tiles().size(); ++i) {
        const _TILE& a = *tiles.tiles()[i];
        const _TILE& b = *read.tiles()[i];
        EXPECT_EQ(b.type, a.type) << i;
        EXPECT_EQ(b.number, a.number) << i;
        EXPECT_EQ(b.x, a.x) << i;
        EXPECT_EQ(b.width, a.width) << i;
        EXPECT_EQ(b.height, a.height) << i;
        EXPECT_EQ(b.flags, a.flags) << i;
        EXPECT_EQ(b.cells, a.cells) << i;
        if (a.type != TILE_REFERENCE) {  // the reader starts a reference tile's own attributes at 0
            EXPECT_EQ(b.minTileAttribs, a.minTileAttribs) << i;
        }
        EXPECT_EQ(b.attribs, a.attribs) << i;
        EXPECT_EQ(b.variantCount, a.variantCount) << i;
        EXPECT_EQ(b.variants, a.variants) << i;
        EXPECT_EQ(b.standsForCells, a.standsForCells) << i;
        ASSERT_EQ(b.refs.size(), a.refs.size()) << i;
        for (size_t r = 0; r < a.refs.size(); ++r) {
            EXPECT_EQ(b.refs[r].tileNumber, a.refs[r].tileNumber) << i;
            EXPECT_EQ(b.refs[r].cell, a.refs[r].cell) << i;
            // The resolved pointer must lead into the set that was read, not back to the one that
            // was written.
            EXPECT_EQ(b.refs[r].tile, read.findByNumber(a.refs[r].tileNumber)) << i;
        }
        // The loop runs for image tiles alone. Min-tiles are looked up through the store of their
        // own set, so that the content is compared and not the number.
        for (int32_t cell = 0; a.type == TILE_IMAGE && cell < a.cells; ++cell) {
            const _MINTILE* ma = store.entry(a.minTileNumbers[size_t(cell)]);
            const _MINTILE* mb = readStore.entry(b.minTileNumbers[size_t(cell)]);
            ASSERT_TRUE(ma && mb) << cell;
            EXPECT_TRUE(CTileSetOp::sameMinTile(*ma, *mb)) << cell;
            // sameMinTile allows small colour differences, so the pixels are also compared
            // exactly.
            EXPECT_TRUE(std::equal(std::begin(ma->pixels), std::end(ma->pixels), std::begin(mb->pixels))) << cell;
        }
    }
    CTileGroups readGroups;
    // Groups are a second pass over the same file and need the tiles already read, since their
    // members point to them.
    ASSERT_TRUE(readGroups.load(path("set.tsn").c_str(), read));
    ASSERT_EQ(readGroups.size(), 1u);
    EXPECT_STREQ(readGroups.at(0)->name.c_str(), "walls");
    ASSERT_EQ(readGroups.at(0)->tiles.size(), 2u);
    EXPECT_EQ(readGroups.at(0)->tiles[1]->number, 4);
    // The bone chunks follow (the game reads neither).
    const std::string bytes = readBytes(path("set.tsn"));
    EXPECT_NE(bytes.find("[Bones]"), std::string::npos);
    EXPECT_NE(bytes.find("[BonesVertexReferences]"), std::string::npos);
}

TEST_F(TileEdit, ActionsWrittenWithoutRemovedRecords)
{
    CTileActionData actions;
    const auto place = [&](int32_t number, uint16_t x) {
        _TILEACTION r;
        r.kind = TILEACTION_PLACE;
        r.value = number;
        r.x = x;
        r.y = 3;
        CTileSetOp::appendAction(actions, r);
    };
    // The serial is left unset here; appendAction fills it in, as the check of record 5 shows.
    const auto useSet = [&](uint16_t index) {
        _TILEACTION r;
        r.kind = TILEACTION_TILESET;
        r.x = index;
        CTileSetOp::appendAction(actions, r);
    };
    place(1, 0);
    useSet(1);
    place(2, 1);
    useSet(2);
    place(3, 2);
    useSet(3);
    place(4, 3);
    EXPECT_EQ(actions.records[5].value, 3);  // the third switch
    int32_t field = 0;
    // Field 1 is the value, and the last action places tile 4. Field 4 does not exist, so setting
    // it is refused.
    ASSERT_TRUE(CTileSetOp::getLastActionField(actions, 1, field));
    EXPECT_EQ(field, 4);
    EXPECT_FALSE(CTileSetOp::setLastActionField(actions, 4, 1));
    // Which placements cover a map point: tile 2 of set 1 is 64 x 64 at cell (1, 3).
    CTiles set1;
    CTileOp::create(set1, TILE_IMAGE, 32, 32);
    CTileOp::create(set1, TILE_IMAGE, 64, 64);
    const std::vector<const CTiles*> sets = {nullptr, &set1};
    // Cell (1, 3) starts at (32, 96), so the tile covers x 32 to 95 and y 96 to 159. This point is
    // its last pixel, and one pixel further right is outside. The result holds record indices, not
    // tile numbers.
    EXPECT_EQ(CTileSetOp::placementsAt(actions, sets, 32 + 63, 96 + 63), std::vector<size_t>{2});
    EXPECT_TRUE(CTileSetOp::placementsAt(actions, sets, 32 + 64, 96).empty());
    CTileSetOp::removeTileSet(actions, 1);   // set 1 goes; sets 2 and 3 become 1 and 2
    ASSERT_TRUE(CTileSetOp::movePlacements(actions, 10, 0));
    // After the first move the leftmost placement is at x 10, and -11 would take it to -1. The
    // whole move is refused, so the written cells still show the shift by 10.
    EXPECT_FALSE(CTileSetOp::movePlacements(actions, -11, 0));
    std::string error;
    // Set 2 (once 3) has no file: its records are left out too.
    ASSERT_TRUE(CTileSetOp::writeActions(actions, {"ground.tsn", "rocks.tsn", ""}, path("level").c_str(), &error))
        << error;
    CTileActionData read;
    ASSERT_TRUE(read.load(path("level").c_str(), &error)) << error;
    std::vector<std::string> got;
    // Spells a record as kind:value@x, which makes a failed comparison readable.
    for (const _TILEACTION& r : read.records)
        got.push_back(std::to_string(r.kind) + ":" + std::to_string(r.value) + "@" + std::to_string(r.x));
    // The placement of tile 1 moved from 0 to 10. The placement of tile 2 went with its set. The
    // second switch keeps its serial 2 but now names set 1, and the placement of tile 3 moved from
    // 2 to 12.
    EXPECT_EQ(got, (std::vector<std::string>{"2:1@10", "3:2@1", "2:3@12"}));
}

TEST_F(TileEdit, DeletingAndRenumberingKeepReferencesRight)
{
    allKinds();  // 1 image, 2 reference, 3 variant of 1 and 2, 4 proxy of 1
    _TILE* spare = CTileOp::create(tiles, TILE_IMAGE, 32, 32);
    ASSERT_EQ(spare->number, 5);
    // Bit 0x001 marks the tile as selected, and deleteSelected takes the tiles that carry it. Tile
    // 1 is the one the other three kinds depend on.
    tiles.findByNumber(1)->flags |= 0x001;
    CTileGroups groups;
    CTileGroup* group = groups.add("ground");
    group->addTile(tiles.findByNumber(1));
    group->addTile(spare);
    EXPECT_EQ(CTileOp::deleteSelected(tiles, &groups), 1);
    // The deleted tile also left the group, which would otherwise keep a pointer to a tile that is
    // gone.
    EXPECT_EQ(group->tiles, (std::vector<_TILE*>{spare}));
    const _TILE* ref = tiles.findByNumber(2);
    for (const _TILEREF& r : ref->refs) {
        EXPECT_EQ(r.tileNumber, -1);
        EXPECT_EQ(r.cell, -1);
        EXPECT_EQ(r.tile, nullptr);
    }
    // The reference now refers to the spare tile; renumbering closes the gap of tile 1.
    tiles.findByNumber(2)->refs[0] = {5, 0, spare, true};
    // Tiles 2, 3, 4 and 5 become 1, 2, 3 and 4. References, variants and proxies name tiles by
    // number, so they have to be rewritten in the same step: the reference to 5 must say 4 and
    // still point to the spare tile.
    CTileOp::renumber(tiles);
    std::vector<int32_t> numbers;
    for (const auto& t : tiles.tiles())
        numbers.push_back(t->number);
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(tiles.tiles()[0]->refs[0].tileNumber, 4);
    EXPECT_EQ(tiles.tiles()[0]->refs[0].tile, spare);
    EXPECT_EQ(tiles.tiles()[1]->variants[0], 0);  // tile 1 is gone
    EXPECT_EQ(tiles.tiles()[1]->variants[1], 1);  // the reference, once 2
    // The proxy stood for tile 1, so it now stands for none.
    EXPECT_EQ(tiles.tiles()[2]->standsForCells, 0);
    EXPECT_EQ(tiles.nextNumber, 5);
}

TEST_F(TileEdit, RefusedEditsChangeNothing)
{
    _TILE& im = image();
    const size_t count = tiles.tiles().size();
    // A width of 0, one that is no multiple of 32 and an unknown kind are refused by returning
    // null.
    EXPECT_EQ(CTileOp::create(tiles, TILE_IMAGE, 0, 32), nullptr);
    EXPECT_EQ(CTileOp::create(tiles, TILE_IMAGE, 33, 32), nullptr);
    EXPECT_EQ(CTileOp::create(tiles, 9, 32, 32), nullptr);
    // Refused because a tile appears twice; the next two give an unknown number and a list of 17
    // entries. The count afterwards shows that no half-made variant stayed in the set.
    EXPECT_EQ(CTileOp::makeVariant(tiles, {im.number, im.number}), nullptr);
    EXPECT_EQ(CTileOp::makeVariant(tiles, {im.number, 77}), nullptr);
    EXPECT_EQ(CTileOp::makeVariant(tiles, std::vector<int32_t>(17, im.number)), nullptr);
    EXPECT_EQ(tiles.tiles().size(), count);
    EXPECT_FALSE(CTileOp::setFlags(tiles, 0x002, true, false));
    EXPECT_EQ(im.flags, 0u);
    EXPECT_FALSE(CTileOp::setSpecialCode(tiles, im, 16));
    // The tile has cells 0 to 3, so 4 is one past the end.
    EXPECT_FALSE(CTileSetOp::setOpaque(im, 4, true));
    CTileBones bones;
    // Slot 16 is past the last slot. The bone must not be added and then found wanting, so the
    // list is checked as well.
    EXPECT_FALSE(CTileBoneOp::add(bones, 1, 16, 2, 0));
    EXPECT_TRUE(bones.bones.empty());
    // Accepted ones for contrast.
    EXPECT_TRUE(CTileOp::setFlags(tiles, 0x180, true, false));
    EXPECT_EQ(im.flags, 0x180u);
    EXPECT_EQ(CTileOp::tileAt(tiles, 100, 40, 0), nullptr);  // bits 7 and 8 are passed over
    EXPECT_TRUE(CTileOp::setFlags(tiles, 0x180, false, false));
    EXPECT_EQ(CTileOp::tileAt(tiles, 100, 40, 0), &im);
    // The tile is at (96, 32), so the point is (34, 38) inside it: column 1, row 1, and 1 * 2 + 1
    // = 3.
    EXPECT_EQ(CTileSetOp::cellAt(im, 130, 70), 3);
    EXPECT_EQ(CTileOp::memory(im), 364 + 4 * (16 + 4));
}

TEST_F(TileEdit, GroupOperations)
{
    _TILE& im = image();
    _TILE* other = CTileOp::create(tiles, TILE_IMAGE, 32, 32);
    CTileGroups groups;
    CTileGroup* root = groups.add("house");
    CTileGroup* a = groups.add("walls");
    CTileGroup* b = groups.add("");
    ASSERT_TRUE(CTileSetOp::attachGroup(*a, *root));
    ASSERT_TRUE(CTileSetOp::attachGroup(*b, *root));
    EXPECT_FALSE(CTileSetOp::attachGroup(*root, *a));  // a loop: refused, nothing changed
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_TRUE(CTileSetOp::addGroupTile(*a, &im));
    EXPECT_FALSE(CTileSetOp::addGroupTile(*a, &im));
    EXPECT_TRUE(CTileSetOp::addGroupTile(*a, other));
    // Moves b one place towards the front, past a. It is then first, so the second call has
    // nowhere to go and returns false.
    EXPECT_TRUE(CTileSetOp::moveGroup(*b, -1));
    EXPECT_FALSE(CTileSetOp::moveGroup(*b, -1));
    EXPECT_EQ(root->subGroups, (std::vector<CTileGroup*>{b, a}));

    a->flags |= kGroupMarked;
    // Mask 0x001 is refused for groups, while 0x100 is accepted and reaches both tiles of the
    // marked group.
    EXPECT_FALSE(CTileSetOp::setMarkedGroupTileFlags(groups, 0x001, true));
    EXPECT_TRUE(CTileSetOp::setMarkedGroupTileFlags(groups, 0x100, true));
    EXPECT_EQ(im.flags, 0x100u);
    EXPECT_EQ(other->flags, 0x100u);
    CTileSetOp::showMarkedGroups(groups, false);
    EXPECT_EQ(CTileSetOp::groupListing(*root), "; house   (0);;   - unnamed -    (0);;   walls   (2);\\b<invisible>;");

    // The copy shares the tile pointers but gets an id of its own and hangs under no parent. Flags
    // are copied too, which the deletion below depends on.
    CTileGroup* copy = CTileSetOp::copyGroup(groups, *a);
    EXPECT_EQ(copy->tiles, a->tiles);
    EXPECT_NE(copy->id, a->id);
    EXPECT_EQ(copy->parent, nullptr);
    EXPECT_EQ(CTileSetOp::deleteMarkedGroups(groups), 2);  // the copy is marked too
    // Deleting a group also takes it out of its parent's list, so no pointer to it remains there.
    EXPECT_EQ(root->subGroups, (std::vector<CTileGroup*>{b}));
    // Two groups are left and get the ids 0 and 1. The parent id of b has to follow the new id of
    // the root, and the next free id is 2.
    CTileSetOp::renumberGroupIds(groups);
    EXPECT_EQ(root->id, 0);
    EXPECT_EQ(b->id, 1);
    EXPECT_EQ(b->parentId, 0);
    EXPECT_EQ(groups.nextId, 2);
    CTileSetOp::detachGroup(*b);
    EXPECT_TRUE(root->subGroups.empty());
    // The root holds no tiles, so removing one reports false.
    EXPECT_TRUE(CTileSetOp::removeGroupTile(*root, &im) == false);
}

TEST_F(TileEdit, SortingGroupsFollowsFlagsThenSheetPosition)
{
    // Makes a one-cell tile at a given sheet position, the only property of it that the sort looks
    // at here.
    const auto at = [&](int32_t x, int32_t y) {
        _TILE* tile = CTileOp::create(tiles, TILE_IMAGE, 32, 32);
        tile->x = int16_t(x);
        tile->y = int16_t(y);
        return tile;
    };
    CTileGroups groups;
    struct Group {
        const char* name;
        int16_t flags;
        std::vector<_TILE*> tiles;
    };
    const Group made[] = {
        {"hidden", kGroupHidden, {at(0, 0)}},
        {"low right", 0, {at(300, 64)}},
        {"empty", 0, {}},
        {"top", 0, {at(500, 0), at(600, 96)}},
        {"low left", 0, {at(40, 64)}},
        {"marked", kGroupMarked, {at(0, 0)}},
        {"low left too", 0, {at(32, 70)}},  // the same cell as "low left": keeps its place after it
    };
    for (const Group& g : made) {
        CTileGroup* group = groups.add(g.name);
        group->flags = g.flags;
        group->tiles = g.tiles;
    }
    // Attached in the wrong order on purpose: the sort has to put the subgroups in order as well
    // as the main list.
    ASSERT_TRUE(CTileSetOp::attachGroup(*groups.at(1), *groups.at(2)));
    ASSERT_TRUE(CTileSetOp::attachGroup(*groups.at(4), *groups.at(2)));
    CTileSetOp::sortGroups(groups);
    std::vector<std::string> order;
    for (size_t i = 0; i < groups.size(); ++i)
        order.push_back(groups.at(i)->name.c_str());
    // Visible groups come by row, then by column, in cells: y 0 is row 0, y 64 and y 70 are both
    // row 2, where x 40 and x 32 are column 1 and x 300 is column 9. A group without tiles follows
    // those that have some, then the marked one, then the hidden one.
    EXPECT_EQ(order, (std::vector<std::string>{"top", "low left", "low left too", "low right", "empty", "marked",
                                               "hidden"}));
    // Looked up by name, because the sort has changed the indices.
    const CTileGroup* empty = groups.find("empty");
    ASSERT_EQ(empty->subGroups.size(), 2u);
    EXPECT_STREQ(empty->subGroups[0]->name.c_str(), "low left");
    EXPECT_STREQ(empty->subGroups[1]->name.c_str(), "low right");
}

TEST_F(TileEdit, StoresAndBonesCopyAndASlotEmpties)
{
    allKinds();
    CMinTiles copy;
    CTileSetOp::copyStore(store, copy);
    ASSERT_EQ(copy.count, store.count);
    EXPECT_EQ(copy.base, store.base);
    for (int32_t i = 0; i < store.count; ++i) {
        const _MINTILE* a = store.entry(i);
        const _MINTILE* b = copy.entry(i);
        // Empty entries must stay empty at the same number, since tiles refer to min-tiles by
        // number.
        ASSERT_EQ(a == nullptr, b == nullptr) << i;
        if (!a)
            continue;
        // The copy owns its min-tiles: same content at another address. The cached texture is not
        // taken over.
        EXPECT_NE(a, b);
        EXPECT_EQ(b->usFlags, a->usFlags) << i;
        EXPECT_TRUE(std::equal(&a->attribs[0][0], &a->attribs[0][0] + 4, &b->attribs[0][0])) << i;
        EXPECT_TRUE(std::equal(std::begin(a->pixels), std::end(a->pixels), std::begin(b->pixels))) << i;
        EXPECT_EQ(b->pCacheTex, nullptr);
    }

    CTileBones bones, bonesCopy;
    ASSERT_TRUE(CTileBoneOp::add(bones, 1, 2, 4, 3));
    // An empty entry in the middle must survive the copy, so that the later bones keep their
    // index.
    bones.bones.push_back(nullptr);
    ASSERT_TRUE(CTileBoneOp::add(bones, 2, 0, -1, 0));
    // Content that was in the target before must be gone after the copy, which the size of 3
    // shows.
    CTileBoneOp::add(bonesCopy, 9, 9, 9, 9);
    CTileBoneOp::copy(bones, bonesCopy);
    ASSERT_EQ(bonesCopy.bones.size(), 3u);
    EXPECT_EQ(bonesCopy.bones[1], nullptr);
    EXPECT_EQ(bonesCopy.bones[2]->tileB, -1);
    // Slot 3 of tile 4 is the second end of bone 0; the search matches either end.
    EXPECT_EQ(CTileBoneOp::find(bonesCopy, 4, 3), 0);
    CTileBoneVertexReferences refs, refsCopy;
    // These two calls make two separate joints, with the ids 0 and 1.
    CTileBoneVertexOp::add(refs, 1, 2, 4, 3);
    CTileBoneVertexOp::add(refs, 5, 0, 6, 1);
    CTileBoneVertexOp::copy(refs, refsCopy);
    ASSERT_EQ(refsCopy.references.size(), 2u);
    EXPECT_EQ(refsCopy.lastVertexId, 1);
    EXPECT_EQ(CTileBoneVertexOp::add(refsCopy, 6, 1, 7, 0), 1);  // a joint the copy knows

    // A set with its groups in one call, into a map slot that then empties.
    CTileGroups groups;
    groups.add("walls")->addTile(tiles.tiles()[0].get());
    std::string error;
    ASSERT_TRUE(CTileSetOp::write(path("set.tsn").c_str(), tiles, &groups, nullptr, nullptr, &error)) << error;
    CMinTiles readStore;  // outlives the tiles that release into it
    CTiles read;
    CTileGroups readGroups;
    EXPECT_FALSE(CTileSetOp::load(path("none.tsn").c_str(), read, readStore, readGroups, &error));
    EXPECT_TRUE(read.tiles().empty());
    ASSERT_TRUE(CTileSetOp::load(path("set.tsn").c_str(), read, readStore, readGroups, &error)) << error;
    EXPECT_EQ(read.tiles().size(), tiles.tiles().size());
    EXPECT_EQ(readStore.count, store.count);
    ASSERT_EQ(readGroups.size(), 1u);
    // The group's member is the very tile object of the set just read, not a copy of it.
    EXPECT_EQ(readGroups.at(0)->tiles, std::vector<_TILE*>{read.tiles()[0].get()});

    CLevelMap map;
    // Both slots load the same file, so any difference after slot 1 is cleared comes from the
    // clearing.
    ASSERT_TRUE(map.loadTileSets({path("set.tsn"), path("set.tsn")}, &error)) << error;
    ASSERT_EQ(g_tileGroupTables[1].size(), 1u);
    CTileBoneOp::add(map.bones(1), 1, 0, 2, 0);
    CTileBoneVertexOp::add(map.boneVertexReferences(1), 1, 0, 2, 0);
    // Kept for the comparison below: emptying a slot must not shift the numbers at which its
    // min-tiles start.
    const int32_t base = map.store(1).base;
    // Slots below 0 and from the table count upwards are refused.
    EXPECT_FALSE(CTileSetOp::clearSlot(map, -1));
    EXPECT_FALSE(CTileSetOp::clearSlot(map, CTileGroups::kTableCount));
    ASSERT_TRUE(CTileSetOp::clearSlot(map, 1));
    EXPECT_TRUE(map.tiles(1).tiles().empty());
    EXPECT_EQ(map.store(1).count, 0);
    EXPECT_EQ(map.store(1).base, base);
    EXPECT_EQ(g_tileGroupTables[1].size(), 0u);
    EXPECT_TRUE(map.bones(1).bones.empty());
    EXPECT_EQ(map.boneVertexReferences(1).lastVertexId, -1);
    EXPECT_EQ(map.tiles(0).tiles().size(), tiles.tiles().size());  // the other slot stays
    EXPECT_EQ(g_tileGroupTables[0].size(), 1u);
    map.clearTileSets();
}

using P16 = std::pair<int16_t, int16_t>;

// Bones over three tiles: the proxy P, A joined to it, B joined to A and back to P.
class TileBones : public TileEdit {
protected:
    void SetUp() override
    {
        TileEdit::SetUp();
        p = CTileOp::create(tiles, TILE_PROXY, 64, 64);
        a = CTileOp::create(tiles, TILE_IMAGE, 64, 64);
        b = CTileOp::create(tiles, TILE_REFERENCE, 32, 32);
        a->x = 200, a->y = 300, b->x = 500, b->y = 500;
        // An attachment is a cell inside the tile, and its centre is the tile position plus the
        // cell times 32 plus 16. For slot 3 of a that is 200 + 32 + 16 = 248 and 300 + 32 + 16 =
        // 348.
        p->attach[0] = {1, 0, 0};  // centre (48, 16)
        a->attach[2] = {0, 0, 0};  // centre (216, 316)
        a->attach[3] = {1, 1, 0};  // centre (248, 348)
        b->attach[0] = {0, 0, 0};  // centre (516, 516)
        // The tests address bones by this order: 0 joins P and A, 1 joins B and A, 2 closes the
        // loop from B to P.
        ASSERT_TRUE(CTileBoneOp::add(bones, p->number, 0, a->number, 2));
        ASSERT_TRUE(CTileBoneOp::add(bones, b->number, 0, a->number, 3));
        ASSERT_TRUE(CTileBoneOp::add(bones, b->number, 0, p->number, 0));
    }
    CTileBones bones;
    _TILE* p = nullptr;
    _TILE* a = nullptr;
    _TILE* b = nullptr;
};

TEST_F(TileBones, SlotsAndBonesArePickedAtASheetPoint)
{
    int32_t x = 0, y = 0;
    EXPECT_TRUE(CTileBoneOp::slotCentre(*a, 3, x, y));
    EXPECT_EQ(std::pair(x, y), std::pair(248, 348));
    EXPECT_FALSE(CTileBoneOp::slotCentre(*a, 0, x, y));   // empty
    EXPECT_FALSE(CTileBoneOp::slotCentre(*a, 16, x, y));  // outside the slots
    struct Pick {
        int32_t x, y;
        int32_t tile;
        int16_t slot;
    };
    // A slot is hit anywhere in its 32 x 32 cell. The proxy's slot covers x 32 to 63, so 31 and 64
    // miss.
    const Pick picks[] = {{32, 0, p->number, 0}, {63, 31, p->number, 0}, {64, 0, -1, -1}, {31, 0, -1, -1},
                          {232, 332, a->number, 3}, {200, 300, a->number, 2}};
    for (const Pick& pick : picks) {
        // Both results start at -1 and must still be -1 after a miss.
        int32_t tile = -1;
        int16_t slot = -1;
        EXPECT_EQ(CTileBoneOp::slotAt(tiles, pick.x, pick.y, tile, slot), pick.tile != -1) << pick.x << "," << pick.y;
        EXPECT_EQ(tile, pick.tile) << pick.x << "," << pick.y;
        EXPECT_EQ(slot, pick.slot) << pick.x << "," << pick.y;
    }
    EXPECT_EQ(CTileBoneOp::boneAt(bones, tiles, (48 + 216) / 2, (16 + 316) / 2), 0);
    // (382, 432) is the middle between (248, 348) and (516, 516). The checks here put the reach at
    // 4 pixels or a little more, but below 4.1.
    EXPECT_EQ(CTileBoneOp::boneAt(bones, tiles, 382 + 2, 432 - 2), 1);  // 2.8 pixels off A-B
    EXPECT_EQ(CTileBoneOp::boneAt(bones, tiles, 382 + 3, 432 - 3), -1);  // 4.1 pixels off
    // Bones 1 and 2 both end at (516, 516) and are equally far away; the lower index is returned.
    EXPECT_EQ(CTileBoneOp::boneAt(bones, tiles, 516 + 4, 516), 1);   // 4 pixels past the end
    EXPECT_EQ(CTileBoneOp::boneAt(bones, tiles, 516 + 5, 516), -1);
    bones.bones[0]->tileA = 77;  // an end that resolves nowhere is passed over
    EXPECT_EQ(CTileBoneOp::boneAt(bones, tiles, (48 + 216) / 2, (16 + 316) / 2), -1);
}

TEST_F(TileBones, TheProxysJoinedTilesMoveSoThatTheirSlotsMeet)
{
    EXPECT_FALSE(CTileBoneOp::alignToProxy(tiles, bones, *a));  // no proxy
    EXPECT_EQ(a->x, 200);
    // The proxy stays where it is. Slot 2 of A at (216, 316) has to reach (48, 16), a shift of
    // -168 and -300, which puts A at (32, 0). For B the shift is -468 and -500.
    ASSERT_TRUE(CTileBoneOp::alignToProxy(tiles, bones, *p));
    EXPECT_EQ(std::pair(p->x, p->y), P16(0, 0));
    EXPECT_EQ(std::pair(a->x, a->y), P16(32, 0));  // slot 2 at (48, 16)
    // B is joined to P directly (the loop back) before A's turn: it meets P's slot and stays there.
    EXPECT_EQ(std::pair(b->x, b->y), P16(32, 0));

    // Without the loop B follows A, which is joined first.
    bones.bones.pop_back();
    // The positions are reset because the alignment above has already moved both tiles.
    a->x = 200, a->y = 300, b->x = 500, b->y = 500;
    ASSERT_TRUE(CTileBoneOp::alignToProxy(tiles, bones, *p));
    EXPECT_EQ(std::pair(b->x, b->y), P16(64, 32));  // slot 0 at A's slot 3 (80, 48)

    // A move past the 16-bit sheet refuses the whole alignment.
    a->attach[3] = {int16_t(1100), 0, 0};
    // With A at (32, 0) its slot 3 would be at x 32 + 1100 * 32 + 16 = 35248, so B would need x
    // 35232, more than the 32767 that fits. A's own move would have been possible, yet it must not
    // happen either.
    a->x = 200, a->y = 300, b->x = 500, b->y = 500;
    EXPECT_FALSE(CTileBoneOp::alignToProxy(tiles, bones, *p));
    EXPECT_EQ(std::pair(a->x, a->y), P16(200, 300));
    EXPECT_EQ(std::pair(b->x, b->y), P16(500, 500));
}

class TileEditDrawing : public test::NullEngineTest {
protected:
    // Runs the drawing into the command pipe and returns its colour, line and frame commands as
    // text, in order; other commands are passed over. The pipe is cleared at the end so that the
    // next recording starts empty.
    std::vector<std::string> record(const std::function<void()>& draw)
    {
        engine->beginPipe();
        draw();
        engine->endPipe();
        std::vector<std::string> lines;
        for (const CGfxPipeCmd* c : engine->pipe()) {
            char text[64];
            if (c->sOpcode == GFXOP_SETCOLOR)
                std::snprintf(text, sizeof text, "color %08X", uint32_t(c->lParamA));
            else if (c->sOpcode == GFXOP_DRAWLINE)
                std::snprintf(text, sizeof text, "line %d,%d %d,%d", c->sX, c->sY, c->sX + c->sW, c->sY + c->sH);
            else if (c->sOpcode == GFXOP_DRAWFRAME)
                std::snprintf(text, sizeof text, "frame %d,%d", c->sX, c->sY);
            else
                continue;
            lines.push_back(text);
        }
        engine->clearPipe();
        return lines;
    }
};

TEST_F(TileEditDrawing, BonesAndPlacementsDraw)
{
    CTiles tiles;
    _TILE* a = CTileOp::create(tiles, TILE_PROXY, 64, 32);
    _TILE* b = CTileOp::create(tiles, TILE_PROXY, 64, 32);
    a->attach[0] = {0, 0, 0};
    b->x = 100;
    b->attach[1] = {1, 0, 0};
    CTileBones bones;
    CTileBoneOp::add(bones, a->number, 0, b->number, 1);
    CTileBoneOp::add(bones, a->number, 0, 99, 1);  // resolves nowhere: not drawn
    // The view starts at sheet point (10, 5), which is subtracted from what is drawn.
    const TileDrawTarget target{engine.get(), 10, 5};
    using Lines = std::vector<std::string>;
    // The slot centres (16, 16) and (148, 16) become (6, 11) and (138, 11), and the end frames
    // start 3 pixels up and left of them. The last two arguments are a sheet point, here far from
    // the bone.
    EXPECT_EQ(record([&] { CTileBoneOp::draw(target, bones, tiles, 1000, 1000); }),
              (Lines{"color FF00A0A0", "line 6,11 138,11", "color FFFFFFFF", "frame 3,8", "frame 135,8"}));
    // (80, 18) is 2 pixels off the line at y 16, so the bone is drawn in the other colour.
    EXPECT_EQ(record([&] { CTileBoneOp::draw(target, bones, tiles, 80, 18); })[0], "color FFC400C4");

    // Placements: tile 1 of set 0 at cell (2, 1) and, after the switch to set 1, tile 2 at (1, 1).
    CTileActionData actions;
    const auto add = [&](int16_t kind, int32_t value, uint16_t x, uint16_t y) {
        _TILEACTION r;
        r.kind = kind;
        r.value = value;
        r.x = x;
        r.y = y;
        CTileSetOp::appendAction(actions, r);
    };
    add(TILEACTION_PLACE, 1, 2, 1);
    add(TILEACTION_PLACE, 42, 3, 3);  // no such tile
    add(TILEACTION_TILESET, 0, 1, 0);
    add(TILEACTION_PLACE, 2, 1, 1);
    add(TILEACTION_TILESET, 0, 5, 0);  // no such set
    add(TILEACTION_PLACE, 1, 4, 4);
    const std::vector<const CTiles*> sets = {&tiles, &tiles};
    // Cell (2, 1) is at (64, 32), less (10, 5) gives (54, 27); cell (1, 1) gives (22, 27). Each
    // placement yields two frames with these flags. Tile 42 and the placement after the switch to
    // set 5 draw nothing.
    EXPECT_EQ(record([&] { CTileSetOp::drawPlacements(target, actions, sets, TILEDRAW_FRAMESONLY | TILEDRAW_SELECTFRAME); }),
              (Lines{"color FF101010", "frame 54,27", "color FF101010", "frame 54,27", "color FF101010",
                     "frame 22,27", "color FF101010", "frame 22,27"}));
}

// The writer's chunk writes fail from the given byte on.
int64_t g_failFrom = 0;
// Returning true lets the write through. With the limit at 100, four bytes at offset 96 pass and
// eight bytes there fail, because a write that crosses the limit fails as a whole.
bool failLate(const char*, int64_t offset, int32_t bytes)
{
    return offset + bytes <= g_failFrom;
}

TEST_F(TileEdit, AFailedWriteKeepsTheOldFileAndTheBackup)
{
    allKinds();
    std::string error;
    ASSERT_TRUE(CTileSetOp::write(path("set.tsn").c_str(), tiles, nullptr, nullptr, nullptr, &error)) << error;
    const std::string first = readBytes(path("set.tsn"));
    EXPECT_FALSE(std::filesystem::exists(path("backup.tsn")));  // nothing was there to back up
    // Changes the table, so that the second file differs from the first and the backup can be told
    // from the new file.
    tiles.tiles()[0]->x = 0;
    ASSERT_TRUE(CTileSetOp::write(path("set.tsn").c_str(), tiles, nullptr, nullptr, nullptr, &error)) << error;
    const std::string second = readBytes(path("set.tsn"));
    EXPECT_NE(second, first);
    EXPECT_EQ(readBytes(path("backup.tsn")), first);

    // Another change, so that new content reaching the file in a failed attempt would show as a
    // difference from second.
    tiles.tiles()[0]->x = 32;
    // Fails at the very first write, soon after the start, and halfway through the file.
    for (const int64_t from : {int64_t(0), int64_t(100), int64_t(second.size() / 2)}) {
        g_failFrom = from;
        CChunkFile::setWriteFaultHook(failLate);
        EXPECT_FALSE(CTileSetOp::write(path("set.tsn").c_str(), tiles, nullptr, nullptr, nullptr, &error)) << from;
        // Taken off inside the loop, so that the next ordinary write is not cut as well.
        CChunkFile::setWriteFaultHook(nullptr);
        EXPECT_NE(error.find(path("set.tsn")), std::string::npos) << error;
        EXPECT_EQ(readBytes(path("set.tsn")), second) << from;
        EXPECT_EQ(readBytes(path("backup.tsn")), second) << from;  // the backup of this attempt
    }
    // A folder that is not there: nothing is written, and the message names the file.
    const std::string missing = path("none/set");
    EXPECT_FALSE(CTileSetOp::write((missing + ".tsn").c_str(), tiles, nullptr, nullptr, nullptr, &error));
    EXPECT_NE(error.find(missing + ".tsn"), std::string::npos) << error;
    EXPECT_FALSE(CTileSetOp::writeActions(CTileActionData(), {"a.tsn"}, missing.c_str(), &error));
    EXPECT_NE(error.find(missing + ".act"), std::string::npos) << error;
    size_t leftovers = 0;
    // Counts files other than the set and its backup: a failed attempt must clear away what it had
    // begun to write.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        leftovers += entry.path().filename() != "set.tsn" && entry.path().filename() != "backup.tsn";
    EXPECT_EQ(leftovers, 0u);
}

TEST(TileEditMinTiles, ComparisonOrderAndCacheKind)
{
    // Builds a min-tile of one colour, with a single quarter attribute that can differ.
    const auto tile = [](uint16_t flags, uint16_t pixel, uint32_t attrib = 0) {
        auto t = std::make_unique<_MINTILE>();
        t->usFlags = flags;
        std::fill(std::begin(t->pixels), std::end(t->pixels), pixel);
        t->attribs[1][0] = attrib;
        return t;
    };
    struct Same {
        const char* what;
        std::unique_ptr<_MINTILE> a, b;
        bool same;
    };
    // The steps are taken in the lowest colour channel: up to 5 count as equal for display pixels,
    // 1 for 4-4-4-4 and 3 for 1-5-5-5, where alpha has to match exactly. Format and quarter
    // attributes must agree, but the codes in the low bits of the flags are not compared.
    Same cases[] = {
        {"equal display pixels", tile(0, 0x1234), tile(0, 0x1234), true},
        {"display pixels five steps apart", tile(0, 0x1234), tile(0, 0x1239), true},
        {"display pixels six steps apart", tile(0, 0x1234), tile(0, 0x123A), false},
        {"4-4-4-4 one step apart", tile(MINTILE_4444, 0x1234), tile(MINTILE_4444, 0x1235), true},
        {"4-4-4-4 two steps apart", tile(MINTILE_4444, 0x1234), tile(MINTILE_4444, 0x1236), false},
        {"1-5-5-5 three steps apart", tile(MINTILE_1555, 0x8000), tile(MINTILE_1555, 0x8003), true},
        {"1-5-5-5 four steps apart", tile(MINTILE_1555, 0x8000), tile(MINTILE_1555, 0x8004), false},
        {"1-5-5-5 alpha differs", tile(MINTILE_1555, 0x8000), tile(MINTILE_1555, 0x0000), false},
        {"other kinds", tile(MINTILE_1555, 0x8000), tile(MINTILE_4444, 0x8000), false},
        {"other quarter attributes", tile(0, 1, 4), tile(0, 1, 5), false},
        {"other codes", tile(0x0005, 1), tile(0x0006, 1), true},
    };
    for (const Same& c : cases)
        EXPECT_EQ(CTileSetOp::sameMinTile(*c.a, *c.b), c.same) << c.what;

    struct Order {
        uint16_t a, b;
        bool less;
    };
    // The special code flag decides first: 0x7F is 127 and would come after 0x80 by its code
    // alone. Without that difference the low byte is compared as a signed number. Equal codes are
    // not less than each other, which a sort requires.
    const Order orders[] = {{MINTILE_SPECIALCODE | 0x7F, 0x80, true}, {0x80, MINTILE_SPECIALCODE | 0x7F, false},
                            {0x80, 0x7F, true},  // -128 before 127
                            {0x05, 0x05, false}, {0x04, 0x05, true}};
    for (const Order& o : orders)
        EXPECT_EQ(CTileSetOp::minTileLess(*tile(o.a, 0), *tile(o.b, 0)), o.less) << o.a << " " << o.b;

    // Both formats with alpha share one cache kind, and the opaque tile gets another.
    EXPECT_EQ(CTileSetOp::cacheKind(*tile(MINTILE_4444, 0)), 16641);
    EXPECT_EQ(CTileSetOp::cacheKind(*tile(MINTILE_1555, 0)), 16641);
    EXPECT_EQ(CTileSetOp::cacheKind(*tile(MINTILE_OPAQUE, 0)), 16640);
    // The channel value is the digit 2 of 0x1234, summed over 32 * 32 = 1024 equal pixels, which
    // gives 2048.
    EXPECT_EQ(CTileSetOp::channelSum(*tile(MINTILE_4444, 0x1234), 2), 2 * 1024);
}

}  // namespace
}  // namespace zq
