// The script classes "illo" and "need": an illustration's speed, limits and window, its image and
// saved form; a need's members, its two lists with their methods and its saved form, and saved
// forms that claim more than they hold.
#include <gtest/gtest.h>

#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "platform/files/files.h"
#include "platform/tests/tempfolder.h"
#include "scriptif/classes/gameillos.h"
#include "scriptif/classes/scriptvarillo.h"
#include "scriptif/classes/scriptvarneed.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/tests/scriptrecorder.h"
#include "scriptif/tests/scriptunits.h"
#include "gfx/sprites/tgachunk.h"
#include "zqgen_lib/io/datastream.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace zq {
namespace {

// A w x h TGA of mid grey (nothing transparent) in the folder.
void writeImage(const std::string& path, int32_t w, int32_t h)
{
    // The sprite is only the source for the encoder; the tests later read the file, not this
    // object.
    PureGfxPtr sprite(pureGfx_new(3, w, h));
    std::fill(sprite->pData, sprite->pData + sprite->lSize, uint8_t(0x80));
    std::vector<uint8_t> tga;
    // In a helper a failed ASSERT returns from the helper only. The caller goes on without a file,
    // and the test then fails at its first load of the image.
    ASSERT_TRUE(pureGfx_encodeTGA(sprite.get(), tga));
    // Binary mode keeps the bytes as they are, where text mode on Windows would expand line feeds.
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
}

// Works in a temporary folder that is made the current directory, because the illos name their
// image by the relative path "big.tga", when loading as well as in the saved form.
class IlloTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeImage(folder.path() + "/big.tga", 256, 256);
        previous = platform::currentDirectory();
        platform::setCurrentDir(folder.path());
        scriptRecord().clear();
    }
    // Runs before the members are destroyed, so the folder is no longer the current directory when
    // it is cleaned up.
    void TearDown() override { platform::setCurrentDir(previous); }

    platform::test::TempFolder folder;
    std::string previous;
    CScriptIG script;
};

TEST_F(IlloTest, SpeedMovesTheExactOffsetAndTheMemberReadsItsTruncation)
{
    CScriptVarIllo illo;
    illo.setMemberValue(CScriptVarIllo::M_DXOFS, 100);
    illo.bTileable = true;
    illo.animate(16);
    // The speed counts per second and the time is in milliseconds: 100 * 16 / 1000 = 1.6. The
    // member gives the whole part, 1, while the exact offset keeps the fraction for the next step.
    EXPECT_FLOAT_EQ(illo.fXOfs, 1.6f);
    EXPECT_EQ(illo.getMemberValue(CScriptVarIllo::M_XOFS), 1);
    // Writing the offset restarts the exact offset there.
    illo.setMemberValue(CScriptVarIllo::M_XOFS, 10);
    // The 1.6 reached before is dropped, not added: the next step goes from 10 to 11.6.
    EXPECT_FLOAT_EQ(illo.fXOfs, 10.0f);
    illo.animate(16);
    EXPECT_FLOAT_EQ(illo.fXOfs, 11.6f);
    // A negative speed goes below zero: nothing clamps it there.
    illo.setMemberValue(CScriptVarIllo::M_DYOFS, -50);
    illo.animate(100);
    // -50 * 100 / 1000 = -5.
    EXPECT_EQ(illo.getMemberValue(CScriptVarIllo::M_YOFS), -5);
}

TEST_F(IlloTest, ANonTileableImageStopsAtItsEdgeAndATileableOneGoesOn)
{
    for (const bool tileable : {false, true}) {
        CScriptVarIllo illo;
        ASSERT_TRUE(illo.loadImage("big.tga", false));
        EXPECT_EQ(illo.sW, 256);
        EXPECT_EQ(illo.sH, 256);
        // The window is narrowed after the load, since loading sets it to the full size of the
        // image. That leaves 256 - 200 = 56 pixels to scroll.
        illo.sW = 200;
        illo.sDxOfs = 1000;
        illo.bTileable = tileable;
        int32_t highest = 0;
        // Each step moves 1000 * 16 / 1000 = 16 pixels, 1600 in all. The fixed image goes 16, 32,
        // 48 and then stops at 56; the tileable one must pass 1000. The highest offset is kept
        // because a tileable offset may wrap on the way.
        for (int i = 0; i < 100; ++i) {
            illo.animate(16);
            highest = std::max<int32_t>(highest, illo.sXOfs);
        }
        if (tileable)
            EXPECT_GT(highest, 1000);
        else
            EXPECT_EQ(highest, 56);
    }
}

TEST_F(IlloTest, ScriptsLoadCopyAndUnloadAnIllo)
{
    ASSERT_TRUE(runScriptText(script, "illo a; illo b; record(a.load(\"big.tga\")); record(a.sW); a.sDxOfs = 7;"
                                      "a.bVisible = 5; b = a; record(b.sW); record(b.sDxOfs); record(b.bVisible);"
                                      "record(a.unload()); record(a.sW); record(b.sH); record(a.lColor);"
                                      "record(a.load(\"missing.tga\")); record(a.load(\"..\\\\big.tga\"));"))
        << script.getError();
    // Loading answers 1 and sets the width to 256. The copy b has 256, the speed 7 and a
    // visibility of 1, as the 5 is kept as yes or no. After a.unload() the width of a is 0, but b
    // still has its height of 256. The colour then reads -1, and both loads that find no image
    // answer 0 without ending the script.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 256, 256, 7, 1, 1, 0, 256, -1, 0, 0}));
}

TEST_F(IlloTest, TheSavedFormLoadsTheImageAgainAndRegistersOnce)
{
    CScriptVarIllo illo;
    ASSERT_TRUE(illo.loadImage("big.tga", false));
    illo.sX = 3;
    illo.sW = 100;
    illo.sDxOfs = 12;
    illo.fXOfs = 4.5f;
    illo.bVisible = true;
    illo.lColor = 0x11223344;
    _datastream stream(64);
    ASSERT_TRUE(illo.save(stream));
    // 44 bytes in all, where the 7 is the length of "big.tga". The pixels are not part of it, so
    // loading needs the image file to be there again.
    EXPECT_EQ(stream.getSize(), 10 * 2 + 8 + 2 + 4 + 2 + 7 + 1);

    gameIllos().clear();
    CScriptVarIllo loaded;
    // Cleared a second time after the illo was constructed, so that the one entry counted below
    // can only come from load().
    gameIllos().clear();
    _datastream in(stream.getData(), stream.getSize());
    ASSERT_TRUE(loaded.load(in));
    EXPECT_EQ(std::count(gameIllos().begin(), gameIllos().end(), &loaded), 1);
    EXPECT_EQ(loaded.sX, 3);
    EXPECT_EQ(loaded.sW, 100);
    EXPECT_EQ(loaded.sDxOfs, 12);
    EXPECT_FLOAT_EQ(loaded.fXOfs, 4.5f);
    EXPECT_TRUE(loaded.bVisible);
    EXPECT_EQ(loaded.lColor, 0x11223344);
    EXPECT_EQ(loaded.path(), "big.tga");
    ASSERT_NE(loaded.image(), nullptr);
    EXPECT_EQ(loaded.imageWidth(), 256);

    // Cut short anywhere, the form is refused and the illo stays empty.
    for (int32_t size = 0; size < stream.getSize() - 1; size += 5) {
        // With 44 bytes the loop cuts at 0, 5, 10 and so on up to 40, so the form breaks off in
        // the numbers as well as in the path.
        _datastream cut(stream.getData(), size);
        CScriptVarIllo broken;
        EXPECT_FALSE(broken.load(cut)) << size;
        EXPECT_EQ(broken.image(), nullptr) << size;
    }
    // The list holds addresses of illos, and those of this test are local, so it is left empty.
    gameIllos().clear();
}

// Needs that refer to real objects: the fixture builds a small world with one unit type and gives
// its script the command "unit", which reaches the objects made by create().
class NeedTest : public test::ObjectWorldTest {
protected:
    static constexpr int16_t kUnit = 2;

    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        test::TypeTable().set(kUnit, 1, {100}).load();
        world().setUpPools();
        world().createSectorGrids(4096, 4096);
        scriptTestUnits().clear();
        scriptRecord().clear();
        script.commands.add("unit", cmdScriptTestUnit, false);
    }
    void TearDown() override
    {
        // The list holds plain pointers into the world, so it is emptied before the base class
        // takes the world down.
        scriptTestUnits().clear();
        ObjectWorldTest::TearDown();
    }
    // The order of the calls sets the index in scripts: the first object is unit(0), the second
    // unit(1). A failed creation is entered as well, so the tests check the returned pointers
    // before they run a script.
    _OBJECT* create()
    {
        _OBJECT* object = createMainObject(world(), 1, kUnit, 300, 400);
        scriptTestUnits().push_back(object);
        return object;
    }

    CScriptIG script;
};

TEST_F(NeedTest, ReturnedObjectsReadZeroOnceDeadAndTheFactoryReadsZeroWhenNone)
{
    _OBJECT* first = create();
    _OBJECT* second = create();
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(runScriptText(script, "need n; array.object a; a.add(unit(0)); a.add(unit(1)); n.setRetObjects(a);"
                                      "n.oFactory = unit(1); record(n.oFactory == unit(1)); n.oFactory = 0;"
                                      "record(n.oFactory); n.lType = 9; record(n.lType);"))
        << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 0, 9}));

    // The second object goes; its place reads 0.
    deleteObject(world(), second->sObjNr, &world().mainUsed, &world().mainFree);
    scriptRecord().clear();
    ASSERT_TRUE(runScriptText(script, "need n; array.object a; a.add(unit(0)); a.add(unit(1)); n.setRetObjects(a);"
                                      "array.object b; b.add(unit(0)); n.getRetObjects(b); record(b.size);"
                                      "record(b[0] == unit(0)); record(b[1]);"))
        << script.getError();
    // b starts with one entry and ends with two, so getRetObjects replaces the content instead of
    // appending to it. The deleted object still counts and keeps its place, which reads 0.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{2, 1, 0}));
}

TEST_F(NeedTest, ANeedWithTwoObjectsAndThreeUnitsSurvivesSaveAndLoad)
{
    _OBJECT* first = create();
    _OBJECT* second = create();
    ASSERT_TRUE(first && second);
    CScriptVarNeed need;
    need.lType = 4;
    need.lNeedId = 77;
    need.lOrderedUnits = 3;
    setRefFromObject(need.factoryRef, first);
    need.retObjects.resize(2);
    setRefFromObject(need.retObjects[0], first);
    setRefFromObject(need.retObjects[1], second);
    need.units = {10, 11, 12};
    _datastream stream(64);
    ASSERT_TRUE(need.save(stream));
    // 84 bytes: 40 for ten numbers, 8 for the factory reference, a count of 4 with two references
    // of 8 each, and a count of 4 with three units of 4 each.
    EXPECT_EQ(stream.getSize(), 40 + 8 + 4 + 2 * 8 + 4 + 3 * 4);

    CScriptVarNeed loaded;
    // Filled beforehand so that the check of the units below also shows that load() replaces the
    // old list.
    loaded.units = {99};
    _datastream in(stream.getData(), stream.getSize());
    ASSERT_TRUE(loaded.load(in));
    EXPECT_EQ(loaded.lType, 4);
    EXPECT_EQ(loaded.lNeedId, 77);
    EXPECT_EQ(loaded.lOrderedUnits, 3);
    EXPECT_EQ(loaded.factoryRef.sObjNr, first->sObjNr);
    EXPECT_EQ(loaded.factoryRef.lUniqueId, first->lUniqueId);
    ASSERT_EQ(loaded.retObjects.size(), 2u);
    EXPECT_EQ(loaded.retObjects[1].sObjNr, second->sObjNr);
    EXPECT_EQ(loaded.retObjects[1].lUniqueId, second->lUniqueId);
    EXPECT_EQ(loaded.units, (std::vector<int32_t>{10, 11, 12}));
    // The padding of a stored reference is zero.
    EXPECT_EQ(stream.getData()[40 + 2], 0);
    EXPECT_EQ(stream.getData()[40 + 3], 0);
}

TEST_F(NeedTest, CountsBeyondTheSavedBytesAreRefused)
{
    struct Case {
        int32_t objects;
        int32_t units;
    };
    // Negative counts, huge ones and one that is just too large. For 0x7FFFFFFF units a size of
    // count * 4 would wrap to -4 in 32 bits and pass a plain comparison with the bytes left.
    const Case cases[] = {{1000000, 0}, {-1, 0}, {0, 0x7FFFFFFF}, {0, -5}, {3, 0}};
    for (const Case& c : cases) {
        _datastream stream(64);
        // Ten numbers and an eight-byte factory reference make a valid beginning, so that only the
        // counts can be the reason for a refusal.
        for (int i = 0; i < 10; ++i)
            stream << int32_t(i);
        stream << int16_t(-1) << uint16_t(0) << int32_t(-1) << c.objects;
        // Two references at most, whatever the count says.
        for (int i = 0; i < std::min(c.objects, 2); ++i)
            stream << int16_t(1) << uint16_t(0) << int32_t(5);
        // With 3 objects claimed, the two references and these eight bytes make exactly the 24
        // bytes that three references need. The claim fits, but nothing is left for the count of
        // units, so the load must fail there.
        stream << c.units << int32_t(1);
        CScriptVarNeed need;
        _datastream in(stream.getData(), stream.getSize());
        EXPECT_FALSE(need.load(in)) << c.objects << " " << c.units;
        // A refused load must leave both lists empty, even if the first of them could have been
        // read.
        EXPECT_TRUE(need.retObjects.empty());
        EXPECT_TRUE(need.units.empty());
    }
}

}  // namespace
}  // namespace zq
