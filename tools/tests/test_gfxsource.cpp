// Tests of the graphics generator of the sample folder, and of the sample folder's graphics as the
// build writes them: every pack, list and sprite list loads without a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gfx/packs/gfxlist.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/tests/spritetest.h"
#include "platform/tests/tempfolder.h"
#include "tools/gfxsource.h"
#include "zqgen_lib/io/chunkfile.h"

namespace zq {
namespace {

// Makes a folder the working folder while it lives.
class WorkingFolder {
public:
    // The member initialiser reads the old folder before the body changes it; done the other way
    // round, the destructor would "return" to the new folder. The std::filesystem call throws when
    // the folder does not exist, and the working folder then stays as it was.
    explicit WorkingFolder(const std::filesystem::path& folder) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    // The working folder belongs to the whole process, so two of these objects must end in the
    // reverse order of their making, as nested scopes do.
    ~WorkingFolder() { std::filesystem::current_path(m_previous); }
    // A copy would put the old folder back as soon as the first of the two objects ends, while the
    // other is still in use.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

// Gives the names in file order and keeps duplicates; a file that does not open gives an empty
// list. For "[ONE]" the bracket is found at 4, so substr(1, 3) yields "ONE". Only a bracket in the
// first column counts, and "[]" is passed over by the size check.
std::vector<std::string> sectionNames(const std::filesystem::path& ini)
{
    std::ifstream in(ini);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (line.size() > 2 && line[0] == '[')
            names.push_back(line.substr(1, line.find(']') - 1));
    return names;
}

// Reads the picture as rows of three bytes per pixel without padding: in a sprite 8 wide, pixel
// (2, 2) starts at byte (2 * 8 + 2) * 3 = 54. Nothing checks the range, so x and y must lie inside
// the picture. The pointer goes into the sprite's own data and must not outlive it.
const uint8_t* rgbAt(const PUREGFX* sprite, int32_t x, int32_t y)
{
    return sprite->pData + (y * sprite->sWidth + x) * 3;
}

TEST(GfxSource, ShapesHaveFillOutlineAndATransparentMargin)
{
    PureGfxPtr box(CGfxSource::paintShape(8, 6, "box", 0x102030, 0xF0E0D0, 90));
    // Black stands for transparent here. Each check compares the first byte only, which is red:
    // 0xF0 of 0xF0E0D0 for the outline, 0x10 of 0x102030 for the fill.
    EXPECT_EQ(rgbAt(box.get(), 0, 0)[0], 0);
    EXPECT_EQ(rgbAt(box.get(), 1, 1)[0], 0xF0) << "outline";
    EXPECT_EQ(rgbAt(box.get(), 2, 2)[0], 0x10) << "fill";
    EXPECT_EQ(rgbAt(box.get(), 5, 2)[0], 0xF0) << "direction mark to the right";
    PureGfxPtr circle(CGfxSource::paintShape(16, 16, "circle", 0x102030, 0xF0E0D0, 0));
    // The box has its outline at this same point (1, 1); the circle must leave it empty.
    EXPECT_EQ(rgbAt(circle.get(), 1, 1)[0], 0) << "corners stay transparent";
    PureGfxPtr shadow(CGfxSource::paintShadow(8, 8, "box"));
    // A shadow picture is not black outside its shape: the corner holds the light value 0xC0 and
    // the middle the darker 0x40.
    EXPECT_EQ(rgbAt(shadow.get(), 0, 0)[0], 0xC0);
    EXPECT_EQ(rgbAt(shadow.get(), 4, 4)[0], 0x40);
}

// Packs the pixel the way paintShape takes its colours, so bytes 10 20 30 (hex) become 0x102030
// and a whole pixel can be compared with a colour constant at once.
uint32_t rgbOf(const PUREGFX* sprite, int32_t x, int32_t y)
{
    const uint8_t* p = rgbAt(sprite, x, y);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// The silhouettes turn with their frame: the tank's barrel (a dark detail) points up at 0 degrees
// and to the right at 90; its hull keeps the fill, its turret (the party region) is dark in the body
// picture and the only thing the party picture paints; the solid picture fills the whole outline in
// one colour.
TEST(GfxSource, SilhouettesTurnAndSplitIntoBodyPartyAndSolidPictures)
{
    const uint32_t fill = 0x8C98A8, outline = 0xE8ECF4;
    // One channel is enough to tell dark parts from light ones. The fill 0x8C98A8 has green 0x98,
    // which lies inside the hull's range 0x80 to 0xB8 below.
    const auto green = [](uint32_t rgb) { return int32_t((rgb >> 8) & 0xFF); };
    PureGfxPtr up(CGfxSource::paintShape(48, 48, "tank", fill, outline, 0));
    PureGfxPtr right(CGfxSource::paintShape(48, 48, "tank", fill, outline, 90));
    PureGfxPtr party(CGfxSource::paintShape(48, 48, "tank-party", 0xE0E0E0, 0xFFFFFF, 0));
    PureGfxPtr solid(CGfxSource::paintShape(48, 48, "tank-solid", 0x404040, 0x404040, 0));
    struct Case {
        const char* what;
        // Borrowed from the PureGfxPtr variables above, which have to outlive the table.
        const PUREGFX* picture;
        int32_t x, y;
        int32_t lowGreen, highGreen;  // the green channel's range (0 0: transparent)
    };
    // The picture's centre is (24, 24). The barrel is probed at (24, 5), 19 pixels above it;
    // turned by 90 degrees the same spot lies 19 pixels to the right, at (43, 24). Hull and turret
    // are probed at the same two points in the body, party and solid pictures, so the rows show
    // which picture paints which part.
    const Case cases[] = {
        {"the margin", up.get(), 23, 0, 0, 0},
        {"the barrel above the centre", up.get(), 24, 5, 0x30, 0x70},
        {"the hull", up.get(), 14, 34, 0x80, 0xB8},
        {"the turret, dark", up.get(), 24, 24, 0x10, 0x30},
        {"turned: the barrel right of the centre", right.get(), 43, 24, 0x30, 0x70},
        {"turned: nothing above the hull", right.get(), 24, 2, 0, 0},
        {"the party picture's turret", party.get(), 24, 24, 0xC0, 0xFF},
        {"the party picture leaves the hull", party.get(), 14, 34, 0, 0},
        {"the solid picture's hull", solid.get(), 14, 34, 0x40, 0x40},
        {"the solid picture's turret", solid.get(), 24, 24, 0x40, 0x40},
    };
    for (const Case& c : cases) {
        const int32_t g = green(rgbOf(c.picture, c.x, c.y));
        EXPECT_GE(g, c.lowGreen) << c.what;
        EXPECT_LE(g, c.highGreen) << c.what;
        // A green value of 0 does not prove transparency, since 0x400000 has it too, so these rows
        // compare the whole pixel with black.
        if (c.highGreen == 0) {
            EXPECT_EQ(rgbOf(c.picture, c.x, c.y), 0u) << c.what;
        }
    }
}

// Every kind of the first race is told apart by its outline alone: no two silhouettes of the sample
// graphics cover the same pixels of a 48 x 48 picture.
TEST(GfxSource, EverySilhouetteHasItsOwnOutline)
{
    // The order matters for the messages below: each kind adds exactly one mask, so masks[i]
    // belongs to kinds[i].
    const char* kinds[] = {"bot", "harvester", "transporter", "artillery", "trooper", "tank", "gunship",
                           "hall", "station", "silo", "depot", "pylon", "transmitter", "wall"};
    std::vector<std::vector<bool>> masks;
    for (const char* kind : kinds) {
        // The solid picture has one colour for fill and outline, so the mask depends on the
        // silhouette and not on details inside it.
        PureGfxPtr picture(CGfxSource::paintShape(48, 48, std::string(kind) + "-solid", 0x404040, 0x404040, 0));
        std::vector<bool> mask;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 48; ++x)
                mask.push_back(rgbOf(picture.get(), x, y) != 0);
        // An empty picture would also differ from all the others, so a minimum of painted pixels
        // is asked for: more than 100 of the 48 * 48 = 2304.
        EXPECT_GT(std::count(mask.begin(), mask.end(), true), 100) << kind;
        // Compares with the earlier masks only, before the new one is added; that covers each pair
        // once, 14 * 13 / 2 = 91 in all, and never a mask with itself.
        for (size_t i = 0; i < masks.size(); ++i)
            EXPECT_NE(masks[i], mask) << kinds[i] << " and " << kind;
        masks.push_back(mask);
    }
}

// The thin stripe of the link lines' band: light down the middle, grey at its edges, nothing beside.
TEST(GfxSource, TheStripeIsAThinBandDownTheMiddle)
{
    PureGfxPtr band(CGfxSource::paintShape(256, 256, "stripe", 0xE0E0E0, 0x707070, 0));
    // Three columns of one row, going left from the middle: 127 is light, 120 is the grey edge,
    // 100 is already outside the band. The colours match exactly, without the shading the tank's
    // ranges allow for.
    EXPECT_EQ(rgbOf(band.get(), 127, 100), 0xE0E0E0u);
    EXPECT_EQ(rgbOf(band.get(), 120, 100), 0x707070u);
    EXPECT_EQ(rgbOf(band.get(), 100, 100), 0u);
    // Same column as the light middle above, but in the top row, so only the margin can make it
    // black.
    EXPECT_EQ(rgbOf(band.get(), 127, 0), 0u) << "a pixel of margin";
}

// An icon: the plate with its outline, the figure centred on it with its party region in the
// plate's outline colour.
TEST(GfxSource, IconsPutTheFigureOnAPlate)
{
    // A 56 x 56 figure centred on 128 x 64 starts at x = (128 - 56) / 2 = 36 and y = (64 - 56) / 2
    // = 4. The probe at (10, 32) is therefore left of the figure and shows the bare plate, while
    // (62, 32) falls on the turret next to the centre (64, 32).
    PureGfxPtr icon(CGfxSource::paintIcon(128, 64, 0x284878, 0xA0C0F0, 56, 56, 90, "tank"));
    EXPECT_EQ(rgbOf(icon.get(), 1, 1), 0xA0C0F0u) << "the plate's outline";
    EXPECT_EQ(rgbOf(icon.get(), 10, 32), 0x284878u) << "the plate";
    const uint32_t turret = rgbOf(icon.get(), 62, 32);
    // Light may raise a channel but not lower it, so each one is compared on its own: red at least
    // 0xA0, green at least 0xC0, blue at least 0xF0.
    for (const int shift : {16, 8, 0})  // the outline colour, lit
        EXPECT_GE((turret >> shift) & 0xFF, (0xA0C0F0u >> shift) & 0xFF) << "the turret in the outline colour";
    platform::test::TempFolder folder;
    CGfxSource source;
    ASSERT_TRUE(source.generateText("icons ui.gfx ICONS 128 64 284878 A0C0F0 56 56 90 tank bot\n", folder.path()))
        << source.error();
    EXPECT_FALSE(source.generateText("icons ui.gfx ICONS 128 64 284878 A0C0F0 56 56 90 star\n", folder.path()));
    EXPECT_EQ(source.error(), "graphics source line 1: unknown icon silhouette 'star'");
}

TEST(GfxSource, GeneratesPacksListsAndSpriteLists)
{
    platform::test::TempFolder folder;
    CGfxSource source;
    // Covers a comment line, a pack with its frames, a section with two loads parted by "block",
    // and a sprite list. It is an assertion because the checks below read the files this call
    // writes.
    ASSERT_TRUE(source.generateText("# test\n"
                                    "pack T.MTU\n"
                                    "frames T 2 8 8 box 204080 FFFFFF\n"
                                    "section ONE\n"
                                    "load T.MTU T 1 2 ANIM_TANK+0 GROUNDSHADOW 0 0 | ANIMNR:1,1\n"
                                    "block\n"
                                    "load T.MTU T 1 1 ANIM_TANK+5 NO_SHADOW\n"
                                    "sprites ui.gfx LIST 3 8 8 circle 808080 FFFFFF\n",
                                    folder.path()))
        << source.error();
    std::ifstream ini(std::filesystem::path(folder.path()) / "DynGFX.ini");
    std::stringstream text;
    text << ini.rdbuf();
    // One search string with its line breaks checks content and order together. The part after "|"
    // becomes the Data line with the number of its Load line, and "block" moves the next load on
    // to number 20 instead of 2.
    EXPECT_NE(text.str().find("[ONE]\nLoad1=T.MTU T 1 2 ANIM_TANK+0 GROUNDSHADOW 0 0\nData1=ANIMNR:1,1\nLoad20=T.MTU"),
              std::string::npos)
        << text.str();
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder.path()) / "gfx" / "T.MTU"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder.path()) / "gfx" / "ui.gfx"));
}

TEST(GfxSource, BadLinesNameTheirLine)
{
    platform::test::TempFolder folder;
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"frames T 1 8 8 box 204080 FFFFFF\n", "graphics source line 1: frames before the first pack"},
        {"pack P\nframes T 1 8 8 star 204080 FFFFFF\n", "graphics source line 2: bad frame count, size or shape"},
        {"pack P\nframes T 1 8 8 box 000000 FFFFFF\n", "graphics source line 2: bad colour (RRGGBB, not black)"},
        {"load X\n", "graphics source line 1: load before the first section"},
        {"paint\n", "graphics source line 1: unknown line 'paint'"},
    };
    for (const Case& c : cases) {
        // A new source for each case, so the message compared can only come from this text.
        CGfxSource source;
        EXPECT_FALSE(source.generateText(c.text, folder.path()));
        EXPECT_EQ(source.error(), c.error);
    }
}

TEST(SampleGraphics, EverySectionPackAndSpriteListLoadsWithoutAWarning)
{
    const std::filesystem::path data = std::filesystem::path(ZQ_BINARY_DIR) / "data";
    // Has to come before the folder change, which would throw on a missing folder.
    ASSERT_TRUE(std::filesystem::exists(data / "DynGFX.ini")) << "the build writes the sample folder";
    // The loaders below are given relative paths such as gfx\interface.gfx, which resolve against
    // the data folder only while this object lives.
    WorkingFolder working(data);
    // Starts before the first load, so that the search at the end of the test sees the messages of
    // them all.
    test::LogCapture log;
    const std::vector<std::string> sections = sectionNames(data / "DynGFX.ini");
    // Compares names and order, so a section added to or moved in the sample's source has to be
    // changed here too.
    EXPECT_EQ(sections, (std::vector<std::string>{"GROUP_HU_BUILDBOT", "GROUP_HU_HAR", "GROUP_HU_EXTRACTOR",
                                                  "STANDARD_GFX", "DEBUG_GFX", "STANDARD_GFX_3D"}));
    CGfxList list;
    for (const std::string& section : sections)
        LoadGFXList(list, section.c_str());
    EXPECT_EQ(list.packs.size(), 7u);  // STANDARD_GFX holds the glyph sets' pack STD_CHARS too
    auto tables = std::make_unique<AnimTables>();
    LoadGFXPacks(list, *tables, GfxPackSettings());
    // Gives the table index where a named animation starts; its frames follow at base + i. The
    // names are those used in the load lines, such as ANIM_TANK+0.
    const int32_t bots = gfxAnimBase("ANIM_BOTS"), tanks = gfxAnimBase("ANIM_TANK"), houses = gfxAnimBase("ANIM_BUILDINGS");
    for (int32_t i = 0; i < 8; ++i) {
        ASSERT_NE(tables->sprites[bots + i], nullptr) << i;
        EXPECT_NE(tables->shadows[bots + i], nullptr) << i;
        // An assertion, because the next line reads through this pointer.
        ASSERT_NE(tables->sprites[tanks + i], nullptr) << i;
        // Masking and comparing with the flag itself also holds if the constant has more than one
        // bit.
        EXPECT_EQ(tables->sprites[tanks + i]->usFlags & PGA_COMPRESSED, PGA_COMPRESSED);
    }
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_NE(tables->sprites[houses + i], nullptr) << i;
        EXPECT_NE(tables->shadows[houses + i], nullptr) << i;
    }
    CChunkFile file;
    ASSERT_TRUE(file.open("gfx\\interface.gfx", CChunkFile::kModeRead));
    for (const char* name : {"GUI_border", "GUI_sgmisc", "GUI_sgat"}) {
        CPureGfxList sprites;
        EXPECT_TRUE(loadTGAs(file, sprites, name, true)) << name;
        EXPECT_GE(sprites.size(), 4u) << name;
    }
    CPureGfxList attributeIcons;
    EXPECT_TRUE(loadTGAs(file, attributeIcons, "GUI_Leic", true));
    EXPECT_EQ(attributeIcons.size(), 27u) << "one icon for every attribute mark";
    // The command menu's icon sets: command items take the size of the first unit icon, research
    // items that of the first research icon; the rocket item shows the silos with icons 15 and 16; the
    // first race has nine building icons.
    struct IconSet {
        const char* name;
        size_t count;
        int16_t width, height;
    };
    // The count must match exactly, but the size is checked on the first sprite only. GUI_HU_Icons
    // has 17 sprites, indexes 0 to 16, whose last two are smaller and are checked on their own
    // below.
    for (const IconSet& set : {IconSet{"GUI_HU_Icons", 17, 128, 64}, IconSet{"GUI_HB_Icons", 9, 128, 64},
                               IconSet{"GUI_AU_Icons", 8, 128, 64}, IconSet{"GUI_AB_Icons", 8, 128, 64},
                               IconSet{"GUI_CU_Icons", 8, 128, 64}, IconSet{"GUI_CB_Icons", 8, 128, 64},
                               IconSet{"GUI_HUp_Icons", 8, 64, 64}, IconSet{"GUI_AUp_Icons", 8, 64, 64},
                               IconSet{"GUI_CUp_Icons", 8, 64, 64}, IconSet{"GUI_PR_Icons", 8, 128, 64},
                               IconSet{"GUI_sgef", 8, 16, 16}, IconSet{"GUI_MMapResource", 2, 18, 18},
                               IconSet{"GUI_SmallIcons", 2, 20, 20}, IconSet{"GUI_OMenuItems", 4, 64, 64}}) {
        CPureGfxList sprites;
        ASSERT_TRUE(loadTGAs(file, sprites, set.name, true)) << set.name;
        // Stops the test on a wrong count, so getAt(0) below has a sprite to return.
        ASSERT_EQ(sprites.size(), set.count) << set.name;
        EXPECT_EQ(sprites.getAt(0)->sWidth, set.width) << set.name;
        EXPECT_EQ(sprites.getAt(0)->sHeight, set.height) << set.name;
    }
    CPureGfxList unitIcons;
    ASSERT_TRUE(loadTGAs(file, unitIcons, "GUI_HU_Icons", true));
    // Indexes 15 and 16 exist because the loop above has asserted 17 sprites in this set.
    EXPECT_EQ(unitIcons.getAt(15)->sWidth, 16);
    EXPECT_EQ(unitIcons.getAt(16)->sWidth, 16);
    CChunkFile units;
    ASSERT_TRUE(units.open("gfx\\hu_units.gfx", CChunkFile::kModeRead));
    for (const char* name : {"BOT_MOVE", "BOT_WORK", "HAR_MOVE", "TRANS_MOVE"}) {
        CPureGfxList sprites;
        EXPECT_TRUE(loadTGAs(units, sprites, name, false)) << name;
        EXPECT_GE(sprites.size(), 4u) << name;
    }
    // Stands after the last load so that it covers them all. "[W" is left open and so matches any
    // tag that begins with W; the whole log is printed on failure.
    EXPECT_EQ(test::LogCapture::text().find("[E]"), std::string::npos) << test::LogCapture::text();
    EXPECT_EQ(test::LogCapture::text().find("[W"), std::string::npos) << test::LogCapture::text();
    // Comes last, since the checks above read sprites through the tables.
    tables->freeAll();
}

}  // namespace
}  // namespace zq
