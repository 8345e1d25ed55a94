// The graphics-resource functions through the game's script engine: sprite lists and mesh sets
// loaded from the game folder under resource names, the scale and texture list of a mesh set, a
// name already loaded, files that fail or lie outside the folder, and permanent resources.
#include "gfx/meshes/g3dwriter.h"
#include "gfx/meshes/meshes.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/sprites/spritelistwriter.h"
#include "gfx/tests/spritetest.h"
#include "platform/files/files.h"
#include "platform/msgbox/queuedmsgbox.h"
#include "platform/tests/tempfolder.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zq {
namespace {

class GfxFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string gfx = folder.path() + "/gfx";
        std::filesystem::create_directories(gfx);
        PureGfxPtr red = test::make16(3, 1, {0x7C00, 0x03E0, 0});
        ASSERT_TRUE(writeSpriteListFile((gfx + "/pack.gfx").c_str(), {{"ICONS", {red.get(), red.get()}}}));
        CG3DWriter g3d;
        G3DFrame frame;
        frame.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
        G3DFace face;
        face.index = {0, 1, 2};
        frame.faces = {face};
        g3d.sections.push_back({"bar", 0, "bartex", {frame}});
        g3d.sections.push_back({"plain", 0, "", {frame}});
        g3d.textures.push_back({"bartex", CG3DWriter::makeTga(1, 1, 0xFFFFFFFF)});
        ASSERT_TRUE(g3d.writeFile((gfx + "/mesh.g3d").c_str()));
        previous = platform::currentDirectory();
        platform::setCurrentDir(folder.path());
        scriptRecord().clear();
    }
    void TearDown() override
    {
        platform::setCurrentDir(previous);
        g_resGfx.freeAll();
        g_resMeshes.freeAll();
    }
    // Runs the text; the texts of the error boxes it showed.
    std::vector<std::string> run(const std::string& text, bool succeeds = true)
    {
        platform::ScopedQueuedMessageBox box;
        EXPECT_EQ(runScriptText(script, text.c_str()), succeeds) << text << ": " << script.getError();
        std::vector<std::string> shown;
        for (const auto& request : box.box.shown())
            shown.push_back(request.text);
        return shown;
    }

    platform::test::TempFolder folder;
    std::string previous;
    CScriptIG script;
};

const char* const kBarTextures = "\x01tex\x01gfx\\mesh.g3d\x01"
                                 "bartex";

TEST_F(GfxFunctionsTest, SpriteListsAndMeshSetsLoadUnderTheirNames)
{
    EXPECT_TRUE(run("record(gfx::loadGfx(\"gfx\\\\pack.gfx\", \"ICONS\", \"MyIcons\"));"
                    "record(gfx::loadG3D(\"gfx\\\\mesh.g3d\", \"bar\", \"MyBar\", 150));"
                    "record(gfx::loadG3D(\"gfx\\\\mesh.g3d\", \"plain\", \"MyPlain\", 100));"
                    // A name already loaded opens nothing, whatever the file.
                    "record(gfx::loadG3D(\"gfx\\\\none.g3d\", \"bar\", \"MyBar\"));")
                    .empty());
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1, 1, 1}));

    const auto* icons = dynamic_cast<CPureGfxList*>(g_resGfx.findResource("MyIcons"));
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->size(), 2u);
    const auto* bar = dynamic_cast<CMeshes*>(g_resMeshes.findResource("MyBar"));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->meshes.size(), 1u);
    EXPECT_FLOAT_EQ(bar->meshes[0]->vertices[1].x, 15.0f);
    EXPECT_STREQ(bar->meshes[0]->strTexture.getName(), kBarTextures);
    EXPECT_NE(g_resGfx.findResource(kBarTextures), nullptr);
    const auto* plain = dynamic_cast<CMeshes*>(g_resMeshes.findResource("MyPlain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->meshes[0]->vertices[1].x, 10.0f);
    EXPECT_EQ(plain->meshes[0]->strTexture.getName(), nullptr);

    // Permanent: the sprite list, and a mesh set with its texture list.
    EXPECT_TRUE(run("record(gfx::setResourcePermanent(\"MyIcons\")); record(gfx::setResourcePermanent(\"MyBar\"));")
                    .empty());
    EXPECT_TRUE(g_resGfx.findResource("MyIcons")->isPermanent());
    EXPECT_TRUE(g_resMeshes.findResource("MyBar")->isPermanent());
    EXPECT_TRUE(g_resGfx.findResource(kBarTextures)->isPermanent());
    EXPECT_FALSE(g_resMeshes.findResource("MyPlain")->isPermanent());
}

TEST_F(GfxFunctionsTest, WhatCannotBeReadFailsTheCallAfterTheErrorBox)
{
    struct Case {
        const char* call;
        const char* box;
    };
    const Case cases[] = {
        {"gfx::loadGfx(\"gfx\\\\none.gfx\", \"ICONS\", \"A\")",
         "funcLoadGfx: error while loading 'ICONS' from file 'gfx\\none.gfx'..."},
        {"gfx::loadGfx(\"gfx\\\\pack.gfx\", \"OTHER\", \"B\")",
         "funcLoadGfx: error while loading 'OTHER' from file 'gfx\\pack.gfx'..."},
        // Outside the game folder nothing is opened.
        {"gfx::loadGfx(\"..\\\\gfx\\\\pack.gfx\", \"ICONS\", \"C\")",
         "funcLoadGfx: error while loading 'ICONS' from file '..\\gfx\\pack.gfx'..."},
        {"gfx::loadG3D(\"gfx\\\\mesh.g3d\", \"wheel\", \"D\")",
         "funcLoadG3D: error while loading 'wheel' from file 'gfx\\mesh.g3d'..."},
        {"gfx::loadG3D(\"gfx\\\\none.g3d\", \"bar\", \"E\")",
         "funcLoadG3D: error while loading 'bar' from file 'gfx\\none.g3d'..."},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> boxes = run(std::string("record(") + c.call + ");", false);
        ASSERT_EQ(boxes.size(), 1u) << c.call;
        EXPECT_EQ(boxes[0].substr(0, std::string(c.box).size()), c.box);
    }
    // A sprite list stays registered under its name with what was read; a mesh set does not.
    EXPECT_NE(g_resGfx.findResource("A"), nullptr);
    EXPECT_EQ(g_resMeshes.findResource("D"), nullptr);

    // An unknown name for setResourcePermanent answers 0 after its box; the script goes on.
    scriptRecord().clear();
    const std::vector<std::string> boxes = run("record(gfx::setResourcePermanent(\"nothing\")); record(7);");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, 47), "funcSetResourcePermanent: can't find resource '");
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{0, 7}));
}

}  // namespace
}  // namespace zq
