/*
 * Checks named resource lists, the references that look names up in them, and the storage of a
 * reference in a chunk file. A CResString resolves its name on first use and caches the result,
 * success or failure. If asked to, it also registers with a finder, which can later reset the
 * cached pointers of its references. The lists, finders and tile group hook are program-wide, so
 * the fixture empties them around each test.
 */
#include "zqgen_lib/resources/resstring.h"

#include <gtest/gtest.h>

#include <cstring>

#include "zqgen_lib/gamefuncs.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"

namespace zq {

// An empty definition is enough because the tests only compare addresses, but the type must be
// complete for the g_groups array.
class CTileGroup {};

namespace {

// Resource that adds one to a test's counter when it is destroyed, which tells a deletion from a
// mere removal. It holds the counter by reference, so the counter must outlive it; the fixture's
// TearDown empties the lists while its member still exists.
struct Counted : CResource {
    explicit Counted(int& deletions, bool permanent = false) : deletions(deletions)
    {
        if (permanent)
            flags |= kPermanent;
    }
    ~Counted() override { ++deletions; }
    int& deletions;
};

// Starts and ends every test with empty program-wide lists and finders.
class NamedResources : public ::testing::Test {
protected:
    void SetUp() override { clearAll(); }
    void TearDown() override { clearAll(); }
    static void clearAll()
    {
        // The finders go first, so registered references drop their cached pointers before the
        // lists delete the resources behind them.
        g_resFinderGfx.resetAll();
        g_resFinderMeshes.resetAll();
        g_resFinderTileGroup.resetAll();
        g_resGfx.freeAll();
        g_resMeshes.freeAll();
        CResString::setTileGroupFinder(nullptr);
    }
    int deletions = 0;
};

TEST_F(NamedResources, AddFindRemoveWithoutCase)
{
    auto* first = new Counted(deletions);
    auto* second = new Counted(deletions);
    EXPECT_TRUE(g_resGfx.add("fnt_small", first));
    EXPECT_FALSE(g_resGfx.add("FNT_SMALL", second));
    EXPECT_EQ(g_resGfx.findResource("Fnt_Small"), first);
    EXPECT_EQ(g_resGfx.find("other"), nullptr);
    EXPECT_FALSE(g_resGfx.add(nullptr, second));
    // Neither refused add took ownership, so second still belongs to the test.
    delete second;
    EXPECT_EQ(deletions, 1);

    EXPECT_TRUE(g_resGfx.remove("fnt_SMALL"));
    EXPECT_FALSE(g_resGfx.remove("fnt_small"));
    EXPECT_EQ(g_resGfx.size(), 0u);
    EXPECT_EQ(deletions, 1);  // removing does not delete
    delete first;
}

TEST_F(NamedResources, PurgeKeepsPermanentAndFreeAllDeletesEverything)
{
    const int32_t bytesBefore = g_strDupMemBytes;
    g_resMeshes.add("a", new Counted(deletions));
    g_resMeshes.add("b", new Counted(deletions, true));
    g_resMeshes.add("c", new Counted(deletions));
    // Three names of one letter, each with its terminating zero: 3 × 2 = 6 bytes.
    EXPECT_EQ(g_strDupMemBytes, bytesBefore + 6);
    g_resMeshes.purge();
    EXPECT_EQ(deletions, 2);
    ASSERT_EQ(g_resMeshes.size(), 1u);
    EXPECT_STREQ(g_resMeshes.at(0).name, "b");
    // The names left are found at their new places, the purged ones no longer.
    EXPECT_EQ(g_resMeshes.find("B"), &g_resMeshes.at(0));
    EXPECT_EQ(g_resMeshes.find("a"), nullptr);
    EXPECT_TRUE(g_resMeshes.add("a", new Counted(deletions)));
    CResource* kept = g_resMeshes.findResource("b");
    // The entry for "a" was added after "b", so this checks that the lookup still finds it once
    // its neighbour is taken out.
    EXPECT_TRUE(g_resMeshes.remove("b"));
    ASSERT_NE(g_resMeshes.find("A"), nullptr);
    EXPECT_STREQ(g_resMeshes.find("A")->name, "a");
    // remove only unlinks, so the pointer had to be fetched beforehand to be deleted here. The
    // count of 4 is two from purge, this one, and the second "a" from freeAll.
    delete kept;
    g_resMeshes.freeAll();
    EXPECT_EQ(deletions, 4);
    EXPECT_EQ(g_strDupMemBytes, bytesBefore);
}

TEST_F(NamedResources, ReferenceResolvesLazilyAndCachesFailure)
{
    CResString ref("FNT_small");
    EXPECT_EQ(ref.getGfx(true), nullptr);
    EXPECT_EQ(ref.flags(), CResString::kLookupFailed);

    auto* font = new Counted(deletions);
    g_resGfx.add("fnt_small", font);
    EXPECT_EQ(ref.getGfx(true), nullptr);  // the failure is remembered
    EXPECT_EQ(g_resFinderGfx.size(), 0u);  // a failed reference is not registered

    // Clearing the reference also clears the remembered failure, so the next call searches the
    // list again.
    ref.reset();
    EXPECT_EQ(ref.getGfx(true), font);
    EXPECT_EQ(ref.owner(), &g_resFinderGfx);
    EXPECT_EQ(g_resFinderGfx.size(), 1u);

    g_resGfx.remove("fnt_small");
    EXPECT_EQ(ref.getGfx(true), font);  // cached until the finder resets it
    g_resFinderGfx.resetAll();
    EXPECT_EQ(ref.resolved(), nullptr);
    EXPECT_EQ(ref.owner(), nullptr);
    EXPECT_EQ(g_resFinderGfx.size(), 0u);
    // With the cache gone this searches the list, where the name was removed, and fails.
    EXPECT_EQ(ref.getGfx(false), nullptr);
    delete font;
}

TEST_F(NamedResources, UnregisteredReferenceIsNeverReset)
{
    auto* mesh = new Counted(deletions);
    g_resMeshes.add("tank", mesh);
    CResString registered("tank");
    CResString unregistered("TANK");
    EXPECT_EQ(registered.getMesh(true), mesh);
    EXPECT_EQ(unregistered.getMesh(false), mesh);
    // Both references match this name when case is ignored, but the finder knows only the one that
    // registered. The other keeps its pointer, so whoever asks without registering must not
    // outlive the resource's use. The reset also takes the reference out of the finder, hence the
    // size of 0.
    g_resFinderMeshes.resetByName("Tank");
    EXPECT_EQ(registered.resolved(), nullptr);
    EXPECT_EQ(unregistered.resolved(), mesh);
    EXPECT_EQ(g_resFinderMeshes.size(), 0u);
}

TEST_F(NamedResources, DestroyedReferenceLeavesItsFinder)
{
    g_resGfx.add("x", new Counted(deletions));
    {
        CResString* ref = CResString::create("x");
        ASSERT_NE(ref->getGfx(true), nullptr);
        EXPECT_EQ(g_resFinderGfx.size(), 1u);
        // The destructor has to unregister the reference, or the finder would keep a dangling
        // pointer for the resetAll below.
        delete ref;
    }
    EXPECT_EQ(g_resFinderGfx.size(), 0u);
    g_resFinderGfx.resetAll();  // must not touch the deleted reference
}

TEST_F(NamedResources, NamesAreCountedCopies)
{
    const int32_t bytesBefore = g_strDupMemBytes;
    {
        CResString ref;
        EXPECT_EQ(ref.getName(), nullptr);
        EXPECT_EQ(ref.getGfx(false), nullptr);  // no name: a failed lookup
        EXPECT_EQ(ref.flags(), CResString::kLookupFailed);
        ref.setName("abc");
        // Three letters and the terminating zero are counted.
        EXPECT_EQ(g_strDupMemBytes, bytesBefore + 4);
        ref.setName(nullptr);
        EXPECT_EQ(ref.getName(), nullptr);
        EXPECT_EQ(ref.flags(), CResString::kLookupFailed);  // the resolution is not touched
        // A name is left set so that the end of the scope shows the destructor giving its 3 bytes
        // back.
        ref.setName("de");
    }
    EXPECT_EQ(g_strDupMemBytes, bytesBefore);
}

CTileGroup g_groups[2];

// Hook in the form that setTileGroupFinder takes. A match writes the table index and returns the
// group; a miss returns null and leaves the index alone. The reference named BRIDGE must match as
// well, so case may not matter.
CTileGroup* findGroup(const char* name, int16_t* tableIndex)
{
    if (resNameEquals(name, "bridge")) {
        *tableIndex = 7;
        return &g_groups[0];
    }
    return nullptr;
}

TEST_F(NamedResources, TileGroupsThroughTheFinderHook)
{
    CResString missing("bridge");
    EXPECT_EQ(missing.getTileGroup(true), nullptr);  // no tile sets yet
    CResString::setTileGroupFinder(&findGroup);
    // A fresh reference avoids depending on whether the first one has remembered its failure.
    CResString ref("BRIDGE");
    EXPECT_EQ(ref.getTileGroup(true), &g_groups[0]);
    EXPECT_EQ(ref.tableIndex(), 7);
    EXPECT_EQ(g_resFinderTileGroup.size(), 1u);
    // The reset puts both indexes back to -1, so the old 7 does not survive the group it belonged
    // to.
    g_resFinderTileGroup.resetAll();
    EXPECT_EQ(ref.tableIndex(), -1);
    EXPECT_EQ(ref.secondIndex(), -1);
}

}  // namespace
}  // namespace zq

#include "platform/tests/tempfolder.h"
#include "zqgen_lib/io/chunkfile.h"

namespace zq {
namespace {

TEST(ResStringChunk, RoundTripOfTheResStringSubChunk)
{
    platform::test::TempFolder folder;
    const std::string path = folder.path() + "/refs.chk";
    {
        CChunkFile file;
        ASSERT_TRUE(file.open(path.c_str(), CChunkFile::kModeCreate));
        ASSERT_TRUE(file.addNamedChunk("[object]"));
        CResString none;
        EXPECT_TRUE(none.writeChunk(file));  // no name: nothing written
        EXPECT_EQ(file.countSubChunks(), 0);
        // A foreign sub-chunk comes first, so reading the reference back must pass over it. Going
        // back to the parent makes the reference its sibling rather than its child.
        ASSERT_TRUE(file.addNamedSubChunk("[other]"));
        ASSERT_TRUE(file.gotoParentChunk());
        CResString a("a");
        EXPECT_TRUE(a.writeChunk(file));
        EXPECT_STREQ(file.getHeader().name, "[object]");  // back at the parent
        ASSERT_TRUE(file.addNamedChunk("[empty]"));
        ASSERT_TRUE(file.addNamedChunk("[nores]"));
        // [nores] gets two sub-chunks, [other] and its sibling [more], so a reader has to go past
        // both before it can report failure.
        ASSERT_TRUE(file.addNamedSubChunk("[other]"));
        ASSERT_TRUE(file.addNamedChunk("[more]"));
        ASSERT_TRUE(file.gotoParentChunk());
        ASSERT_TRUE(file.close());
    }
    CChunkFile file;
    ASSERT_TRUE(file.open(path.c_str(), CChunkFile::kModeMemory));
    ASSERT_TRUE(file.findChunkPath("[object]", "[resString]"));
    // The payload is the name with its terminating zero: "a" takes 2 bytes.
    ASSERT_EQ(file.getChunkDataSize(), 2);
    uint8_t bytes[2] = {};
    ASSERT_TRUE(file.readChunkData(2, bytes));
    EXPECT_EQ(bytes[0], 0x61);
    EXPECT_EQ(bytes[1], 0x00);

    ASSERT_TRUE(file.findChunkPath("[object]"));
    CResString read("old");
    EXPECT_TRUE(read.readChunk(file));
    EXPECT_STREQ(read.getName(), "a");
    EXPECT_STREQ(file.getHeader().name, "[object]");

    ASSERT_TRUE(file.findChunkPath("[empty]"));
    EXPECT_FALSE(read.readChunk(file));  // no sub-chunk
    EXPECT_STREQ(read.getName(), "a");

    // Sub-chunks, but none of them a reference: false, and back at the chunk.
    ASSERT_TRUE(file.findChunkPath("[nores]"));
    EXPECT_FALSE(read.readChunk(file));
    EXPECT_STREQ(read.getName(), "a");
    EXPECT_STREQ(file.getHeader().name, "[nores]");

    CChunkFile closed;
    EXPECT_FALSE(read.readChunk(closed));
    // The message names gotoSubChunk, so readChunk's failure on a file that was never opened comes
    // from that call.
    EXPECT_STREQ(closed.getError(), "CChunkFile::gotoSubChunk; no file...");
}

}  // namespace
}  // namespace zq
