// Level set-up and teardown: sector grids for a map, starting-resources texts, level settings,
// the compaction of the animation tables and leaving a game.
#include "app/typedata/animtables.h"
#include "app/frame/gametick.h"
#include "app/level/leavegame.h"
#include "app/level/levelresources.h"
#include "app/level/levelsettings.h"
#include "app/level/levelstart.h"
#include "app/world/sectorgrids.h"
#include "app/startup/startupservices.h"
#include "app/tests/apptestfolder.h"
#include "behaviour/party/party.h"
#include "behaviour/economy/resnetworks.h"
#include "app/frame/mainloop.h"
#include "gfx/sprites/puregfx.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/fonts/standardfonts.h"
#include "map/level/levelcalls.h"
#include "movement/routeserver.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "zqgen_lib/resources/resstring.h"
#include "map/missions/triggers.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/tests/capturelog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace zq;
using zq::test::CapturedLog;

namespace {

// Collects pointers to the grid members themselves, so the list stays usable after
// CreateSectorGrids rebuilds their cells. The psectors array comes first, followed by the five
// single grids.
std::vector<CSectors*> allGrids(CObjectWorld& world)
{
    std::vector<CSectors*> grids;
    for (CPartyObjectSectors& grid : world.psectors)
        grids.push_back(&grid);
    for (CSectors* grid : std::initializer_list<CSectors*>{&world.tsectors, &world.ssectors, &world.osectors,
                                                          &world.pbsectors, &world.osectorsLastPos})
        grids.push_back(grid);
    return grids;
}

TEST(SectorGrids, MapSizeGivesCellsInEveryGridAndASecondCallReplacesThem)
{
    auto world = std::make_unique<CObjectWorld>();
    // A cell is 256 wide and each side gets size / 256 + 1 cells: 512 / 256 + 1 = 3 columns and
    // 300 / 256 + 1 = 2 rows, which makes 6 cells. A side that divides evenly therefore still gets
    // one further cell.
    CreateSectorGrids(*world, 512, 300);
    const std::vector<CSectors*> grids = allGrids(*world);
    // 9 grids in psectors plus the 5 single ones. A grid added to the world but not to allGrids
    // would escape the checks below.
    ASSERT_EQ(grids.size(), 14u);
    for (CSectors* grid : grids) {
        EXPECT_EQ(grid->columns(), 3);
        EXPECT_EQ(grid->rows(), 2);
        EXPECT_EQ(grid->cellWidth(), 256);
        ASSERT_EQ(grid->cells().size(), 6u);
    }
    // The casts tell the two cell kinds apart: both osectors grids hold COpsIdSector cells, while
    // psectors and pbsectors hold CObjectSector cells. (2, 1) is the last column and row of the 3
    // x 2 grid.
    EXPECT_NE(dynamic_cast<COpsIdSector*>(world->osectors.getCellAt(2, 1)), nullptr);
    EXPECT_NE(dynamic_cast<COpsIdSector*>(world->osectorsLastPos.getCellAt(0, 0)), nullptr);
    EXPECT_NE(dynamic_cast<CObjectSector*>(world->psectors[8].getCellAt(2, 1)), nullptr);
    EXPECT_NE(dynamic_cast<CObjectSector*>(world->pbsectors.getCellAt(1, 1)), nullptr);

    // The second size changes both counts: 1024 / 256 + 1 = 5 columns and 255 / 256 + 1 = 1 row.
    // Exactly 5 cells must remain, so the 6 old ones may not be kept or appended to.
    CreateSectorGrids(*world, 1024, 255);
    for (CSectors* grid : grids) {
        EXPECT_EQ(grid->columns(), 5);
        EXPECT_EQ(grid->rows(), 1);
        EXPECT_EQ(grid->cells().size(), 5u);
    }
}

TEST(SectorGrids, NoMapSizeMakesNoGrid)
{
    auto world = std::make_unique<CObjectWorld>();
    // Builds the grids first, so that the call with width 0 has something to remove. A call that
    // merely returned early on a zero size would leave them built and fail here.
    CreateSectorGrids(*world, 512, 512);
    CreateSectorGrids(*world, 0, 512);
    for (CSectors* grid : allGrids(*world)) {
        EXPECT_FALSE(grid->built());
        EXPECT_TRUE(grid->cells().empty());
    }
    // A negative height counts as no size too, and the grids stay unbuilt.
    CreateSectorGrids(*world, 512, -1);
    EXPECT_FALSE(world->psectors[0].built());
}

TEST(SectorGrids, FactoriesMakeTheirCellKinds)
{
    // Both factories take the column first and then the row, and return the cell through the base
    // type. The caller owns it.
    const std::unique_ptr<CSector> object = NewObjectSector(4, 7);
    const std::unique_ptr<CSector> opsId = NewOpsIdSector(4, 7);
    ASSERT_NE(dynamic_cast<CObjectSector*>(object.get()), nullptr);
    auto* cell = dynamic_cast<COpsIdSector*>(opsId.get());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->column(), 4);
    EXPECT_EQ(cell->row(), 7);
    EXPECT_TRUE(cell->entries().empty());
}

// Networks of their own: one per party 1 to 8 (numbers 0 to 7) with an empty stock.
class TestNetworks {
public:
    // Fills the networks before registering them. The registered pointer addresses m_networks
    // inside this object, so the object has to outlive every use of the global networks.
    TestNetworks()
    {
        for (int16_t party = 1; party <= 8; ++party) {
            auto network = std::make_unique<CResNetwork>();
            network->sNr = int16_t(party - 1);
            network->sParty = party;
            m_networks.place(std::move(network));
        }
        setResNetworks(&m_networks);
    }
    // Unregisters in the destructor body, which runs before m_networks is destroyed, so the global
    // pointer never refers to dead networks. It sets null and does not restore networks registered
    // earlier.
    ~TestNetworks() { setResNetworks(nullptr); }
    // A copy would unregister the networks on its own destruction while the first object is still
    // in use.
    TestNetworks(const TestNetworks&) = delete;
    TestNetworks& operator=(const TestNetworks&) = delete;
    // Valid for parties 1 to 8 only: the party number is turned into the network number (party 3
    // is network 2) and the result is dereferenced without a check.
    _PRICE stock(int16_t party) const { return m_networks.network(party - 1)->stock; }
    bool allEmpty() const
    {
        for (int16_t party = 1; party <= 8; ++party)
            if (!_PRICE::isZero(stock(party)))
                return false;
        return true;
    }

private:
    CResNetworks m_networks;
};

// Registers fresh empty networks for each test, because the test framework constructs a new
// fixture object every time.
class LevelResources : public ::testing::Test {
protected:
    TestNetworks networks;
};

// The amounts of _PRICE stand in the order G, R, B, Y, and V fills the same field as Y. Letters
// may come in another order, an unknown one such as X7 is passed over, a letter without digits
// gives 0, and text behind the digits is ignored, so G12abc gives 12.
TEST_F(LevelResources, TextsGiveTheFourAmounts)
{
    // Amounts beyond the int32_t range are held at its limits. Converted to float, the upper limit
    // 2147483647 rounds to 2147483648, so the expected value has to go through the same
    // conversion.
    constexpr float kMax = float(std::numeric_limits<int32_t>::max());
    constexpr float kMin = float(std::numeric_limits<int32_t>::min());
    struct Case {
        const char* text;
        _PRICE price;
    };
    const Case cases[] = {
        {"G500 R200", {500, 200, 0, 0}},
        {"Y50", {0, 0, 0, 50}},
        {"V50", {0, 0, 0, 50}},
        {"X7 G1", {1, 0, 0, 0}},
        {"B3 G2 R1 Y4", {2, 1, 3, 4}},
        {"G  R9", {0, 9, 0, 0}},
        {"G", {0, 0, 0, 0}},
        {"G99999999999999999999", {kMax, 0, 0, 0}},
        {"R-99999999999999999999", {0, kMin, 0, 0}},
        {"G12abc", {12, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The cases share one set of networks without a reset between them, so each text must
        // replace the stock: after G500 R200, the text Y50 has to leave 0 green and 0 red. Party 2
        // is looked at to see that only party 3 changes.
        EXPECT_TRUE(SetPartyPriceFromText(c.text, 3));
        EXPECT_EQ(networks.stock(3), c.price);
        EXPECT_TRUE(_PRICE::isZero(networks.stock(2)));
    }
}

TEST_F(LevelResources, ZeroAndEmptyTextsMakeNoCall)
{
    // A text that begins with 0 is taken as no resources at all, even with an amount behind it, so
    // 0 G500 leaves the stock alone. False means that nothing was set.
    for (const char* text : {"0", "", "0 G500"})
        EXPECT_FALSE(SetPartyPriceFromText(text, 1));
    EXPECT_FALSE(SetPartyPriceFromText(nullptr, 1));
    EXPECT_TRUE(networks.allEmpty());
    // A party without a network has nowhere to keep its resources.
    EXPECT_FALSE(SetPartyPriceFromText("G500", 0));
}

TEST_F(LevelResources, TextIsCutAt256Characters)
{
    // The 252 fill letters are followed by the space as character 253, G as 254, 1 as 255 and 2 as
    // 256. The digits 3 and 4 fall behind the cut, so the amount is 12 and not 1234.
    std::string text(252, 'X');
    text += " G1234";  // "G12" ends at the 256th character
    _PRICE price;
    ASSERT_TRUE(ParsePriceText(text.c_str(), price));
    EXPECT_EQ(price.fGreen, 12.0f);
}

// ---- animation tables ----

GfxListEntry makeEntry(const char* name, int16_t target, int16_t first, int16_t last)
{
    GfxListEntry entry;
    entry.pszName = name;
    entry.sTarget = target;
    entry.sFirst = first;
    entry.sLast = last;
    return entry;
}

// Runs the same walk over an entry's numbers that the tests below check, and keeps the order and
// any repeats.
std::vector<int32_t> visited(const GfxListEntry& entry)
{
    std::vector<int32_t> numbers;
    ForEachAnimNumber(entry, [&](int32_t n) { numbers.push_back(n); });
    return numbers;
}

// Two counters run side by side: the animation number starts at the entry's target and the frame
// at sFirst, and the walk ends once the frame passes sLast. Each normally moves by 1, but takes
// its own step after every sAnimEvery or sFileEvery visits.
TEST(AnimTables, StepRulesGiveTheVisitedNumbers)
{
    struct Case {
        const char* what;
        int16_t animEvery, animStep, fileEvery, fileStep;
        int16_t first, last;
        std::vector<int32_t> numbers;
    };
    // Jump every 2 with step 10 goes 100, 101, then +10 to 111, 112, then +10 to 122. Frames skip
    // visits frames 0, 1, 4 and 5; the next would be 8, past the last frame 6, so only four
    // numbers come out.
    const Case cases[] = {
        {"plain", 1, 1, 1, 1, 0, 3, {100, 101, 102, 103}},
        {"jump every 2", 2, 10, 1, 1, 0, 4, {100, 101, 111, 112, 122}},
        {"frames skip", 1, 1, 2, 3, 0, 6, {100, 101, 102, 103}},
        {"modulus 0: no jump", 0, 50, 0, 9, 0, 2, {100, 101, 102}},
        {"negative modulus: no jump", -3, 50, -1, 9, 0, 2, {100, 101, 102}},
        {"frame step 0 still ends", 1, 1, 1, 0, 0, 2, {100, 101, 102}},
        {"no frames", 1, 1, 1, 1, 5, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GfxListEntry entry = makeEntry("A", 100, c.first, c.last);
        entry.sAnimEvery = c.animEvery;
        entry.sAnimStep = c.animStep;
        entry.sFileEvery = c.fileEvery;
        entry.sFileStep = c.fileStep;
        EXPECT_EQ(visited(entry), c.numbers);
    }
    // An entry with target -255 has no animation numbers, although its frames 0 to 3 would
    // otherwise give four.
    EXPECT_TRUE(visited(makeEntry("N", -255, 0, 3)).empty());
}

// Each test gets its own tables and list, apart from g_animTables, and reads the log through the
// capture hook.
class AnimCompaction : public ::testing::Test {
protected:
    void SetUp() override
    {
        tables = std::make_unique<AnimTables>();
        CapturedLog::clear();
        setLogOutputHook(CapturedLog::hook);
    }
    void TearDown() override
    {
        // The hook goes first, so the cleanup is not captured. The tables are emptied before the
        // list is unloaded, because after a compaction they hold pointers into the list's memory
        // block.
        setLogOutputHook(nullptr);
        tables->freeAll();
        UnloadGFXList(list);
    }
    // A sprite of w x h 16-bit pixels, each pixel its own number.
    static PUREGFX* sprite(int32_t w, int32_t h)
    {
        // The first argument is the number of bytes per pixel, so lSize is w * h * 2: a 3 x 5
        // sprite has 30 bytes. They are filled by offset, which makes a shifted or truncated copy
        // show up in a comparison.
        PUREGFX* s = pureGfx_new(2, w, h);
        for (int32_t i = 0; i < s->lSize; ++i)
            s->pData[i] = uint8_t(i);
        return s;
    }
    // Appends a pack that owns its entries. The list may hold several, and the order of calls is
    // the order of the packs.
    void addPack(std::vector<GfxListEntry> entries)
    {
        auto pack = std::make_unique<GfxPackNode>();
        pack->name = "TEST.PAK";
        pack->entries = std::move(entries);
        list.packs.push_back(std::move(pack));
    }
    // Both the sprite header and its pixel data must lie wholly between the start and the end of
    // the block. The header is checked first, and a sprite without pixels is judged by the header
    // alone.
    bool inBlock(const PUREGFX* s) const
    {
        const auto* at = reinterpret_cast<const uint8_t*>(s);
        return at >= list.pMemBlock && at + sizeof(PUREGFX) <= list.pMemBlock + list.lMemBlockSize &&
               (s->lSize == 0 || (s->pData >= list.pMemBlock && s->pData + s->lSize <= list.pMemBlock + list.lMemBlockSize));
    }
    std::unique_ptr<AnimTables> tables;
    CGfxList list;
};

TEST_F(AnimCompaction, MovesEveryReachedTableIntoTheBlock)
{
    tables->sprites[10] = sprite(3, 5);
    tables->shadows[10] = sprite(2, 2);
    tables->sprites[11] = sprite(7, 1);
    tables->alphas[12] = sprite(4, 4);
    tables->sprites[300] = sprite(1, 1);  // listed only under -255
    tables->sprites[500] = sprite(2, 1);  // not listed
    PUREGFX* untouched = tables->sprites[300];
    PUREGFX* unlisted = tables->sprites[500];
    // Copied before the compaction, since the table entry will then point to another sprite and
    // the old pixel pointer must not be used any more.
    const std::vector<uint8_t> pixels(tables->sprites[10]->pData, tables->sprites[10]->pData + 30);
    // Entry A reaches the numbers 10, 11 and 12, and each number is looked up in the sprite,
    // shadow and alpha tables. Empty places, such as alphas[10], are passed over.
    addPack({makeEntry("A", 10, 0, 2), makeEntry("N", -255, 0, 0)});

    CompactAnimTab4GFXList(list, *tables);

    // Each part is rounded up to a multiple of 8. Four headers are followed by the pixels: 3 x 5 x
    // 2 = 30 becomes 32, 2 x 2 x 2 = 8 stays, 7 x 1 x 2 = 14 becomes 16 and 4 x 4 x 2 = 32 stays.
    const int32_t expected = 4 * int32_t((sizeof(PUREGFX) + 7) & ~size_t(7)) + 32 + 8 + 16 + 32;
    EXPECT_EQ(list.lMemBlockSize, expected);
    EXPECT_NE(CapturedLog::joined().find("CompactAnimTab4GFXList needs: " + std::to_string(expected) + "\n"),
              std::string::npos);
    // Read from the tables again, because the compaction replaces their pointers. PGA_INBLOCK
    // marks a sprite whose memory belongs to the block and must not be freed by itself.
    for (PUREGFX* s : {tables->sprites[10], tables->shadows[10], tables->sprites[11], tables->alphas[12]}) {
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(inBlock(s));
        EXPECT_TRUE(s->usFlags & PGA_INBLOCK);
    }
    EXPECT_EQ(tables->sprites[10]->sWidth, 3);
    EXPECT_EQ(std::vector<uint8_t>(tables->sprites[10]->pData, tables->sprites[10]->pData + 30), pixels);
    // Pointer equality shows that sprites no entry reaches were neither moved nor copied.
    EXPECT_EQ(tables->sprites[300], untouched);
    EXPECT_EQ(tables->sprites[500], unlisted);
}

TEST_F(AnimCompaction, NumbersOutsideTheTablesAreSkippedWithALogLine)
{
    tables->sprites[kAnimTableSize - 1] = sprite(2, 2);
    // EDGE starts on the last valid index and runs two numbers past the end, so one entry covers
    // both sides of the limit. LOW covers the lower side with -3, which unlike -255 is reported as
    // a number out of range.
    addPack({makeEntry("EDGE", int16_t(kAnimTableSize - 1), 0, 2), makeEntry("LOW", -3, 0, 0)});
    CompactAnimTab4GFXList(list, *tables);
    EXPECT_TRUE(inBlock(tables->sprites[kAnimTableSize - 1]));
    const std::string log = CapturedLog::joined();
    EXPECT_NE(log.find("animation number 25600 of 'EDGE'"), std::string::npos);
    EXPECT_NE(log.find("animation number -3 of 'LOW'"), std::string::npos);
}

TEST_F(AnimCompaction, SpritesInTheBlockAreReleasedWithTheList)
{
    tables->sprites[1] = sprite(4, 4);
    addPack({makeEntry("A", 1, 0, 0)});
    CompactAnimTab4GFXList(list, *tables);
    PUREGFX* moved = tables->sprites[1];
    ASSERT_TRUE(inBlock(moved));
    pureGfx_free(tables->sprites[1]);  // only forgets it: the block owns it
    EXPECT_EQ(tables->sprites[1], nullptr);
    // The table entry is null by now, but the list still has its block. A second run has to notice
    // that and log it instead of building another block.
    CompactAnimTab4GFXList(list, *tables);  // a compacted list keeps its block
    EXPECT_NE(CapturedLog::joined().find("compacted already"), std::string::npos);
}

TEST(AnimTablesClear, ClearSetsAllEntriesToNull)
{
    // The sprite lives on the stack, so ClearAnimTables may only drop the pointers; freeing them
    // would be undefined behaviour. The first, the last and a middle index are used, one in each
    // table.
    PUREGFX dummy;
    g_animTables.sprites[0] = &dummy;
    g_animTables.shadows[kAnimTableSize - 1] = &dummy;
    g_animTables.alphas[77] = &dummy;
    ClearAnimTables();
    for (PUREGFX** table : {g_animTables.sprites, g_animTables.shadows, g_animTables.alphas})
        for (int32_t i = 0; i < kAnimTableSize; ++i)
            ASSERT_EQ(table[i], nullptr);
}

}  // namespace

// ---- level settings ----

namespace {

// Adds a game folder to the networks of the base fixture, so level files can be written and read
// in a test.
class LevelSettingsFile : public LevelResources {
protected:
    zq::test::GameFolder folder;
};

TEST_F(LevelSettingsFile, ALevelWithoutAFileRunsTheDefaultScript)
{
    // A missing settings file is no error: the call succeeds, the default script is used and the
    // level folder is still derived from the name.
    ASSERT_TRUE(ReadLevelIni("nofile"));
    EXPECT_EQ(LevelScriptFile(), "Levels\\default.script");
    EXPECT_EQ(g_levelSettings.levelFolder, "Levels\\nofile");
    // Hides the fixture's member of the same name and registers itself in its place, so the stock
    // read below is that of the local object. After its end no networks are registered.
    TestNetworks networks;
    ReadLevelResources();
    EXPECT_TRUE(networks.allEmpty());
}

TEST_F(LevelSettingsFile, ScriptAndResourcesOfEveryPartyAreRead)
{
    // Gives party n the amount n * 100, from G100 for party 1 to G800 for party 8, so amounts
    // handed to the wrong party would not match.
    std::string ini = "[General]\r\nscript=Levels\\camp\\own.script\r\n";
    for (int party = 1; party <= 8; ++party)
        ini += "ResourcesParty" + std::to_string(party) + "=G" + std::to_string(party * 100) + "\r\n";
    folder.write("Levels/camp/one.ini", ini);
    ASSERT_TRUE(ReadLevelIni("camp\\one"));
    EXPECT_EQ(LevelScriptFile(), "Levels\\camp\\own.script");
    EXPECT_EQ(g_levelSettings.levelFolder, "Levels\\camp\\one");
    TestNetworks networks;
    ReadLevelResources();
    for (int16_t party = 1; party <= 8; ++party)
        EXPECT_EQ(networks.stock(party), _PRICE(float(party * 100), 0, 0, 0));
    // The level start and game::initend both ask: the resources are poured once per start.
    folder.write("Levels/camp/one.ini", "[General]\r\nResourcesParty8=G900\r\n");
    // The file now says 900, yet the stock must stay at 800, since this start has already handed
    // out its resources. Only the next ReadLevelIni makes ReadLevelResources act again.
    ReadLevelResources();
    EXPECT_EQ(networks.stock(8), _PRICE(800, 0, 0, 0));
    ASSERT_TRUE(ReadLevelIni("camp\\one"));
    ReadLevelResources();
    EXPECT_EQ(networks.stock(8), _PRICE(900, 0, 0, 0)) << "a new start pours again";
}

TEST_F(LevelSettingsFile, UnsafeLevelNamesAreRefused)
{
    // This is the file that the two names with a parent step would reach from the Levels folder.
    // It holds an amount for party 1, so reading it would show in the stock at the end.
    folder.write("secret.ini", "[General]\nResourcesParty1=G5\n");
    // Covers a parent step with either kind of slash, a leading separator, an empty name and an
    // empty part between two separators.
    for (const char* name : {"..\\secret", "../secret", "\\abs", "", "a\\\\b"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ReadLevelIni(name));
        // A refused name leaves no level folder set, which is also why the later
        // ReadLevelResources gives nothing.
        EXPECT_TRUE(g_levelSettings.levelFolder.empty());
    }
    EXPECT_FALSE(ReadLevelIni(nullptr));
    TestNetworks networks;
    ReadLevelResources();
    EXPECT_TRUE(networks.allEmpty());
}

}  // namespace

namespace {

TEST_F(LevelResources, TheSampleLevelGivesTwoPartiesResources)
{
    // The folder is made with true because this test writes no level file of its own and relies on
    // the sample level being there.
    zq::test::GameFolder folder(true);
    ASSERT_TRUE(ReadLevelIni("skirmish1"));
    EXPECT_EQ(LevelScriptFile(), "Levels\\skirmish1.script");
    ReadLevelResources();
    EXPECT_EQ(networks.stock(1), _PRICE(500, 200, 0, 0));
    EXPECT_EQ(networks.stock(2), _PRICE(400, 300, 100, 0));
    EXPECT_TRUE(_PRICE::isZero(networks.stock(3)));
}

}  // namespace

// ---- leaving a game ----

namespace {

// Puts something into each area that is checked afterwards: level path, party, fog map, triggers,
// speed, a queued route step and sector grids. Then it leaves twice and compares the state and the
// log.
TEST(LeaveGame, TearsTheLevelDownOnceAndKeepsNothingOfIt)
{
    CObjectWorld world;
    setObjectWorld(&world);
    CreateSectorGrids(world, 1024, 1024);
    g_currentLevelPath = "skirmish1";
    g_parties[2].bActive = 1;
    g_parties[2].pFowMap = std::make_unique<CFOWMap>(4, 4);
    gameTriggers().create();
    g_speedFactor = 8.0f;
    _OBJECT mover{};
    mover.sObjNr = 5;
    routeServer().queueStep(mover, 1000, RA_CMD_BREAK);
    CapturedLog::clear();
    setLogOutputHook(CapturedLog::hook);

    LeaveGame();
    // Keeps the text of the first call apart, so that the growth caused by the second can be
    // measured.
    const std::string first = CapturedLog::joined();
    LeaveGame();
    setLogOutputHook(nullptr);

    EXPECT_TRUE(g_currentLevelPath.empty());
    EXPECT_EQ(g_parties[2].pFowMap, nullptr);
    EXPECT_EQ(g_parties[2].bActive, 0);
    EXPECT_TRUE(gameTriggers().triggers().empty());
    EXPECT_FALSE(world.psectors[0].built());
    EXPECT_FALSE(world.osectors.built());
    // The speed goes from 8 back to 2, the value a new game starts from, and not to 1.
    EXPECT_EQ(g_speedFactor, 2.0f);
    EXPECT_TRUE(routeServer().isEmpty());
    EXPECT_EQ(routeServer().pendingCount(5), 0);
    const char* order[] = {"[leave] cinema-scope",
                           "[leave] mouse state",
                           "[leave] map names",
                           "[leave] game speed",
                           "[leave] dialog windows, party records and object world",
                           "[leave] object lists",
                           "[leave] party objects and sector grids",
                           "[leave] object definitions and game script",
                           "[leave] type tile groups and complex names",
                           "[leave] sound effects",
                           "[leave] minimap caches",
                           "[leave] resource references",
                           "[leave] route map, level data",
                           "[leave] view",
                           "[leave] interface selection",
                           "[leave] relations, triggers",
                           "[leave] resource networks"};
    // Each search starts where the previous line was found, so the lines must appear in this
    // order, though others may stand between them.
    size_t at = 0;
    for (const char* line : order) {
        const size_t found = first.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
    // With the level path already empty, the second call logs its own name and runs no further
    // step. The log may grow by just the 10 characters of that line.
    EXPECT_EQ(CapturedLog::joined().size() - first.size(), std::string("LeaveGame\n").size());
    // The world is a local object, so the global pointer is cleared before it goes out of scope.
    setObjectWorld(nullptr);
}

}  // namespace

namespace {

TEST(AngleTables, BuiltWithExactZerosAndUnits)
{
    // Compared for exact equality, because a computed sine of 180 degrees in floating point is a
    // tiny number and not 0. The 32-step table has 11.25 degrees per step: index 8 is 90 degrees,
    // 16 is 180 and 24 is 270.
    BuildAngleTables();
    EXPECT_EQ(dirY360[90], 0.0f);
    EXPECT_EQ(dirX360[90], 1.0f);
    EXPECT_EQ(dirX360[180], 0.0f);
    EXPECT_EQ(dirX32[16], 0.0f);
    EXPECT_EQ(dirY32[16], -1.0f);
    EXPECT_EQ(dirX32[8], 1.0f);
    EXPECT_EQ(dirY32[24], 0.0f);
}

}  // namespace

// ---- what leaving keeps and what it forgets ----

namespace {

// Sets up a running level with values that differ from the reset ones, and puts the globals back
// afterwards so that later tests do not inherit them.
class LeaveAndStop : public ::testing::Test {
protected:
    void SetUp() override
    {
        setObjectWorld(&world);
        CreateSectorGrids(world, 1024, 1024);
        g_currentLevelPath = "skirmish1";
        // State 2 and disabled are the opposite of what leaving must produce, 0 and enabled. The
        // size 4 lets the tests see whether the tables were reset in place or emptied.
        for (_PARTY& party : g_parties) {
            party.itemStates.assign(4, 2);
            party.itemEnabled.assign(4, false);
        }
        g_parties[3].bActive = 1;
        g_parties[3].pFowMap = std::make_unique<CFOWMap>(4, 4);
        glyphs = new CPureGfxList;
        // The resource list takes over the new glyph list. The member glyphs is only a second
        // pointer to it and must not be deleted.
        g_resGfx.add("LEAVE_TEST", glyphs);
        g_viewIsReset = false;
        state = g_gameState;
        CapturedLog::clear();
        setLogOutputHook(CapturedLog::hook);
    }
    void TearDown() override
    {
        setLogOutputHook(nullptr);
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        // The finder lets go of its resolved resources before the resources themselves are freed.
        g_resFinderGfx.resetAll();
        g_resGfx.freeAll();
        g_gameState = state;
        g_currentLevelPath.clear();
        setObjectWorld(nullptr);
    }
    CObjectWorld world;
    CPureGfxList* glyphs = nullptr;
    int32_t state = 0;
};

TEST_F(LeaveAndStop, LeavingForgetsResolutionsAndKeepsThePerTypeTablesSized)
{
    CResString reference("LEAVE_TEST");
    // Resolves the reference once, so that there is a stored pointer for LeaveGame to forget.
    ASSERT_EQ(reference.getGfx(true), glyphs);
    LeaveGame();
    EXPECT_EQ(reference.resolved(), nullptr);
    EXPECT_EQ(reference.getGfx(true), glyphs);  // resolved anew; the list itself stays
    for (const _PARTY& party : g_parties) {
        EXPECT_EQ(party.pFowMap, nullptr);
        // The tables keep their 4 entries with default values, so code that indexes them by type
        // still finds its place after leaving.
        EXPECT_EQ(party.itemStates, std::vector<int16_t>(4, 0));
        EXPECT_EQ(party.itemEnabled, std::vector<bool>(4, true));
    }
    EXPECT_TRUE(g_viewIsReset);
    EXPECT_EQ(g_mapSize.width, 0);
    EXPECT_FALSE(world.psectors[3].built());
}

TEST_F(LeaveAndStop, TheDedicatedServerStopsInItsOrderAndPurgesTheResources)
{
    auto* permanent = new CPureGfxList;
    // The permanent flag is what separates this list from LEAVE_TEST: the purge removes the one
    // and has to keep the other, which the bound font still uses.
    permanent->flags |= CResource::kPermanent;
    g_resGfx.add("fnt_system", permanent);
    standardFonts().bind(g_resGfx);
    g_gameState = kGameStateInGame;
    StopDedicatedSession();
    // Looked up by name, because glyphs points to freed memory once the purge has run.
    EXPECT_EQ(g_resGfx.findResource("LEAVE_TEST"), nullptr);  // purged
    EXPECT_EQ(g_resGfx.findResource("fnt_system"), permanent);
    EXPECT_EQ(gameFont("fnt_system")->glyphList(), permanent);
    EXPECT_EQ(g_gameState, kGameStateMenu);
    EXPECT_EQ(g_parties[3].pFowMap, nullptr);
    EXPECT_TRUE(g_viewIsReset);
    const std::string log = CapturedLog::joined();
    // ReturnToMenuState stands here twice. The last search begins behind the dynamic graphics
    // line, so the early occurrence cannot satisfy it and a second one is required.
    const char* order[] = {"[leave] voices", "ReturnToMenuState", "[leave] online session",
                           "[leave] cinema-scope", "[leave] mouse state", "[leave] object lists",
                           "[leave] party objects and sector grids", "[leave] object definitions and game script",
                           "[leave] menu script", "[leave] resource networks", "[leave] minimap caches",
                           "[leave] graphics and mesh resources", "[leave] resource references",
                           "[leave] route map, level data", "[leave] dynamic graphics", "ReturnToMenuState"};
    size_t at = 0;
    for (const char* line : order) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found + 1;
    }
    EXPECT_EQ(log.find("[leave] map names"), std::string::npos);  // the map names stay
    // The fonts are unbound here, before TearDown frees the glyph list they point to.
    standardFonts().reset();
}

}  // namespace
