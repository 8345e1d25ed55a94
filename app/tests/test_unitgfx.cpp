// The object types' sprite lists and named points: resource names, the shot-pivot origin rule,
// the scale, loading again with and without replace, and missing files.
#include "app/level/networkwaits.h"
#include "app/tests/gamefolder.h"
#include "app/typedata/itemdbloader.h"
#include "app/typedata/typetables.h"
#include "app/typedata/unitgfx.h"
#include "gfx/meshes/g3dwriter.h"
#include "gfx/meshes/meshes.h"
#include "gfx/sprites/puregfxlist.h"
#include "objects/drawing/objectgfx.h"
#include "platform/files/files.h"
#include "tools/itemdbsource.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "zqgen_lib/tests/capturelog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace zq;
using zq::test::CapturedLog;

namespace {

// Type numbers, used directly as indexes into the per-type tables below.
constexpr int16_t kBuildbot = 1;
constexpr int16_t kHarvester = 2;
constexpr int16_t kDrone = 1000;  // no group name
// Each value is the first index into namedPoints, so the order has to match kNamedPointSets, which
// supplies the name suffix for the same index.
enum PointSet { kShotPivot, kHitPts, kSmokeDps, kShotDps, kShotDpsOm1, kEmitterDps };

// Captures the log for each test and empties the global tables and resource lists afterwards, so
// that no test sees the sets another one loaded.
class UnitGfx : public ::testing::Test {
protected:
    void SetUp() override
    {
        CapturedLog::clear();
        setLogOutputHook(CapturedLog::hook);
    }
    // The tables hold plain pointers to resources that the two lists free, so the tables are
    // forgotten before freeAll runs.
    void TearDown() override
    {
        setLogOutputHook(nullptr);
        ForgetUnitGfxTables();
        g_resFinderMeshes.resetAll();
        g_resGfx.freeAll();
        g_resMeshes.freeAll();
    }
    // Null both when no resource has the name and when the one found is not a CMeshes, as
    // dynamic_cast passes a null pointer through.
    static CMeshes* registeredSet(const char* name) { return dynamic_cast<CMeshes*>(g_resMeshes.findResource(name)); }
    static CPureGfxList* registeredList(const char* name)
    {
        return dynamic_cast<CPureGfxList*>(g_resGfx.findResource(name));
    }
    // The type is cast without a range check: pass a non-negative type that the loaded tables
    // cover.
    static CMeshes* entry(PointSet set, int16_t type) { return g_typeTables.namedPoints[set][size_t(type)]; }
    // Needs a set with at least one mesh and one vertex. The reference points into the set and
    // dies with it.
    static const MeshVertex& firstPoint(const CMeshes& set) { return set.meshes[0]->vertices[0]; }
};

// The sample folder as the build assembles it, its item database loaded.
class SampleUnitGfx : public UnitGfx {
protected:
    // The base runs first so that the log hook already catches what loading the database reports.
    // The old directory is saved before the change, because TearDown runs even when an ASSERT here
    // fails.
    void SetUp() override
    {
        UnitGfx::SetUp();
        previous = platform::currentDirectory();
        ASSERT_TRUE(platform::setCurrentDir(std::string(ZQ_BINARY_DIR) + "/data"));
        ASSERT_TRUE(LoadItemDb());
        AllocTypeUsedTable();
    }
    // The directory is put back last, after the tables and resources of the sample are gone.
    void TearDown() override
    {
        UnitGfx::TearDown();
        FreeTypeTileGroupsAndNames();
        platform::setCurrentDir(previous);
    }
    std::string previous;
};

TEST_F(SampleUnitGfx, SpriteListsAndPointSetsAreRegisteredByGroupNameOrNumber)
{
    LoadLevelUnitGfx();
    // A type with a group name gets it as prefix; type 1000 has none and gets its number, as in
    // "1000_BOT_MOVE".
    for (const char* name : {"GROUP_HU_BUILDBOT_BOT_MOVE", "GROUP_HU_BUILDBOT_BOT_WORK", "GROUP_HU_HAR_HAR_MOVE",
                             "GROUP_HU_TRANSPORTER_TRANS_MOVE", "1000_BOT_MOVE"})
        EXPECT_NE(registeredList(name), nullptr) << name;
    ASSERT_NE(g_typeTables.spriteLists[kBuildbot], nullptr);
    const auto& buildbot = *g_typeTables.spriteLists[kBuildbot];
    // Body, work frames, shadow and party-coloured top.
    ASSERT_EQ(buildbot.size(), 4u);
    EXPECT_EQ(buildbot[0], registeredList("GROUP_HU_BUILDBOT_BOT_MOVE"));
    EXPECT_EQ(buildbot[3], registeredList("GROUP_HU_BUILDBOT_BOT_COLOR"));
    EXPECT_EQ(buildbot[0]->size(), 8u);
    EXPECT_EQ(buildbot[1]->size(), 4u);
    EXPECT_EQ(buildbot[2]->size(), 8u);
    EXPECT_NE(buildbot[0]->getAt(7), nullptr);
    EXPECT_EQ(g_typeTables.spriteLists[kDrone]->at(0), registeredList("1000_BOT_MOVE"));

    for (size_t set = 0; set < kNamedPointSets.size(); ++set) {
        const std::string name = std::string("GROUP_HU_BUILDBOT_") + kNamedPointSets[set];
        EXPECT_EQ(g_typeTables.namedPoints[set][kBuildbot], registeredSet(name.c_str())) << name;
        // The comparison above also holds when both sides are null, so this line is what proves
        // that the set exists.
        EXPECT_NE(registeredSet(name.c_str()), nullptr) << name;
    }
    // The drone's shot pivot lies at the origin: it has none, and its file has only hit points.
    EXPECT_EQ(entry(kShotPivot, kDrone), nullptr);
    // Being dropped means more than an empty table entry: the set is not left registered under its
    // name either.
    EXPECT_EQ(registeredSet("1000_ShotPivot"), nullptr);
    EXPECT_EQ(entry(kHitPts, kDrone), registeredSet("1000_HitPts"));
    EXPECT_NE(entry(kHitPts, kDrone), nullptr);
    EXPECT_EQ(entry(kSmokeDps, kDrone), nullptr);

    // The object store finds the first frame's points through the installed lookup.
    const TypePoints smoke = TypeNamedPoints(kBuildbot, TypePointSet::Smoke);
    // The lookup hands out the set's own vertex storage, not a copy, as the equal data pointer
    // shows. The result is therefore usable no longer than the set.
    ASSERT_EQ(smoke.count, int32_t(entry(kSmokeDps, kBuildbot)->meshes[0]->vertices.size()));
    EXPECT_EQ(smoke.points, entry(kSmokeDps, kBuildbot)->meshes[0]->vertices.data());
    EXPECT_TRUE(TypeNamedPoints(kDrone, TypePointSet::Smoke).empty());
    // A negative type and one past the tables both give an empty result instead of reading outside
    // them.
    EXPECT_TRUE(TypeNamedPoints(-1, TypePointSet::Gfx).empty());
    EXPECT_TRUE(TypeNamedPoints(30000, TypePointSet::Gfx).empty());

    // An effect started with a forced frame takes that gfx point (the shot points) as its offset.
    const std::vector<MeshVertex>& shots = entry(kShotDps, kBuildbot)->meshes[0]->vertices;
    // Two points make 0 and 1 the valid frames, so -1 and 2 below are the nearest invalid ones on
    // each side.
    ASSERT_EQ(shots.size(), 2u);
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(TypeFrameOffset(kBuildbot, 1, x, y, z));
    EXPECT_EQ(x, shots[1].x);
    EXPECT_EQ(y, shots[1].y);
    EXPECT_EQ(z, shots[1].z);
    // The variables started at 0, so a non-zero x shows that a real offset was written and
    // compared.
    EXPECT_NE(x, 0.0f);
    for (const int32_t frame : {-1, 2})
        EXPECT_FALSE(TypeFrameOffset(kBuildbot, frame, x, y, z)) << frame;
    EXPECT_FALSE(TypeFrameOffset(kDrone, 0, x, y, z));
}

TEST_F(SampleUnitGfx, PointsAreScaledOnceAndAMissingScaleLeavesThemAtTheOrigin)
{
    // Without its column 192 the Har's points take the scale 0.0.
    g_itemDb.deleteValue(kHarvester, 192, 0);
    // The scale is applied while loading, so the value has to be gone before LoadLevelUnitGfx is
    // called.
    ASSERT_EQ(g_itemDb.getCount(kHarvester, 192), 0);
    LoadLevelUnitGfx();
    // Column 192 of the buildbot is 0.5: (0, 0, 1) and (-4, 0, 2) become half.
    EXPECT_FLOAT_EQ(firstPoint(*entry(kShotPivot, kBuildbot)).z, 0.5f);
    const MeshVertex& hit = firstPoint(*entry(kHitPts, kBuildbot));
    EXPECT_FLOAT_EQ(hit.x, -2.0f);
    EXPECT_FLOAT_EQ(hit.z, 1.0f);
    // Scale 0.0, with one warning naming the type.
    const MeshVertex& harvester = firstPoint(*entry(kHitPts, kHarvester));
    EXPECT_EQ(harvester.x, 0.0f);
    EXPECT_EQ(harvester.z, 0.0f);
    const std::string log = CapturedLog::joined();
    const std::string warning = "type 2 has no scale";
    // This must be fatal: without a hit, npos + 1 wraps to 0 and the next search would start at
    // the beginning. With a hit, that search starts one character further on and proves that the
    // warning came once.
    ASSERT_NE(log.find(warning), std::string::npos);
    EXPECT_EQ(log.find(warning, log.find(warning) + 1), std::string::npos);
    EXPECT_EQ(log.find("type 1 has no scale"), std::string::npos);
}

TEST_F(SampleUnitGfx, LoadingAgainKeepsTheSetsAndReplacingLeavesNoStaleReference)
{
    LoadLevelUnitGfx();
    // Kept to show that a second load reuses the very same objects rather than equal new ones.
    CMeshes* first = entry(kHitPts, kBuildbot);
    CPureGfxList* firstList = g_typeTables.spriteLists[kBuildbot]->at(0);
    LoadLevelUnitGfx();
    EXPECT_EQ(entry(kHitPts, kBuildbot), first);
    EXPECT_EQ(g_typeTables.spriteLists[kBuildbot]->at(0), firstList);
    // Still 8 frames and not 16: the second load does not append to the registered list.
    EXPECT_EQ(firstList->size(), 8u);
    // The file's -4 times 0.5 is -2; scaling again would have given -1.
    EXPECT_FLOAT_EQ(firstPoint(*first).x, -2.0f);  // not scaled a second time

    // A resolved reference and a second table entry point at the set.
    CResString reference("GROUP_HU_BUILDBOT_HitPts");
    ASSERT_EQ(reference.getMesh(true), first);
    // The harvester's entry now shares the buildbot's set, which stands for any table entry that a
    // replacement has to find besides the type's own.
    g_typeTables.namedPoints[kHitPts][kHarvester] = first;
    LoadUnitG3D(kBuildbot, true);
    // From here on first may point at a freed set, so it is not used again. A new set could also
    // get the old address, which is why the two pointers are not compared.
    CMeshes* replaced = entry(kHitPts, kBuildbot);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(registeredSet("GROUP_HU_BUILDBOT_HitPts"), replaced);
    // Checked before getMesh, which resolves the name again and would hide a reference that had
    // not been reset.
    EXPECT_EQ(reference.resolved(), nullptr);
    EXPECT_EQ(reference.getMesh(true), replaced);
    // The shared entry is cleared, not redirected to the new set: only the reloaded type's entry
    // gets that one.
    EXPECT_EQ(entry(kHitPts, kHarvester), nullptr);
    EXPECT_FLOAT_EQ(firstPoint(*replaced).x, -2.0f);
}

TEST_F(SampleUnitGfx, TypesWithoutGraphicsColumnsOrMarkedForNoneLoadNothing)
{
    EXPECT_FALSE(LoadTypeGfx(0));     // no columns 160 and 190
    EXPECT_FALSE(LoadTypeGfx(3));     // column 250 set
    EXPECT_FALSE(LoadTypeGfx(-1));
    EXPECT_FALSE(LoadTypeGfx(30000));
    EXPECT_TRUE(LoadTypeGfx(kBuildbot));
    // These are the buildbot's four lists; the refused calls above registered none.
    EXPECT_EQ(g_resGfx.size(), 4u);

    // A type the type-used table marks is skipped by the level loading.
    ForgetUnitGfxTables();
    g_resGfx.freeAll();
    g_resMeshes.freeAll();
    g_typeUsed[kBuildbot] = 1;
    LoadLevelUnitGfx();
    EXPECT_EQ(registeredList("GROUP_HU_BUILDBOT_BOT_MOVE"), nullptr);
    EXPECT_NE(registeredList("GROUP_HU_HAR_HAR_MOVE"), nullptr);
}

// A game folder of its own: an item database from a table, the sample's sprite pack and
// generated ".g3d" files.
class OwnUnitGfx : public UnitGfx {
protected:
    // Turns the table text into a binary database in the test's folder and reads it back with the
    // ordinary loader, so the tests cover the same path as the game's data.
    void load(const std::string& table)
    {
        CItemDbWriter writer;
        CItemDbSource source;
        ASSERT_TRUE(source.parse(table, "test", writer)) << source.error();
        ASSERT_TRUE(writer.writeFile((folder.path() + "/bmdb.idb").c_str()));
        ASSERT_TRUE(LoadItemDb());
        AllocTypeUsedTable();
    }
    // Call it once per test: copy_file throws when the target already exists, while
    // create_directories accepts an existing folder.
    void copyPack()
    {
        std::filesystem::create_directories(folder.path() + "/gfx");
        std::filesystem::copy_file(std::string(ZQ_BINARY_DIR) + "/data/gfx/hu_units.gfx",
                                   folder.path() + "/gfx/hu_units.gfx");
    }
    // Writes a file with a single "ShotPivot" section of one frame and one point at (0, 0, z), so
    // that z alone decides whether the pivot lies at the origin.
    void writePivot(const char* file, float z)
    {
        CG3DWriter writer;
        G3DFrame frame;
        frame.vertices = {{0, 0, z}};
        writer.sections.push_back({"ShotPivot", 0, "", {frame}});
        std::filesystem::create_directories(folder.path() + "/gfx");
        ASSERT_TRUE(writer.writeFile((folder.path() + "/gfx/" + file).c_str()));
    }
    void TearDown() override
    {
        UnitGfx::TearDown();
        FreeTypeTileGroupsAndNames();
    }
    // As a member it is built before SetUp and removed after TearDown, so the folder outlives all
    // that was loaded from it.
    test::ScopedGameFolder folder;
};

TEST_F(OwnUnitGfx, AShotPivotAtTheOriginIsAbsentAndOneAboveItKept)
{
    writePivot("origin.g3d", 0.0f);
    writePivot("above.g3d", 1.0f);
    // Type A gives its number, 1000, and B takes the next one, 1001. With scale 1.0 the pivots
    // stay at z = 0 and z = 1, so the first is dropped and the second kept.
    load("column 190 points\ncolumn 192 scale\n"
         "type A 1000\n190 = origin.g3d\n192 = 1.0\n"
         "type B\n190 = above.g3d\n192 = 1.0\n");
    LoadLevelUnitGfx();
    EXPECT_EQ(entry(kShotPivot, 1000), nullptr);
    ASSERT_NE(entry(kShotPivot, 1001), nullptr);
    EXPECT_FLOAT_EQ(firstPoint(*entry(kShotPivot, 1001)).z, 1.0f);
    EXPECT_EQ(registeredSet("1000_ShotPivot"), nullptr);
    EXPECT_EQ(registeredSet("1001_ShotPivot"), entry(kShotPivot, 1001));
}

TEST_F(OwnUnitGfx, MissingFilesAndSections)
{
    copyPack();
    // No type gives a number, so they count from 0 in the order written: MISSING_POINTS is 0,
    // MISSING_PACK 1, MISSING_SECTION 2 and OUTSIDE 3.
    load("column 160 pack\ncolumn 162 lists\ncolumn 190 points\n"
         "type MISSING_POINTS\n190 = nothere.g3d\n"
         "type MISSING_PACK\n160 = nothere.gfx\n162 = BOT_MOVE; 0; 0; 0; 0\n"
         "type MISSING_SECTION\n160 = hu_units.gfx\n162 = BOT_MOVE; 0; 0; 0; 0; NO_SUCH; 0; 0; 0; 0\n"
         "type OUTSIDE\n160 = ../../outside.gfx\n162 = BOT_MOVE; 0; 0; 0; 0\n190 = ../../outside.g3d\n");
    // A missing points file is reported in the log but does not make the load fail. The message
    // writes the path below the folder with backslashes.
    EXPECT_TRUE(LoadTypeGfx(0));
    EXPECT_NE(CapturedLog::joined().find("[W] couldn't load .g3d: " + folder.path() + "\\gfx\\nothere.g3d...\n"),
              std::string::npos);

    CapturedLog::clear();
    EXPECT_TRUE(LoadTypeGfx(1));  // a missing pack is skipped silently
    EXPECT_EQ(CapturedLog::joined(), "");
    EXPECT_EQ(g_typeTables.spriteLists[1], nullptr);

    // Unlike a missing pack, a missing section in a pack that was opened makes the load fail, and
    // the log names both the section and the pack.
    EXPECT_FALSE(LoadTypeGfx(2));
    EXPECT_NE(CapturedLog::joined().find("NO_SUCH"), std::string::npos);
    EXPECT_NE(CapturedLog::joined().find("hu_units.gfx"), std::string::npos);
    EXPECT_EQ(g_typeTables.spriteLists[2]->at(0)->size(), 8u);  // read before the failing section

    // Names that leave the game folder open nothing.
    CapturedLog::clear();
    EXPECT_TRUE(LoadTypeGfx(3));
    EXPECT_EQ(g_typeTables.spriteLists[3], nullptr);
    // As with the plain missing files above, the points file leaves a warning and the pack is
    // passed over, and the result is still true.
    EXPECT_NE(CapturedLog::joined().find("couldn't load .g3d"), std::string::npos);
}

}  // namespace
