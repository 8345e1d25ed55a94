// Tests of the fog-of-war map: reveals, the mask cache, the fade steps, the point tests and the
// stream form with its checks.
#include "map/fog/fogservice.h"
#include "map/fog/fowmap.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/datastream.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

using namespace zq;

namespace {

// Checks the fog map's cells through reveals, fading, point queries and loading. A cell is a
// 16-bit word: the low byte is the fog, from 0 for visible over 127 for seen to 255 for never
// seen, and the high byte counts how long a visible cell is held. The fixture registers the fog
// service that caches the reveal masks, and its handler collects raised messages in this
// function's static list, which a lambda without captures can reach.
std::vector<std::string>& raised()
{
    static std::vector<std::string> texts;
    return texts;
}

class FowMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setFogService(&service);
        // The list is static and outlives each test, so messages of an earlier one have to be
        // dropped here.
        raised().clear();
        _exception::setHandler([](const _string& message, bool) { raised().push_back(message.text()); });
    }
    void TearDown() override
    {
        _exception::setHandler(nullptr);
        setFogService(nullptr);
    }
    uint16_t cell(CFOWMap& map, int32_t col, int32_t row) { return uint16_t(map.get(col, row)); }

    CFogService service;
    CFOWMap map{1024, 1024};  // 10 x 10 cells
};

TEST_F(FowMapTest, ANewMapIsNeverSeenWithABorderCellAndReadsOutsideGive255)
{
    // 1024 / 128 gives 8 cells, plus one border cell on each side. The border is why world
    // position 0 falls into cell 1.
    EXPECT_EQ(map.getWidth(), 10);
    EXPECT_EQ(map.getHeight(), 10);
    EXPECT_EQ(map.getCellSize(), 2);
    EXPECT_EQ(cell(map, 4, 4), 255);
    EXPECT_EQ(map.fogValue(-1, 0), 255);
    EXPECT_EQ(map.fogValue(10, 3), 255);
    EXPECT_EQ(map.get(10, 3), 255u);
    EXPECT_FLOAT_EQ(map.cellWidth(), 128.0f);
    EXPECT_FLOAT_EQ(map.cellHeight(), 128.0f);
}

TEST_F(FowMapTest, ARevealOpensTheDiscWithItsHoldCount)
{
    // The column is 512 / 128 + 1 = 5 and the radius 256 / 128 = 2. Cell (7, 5) is exactly 2 away
    // and opens; (7, 7) is about 2.8 away and does not.
    map.revealCircle(10, 512, 512, 256, false);  // cell (5, 5), radius 2 cells
    EXPECT_EQ(cell(map, 5, 5), 10 << 8);
    EXPECT_EQ(cell(map, 7, 5), 10 << 8);
    EXPECT_EQ(cell(map, 5, 3), 10 << 8);
    EXPECT_EQ(cell(map, 8, 5), 255);
    EXPECT_EQ(cell(map, 7, 7), 255);  // outside the disc
}

TEST_F(FowMapTest, ASeenOnlyRevealMarksNeverSeenCellsAndLeavesVisibleOnes)
{
    map.revealCircle(3, 512, 512, 0, false);  // cell (5, 5) visible
    // A seen-only reveal turns 255 into 127. The centre is already visible with hold count 3 and
    // must not be darkened to 127.
    map.revealCircle(0, 512, 512, 128, true);
    EXPECT_EQ(cell(map, 5, 5), 3 << 8);
    EXPECT_EQ(cell(map, 6, 5), 127);
    EXPECT_EQ(cell(map, 5, 4), 127);
}

TEST_F(FowMapTest, ACornerRevealWritesOnlyInsideAndMarksTheError)
{
    // The centre is cell (1, 1) with radius 3, so the disc would begin at column -2. The part
    // outside is dropped and noted in errorWord, while the part inside is still written.
    map.revealCircle(1, 0, 0, 384, false);
    EXPECT_EQ(cell(map, 0, 0), 1 << 8);
    EXPECT_EQ(cell(map, 4, 1), 1 << 8);
    EXPECT_EQ(cell(map, 9, 9), 255);
    EXPECT_EQ(map.errorWord, CMemRectBuffer::kOutsideError);
}

TEST_F(FowMapTest, RadiiBelowZeroCountAsZeroAndHugeOnesAreCutToTheMap)
{
    map.revealCircle(0, 512, 512, -500, false);
    EXPECT_EQ(cell(map, 5, 5), 0);
    EXPECT_EQ(cell(map, 6, 5), 255);
    // 1000000 / 128 would be radius 7812. It is cut to the largest r with 2 * r + 3 <= 10: 3 gives
    // 9, 4 would give 11.
    map.revealCircle(0, 512, 512, 1000000, false);
    EXPECT_TRUE(service.isCached(3, 0));  // (2 * 3 + 3) <= 10 cells
    EXPECT_FALSE(service.isCached(7812, 0));
}

TEST_F(FowMapTest, TwentyOneRadiiReplaceTheOldestMask)
{
    // The map is 66 cells wide, so even radius 20, which needs 43, is not cut and every radius
    // gets a mask of its own.
    CFOWMap big(8192, 8192);
    for (int32_t r = 0; r < 20; ++r)
        big.revealCircle(0, 4096, 4096, r * 128, false);
    // Twenty masks have filled the ring and its index has wrapped to 0, the slot of radius 0,
    // which the next new radius replaces.
    EXPECT_EQ(service.ringIndex(), 0);
    EXPECT_TRUE(service.isCached(0, 0));
    big.revealCircle(0, 4096, 4096, 20 * 128, false);
    EXPECT_FALSE(service.isCached(0, 0));
    EXPECT_TRUE(service.isCached(1, 0));
    EXPECT_TRUE(service.isCached(20, 0));
    EXPECT_EQ(service.ringIndex(), 1);
    big.revealCircle(0, 4096, 4096, 20 * 128, false);  // cached: the ring stays
    EXPECT_EQ(service.ringIndex(), 1);
}

TEST_F(FowMapTest, HoldCountZeroFadesToSeenInSixteenStepsAndCountsDownOnlyWithTheFlag)
{
    // Hold count 0 lets this cell fade at once; the second reveal, at cell (2, 2), is held for 2
    // counts.
    map.revealCircle(0, 512, 512, 0, false);
    map.revealCircle(2, 128, 128, 0, false);
    // Fog grows by 8 per step, so fifteen steps reach 120. The sixteenth goes to 127 rather than
    // 128 and sets the faded bit, which marks the fade as finished.
    const uint16_t expected[] = {8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120};
    for (uint16_t fog : expected) {
        fowStepDisplayCells(&map, false);
        EXPECT_EQ(cell(map, 5, 5), fog);
    }
    fowStepDisplayCells(&map, false);
    EXPECT_EQ(cell(map, 5, 5), 127 | kFowFadedBit);  // 120 jumps to 127
    EXPECT_EQ(cell(map, 2, 2), 2 << 8);              // held without the count-down
    EXPECT_EQ(cell(map, 0, 0), 255);
    fowStepDisplayCells(&map, true);
    EXPECT_EQ(cell(map, 2, 2), 1 << 8);
    fowStepDisplayCells(&map, true);
    EXPECT_EQ(cell(map, 2, 2), 8);  // the count reached 0: it fades in the same step
}

TEST_F(FowMapTest, APointOnACellBoundaryUsesTheLowerRightCell)
{
    // 256 / 128 + 1 = 3, while 255 / 128 rounds down to 1 and gives 2.
    EXPECT_EQ(CFOWMap::columnOf(256), 3);
    EXPECT_EQ(CFOWMap::columnOf(255), 2);
    // Open cells (3, 3) and (4, 3) and (3, 4): the point (256, 256) starts at cell (3, 3).
    map.set(3, 3, 0);
    map.set(4, 3, 0);
    // Cell (4, 4) stays unseen, yet the point (256, 256) counts as explored: three seen cells of
    // its block are enough, the single one around (255, 255) is not.
    map.set(3, 4, 0);
    EXPECT_TRUE(map.isExploredAt(256, 256));
    EXPECT_FALSE(map.isDarkAt(256, 256));
    EXPECT_FALSE(map.isExploredAt(255, 255));  // starts at (2, 2): only (3, 3) seen
    EXPECT_TRUE(map.isDarkAt(255, 255));
    EXPECT_FALSE(map.isUnexploredAround(255, 255));
    EXPECT_TRUE(map.isUnexploredAround(900, 900));
}

TEST_F(FowMapTest, TheDisplayMovesEightPerCallTowardTheMap)
{
    CMemRectBuffer display;
    display.create16(10, 10);
    display.fillRect(0, 0, 9, 9, 20);
    map.set(1, 1, 0);
    // Only the low byte is the goal; the hold count 3 above it is ignored. A full step from 20
    // would reach 28, so the display stops at 25.
    map.set(2, 2, 25 | (3 << 8));
    fowFadeDisplayToward(display, &map);
    EXPECT_EQ(display.get(1, 1), 12u);
    EXPECT_EQ(display.get(2, 2), 25u);
    EXPECT_EQ(display.get(5, 5), 28u);
    // Without a map there is no goal, and the display keeps its values.
    fowFadeDisplayToward(display, nullptr);
    EXPECT_EQ(display.get(5, 5), 28u);
}

class FowMapStreamTest : public FowMapTest {
protected:
    _datastream saved()
    {
        _datastream stream(1024);
        // ASSERT cannot be used in a function that returns a value, so a failed save is recorded
        // and the test goes on.
        EXPECT_TRUE(map.save(stream));
        stream.rewind();
        return stream;
    }
};

TEST_F(FowMapStreamTest, TheStreamFormRoundTrips)
{
    // Column 3 and row 6 differ, so a load that swapped the axes would not compare equal.
    map.revealCircle(5, 300, 700, 256, false);
    _datastream stream = saved();
    CFOWMap loaded(1024, 1024);
    ASSERT_TRUE(loaded.load(stream));
    EXPECT_EQ(std::memcmp(loaded.getCells(), map.getCells(), size_t(map.getByteCount())), 0);
    EXPECT_EQ(loaded.getOutsideValue(), 255u);
    EXPECT_TRUE(raised().empty());
}

// The stream form around any grid.
void writeFogForm(_datastream& stream, CMemRectBuffer& grid)
{
    // This repeats the framing that load expects, with two cell sizes of 128 after the grid, so a
    // grid of the wrong cell size or dimensions can be put inside otherwise valid marks.
    stream.writeText("fowmap");
    grid.state_get(stream);
    stream << 128.0f << 128.0f;
    stream.writeText("/fowmap");
    stream.rewind();
}

TEST_F(FowMapStreamTest, DamagedMapsFailNamingTheFieldAndLeaveTheMapAlone)
{
    CMemRectBuffer bytesGrid;
    bytesGrid.create8(10, 10);
    // 1152 / 128 + 2 = 11 cells, one more than the target has on that axis.
    CFOWMap wider(1152, 1024);
    CFOWMap taller(1024, 1152);
    struct Damage {
        const char* name;
        CMemRectBuffer* grid;
        int32_t offset;  // byte offset into the stream form; -1 leaves it whole
        char byte;
        const char* expected;
    };
    const Damage cases[] = {
        {"first mark", &map, 2, 'x', "fowmap"},
        {"grid mark", &map, 10, 'x', "mrb"},
        {"closing mark", &map, -2, 'x', "/fowmap"},
        {"cell size", &bytesGrid, -1, 0, "cellSize"},
        {"width", &wider, -1, 0, "width"},
        {"height", &taller, -1, 0, "height"},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        _datastream stream(1024);
        writeFogForm(stream, *d.grid);
        if (d.offset != -1)
            stream.getData()[d.offset >= 0 ? d.offset : stream.getSize() + d.offset] = uint8_t(d.byte);
        // The 77 is a marker: it must survive, which shows that a refused stream does not touch
        // the cells.
        CFOWMap target(1024, 1024);
        target.set(4, 4, 77);
        raised().clear();
        EXPECT_FALSE(target.load(stream));
        // back() on an empty vector is undefined, so the test has to stop here if nothing was
        // raised.
        ASSERT_FALSE(raised().empty());
        EXPECT_NE(raised().back().find(d.expected), std::string::npos) << raised().back();
        EXPECT_EQ(target.get(4, 4), 77u);
    }
}

TEST_F(FowMapStreamTest, ATruncatedMapFailsOnItsCells)
{
    _datastream full = saved();
    // The end of the stream holds two 4-byte floats and the closing mark. Thirty bytes reach past
    // them into the grid's own data.
    _datastream cut(full.getData(), full.getSize() - 30);
    CFOWMap target(1024, 1024);
    target.set(4, 4, 77);
    EXPECT_FALSE(target.load(cut));
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(target.get(4, 4), 77u);
}

}  // namespace
