// Content logs: row tops and heights, ageing and scrolling on a fake clock, the save block, and
// what the cells record when drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/text/contentlog.h"
#include "hud/tests/hudtest.h"
#include "zqgen_lib/io/datastream.h"

namespace zq {
namespace {

// A row exactly h pixels high.
std::string rowOf(int32_t h)
{
    // The element has no text, so a row's height does not depend on a font and the expected tops
    // are plain sums.
    return "<blank fixsize=" + std::to_string(h) + "/>";
}

class ContentLog : public test::HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // Each log in these tests gets its screen before a row is added or a block is loaded into
        // it.
        log.screen = &screen;
    }
    void add(int32_t height) { log.addRow(rowOf(height).c_str()); }

    CContentLog log;
};

TEST_F(ContentLog, RowsStackAndANewRowFollowsTheLastAfterScrolling)
{
    add(20);
    EXPECT_EQ(log.rowTops(), (std::vector<int32_t>{0}));
    add(30);
    log.addRow("<cf>two\nlines</cf>");
    // Each top is the sum of the heights above it: 0, 20, 20 + 30. The third row is 20 high
    // because its two text lines take 10 each.
    EXPECT_EQ(log.rowTops(), (std::vector<int32_t>{0, 20, 50}));
    EXPECT_EQ(log.rowHeights(), (std::vector<int32_t>{20, 30, 20}));
    EXPECT_EQ(log.getHeight(), 70);
    EXPECT_EQ(log.frame().cachedHeight(), 70);
    // The first row scrolls out and is dropped; the tops move up with it.
    GameLogDismiss(log);
    // One pixel scrolls per 16 ms, so this moves the log by the first row's full 20 pixels. The
    // row is dropped in the next update, which also scrolls the row after it by 1.
    log.update(16 * 20);
    log.update(16);
    EXPECT_EQ(log.rowCount(), 2);
    EXPECT_EQ(log.sScroll, 1);
    add(10);
    // The remaining rows are 30 and 20 high, so their tops become 0 and 30 and the new row lands
    // at 50. The tops leave out the pixel already scrolled.
    EXPECT_EQ(log.rowTops(), (std::vector<int32_t>{0, 30, 50}));
    EXPECT_EQ(log.frame().subframe_count(), 3);
    // A null text still adds a row, with height 0, so the row lists stay the same length.
    log.addRow(nullptr);
    EXPECT_EQ(log.rowHeights().back(), 0);
}

TEST_F(ContentLog, ALiveFirstRowHoldsEveryRowBelowIt)
{
    add(20);
    add(20);
    // The second row has run out, but rows leave from the top only. It waits while the first row
    // still has 3000 - 1000 = 2000 ms to live.
    log.setRowTimer(1, 0);
    log.update(1000);
    EXPECT_EQ(log.sScroll, 0);
    EXPECT_EQ(log.rowTimers(), (std::vector<int32_t>{2000, 0}));
}

TEST_F(ContentLog, ScrollingCountsWholePeriodsAndCarriesTheRest)
{
    add(20);
    add(20);
    // Dismissing sets every timer to 0 at once, so scrolling can start with the next update.
    GameLogDismiss(log);
    EXPECT_EQ(log.rowTimers(), (std::vector<int32_t>{0, 0}));
    // 33 ms are two periods of 16 with 1 left over. The ticker keeps that 1, so the following 15
    // ms complete a third period; without the carry the offset would stay at 2.
    log.update(33);
    EXPECT_EQ(log.sScroll, 2);
    EXPECT_EQ(log.scrollTicker().elapsed, 1);
    log.update(15);
    EXPECT_EQ(log.sScroll, 3);
}

TEST_F(ContentLog, AFrozenLogNeitherAgesNorScrolls)
{
    add(20);
    log.bFrozen = true;
    log.update(5000);
    EXPECT_EQ(log.rowTimers(), (std::vector<int32_t>{3000}));
    log.bFrozen = false;
    // The timer stops at 0 instead of running on to -2000, and the row is still in the log after
    // this update.
    log.update(5000);
    EXPECT_EQ(log.rowTimers(), (std::vector<int32_t>{0}));
}

TEST_F(ContentLog, TheLastRowOutEmptiesTheLog)
{
    add(20);
    add(5);
    GameLogDismiss(log);
    log.update(16 * 20);
    EXPECT_EQ(log.sScroll, 20);
    log.update(16);  // the first row is dropped, the second starts moving
    EXPECT_EQ(log.rowCount(), 1);
    EXPECT_EQ(log.sScroll, 1);
    // The pixel already scrolled and these four cover the second row's 5. As the last row it
    // leaves in this same update, while the first row waited at its full 20 for the next one.
    log.update(16 * 4);
    EXPECT_FALSE(log.hasRows());
    EXPECT_EQ(log.sScroll, 0);
    EXPECT_EQ(log.frame().subframe_count(), 0);
    EXPECT_EQ(log.getHeight(), 0);
}

TEST_F(ContentLog, SaveLoadSaveGivesTheSameBytesAndRecomputesHeights)
{
    log.setRect(40, 50, 300, 200);
    log.lRowLifeMs = 7000;
    log.addRow("<cf>first</cf>");
    log.addRow("<sfh><cf fixwidth=50>a</cf><cf>b\nc</cf></sfh>");
    // With the first row expired, the update of 40 ms scrolls 40 / 16 = 2 pixels and leaves 8 ms
    // in the ticker. The second row ages from 7000 to 6960. The block thus holds a state in
    // mid-scroll.
    log.setRowTimer(0, 0);
    log.update(40);
    _datastream first(256);
    ASSERT_TRUE(log.save(first));

    CContentLog loaded;
    loaded.screen = &screen;
    _datastream in(first.getData(), first.getSize());
    ASSERT_TRUE(loaded.load(in));
    EXPECT_EQ(loaded.rows(), log.rows());
    EXPECT_EQ(loaded.rowTimers(), (std::vector<int32_t>{0, 6960}));
    // The second row is as high as its tallest cell, the one with two text lines.
    EXPECT_EQ(loaded.rowHeights(), (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(loaded.sScroll, 2);
    EXPECT_EQ(loaded.sWidth, 300);
    _datastream second(256);
    loaded.save(second);
    // Saving again compares the whole state, including values with no check of their own here,
    // such as the ticker's rest. The sizes must match first, since matchesStart() looks at the
    // leading bytes only.
    ASSERT_EQ(second.getSize(), first.getSize());
    EXPECT_TRUE(second.matchesStart(first.getData(), first.getSize()));
}

TEST_F(ContentLog, ABadBlockFailsAndLeavesTheLogAsItWas)
{
    log.addRow("<cf>kept</cf>");
    _datastream good(256);
    log.save(good);
    const std::string bytes(reinterpret_cast<const char*>(good.getData()), size_t(good.getSize()));
    // Offsets: mark 6, rectangle 8, life 4, step 4, frozen 1, ticker 12, scroll 2 -> row count.
    const size_t rowCountAt = 6 + 8 + 4 + 4 + 1 + 12 + 2;
    // Past the row count (4 bytes) come the text's length (2) and the 13 characters of
    // "<cf>kept</cf>", which gives 37 + 19 = 56. A change to the row's text above must change the
    // 13 as well.
    const size_t lifeCountAt = rowCountAt + 4 + 2 + 13;

    // Overwrites four bytes, lowest first, in a copy of the good block. At the two-byte text
    // length it also zeroes the first two characters, which does not matter because the length of
    // 32767 is already too large.
    auto corrupt = [&](size_t at, uint32_t value) {
        std::string b = bytes;
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = char(value >> (8 * i));
        return b;
    };
    // A mark that does not match is reported by the mark check; a count or length that does not
    // fit fails the stream.
    struct Bad {
        const char* name;
        std::string bytes;
        // What the stream's own failure flag should say afterwards; load() returns false in every
        // case.
        bool streamFails;
    };
    // The wrong mark is built with an explicit size of 6, because its length prefix contains a
    // zero byte that would otherwise end the string.
    const std::vector<Bad> bad = {
        {"wrong mark", std::string("\x04\x00" "clgo", 6) + bytes.substr(6), false},
        {"huge row count", corrupt(rowCountAt, 0x10000000), true},
        {"negative row count", corrupt(rowCountAt, 0xFFFFFFFF), true},
        {"lifetimes differ from rows", corrupt(lifeCountAt, 0), true},
        {"cut short", bytes.substr(0, bytes.size() - 3), false},
        {"text longer than what remains", corrupt(rowCountAt + 4, 0x7FFF), true},
    };
    // Guards the offsets added up above: one row was saved, so a count of 1 must stand here. If
    // the layout changes, this stops the test before it corrupts the wrong field.
    ASSERT_EQ(bytes.substr(lifeCountAt, 4), std::string("\x01\x00\x00\x00", 4));
    for (const auto& [name, b, streamFails] : bad) {
        // Each case gets a new log that already holds a row, so a load that cleared or half filled
        // it before failing would show.
        CContentLog target;
        target.screen = &screen;
        target.addRow(rowOf(7).c_str());
        _datastream in(b.data(), int32_t(b.size()));
        EXPECT_FALSE(target.load(in)) << name;
        EXPECT_EQ(in.hasFailed(), streamFails) << name;
        EXPECT_EQ(target.rows(), (std::vector<std::string>{rowOf(7)})) << name;
        EXPECT_EQ(target.rowHeights(), (std::vector<int32_t>{7})) << name;
    }
}

TEST_F(ContentLog, RowsPastThirtyTwoThousandPixelsKeepTheirPlaces)
{
    for (int32_t i = 0; i < 170; ++i)
        add(200);
    // 169 * 200 = 33800 is above 32767, so a top kept in a signed 16-bit value would come out
    // negative.
    EXPECT_EQ(log.rowTops().back(), 169 * 200);
    EXPECT_EQ(log.getHeight(), 34000);
    int32_t lastY = -1;
    // Every row is a blank element, so the last one the walk meets gives the last row's position
    // as the frame itself computes it, apart from rowTops().
    frameWalk([&](_frame* f, int32_t, int32_t y) { if (f->isBlank()) lastY = y; }, &log.frame(), false);
    EXPECT_EQ(lastY, 169 * 200);
    // The save keeps the scroll offset in 16 bits, clamped.
    log.sScroll = 40000;
    _datastream saved(1024);
    log.save(saved);
    _datastream in(saved.getData(), saved.getSize());
    CContentLog loaded;
    loaded.screen = &screen;
    ASSERT_TRUE(loaded.load(in));
    // Clamping matters here: cutting 40000 down to 16 bits would give -25536.
    EXPECT_EQ(loaded.sScroll, 32767);
    EXPECT_EQ(loaded.rowTops().back(), 169 * 200);
}

TEST_F(ContentLog, AnEmptyLogDrawsNothing)
{
    EXPECT_TRUE(record([&] { log.draw(0); }).empty());
}

TEST_F(ContentLog, CellsRecordTheirFillsBarsBevelsUnderlinesAndIcons)
{
    // The icon code 3000 in the third row resolves to this 20 by 20 sprite.
    addSprites("GUI_sgmisc", {{{0, 20, 20}}});
    log.setRect(100, 200, 400, 300);
    log.addRow("<sfh><cf fixwidth=100 custom=R>x</cf><cf fixwidth=100 custom=0f>y</cf></sfh>");
    // The value after e counts in thousands per bar: 1500 is one full bar and 500 of a second,
    // which ends at 150 in a cell running from 100 to 200.
    log.addRow("<sfh><cf fixwidth=100 custom=e1500>e</cf><cf fixwidth=106 custom=p500>p</cf></sfh>");
    // The colour code puts alpha last, while the recorded colour has it first, so FF000080 appears
    // as 80FF0000. The icon's place is 130,220, and its -4 moves the sprite to 126,216.
    log.addRow("<cf>[u]ab [/u][c:FF000080]cd [i:3000,-4]</cf>");
    const std::vector<std::string> lines = record([&] { log.draw(0); });
    const std::string all = joined(lines);
    // The viewport reaches 2 pixels beyond the rectangle on every side: 100 - 2 = 98 and 400 + 4 =
    // 404.
    EXPECT_EQ(lines.front(), "pushviewport 98,198 404x304") << all;
    EXPECT_EQ(lines.back(), "popviewport") << all;
    // Row 1 at y 200: a red gradient cell, then a flat grey cell with a bevel.
    EXPECT_TRUE(holdsInOrder(lines, {"blend 111", "colors FF400000 FF100000 FF400000 FF100000", "blend 51",
                                     "rect 100,200 199,209", "colors FF404040 FF404040 FF404040 FF404040",
                                     "blend 52", "rect 200,200 299,209", "color FF404040", "linewidth 1",
                                     "blend 111", "line 200,200 299,200", "line 200,200 200,209", "blend 112",
                                     "line 299,200 299,209", "line 200,209 299,209"}))
        << all;
    // Row 2 at y 210, 10 high: the energy bar full with a second bar half way, then the
    // progress bar half way along its 100 pixels.
    EXPECT_TRUE(holdsInOrder(lines, {"color FF320028", "blend 111", "rect 100,210 200,220", "rect 100,212 150,218",
                                     "color FF202020", "frame 100,210 200,220", "blend 51",
                                     "colors FF000080 FF000080 FF606080 FF606080", "rect 203,211 250,212",
                                     "colors FF606080 FF606080 FF000080 FF000080", "rect 203,213 250,217",
                                     "blend 111", "color FF808080", "frame 203,211 250,217"}))
        << all;
    // Row 3 at y 220: underlined "ab" with its gap, red "cd", and the 20-pixel icon shrunk by 4
    // on every side (12 high, so the words sit 2 lower), drawn from 4 pixels up and left.
    EXPECT_TRUE(holdsInOrder(lines, {"font", "blend 4", "color FFFFFFFF", "text 100,222 ab", "linewidth 1",
                                     "blend 111", "color FF404040", "line 100,231 115,231", "color 80FF0000",
                                     "text 115,222 cd", "blend 1", "color FFFFFFFF", "pusheffect 0", "inflate -4,-4",
                                     "sprite 126,216", "inflate 0,0", "popeffect"}))
        << all;
}

TEST_F(ContentLog, OutlineModesAndTheDebugBit)
{
    log.setRect(0, 0, 300, 300);
    log.addRow("<cf custom=1>ab</cf>");
    EXPECT_TRUE(holdsInOrder(record([&] { log.draw(1); }),
                             {"pushviewport -2,-2 304x304", "blend 111", "blend 111", "color FF808000",
                              "frame 0,0 298,8", "popviewport"}));
    // Mode 7 draws neither text nor outline. The whole list is compared, because holdsInOrder()
    // would not notice an extra command.
    const std::vector<std::string> none = record([&] { log.draw(7); });
    EXPECT_EQ(none, (std::vector<std::string>{"pushviewport -2,-2 304x304", "blend 111", "popviewport"}));
    // The flag lives on the screen, not in the draw mode, so the outlines of row and cell appear
    // even in mode 0.
    screen.debugDrawFlags = kDebugDrawCellOutlines;
    const std::vector<std::string> debug = record([&] { log.draw(0); });
    EXPECT_TRUE(holdsInOrder(debug, {"color FF202000", "blend 111", "frame 0,0 299,9", "color FF400000",
                                     "blend 111", "frame 1,1 10,8"}))
        << joined(debug);
}

}  // namespace
}  // namespace zq
