// The standard graphics on the sample folder: the 2D and 3D lists loaded and compacted, the fonts
// bound, and emptying a list leaving no table entry behind in its freed block.
#include "app/typedata/animtables.h"
#include "app/typedata/standardgfx.h"
#include "gfx/fonts/standardfonts.h"
#include "platform/files/files.h"
#include "scriptif/tests/samplefonts.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "zqgen_lib/tests/capturelog.h"

#include <gtest/gtest.h>

#include <string>

using namespace zq;
using zq::test::CapturedLog;

namespace {

// Animation numbers of the sample's standard sections.
constexpr int32_t kMouse = 768;
constexpr int32_t kSelection = 6656;
constexpr int32_t kDebug = 6400;
constexpr int32_t k3D = 7168;

// Loads the sample graphics from the build tree's data folder into global lists and tables, so
// every test has to hand them back empty.
class StandardGfx : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current directory belongs to the whole process. It is saved before the assertion
        // because TearDown runs even when SetUp fails, and needs a valid path to return to.
        previous = platform::currentDirectory();
        ASSERT_TRUE(platform::setCurrentDir(std::string(ZQ_BINARY_DIR) + "/data"));
        CapturedLog::clear();
        setLogOutputHook(CapturedLog::hook);
    }
    void TearDown() override
    {
        setLogOutputHook(nullptr);
        // The lists go while the tables still exist, because emptying a list clears its entries in
        // g_animTables.
        UnloadStandardGfx();
        g_animTables.freeAll();
        g_resGfx.freeAll();
        platform::setCurrentDir(previous);
    }
    // Tells whether a sprite starts inside the list's block. The end is exclusive: in a block of
    // 100 bytes offset 99 is inside and offset 100 is not. A null sprite is never inside.
    static bool inBlock(const PUREGFX* sprite, const CGfxList& list)
    {
        const auto* at = reinterpret_cast<const uint8_t*>(sprite);
        return sprite && at >= list.pMemBlock && at < list.pMemBlock + list.lMemBlockSize;
    }
    std::string previous;
};

TEST_F(StandardGfx, TheListsLoadIntoTheirBlocksAndTheFontsBind)
{
    // The fonts have to be registered before the load, because LoadStandardGfx binds them; in the
    // other order none would be bound.
    ASSERT_EQ(test::LoadSampleFonts(), CStandardFonts::kCount);
    LoadStandardGfx();
    LoadStandard3DGfx();
    const std::string log = CapturedLog::joined();
    const size_t first = log.find("Loading standard gfx...\n");
    ASSERT_NE(first, std::string::npos);
    // Searching from the first message onwards also checks the order: the 3D list must be
    // announced after the 2D one.
    EXPECT_NE(log.find("Loading standard 3d gfx...\n", first), std::string::npos);
    EXPECT_NE(log.find("CompactAnimTab4GFXList needs: "), std::string::npos);
    EXPECT_NE(log.find("23 of 23 fonts bound"), std::string::npos);

    ASSERT_NE(g_stdGfxList.pMemBlock, nullptr);
    ASSERT_NE(g_std3DGfxList.pMemBlock, nullptr);
    for (int32_t number : {kMouse, kMouse + 3, kSelection, kSelection + 1, kDebug, kDebug + 1})
        EXPECT_TRUE(inBlock(g_animTables.sprites[number], g_stdGfxList)) << number;
    EXPECT_TRUE(inBlock(g_animTables.sprites[k3D], g_std3DGfxList));
    // Entry 771 is filled and 772 is null, so the mouse run ends there and compacting added no
    // stray entry behind it.
    EXPECT_EQ(g_animTables.sprites[kMouse + 4], nullptr);
    EXPECT_EQ(g_stdGfxList.packs.size(), 3u);  // with the glyph sets' pack

    EXPECT_NE(gameFont("fnt_system")->glyphList(), nullptr);
    EXPECT_EQ(gameFont("fnt_tiny")->fixedWidth(), gameFont("fnt_tiny")->maxWidth());
}

TEST_F(StandardGfx, LoadingAgainReplacesTheBlockAndEmptyingClearsItsEntries)
{
    LoadStandardGfx();
    const uint8_t* firstBlock = g_stdGfxList.pMemBlock;
    ASSERT_NE(firstBlock, nullptr);
    LoadStandardGfx();  // the old block is freed: no entry may still point into it (ASan)
    ASSERT_NE(g_stdGfxList.pMemBlock, nullptr);
    EXPECT_TRUE(inBlock(g_animTables.sprites[kMouse], g_stdGfxList));
    // Follows both entries into the new block, so a pointer left over from the freed one would be
    // read here and caught by the address sanitizer.
    EXPECT_EQ(g_animTables.sprites[kMouse]->sWidth, g_animTables.sprites[kMouse + 1]->sWidth);

    EmptyGfxList(g_stdGfxList, g_animTables);
    EXPECT_EQ(g_stdGfxList.pMemBlock, nullptr);
    EXPECT_TRUE(g_stdGfxList.packs.empty());
    // The entries must be null, not just unused, since the block they pointed into is gone.
    for (int32_t number : {kMouse, kSelection, kDebug})
        EXPECT_EQ(g_animTables.sprites[number], nullptr) << number;
}

TEST_F(StandardGfx, WithoutRegisteredFontsTheFontsStayUnbound)
{
    // No sample fonts are loaded first. The load still completes, and gameFont still returns a
    // font, only one without glyphs.
    LoadStandardGfx();
    EXPECT_NE(CapturedLog::joined().find("0 of 23 fonts bound"), std::string::npos);
    EXPECT_EQ(gameFont("fnt_system")->glyphList(), nullptr);
}

}  // namespace
