// Tests of building complexes: diamond sizes and snap offsets from the complex's groups, content
// errors, hubs, control points, the objects of "ADDOBJECTS" on host and client, and, on the
// sample level's tile sets, the placement probes, the build effect and the removal sequence.
#include "behaviour/buildings/complexes.h"

#include "behaviour/buildings/controlsequences.h"
#include "behaviour/handlers/specialdrawing.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/protocol/netmsgids.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"
#include "map/level/leveltilecommands.h"
#include "map/level/tileactiondata.h"
#include "map/tilegroups/tilecommands.h"
#include "map/tilegroups/tilegroups.h"
#include "map/tiles/tile.h"
#include "objects/placed/opstable.h"
#include "objects/tests/grouptestworld.h"
#include "objects/tests/raisedtexts.h"
#include "zqgen_lib/geometry/geometry.h"
#include "zqgen_lib/itemdb/idstring.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kSlot = 40;        // the tile-set slot the made-up complexes live in
constexpr int16_t kBuilding = 21;    // GROUP_A: a building type
constexpr int16_t kOther = 22;       // GROUP_B: a second building type
constexpr int16_t kUnit = 23;        // GROUP_U: a unit (class 1)
constexpr int16_t kHub = 684;        // GROUP_CU_HUB
constexpr int32_t kNone = kComplexNoPosition;

// Builds tile groups by hand instead of loading a level, so each test states the exact geometry
// its expected numbers come from. SetUp gives the types their class in field 98 and their names,
// then tests add groups under slot kSlot and query by type number. The name table and the group
// tables are reached through globals, so TearDown undoes what SetUp and the tests put there.
class ComplexGeometryTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        TypeTable().set(kUnit, 98, {1}).set(kBuilding, 98, {4}).set(kOther, 98, {4}).load();
        CIdString::build(names, {{"GROUP_A", kBuilding}, {"GROUP_B", kOther}, {"GROUP_U", kUnit},
                                 {"GROUP_CU_HUB", kHub}});
        setObjectTypeNames(&names);
        // Snap offsets outlive the groups they were computed from, so results of a preceding test
        // would otherwise answer for the same type numbers here.
        complexResetCaches();
    }
    void TearDown() override
    {
        // The groups hold plain pointers to tiles that the fixture owns. Emptying the table here,
        // before the members are destroyed, keeps it from pointing at freed tiles.
        g_tileGroupTables[kSlot].clear();
        complexResetCaches();
        // The registered pointer leads to a member of the fixture, so it has to be withdrawn
        // before the fixture goes.
        setObjectTypeNames(nullptr);
        GroupWorldTest::TearDown();
    }

    _TILE* tile(int32_t x, int32_t y, int32_t w, int32_t h)
    {
        auto made = std::make_unique<_TILE>();
        made->x = int16_t(x);
        made->y = int16_t(y);
        made->width = int16_t(w);
        made->height = int16_t(h);
        // The vector holds pointers, so the address handed out stays valid when later tiles make
        // it grow. Coordinates have to fit 16 bits because of the narrowing above.
        tiles.push_back(std::move(made));
        return tiles.back().get();
    }
    CTileGroup* group(const char* name, CTileGroup* parent, std::vector<_TILE*> with = {})
    {
        // The group is entered in the slot's table under its full name, whether or not it has a
        // parent, and the tree is linked separately below. Parents therefore have to be made
        // before their children.
        CTileGroup* g = g_tileGroupTables[kSlot].add(name);
        for (_TILE* t : with)
            g->addTile(t);
        if (parent) {
            // Both directions are needed: searches go down through subGroups, while other code
            // climbs through parent.
            g->parent = parent;
            parent->subGroups.push_back(g);
        }
        return g;
    }
    // The complex of the type named with `snapTiles` snap tiles over (0, 0)..(256, 64) and its
    // objects' area over (0, 0)..(256, 128).
    CTileGroup* complexWithSnaps(const char* type, int32_t snapTiles, bool withObjects = true)
    {
        // A type's complex is found by name: the type number gives "GROUP_A" through the name
        // table, and "Complex_" goes in front of it.
        CTileGroup* complex = group((std::string("Complex_") + type).c_str(), nullptr);
        std::vector<_TILE*> snaps;
        for (int32_t i = 0; i < snapTiles; ++i)
            snaps.push_back(tile(0, 0, 256, 64));
        // A count of 0 still creates an empty c_snap, while a negative count leaves the group out
        // altogether. The two are different cases: the first raises an error when the diamond size
        // is asked for, the second does not.
        if (snapTiles >= 0)
            group("c_snap", complex, snaps);
        if (withObjects)
            group("c_objects", complex, {tile(0, 0, 256, 128)});
        return complex;
    }

    CIdString names;
    std::vector<std::unique_ptr<_TILE>> tiles;
};

TEST_F(ComplexGeometryTest, SnapTileCountsGiveTheDiamondSizesAndOthersRaiseEachTime)
{
    struct Case {
        int32_t snapTiles;
        int32_t size;
        bool raises;
    };
    // From four tiles on, the size is a quarter of the count plus one: 8 / 4 + 1 = 3 and 16 / 4 +
    // 1 = 5. A single tile gives 1. Counts outside the list give 0 with an error, and -1, a
    // complex without c_snap, gives 0 silently.
    const Case cases[] = {{1, 1, false},  {4, 2, false}, {8, 3, false}, {12, 4, false},
                          {16, 5, false}, {2, 0, true},  {0, 0, true},  {-1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.snapTiles);
        // Every case adds a complex of the same name, so the one before it and whatever was cached
        // from it must be gone first.
        g_tileGroupTables[kSlot].clear();
        complexResetCaches();
        complexWithSnaps("GROUP_A", c.snapTiles);
        // Declared inside the loop so that each case sees only the texts raised by its own two
        // calls.
        RaisedTexts raised;
        EXPECT_EQ(complexGetDiamondSize(kBuilding), c.size);
        EXPECT_EQ(complexGetDiamondSize(kBuilding), c.size);
        if (c.raises) {
            const std::string text = "Group: 21 (GROUP_A) has no standard diamondsize according to objects in c_snap";
            EXPECT_EQ(raised.texts(), (std::vector<std::string>{text, text})) << "not cached: raised each time";
        } else {
            EXPECT_TRUE(raised.texts().empty());
        }
    }
    EXPECT_EQ(complexGetDiamondSize(kOther), 0) << "a type without complex";
}

TEST_F(ComplexGeometryTest, SizeTwoLowersTheSnapOffsetByACellHeightAndSizeThreeDoesNot)
{
    // Both complexes have the same bounds and differ only in the snap tile count, so the
    // difference in y can come only from the diamond size.
    complexWithSnaps("GROUP_A", 4);
    complexWithSnaps("GROUP_B", 8);
    int32_t x = 0, y = 0;
    // Snap centre (128 + 64, 32), objects' centre (128, 64).
    complexGetSnapOffset(kBuilding, x, y);
    // The offset is the objects' centre minus the snap centre: 128 - 192 = -64 in x and 64 - 32 =
    // 32 in y. Size two then takes a cell height off y, 32 - 32 = 0, whereas size three keeps 32.
    EXPECT_EQ(x, -64);
    EXPECT_EQ(y, 0);
    complexGetSnapOffset(kOther, x, y);
    EXPECT_EQ(x, -64);
    EXPECT_EQ(y, 32);

    // Cached for the run: the groups changing later do not move it.
    g_tileGroupTables[kSlot].clear();
    complexGetSnapOffset(kOther, x, y);
    EXPECT_EQ(y, 32);

    int32_t sx = 0, sy = 0;
    // The group table is empty by now, so the offset added to the lattice point can come only from
    // the cache.
    complexSnapPosition(kOther, 1000, 500, sx, sy);
    const int32_t* lattice = snapToCellEdgeMid(128, 64, 1000, 500);
    EXPECT_EQ(sx, lattice[0] - 64);
    EXPECT_EQ(sy, lattice[1] + 32);
}

TEST_F(ComplexGeometryTest, AUnitSnapsAtTheOriginAndATypeWithoutComplexHasNoPosition)
{
    complexWithSnaps("GROUP_U", 4);
    // Values other than 0 to start with show that the call really writes the origin and does not
    // merely leave the variables alone.
    int32_t x = 5, y = 5;
    complexGetSnapOffset(kUnit, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    complexGetSnapOffset(kOther, x, y);
    EXPECT_EQ(x, kNone);
    EXPECT_EQ(y, kNone);
    int32_t sx = 0, sy = 0;
    // The "no position" value is a marker and must not be added as if it were an offset, or the
    // result would land far from the asked point.
    complexSnapPosition(kOther, 1000, 500, sx, sy);
    const int32_t* lattice = snapToCellEdgeMid(128, 64, 1000, 500);
    EXPECT_EQ(sx, lattice[0]) << "no offset is added for a type without a position";
    EXPECT_EQ(sy, lattice[1]);
}

TEST_F(ComplexGeometryTest, AComplexLackingSnapOrObjectsNamesItsTypeAndHasNoPosition)
{
    // GROUP_A gets snap tiles but no c_objects, GROUP_B gets c_objects but no c_snap, so each type
    // lacks a different half of what the offset needs.
    complexWithSnaps("GROUP_A", 4, false);
    complexWithSnaps("GROUP_B", -1);
    for (int16_t type : {kBuilding, kOther}) {
        SCOPED_TRACE(type);
        RaisedTexts raised;
        int32_t x = 0, y = 0;
        complexGetSnapOffset(type, x, y);
        complexGetSnapOffset(type, x, y);
        EXPECT_EQ(x, kNone);
        EXPECT_EQ(y, kNone);
        // An ASSERT, because the next line reads the first text and must not run on an empty list.
        ASSERT_EQ(raised.texts().size(), 2u) << "not cached: raised each time";
        EXPECT_NE(raised.texts()[0].find(type == kBuilding ? "GROUP_A" : "GROUP_B"), std::string::npos);
    }
}

TEST_F(ComplexGeometryTest, AHubPlacesOnlyOnASelectableUnitWithin200AndSnapsOntoIt)
{
    // No complex is made for the hub: whether it can be placed depends here on the unit alone. The
    // points tried are 100 and 250 away from it, one on each side of the limit of 200.
    _OBJECT* unit = create(kUnit, 1, 1000, 600);
    unit->bSelectable = 0;
    EXPECT_FALSE(complexCanPlace(kHub, 1100, 600)) << "not selectable";
    unit->bSelectable = 1;
    EXPECT_TRUE(complexCanPlace(kHub, 1100, 600));
    EXPECT_FALSE(complexCanPlace(kHub, 1250, 600)) << "250 away";
    // Put 1000 away from the unit, so that the unit cannot be the reason for the answer at this
    // point.
    _OBJECT* soldier = create(kSoldier, 1, 2000, 600);
    soldier->bSelectable = 1;
    EXPECT_FALSE(complexCanPlace(kHub, 2000, 600)) << "not a class-1 unit";

    int32_t sx = 0, sy = 0;
    // The point is about 158 from the unit (150 across, 50 down), so the unit's own position is
    // what gets snapped. At x = 1500 the distance is over 500 and the unit no longer counts.
    complexSnapPosition(kHub, 1150, 650, sx, sy);
    const int32_t* onUnit = snapToCellEdgeMid(128, 64, 1000, 600);
    EXPECT_EQ(sx, onUnit[0]);
    EXPECT_EQ(sy, onUnit[1]);
    complexSnapPosition(kHub, 1500, 650, sx, sy);
    const int32_t* alone = snapToCellEdgeMid(128, 64, 1500, 650);
    EXPECT_EQ(sx, alone[0]) << "without a unit the point itself snaps";
}

TEST_F(ComplexGeometryTest, ControlPointsAndAnUnlistedTypeWritesNothing)
{
    CTileGroup* complex = group("Complex_GROUP_A", nullptr, {tile(64, 32, 128, 64)});
    CTileGroup* controls = group("c_controls", complex);
    group("c_mousecenter", controls, {tile(96, 64, 64, 32)});
    CTileGroup* objects = group("c_objects", controls);
    group("GROUP_A", objects, {tile(128, 96, 32, 32)});

    int32_t x = 7, y = 9;
    // With a null name the third argument chooses the control group. A failed lookup returns false
    // and leaves the outputs alone, so callers keep the values they had.
    EXPECT_FALSE(complexGetControlPoint(nullptr, *complex, kControlPointObject, kOther, x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
    EXPECT_FALSE(complexGetControlPoint("c_missing", *complex, 0, kBuilding, x, y));
    EXPECT_EQ(x, 7);

    // B = the complex (64, 32)..; C = the type's entry (128, 96)..(160, 128).
    ASSERT_TRUE(complexGetControlPoint(nullptr, *complex, kControlPointObject, kBuilding, x, y));
    // The result is the complex's corner minus the centre of the entry. Extents count both edges,
    // so 32 pixels become 33, and 33 / 2 is 16 in whole numbers: 64 - 16 - 128 = -80 and 32 - 16 -
    // 96 = -80.
    EXPECT_EQ(x, 64 - 33 / 2 - 128);
    EXPECT_EQ(y, 32 - 33 / 2 - 96);
    ASSERT_TRUE(complexGetControlPoint(nullptr, *complex, kControlPointMouseCenter, 0, x, y));
    // The same sum with a group 64 wide and 32 high: 64 - 32 - 96 = -64 and 32 - 16 - 64 = -48.
    EXPECT_EQ(x, 64 - 65 / 2 - 96);
    EXPECT_EQ(y, 32 - 33 / 2 - 64);
}

TEST_F(ComplexGeometryTest, AddObjectsCreatesTheListedObjectsOnTheHostAndNothingOnAClient)
{
    CTileGroup* complex = group("Complex_GROUP_A", nullptr);
    CTileGroup* variant = group("CTYPE_07", complex, {tile(0, 0, 128, 64)});
    CTileGroup* objects = group("c_objects", variant);
    CTileGroup* main = group("GROUP_A", objects, {tile(0, 0, 128, 64)});
    // One object is created per tile, so these two tiles give two objects, and nesting the group
    // under GROUP_A is what makes the first object their parent.
    group("GROUP_B", main, {tile(0, 0, 64, 32), tile(64, 32, 64, 32)});
    CTileGroup* script = group("ADDOBJECTS Complex_GROUP_A/CTYPE_07", variant);
    installComplexTileCommands();
    CLevelMap map;
    CLevelData level{map};
    CBuildingGrid grid;
    CLevelTileCommands commands(level, grid);
    // The point the group's coordinates are added to, then the owner index, then the party that
    // the created objects receive.
    commands.context = TileCommandContext{1000, 2000, -1, 3};

    beClient();
    const size_t before = objectPtrsMembers(&world().mainUsed).size();
    // The command still reports success on a client: it was recognised, and only the creation is
    // left to the host.
    EXPECT_TRUE(CTileCommands::execute(commands, *script, "ADDOBJECTS Complex_GROUP_A/CTYPE_07", 0));
    EXPECT_EQ(objectPtrsMembers(&world().mainUsed).size(), before) << "a client creates nothing";

    layer.session().client = false;
    beHost();
    // The list is global and gathers objects across calls, so it is emptied to leave just those of
    // the next run.
    complexCreatedObjects().clear();
    EXPECT_TRUE(CTileCommands::execute(commands, *script, "ADDOBJECTS Complex_GROUP_A/CTYPE_07", 0));
    const std::vector<_OBJECT*> made = complexCreatedObjects();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0]->sGroup, kBuilding);
    // Each object stands at the centre of its tile, moved by the context's point: 1000 + 128 / 2 =
    // 1064 and 2000 + 64 / 2 = 2032. For the last tile, x is 1000 + 64 + 64 / 2 = 1096.
    EXPECT_EQ(objectMapX(*made[0]), 1064.0f);
    EXPECT_EQ(objectMapY(*made[0]), 2032.0f);
    EXPECT_EQ(made[0]->sParty, 3);
    // The code is the two digits after "CTYPE_" in the variant's name. It is compared by length,
    // without relying on a terminating zero.
    EXPECT_EQ(std::string(made[0]->controlCode, 2), "07");
    EXPECT_EQ(made[0]->bSelectable, 0);
    EXPECT_EQ(made[1]->sGroup, kOther);
    EXPECT_EQ(objectMapX(*made[2]), 1096.0f);
    EXPECT_EQ(getRefObject(made[1]->parentRef), made[0]) << "the level above is the parent";
    EXPECT_EQ(getRefObject(made[0]->parentRef), nullptr);
    const std::vector<uint16_t> sent = opcodes();
    EXPECT_NE(std::find(sent.begin(), sent.end(), NETMSG_SETCOMPLEXTYPE), sent.end());
    setTileObjectCommands(nullptr);
}

TEST_F(ComplexGeometryTest, RemoveGroupHandsTheRequestToTheOwnerOnceThenClearsIt)
{
    CTileGroup* complex = group("Complex_GROUP_A", nullptr);
    CTileGroup* roof = group("c_roof", complex, {tile(64, 32, 64, 32)});
    CTileGroup* script = group("REMOVEGROUP Complex_GROUP_A/c_roof", complex);
    // Static because the member functions of a local struct cannot use the enclosing function's
    // automatic variables. It therefore keeps its contents if the test is repeated in one process,
    // hence the clear.
    static std::vector<TileCommandRequest> seen;
    seen.clear();
    struct Owner : ITileObjectCommands {
        void addObjects(const TileCommandCall&, int32_t, int32_t) override {}
        void runOwner(int16_t owner) override
        {
            // The request is valid only while the handler runs, since its mode is 0 again
            // afterwards, so a copy is taken here. The copy's value is then overwritten with the
            // owner passed in, which lets one record show both.
            seen.push_back(tileCommandRequest());
            seen.back().value = owner;
        }
    } owner;
    setTileObjectCommands(&owner);
    CLevelMap map;
    CLevelData level{map};
    CBuildingGrid grid;
    CLevelTileCommands commands(level, grid);
    commands.context = TileCommandContext{320, 640, 17, 0};
    EXPECT_TRUE(CTileCommands::execute(commands, *script, "REMOVEGROUP Complex_GROUP_A/c_roof", 5));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].mode, kTileRequestRemoveGroup);
    EXPECT_EQ(seen[0].group, roof);
    // The group's top left corner is added to the context's point, not its centre: 320 + 64 = 384
    // and 640 + 32 = 672.
    EXPECT_EQ(seen[0].x, 384);
    EXPECT_EQ(seen[0].y, 672);
    EXPECT_EQ(seen[0].value, 17) << "the owner's handler";
    EXPECT_EQ(tileCommandRequest().mode, 0) << "back to 0: the building update runs again";
    setTileObjectCommands(nullptr);
}

// The sample level's tile sets: the barrack's complex, its "checkTile" probe and its sequences.
class SampleComplexTest : public GroupWorldTest {
protected:
    static constexpr int16_t kBarrack = 16;

    void SetUp() override
    {
        GroupWorldTest::SetUp();
        TypeTable().set(kBarrack, 98, {4}).load();
        CIdString::build(names, {{"GROUP_HU_BARRACK", kBarrack}});
        setObjectTypeNames(&names);
        complexResetCaches();
        const std::filesystem::path data = std::filesystem::path(ZQ_BINARY_DIR) / "data";
        const std::string levelPath = data.string() + "/Levels\\skirmish1";
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown,
        // which therefore has to work when the level was never registered.
        ASSERT_TRUE(LoadLevelData(levelPath.c_str(), map, level, actions, (data.string() + "/GFX\\").c_str()))
            << "the build writes the sample folder: " << levelPath;
        rebuildLevelTiles(actions, level, &grid);
        // The code under test finds the level and the grid through these globals, so they are set
        // only after the tiles have been rebuilt.
        setCurrentLevelData(&level);
        setBuildingGrid(&grid);
        beHost();
    }
    void TearDown() override
    {
        setBuildingGrid(nullptr);
        setCurrentLevelData(nullptr);
        setObjectTypeNames(nullptr);
        complexResetCaches();
        GroupWorldTest::TearDown();
    }
    // A barrack built on the grass: the object its complex brings along.
    _OBJECT* builtBarrack()
    {
        std::vector<_OBJECT*> made;
        // The build runs first and fills the list, and only then is the list checked. Null means
        // that the build failed or brought no object, so callers assert on the result before using
        // it.
        if (!CGroupCmdUtils::buildComplex(kBarrack, "Complex_GROUP_HU_BARRACK", "01", 1, 1024, 512, true, &made) ||
            made.empty())
            return nullptr;
        return made.front();
    }
    CTileGroup* variantGroup(const char* name)
    {
        CTileGroup* complex = findTileGroupInTables("Complex_GROUP_HU_BARRACK", nullptr);
        CTileGroup* variant = complex ? complex->findSubGroup("CTYPE_01", false) : nullptr;
        // A missing complex, variant or subgroup gives null at whichever level it is missing.
        return variant ? variant->findSubGroup(name, true) : nullptr;
    }
    // The effect byte of the foundation's first cell under the building.
    int32_t effectLevelAt(int32_t column, int32_t row)
    {
        for (int32_t layer = 0; layer < level.layerCount(); ++layer) {
            uint8_t effect = 0;
            // The byte packs two things: the upper three bits are the kind of effect, 3 for the
            // build shade, and the lower five its level from 0 to 31. For example 0x67 is kind 3
            // at level 7. The first layer with such a shade answers, and -1 means no shade, which
            // differs from a shade at level 0.
            if (level.getTile(layer, column, row, &effect) != kNoMinTile && (effect >> 5) == 3)
                return effect & 31;
        }
        return -1;
    }

    // The level is constructed from the map, and members are initialised in the order they are
    // declared, so the map has to come first.
    CLevelMap map;
    CLevelData level{map};
    CTileActionData actions;
    CBuildingGrid grid;
    CIdString names;
};

TEST_F(SampleComplexTest, ThePlacementProbesFitOnGrassAndNotOnTheRockRidge)
{
    EXPECT_EQ(complexGetDiamondSize(kBarrack), 1);
    EXPECT_TRUE(complexCanPlace(kBarrack, 1024, 512));
    EXPECT_FALSE(complexCanPlace(kBarrack, 672, 600));
    // Has to be asked before the barrack is built, as the build puts a foundation on this very
    // point.
    EXPECT_FALSE(complexIsDiamondOccupied(1024, 512));
    ASSERT_NE(builtBarrack(), nullptr);
    EXPECT_FALSE(complexCanPlace(kBarrack, 1024, 512)) << "the barrack's foundation stands there now";
}

TEST_F(SampleComplexTest, TheFirstVariantIsPickedAndFitsOnGrassOnly)
{
    int16_t slot = -1;
    CTileGroup* complex = findTileGroupInTables("Complex_GROUP_HU_BARRACK", &slot);
    ASSERT_NE(complex, nullptr);
    bool fits = false;
    int32_t cx = 0, cy = 0;
    // The call works in cells and takes the column and the row apart from each other, as first and
    // fourth argument: 1024 / 32 = 32 and 512 / 32 = 16. The marker's 64 pixels are two columns,
    // so the origin is column 30, while 24 pixels are less than a cell and leave row 16.
    CTileGroup* variant = complexPickVariant(1024 / 32, *complex, kBarrack, 512 / 32, slot, fits, &cx, &cy);
    ASSERT_NE(variant, nullptr);
    EXPECT_STREQ(variant->name.c_str(), "CTYPE_01");
    EXPECT_TRUE(fits);
    // The mouse centre (the snap marker's middle, 64 right and 24 down) lies under the wanted cell.
    EXPECT_EQ(cx, 1024 / 32 - 2);
    EXPECT_EQ(cy, 512 / 32);
    // The flag is still true from the call above, so a false here shows that it is written on a
    // misfit too. The output cell is optional and left out.
    complexPickVariant(672 / 32, *complex, kBarrack, 600 / 32, slot, fits);
    EXPECT_FALSE(fits) << "the rock ridge";
}

TEST_F(SampleComplexTest, TheBuiltComplexBringsItsBuildingWithCodeAndControlPoint)
{
    _OBJECT* barrack = builtBarrack();
    ASSERT_NE(barrack, nullptr);
    EXPECT_EQ(barrack->sGroup, kBarrack);
    EXPECT_EQ(std::string(barrack->controlCode, 2), "01");
    // The mouse centre sits two levels down, inside a control group, so climbing two parents
    // reaches the group that complexGetControlPoint expects.
    CTileGroup* variant = variantGroup("c_mousecenter") ? variantGroup("c_mousecenter")->parent->parent : nullptr;
    ASSERT_NE(variant, nullptr);
    int32_t mx = 0, my = 0;
    EXPECT_TRUE(complexGetControlPoint(nullptr, *variant, kControlPointMouseCenter, 0, mx, my));
}

TEST_F(SampleComplexTest, ABuildEffectOfSevenRaisesByFourTwoAndOne)
{
    _OBJECT* barrack = builtBarrack();
    ASSERT_NE(barrack, nullptr);
    // From the object's point 64 left and 32 up lies the corner of the foundation, and dividing by
    // the cell size of 32 gives its cell.
    const int32_t column = (int32_t(objectMapX(*barrack)) - 64) / 32;
    const int32_t row = (int32_t(objectMapY(*barrack)) - 32) / 32;
    ASSERT_EQ(effectLevelAt(column, row), 0) << "the foundation goes in with the build shade";
    const size_t before = opcodes().size();
    // The amount is split into powers of two, 4 + 2 + 1 = 7, yet the peers get a single message
    // for the whole of it.
    do_obj_addBuildEffect(barrack, 7, false);
    EXPECT_EQ(effectLevelAt(column, row), 7);
    ASSERT_EQ(opcodes().size(), before + 1);
    EXPECT_EQ(opcodes().back(), NETMSG_ADDBUILDEFFECT);
    // The code was "01" after the build. Adding an effect blanks it to two spaces.
    EXPECT_EQ(std::string(barrack->controlCode, 2), "  ");
    do_obj_addBuildEffect(barrack, 1, false);
    EXPECT_EQ(effectLevelAt(column, row), 8);
    // The last argument marks the building as full, so the amount of 0 does not matter: the shade
    // disappears instead of staying at level 8.
    do_obj_addBuildEffect(barrack, 0, true);
    EXPECT_EQ(effectLevelAt(column, row), -1) << "full: the shade is taken off";
}

TEST_F(SampleComplexTest, TheRemovalSequenceRunsOverTimeAndATypeWithoutOneEndsAtOnce)
{
    _OBJECT* barrack = builtBarrack();
    ASSERT_NE(barrack, nullptr);
    CTileGroup* roof = findTileGroupInTables("Complex_GROUP_HU_BARRACK", nullptr)->findSubGroup("c_roof", false);
    ASSERT_NE(roof, nullptr);
    ASSERT_FALSE(roof->tiles.empty());
    const int32_t column = (int32_t(objectMapX(*barrack)) - 64) / 32;
    const int32_t row = (int32_t(objectMapY(*barrack)) - 32) / 32;
    ASSERT_TRUE(level.isTilePlaced(roof->tiles[0], column, row));

    barrack->sState = 110;
    barrack->lCounter = 0;
    // Set beforehand so that the check at the end shows the finished sequence clearing this bit.
    barrack->lObjAttribs2 |= 1u << 29;
    // Each tick now lasts 200 ms. The first brings the counter to 200, short of the 300 ms wait,
    // and the second passes it, so two calls are enough to see both the waiting and the end.
    const GameTimeLoan loan = lendGameTime(getGameTime(), 200);
    do_tg_animateRemoval(barrack, kBarrack, -1);
    EXPECT_EQ(barrack->sState, 110) << "the sequence waits 300 ms before the ground goes";
    EXPECT_EQ(barrack->lCounter, 200);
    EXPECT_FALSE(level.isTilePlaced(roof->tiles[0], column, row)) << "the roof went first";
    do_tg_animateRemoval(barrack, kBarrack, -1);
    EXPECT_EQ(barrack->sState, 2);
    EXPECT_EQ(barrack->lObjAttribs2 & (1u << 29), 0u);

    _OBJECT* plain = create(kSoldier, 1, 500, 500);
    plain->sState = 110;
    do_tg_animateRemoval(plain, kSoldier, -1);
    EXPECT_EQ(plain->sState, 2) << "no c_destroy: state 110 ends in the first tick";
    // Game time is shared, so the lent step is handed back. The checks since the loan are EXPECTs,
    // which do not leave the test early, so this line is reached even when one fails.
    restoreGameTime(loan);
}

// What the installed tile-group drawer was handed: group, view, point and mode.
struct DrawnGroup {
    const CTileGroup* group;
    int32_t viewX, viewY, x, y, mode;
};
// Global because the drawer is installed as a plain function pointer and has no object to record
// into.
std::vector<DrawnGroup> g_drawnGroups;

void recordGroup(CGfxEngine&, int32_t viewX, int32_t viewY, const CTiles&, const CTileGroup& group, int32_t x,
                 int32_t y, int32_t mode, uint32_t)
{
    g_drawnGroups.push_back({&group, viewX, viewY, x, y, mode});
}

TEST_F(SampleComplexTest, ThePreviewAndAGhostShowTheDisplayTilesOnTheRoofTheBuildPutsThere)
{
    CTileGroup* complex = findTileGroupInTables("Complex_GROUP_HU_BARRACK", nullptr);
    ASSERT_NE(complex, nullptr);
    const CTileGroup* roof = complex->findSubGroup("c_roof", false);
    const CTileGroup* display = complex->findSubGroup("c_display", false);
    ASSERT_TRUE(roof && display && !roof->tiles.empty());
    _rect shown;
    // The bounds are relative to the complex's origin, so adding their corner to an origin gives
    // the map point where the display tiles start.
    display->getBounds(shown, true, true);
    setTileGroupDrawer(&recordGroup);
    const GameView view{300, 200, 1024, 768};
    // Points on the grass, off the lattice in different directions.
    const std::pair<int32_t, int32_t> points[] = {{1024, 512}, {1301, 431}, {1470, 620}};
    for (const auto& [x, y] : points) {
        SCOPED_TRACE(x);
        int32_t originX = 0, originY = 0;
        // Computes the origin without building anything, as a preview needs it. The build below
        // gets the same point, and the roof must land where this origin says.
        ASSERT_TRUE(CGroupCmdUtils::complexOrigin(kBarrack, "Complex_GROUP_HU_BARRACK", "01", x, y, originX, originY));
        const int32_t previewX = originX + shown.x0;
        const int32_t previewY = originY + shown.y0;
        std::vector<_OBJECT*> made;
        ASSERT_TRUE(CGroupCmdUtils::buildComplex(kBarrack, "Complex_GROUP_HU_BARRACK", "01", 1, x, y, true, &made));
        ASSERT_FALSE(made.empty());
        EXPECT_TRUE(level.isTilePlaced(roof->tiles[0], previewX / 32, previewY / 32))
            << "the preview's display part lies where the roof went";

        // A ghost of the barrack at the building's point shows the same tiles, half see-through.
        _OBJECT* ghost = create(kSoldier, 0, int32_t(objectMapX(*made.front())), int32_t(objectMapY(*made.front())));
        // The ghost is an ordinary soldier object, and this counter holds the type of the building
        // it stands for. It is placed at the finished building's point, not at the asked one, and
        // must still lead back to the same origin.
        ghost->sSpecialCounters[8] = kBarrack;
        g_drawnGroups.clear();
        drawGhostBuilding(*ghost, g_gfxEngine, view);
        ASSERT_EQ(g_drawnGroups.size(), 1u);
        EXPECT_EQ(g_drawnGroups[0].group, display);
        // The drawer receives map coordinates with the view's corner beside them, so the scroll of
        // 300 and 200 is not yet taken off here.
        EXPECT_EQ(g_drawnGroups[0].x, previewX);
        EXPECT_EQ(g_drawnGroups[0].y, previewY);
        EXPECT_EQ(g_drawnGroups[0].mode, 2);
        EXPECT_EQ(g_drawnGroups[0].viewX, 300);
        EXPECT_EQ(g_drawnGroups[0].viewY, 200);
    }
    // A ghost without a building type, or of a type without a complex, draws nothing.
    _OBJECT* ghost = create(kSoldier, 0, 1024, 512);
    g_drawnGroups.clear();
    // The casts give all the entries one type, which the loop over a braced list requires.
    for (int16_t type : {int16_t(0), int16_t(-3), kSoldier}) {
        ghost->sSpecialCounters[8] = type;
        drawGhostBuilding(*ghost, g_gfxEngine, view);
    }
    EXPECT_TRUE(g_drawnGroups.empty());
    setTileGroupDrawer(nullptr);
    // A type that did draw above, so the empty list can be due only to the removed drawer.
    ghost->sSpecialCounters[8] = kBarrack;
    drawGhostBuilding(*ghost, g_gfxEngine, view);
    EXPECT_TRUE(g_drawnGroups.empty()) << "without a drawer nothing is drawn";
}

}  // namespace
