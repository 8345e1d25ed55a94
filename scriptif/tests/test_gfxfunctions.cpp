// The graphics-resource functions through the game's script engine: sprite lists and mesh sets
// loaded from the game folder under resource names, the scale and texture list of a mesh set, a
// name already loaded, files that fail or lie outside the folder, permanent resources, fonts,
// sprite lists written back as TGA files and the group point sets.
#include "gfx/meshes/g3dwriter.h"
#include "gfx/meshes/meshes.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/sprites/spritelistwriter.h"
#include "gfx/sprites/tgachunk.h"
#include "gfx/sprites/tgautility.h"
#include "gfx/tests/spritetest.h"
#include "platform/files/files.h"
#include "platform/files/userfolders.h"
#include "platform/tests/tempfolder.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/mediafunctions/gfxfunctions.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zq {
namespace {

// Each test gets a temporary game folder with one sprite file and two mesh files of equal content,
// and makes it the current directory so that script paths such as "gfx\\pack.gfx" resolve there.
// What the scripts load lands in the global lists g_resGfx and g_resMeshes. TearDown empties both:
// a name left over from one test would make the next load of that name open nothing and still
// succeed.
class GfxFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string gfx = folder.path() + "/gfx";
        std::filesystem::create_directories(gfx);
        // Pixels of 16 bits with five per colour: 0x7C00 is full red, 0x03E0 full green and 0x001F
        // full blue. The variables are named after their first pixel.
        PureGfxPtr red = test::make16(3, 1, {0x7C00, 0x03E0, 0});
        PureGfxPtr green = test::make16(3, 1, {0x03E0, 0x001F, 0x7C00});
        PureGfxPtr blue = test::make16(2, 2, {0x001F, 0x7FFF, 0x4210, 0x03E0});
        // ICONS holds the same sprite twice, which is enough for the check of its size. THREE
        // holds three different ones, so that a mixed-up order shows when they are written back.
        ASSERT_TRUE(writeSpriteListFile((gfx + "/pack.gfx").c_str(), {{"ICONS", {red.get(), red.get()}},
                                                                      {"THREE", {red.get(), green.get(), blue.get()}}}));
        // The sprites end with SetUp, so their pixels are copied here for the comparison with the
        // saved TGA files.
        threeSprites = {test::pixels16(red.get()), test::pixels16(green.get()), test::pixels16(blue.get())};
        CG3DWriter g3d;
        G3DFrame frame;
        // The second vertex, at x = 10, is the one the scale checks look at.
        frame.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
        G3DFace face;
        face.index = {0, 1, 2};
        frame.faces = {face};
        g3d.sections.push_back({"bar", 0, "bartex", {frame}});
        // The empty third field means no texture set, so a mesh of "plain" ends up without a
        // texture name, while "bar" refers to "bartex".
        g3d.sections.push_back({"plain", 0, "", {frame}});
        g3d.textures.push_back({"bartex", CG3DWriter::makeTga(1, 1, 0xFFFFFFFF), {}});
        ASSERT_TRUE(g3d.writeFile((gfx + "/mesh.g3d").c_str()));
        // A second file whose set names the same texture set.
        ASSERT_TRUE(g3d.writeFile((gfx + "/mesh2.g3d").c_str()));
        previous = platform::currentDirectory();
        platform::setCurrentDir(folder.path());
        scriptRecord().clear();
    }
    void TearDown() override
    {
        // The process leaves the temporary folder before the member that owns it is destroyed; a
        // current directory cannot be removed on every platform.
        platform::setCurrentDir(previous);
        g_resGfx.freeAll();
        g_resMeshes.freeAll();
    }
    // Runs the text; the texts of the error boxes it showed.
    std::vector<std::string> run(const std::string& text, bool succeeds = true)
    {
        // Catches the message boxes while the script runs, so that none waits for a user. Its
        // texts are copied out because it ends with this function.
        platform::ScopedQueuedMessageBox box;
        // Tests of failing loads pass false, and then a script that runs through counts as the
        // error.
        EXPECT_EQ(runScriptText(script, text.c_str()), succeeds) << text << ": " << script.getError();
        std::vector<std::string> shown;
        for (const auto& request : box.box.shown())
            shown.push_back(request.text);
        return shown;
    }

    platform::test::TempFolder folder;
    std::string previous;
    CScriptIG script;
    std::vector<std::vector<uint16_t>> threeSprites;
};

// The name a mesh file's texture list is registered under: the marker "tex", the file's path and
// the set's name, set apart by the byte 1. The literal is split before "bartex" because a hex
// escape takes in all hex digits that follow, and "\x01ba" would be read as one character.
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
    // The fourth call names a file that does not exist and still answers 1: "MyBar" is already
    // registered, so the file is never looked for.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1, 1, 1}));

    const auto* icons = dynamic_cast<CPureGfxList*>(g_resGfx.findResource("MyIcons"));
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->size(), 2u);
    const auto* bar = dynamic_cast<CMeshes*>(g_resMeshes.findResource("MyBar"));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->meshes.size(), 1u);
    // The last argument of loadG3D is a scale in percent: 150 turns x = 10 into 15, while 100
    // leaves the vertex of "MyPlain" at 10.
    EXPECT_FLOAT_EQ(bar->meshes[0]->vertices[1].x, 15.0f);
    EXPECT_STREQ(bar->meshes[0]->strTexture.getName(), kBarTextures);
    // Nobody loaded this list by name: loading the mesh set brought it in along with the meshes.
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
    // The script named only "MyBar"; its texture list became permanent with it. "MyPlain" was not
    // named and stays as it was.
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
        // A load that cannot read its file stops the script with an error, so run() is told to
        // expect failure, and exactly one box has to appear for each call.
        const std::vector<std::string> boxes = run(std::string("record(") + c.call + ");", false);
        ASSERT_EQ(boxes.size(), 1u) << c.call;
        // Only the beginning is compared, up to the length of the expected text, since the box may
        // go on after the dots.
        EXPECT_EQ(boxes[0].substr(0, std::string(c.box).size()), c.box);
    }
    // A sprite list stays registered under its name with what was read; a mesh set does not.
    EXPECT_NE(g_resGfx.findResource("A"), nullptr);
    EXPECT_EQ(g_resMeshes.findResource("D"), nullptr);

    // An unknown name for setResourcePermanent answers 0 after its box; the script goes on.
    scriptRecord().clear();
    // Unlike the failed loads above, this call does not stop the script: the 7 recorded after it
    // proves that the next command ran.
    const std::vector<std::string> boxes = run("record(gfx::setResourcePermanent(\"nothing\")); record(7);");
    ASSERT_EQ(boxes.size(), 1u);
    // 47 is the length of the expected text, up to and including the opening quote before the
    // resource's name.
    EXPECT_EQ(boxes[0].substr(0, 47), "funcSetResourcePermanent: can't find resource '");
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{0, 7}));
}

TEST_F(GfxFunctionsTest, TwoMeshFilesWithOneTextureSetNameGiveTwoTextureLists)
{
    EXPECT_TRUE(run("record(gfx::loadG3D(\"gfx\\\\mesh.g3d\", \"bar\", \"One\"));"
                    "record(gfx::loadG3D(\"gfx\\\\mesh2.g3d\", \"bar\", \"Two\"));")
                    .empty());
    // Differs from kBarTextures only in the file's path. With the set's name alone as the key, the
    // second mesh set would be given the textures of the first file.
    const char* const second = "\x01tex\x01gfx\\mesh2.g3d\x01"
                               "bartex";
    const CResource* first = g_resGfx.findResource(kBarTextures);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(g_resGfx.findResource(second), nullptr);
    EXPECT_NE(first, g_resGfx.findResource(second));
    const auto* two = dynamic_cast<CMeshes*>(g_resMeshes.findResource("Two"));
    ASSERT_NE(two, nullptr);
    EXPECT_STREQ(two->meshes[0]->strTexture.getName(), second);
}

TEST_F(GfxFunctionsTest, AFontLoadsItsGlyphsUpToTheShorterSequence)
{
    // Three glyphs, two index chunks: the third glyph is never read.
    std::vector<uint8_t> record;
    CChunkFile file;
    ASSERT_TRUE(file.open((folder.path() + "/gfx/short.fnt").c_str(), CChunkFile::kModeCreate));
    ASSERT_TRUE(file.addNamedChunk("[TGAs]") && file.addNamedSubChunk("[CharSet]"));
    for (int32_t i = 0; i < 3; ++i) {
        // Glyph i is i + 1 pixels wide, so the width tells which glyph landed under a character: 1
        // for 'a', 2 for 'b', and a 3 would betray the third.
        PureGfxPtr glyph(pureGfx_new(2, i + 1, 2));
        ASSERT_TRUE(CTGAUtilityChunkFile::encodeUncompressed(glyph.get(), record));
        // Going back to the parent makes the next "g" a sibling; without it each glyph would be
        // nested in the one before.
        ASSERT_TRUE(file.addNamedSubChunk("g") && file.writeChunkData(record.data(), int32_t(record.size())) &&
                    file.gotoParentChunk());
    }
    // One step up from [CharSet] to [TGAs], so that [ftIdx] stands beside the glyphs and not among
    // them.
    ASSERT_TRUE(file.gotoParentChunk() && file.addNamedSubChunk("[ftIdx]"));
    // Glyphs and codes are matched by position: the first code belongs to the first glyph. Each
    // code sits two levels deep, in "idx" within "i", hence the two steps back up.
    for (uint16_t code : {uint16_t('a'), uint16_t('b')})
        ASSERT_TRUE(file.addNamedSubChunk("i") && file.addNamedSubChunk("idx") && file.writeChunkUShort(code) &&
                    file.gotoParentChunk() && file.gotoParentChunk());
    ASSERT_TRUE(file.close());

    EXPECT_TRUE(run("record(gfx::loadFont(\"gfx\\\\short.fnt\", \"fnt_short\"));").empty());
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1}));
    const auto* list = dynamic_cast<CPureGfxList*>(g_resGfx.findResource("fnt_short"));
    ASSERT_NE(list, nullptr);
    // The list is indexed by character code, so it reaches to the highest code loaded: 'b' is 98,
    // which makes 99 slots.
    EXPECT_EQ(list->size(), size_t('b') + 1);
    EXPECT_EQ(list->getAt('a')->sWidth, 1);
    EXPECT_EQ(list->getAt('b')->sWidth, 2);

    // A file that is not there fails the call after the box; the list stays registered.
    const std::vector<std::string> boxes = run("gfx::loadFont(\"gfx\\\\none.fnt\", \"fnt_none\");", false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("funcLoadFont: error while loading font from file 'gfx\\none.fnt'...", 0), 0u) << boxes[0];
    EXPECT_NE(g_resGfx.findResource("fnt_none"), nullptr);
}

TEST_F(GfxFunctionsTest, SaveGfxWritesEverySpriteAsATgaFileNamedByItsIndex)
{
    // In portable mode the write root is the game folder, which is why the pictures are looked for
    // under folder.path(). The mode is global and is switched back further down.
    platform::setPortableMode(true);
    EXPECT_TRUE(run("gfx::loadGfx(\"gfx\\\\pack.gfx\", \"THREE\", \"Three\");"
                    "record(gfx::saveGfx(\"Three\", \"shots\\\\shot%02d.tga\"));")
                    .empty());
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1}));
    for (int32_t i = 0; i < 3; ++i) {
        const std::string path = folder.path() + "/shots/shot0" + std::to_string(i) + ".tga";
        FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr) << path;
        PureGfxPtr back(pureGfx_alloc());
        CTGAUtility tga;
        EXPECT_TRUE(tga.decodeFile(file, back.get(), 0, path.c_str()));
        std::fclose(file);
        std::vector<uint16_t> pixels = test::pixels16(back.get());
        // The top bit of a 16-bit pixel holds no colour, so it is masked out and only the 15
        // colour bits are compared.
        for (uint16_t& pixel : pixels)
            pixel &= 0x7FFF;
        EXPECT_EQ(pixels, threeSprites[size_t(i)]) << path;
    }
    // Three sprites have the indexes 0 to 2, so a fourth file would mean that the loop ran past
    // the end of the list.
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/shots/shot03.tga"));

    // Patterns the checked formatter refuses, or without the one number, write nothing; nor does an
    // unknown list. The call still answers 1.
    const char* const refused[] = {"bad%s.tga", "bad%d%d.tga", "bad%n.tga", "bad.tga", "bad%%.tga", "bad%f.tga"};
    for (const char* pattern : refused) {
        scriptRecord().clear();
        EXPECT_TRUE(run(std::string("record(gfx::saveGfx(\"Three\", \"") + pattern + "\"));").empty()) << pattern;
        EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1})) << pattern;
    }
    // Called directly because the script function answers 1 either way; the 0 here shows that
    // nothing was saved.
    EXPECT_EQ(GfxSaveSpriteList("Nothing", "x%d.tga"), 0);
    // A pattern that leaves the write root writes nothing either.
    EXPECT_EQ(GfxSaveSpriteList("Three", "../escape%d.tga"), 0);
    platform::setPortableMode(false);
    // Each refused pattern begins with "bad", so one look at the prefixes in the folder covers
    // them all.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("bad", 0), std::string::npos) << entry.path();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.path()).parent_path() / "escape0.tga"));
}

TEST_F(GfxFunctionsTest, TheGroupPointFunctionsAnswerWhetherTheMeshSetExists)
{
    struct Case {
        const char* function;
        const char* message;
    };
    // The name in the message does not always follow the script function's: gfx::setGroupSmokeDPs
    // reports itself as funcSetSmokePoints.
    const Case cases[] = {{"gfx::setGroupPivot", "funcSetGroupPivot"},
                          {"gfx::setGroupShotDPs", "funcSetGroupShotDPs"},
                          {"gfx::setGroupShotDPs_om1", "funcSetGroupShotDPs_om1"},
                          {"gfx::setGroupHitPoints", "funcSetGroupHitPoints"},
                          {"gfx::setGroupSmokeDPs", "funcSetSmokePoints"}};
    EXPECT_TRUE(run("gfx::loadG3D(\"gfx\\\\mesh.g3d\", \"plain\", \"Points\");").empty());
    for (const Case& c : cases) {
        scriptRecord().clear();
        const std::vector<std::string> boxes =
            run(std::string("record(") + c.function + "(\"Points\")); record(" + c.function + "(\"NoSuch\"));");
        // 1 for the set loaded above, 0 for the unknown one. The script runs on after the failure,
        // so both answers are recorded, and only the unknown name shows a box.
        EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 0})) << c.function;
        ASSERT_EQ(boxes.size(), 1u) << c.function;
        EXPECT_EQ(boxes[0].rfind(std::string(c.message) + ": can't find resource 'NoSuch'...", 0), 0u) << boxes[0];
    }
}

}  // namespace
}  // namespace zq
