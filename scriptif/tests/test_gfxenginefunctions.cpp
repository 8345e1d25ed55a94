// The graphics-engine functions: sprite-list handles by name (also after the list is freed), the
// draw functions' checks of the list and the sprite index, and the show-draw-rects switch with the
// developer variable the in-game frame copies.
#include <gtest/gtest.h>

#include "behaviour/developer/devvariables.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/tests/spritetest.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/mediafunctions/gfxenginefunctions.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <vector>

namespace zq {
namespace {

class GfxEngineFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override { scriptRecord().clear(); }
    void TearDown() override
    {
        g_resGfx.freeAll();
        GfxEngineShowDrawRects(false);
    }
    CScriptIG script;
};

TEST_F(GfxEngineFunctionsTest, GetGfxNamesARegisteredSpriteList)
{
    auto* list = new CPureGfxList;
    ASSERT_TRUE(g_resGfx.add("Icons", list));
    ASSERT_TRUE(g_resGfx.add("Empty", new CPureGfxList));
    ASSERT_TRUE(runScriptText(script, "record(gfxresource::getgfx(\"Icons\")); record(gfxresource::getgfx(\"Icons\"));"
                                      "record(gfxresource::getgfx(\"Nothing\"));"))
        << script.getError();
    const std::vector<int32_t> values = scriptRecord().ints;
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NE(values[0], 0);
    EXPECT_EQ(values[0], values[1]) << "one value per name";
    EXPECT_EQ(values[2], 0);
    EXPECT_EQ(SpriteListOfHandle(values[0]), list);
    EXPECT_EQ(SpriteListOfHandle(0), nullptr);
    EXPECT_EQ(SpriteListOfHandle(values[0] + 1), nullptr);

    // The list is freed: the value finds nothing; registered again, the name's value finds the new one.
    g_resGfx.freeAll();
    EXPECT_EQ(SpriteListOfHandle(values[0]), nullptr);
    auto* again = new CPureGfxList;
    ASSERT_TRUE(g_resGfx.add("Icons", again));
    EXPECT_EQ(SpriteListOfHandle(values[0]), again);
}

TEST_F(GfxEngineFunctionsTest, TheDrawFunctionsRefuseUnknownListsEmptyListsAndIndexesOutsideTheList)
{
    auto* list = new CPureGfxList;
    list->setAt(0, test::make16(2, 2, {1, 2, 3, 4}).release());
    list->setAt(2, test::make16(2, 2, {1, 2, 3, 4}).release());
    ASSERT_TRUE(g_resGfx.add("Two", list));
    ASSERT_TRUE(g_resGfx.add("Empty", new CPureGfxList));
    const int32_t two = SpriteListHandle("Two");
    const int32_t empty = SpriteListHandle("Empty");
    struct Case {
        int32_t list;
        int32_t n;
    };
    // An empty list, an unknown value, a negative index, an index past the end, an empty slot.
    const Case refused[] = {{empty, 0}, {12345, 0}, {two, -1}, {two, 3}, {two, 1 << 30}, {two, 1}};
    for (const Case& c : refused) {
        EXPECT_FALSE(GfxEngineDrawSprite(c.list, c.n, 10, 10, false)) << c.list << " " << c.n;
        EXPECT_FALSE(GfxEngineDrawSprite(c.list, c.n, 10, 10, true)) << c.list << " " << c.n;
    }
}

TEST_F(GfxEngineFunctionsTest, ShowDrawRectsSwitchesTheEngineFlagAndTheDeveloperVariable)
{
    ASSERT_TRUE(runScriptText(script, "gfxengine::showdrawrects(7);")) << script.getError();
    EXPECT_TRUE(g_gfxEngine.testAttr(GFXF_SHOWDRAWRECTS));
    EXPECT_EQ(g_devVars.engineFlagBit31, 1);
    ASSERT_TRUE(runScriptText(script, "gfxengine::showdrawrects(0);")) << script.getError();
    EXPECT_FALSE(g_gfxEngine.testAttr(GFXF_SHOWDRAWRECTS));
    EXPECT_EQ(g_devVars.engineFlagBit31, 0);
}

}  // namespace
}  // namespace zq
