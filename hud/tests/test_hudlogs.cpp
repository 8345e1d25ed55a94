// The game log, the persistent log, the map progress and the game dialog: their places on the
// screen, their timing, the dialog's portraits and save block, and the program-wide instances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/hudlogs.h"
#include "hud/tests/hudtest.h"
#include "zqgen_lib/io/datastream.h"

namespace zq {
namespace {

// A blank of fixed size makes a row whose height does not depend on a font, so tests can add up
// exact pixels.
std::string rowOf(int32_t h)
{
    return "<blank fixsize=" + std::to_string(h) + "/>";
}

class HudLogs : public test::HudTest {};

TEST_F(HudLogs, TheGameLogTakesItsPlaceForTheScreenAtEachAddAndDraw)
{
    // True asks for the fixed layout, where the log works out its own rectangle from the screen;
    // false leaves the rectangle to setRect.
    CGameLog log(true);
    log.screen = &screen;
    log.addRow(rowOf(20).c_str());
    log.addRow("<cf>second</cf>");
    // The width leaves 150 pixels free on both sides: 1024 - 2 * 150 = 724.
    EXPECT_EQ((std::vector<int32_t>{log.sX, log.sY, log.sWidth, log.sHeight}), (std::vector<int32_t>{150, 150, 724, 500}));
    EXPECT_EQ(log.rowTops(), (std::vector<int32_t>{0, 20}));
    const std::vector<std::string> lines = record([&] { log.draw(); });
    // Right edges are inclusive, 150 + 724 - 1 = 873. The viewport is 2 pixels larger on each side
    // than the log, 728 x 504, and the second text lies at 150 + 20, below the first row.
    EXPECT_TRUE(holdsInOrder(lines, {"blend 111", "color FF808080", "linewidth 1", "line 150,145 873,145", "blend 112",
                                     "color FF6E6E6E", "inflate 1,1", "rect 150,150 873,178", "inflate 0,0",
                                     "color FFFFFFFF", "effect 20000000", "pushviewport 148,148 728x504",
                                     "text 150,170 second", "popviewport", "effect 0"}))
        << joined(lines);
    // A new resolution is taken at the next draw (and add).
    screen.screenWidth = 800;
    // The recorded lines are not needed; the draw runs so that the log takes the new width, 800 -
    // 300 = 500.
    record([&] { log.draw(); });
    EXPECT_EQ(log.sWidth, 500);
    // The persistent log keeps the rectangle its widget gives it and draws no backdrop.
    CGameLog persistent(false);
    persistent.screen = &screen;
    // This rectangle has to survive both the add and the draw, so it is compared after a row went
    // in.
    persistent.setRect(10, 20, 300, 100);
    persistent.addRow("<cf>kept</cf>");
    EXPECT_EQ(persistent.sX, 10);
    EXPECT_EQ(persistent.sWidth, 300);
    const std::vector<std::string> plain = record([&] { persistent.draw(); });
    EXPECT_FALSE(holdsInOrder(plain, {"color FF6E6E6E"})) << joined(plain);
}

TEST_F(HudLogs, GameLogRowsLiveThirtySecondsThenScrollAtSixtyTwoAndAHalfPixelsASecond)
{
    CGameLog log(true);
    log.screen = &screen;
    // One row of 200 pixels is tall enough to stay in the log while it scrolls by 125.
    log.addRow(rowOf(200).c_str());
    // At exactly 30000 ms the row's life has just ended and nothing has moved yet.
    log.update(30000);
    EXPECT_EQ(log.sScroll, 0);
    log.update(1000);
    // One pixel per 16 ms makes 62 whole steps in 1000 ms with 8 ms left over. The rest is kept:
    // 1008 ms in the next second give 63 more, 125 together.
    EXPECT_EQ(log.sScroll, 62);
    log.update(1000);
    EXPECT_EQ(log.sScroll, 125);
}

TEST_F(HudLogs, MapProgressKeepsItsRowsAndHugsTheRightEdgeAtItsWidestRow)
{
    CMapProgress progress;
    progress.screen = &screen;
    progress.addRow("<cf>goal</cf>");
    // This is the place taken when a row is added. Drawing moves the list to the top right corner,
    // as checked below.
    EXPECT_EQ((std::vector<int32_t>{progress.sX, progress.sY, progress.sWidth}), (std::vector<int32_t>{150, 110, 150}));
    progress.addRow("<cf>a much longer goal of forty characters</cf>");
    // Even after 1000 seconds the timers still hold their full 30000 ms: these rows do not age.
    progress.update(1000000);
    EXPECT_EQ(progress.rowTimers(), (std::vector<int32_t>{30000, 30000}));
    // Letters count 6 pixels and spaces 3, so the longer row is 210 wide and the list starts at
    // 1024 - 210 = 814.
    const int32_t widest = 32 * 6 + 6 * 3;  // 32 letters and 6 spaces
    const std::vector<std::string> lines = record([&] { progress.draw(); });
    EXPECT_EQ(progress.sX, 1024 - widest);
    EXPECT_EQ(progress.sY, 0);
    EXPECT_TRUE(holdsInOrder(lines, {"blend 112", "color FF404040", "inflate 1,1",
                                     "rect " + std::to_string(1024 - widest) + ",0 1023,18", "inflate 0,0",
                                     "color FFFFFFFF", "effect 20000000", "effect 0"}))
        << joined(lines);
    progress.clear();
    // Without rows not even the backdrop or a colour is sent.
    EXPECT_TRUE(record([&] { progress.draw(); }).empty());
}

class GameDialog : public test::HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // The dialog works out its place from this pointer when a row is added, so it is set
        // before a test touches the dialog.
        dialog.screen = &screen;
    }
    CGameDialog dialog;
};

TEST_F(GameDialog, SitsAtTheBottomAndDropsItsOldestLineWhenTheTextPassesTheBox)
{
    dialog.addRow(rowOf(50).c_str());
    // The dialog starts 95 pixels above the screen's bottom and leaves 10 on both sides: 1024 - 20
    // = 1004. The height of 500 reaches far below the screen.
    EXPECT_EQ((std::vector<int32_t>{dialog.sX, dialog.sY, dialog.sWidth, dialog.sHeight}),
              (std::vector<int32_t>{10, 768 - 95, 1004, 500}));
    // 50 + 44 = 94 pixels still fit the visible 95, so both rows just lose the 16 ms that passed.
    // The next row makes it 104.
    dialog.addRow(rowOf(44).c_str());
    dialog.update(16);
    EXPECT_EQ(dialog.rowTimers(), (std::vector<int32_t>{499984, 499984}));
    dialog.addRow(rowOf(10).c_str());
    dialog.update(16);
    // The oldest row is not removed at once: its timer is set to 0, so it leaves by scrolling like
    // a row that ran out. The second row merely aged, 500000 - 2 * 16 = 499968.
    EXPECT_EQ(dialog.rowTimers()[0], 0);
    EXPECT_EQ(dialog.rowTimers()[1], 499968);
    screen.screenHeight = 600;
    record([&] { dialog.draw(); });
    EXPECT_EQ(dialog.sY, 600 - 95);
}

TEST_F(GameDialog, PortraitsCrossFadeOverOneSecondAndTheSameIconDoesNotRestart)
{
    addSprites("GUI_CharIcons", {{{3, 16, 16}}, {{4, 16, 16}}});
    dialog.addRow("<cf>Hello</cf>");
    dialog.setIcon(3);
    // 1000 ms is the whole fade, so portrait 3 is fully shown before the next one comes.
    dialog.update(1000);
    EXPECT_FLOAT_EQ(dialog.fIconFade, 1.0f);
    dialog.setIcon(4);
    EXPECT_EQ(dialog.sPrevIcon, 3);
    EXPECT_FLOAT_EQ(dialog.fPrevIconFade, 1.0f);
    dialog.update(250);
    // Asking for the portrait already shown must change nothing: a restart would put the fade back
    // to 0 and make it flicker.
    dialog.setIcon(4);
    EXPECT_FLOAT_EQ(dialog.fIconFade, 0.25f);
    EXPECT_FLOAT_EQ(dialog.fPrevIconFade, 0.75f);
    // The old portrait is drawn first and the new one over it at the same place. Their alpha bytes
    // are the fades: 0.75 * 255 gives BF and 0.25 * 255 gives 3F.
    const std::vector<std::string> lines = record([&] { dialog.draw(); });
    EXPECT_TRUE(holdsInOrder(lines, {"color FF808080", "pushviewport 8,671 1008x504", "popviewport", "blend 6",
                                     "color BFFFFFFF", "sprite 2,671", "blend 6", "color 3FFFFFFF", "sprite 2,671"}))
        << joined(lines);
    dialog.update(750);
    EXPECT_FLOAT_EQ(dialog.fIconFade, 1.0f);
    EXPECT_FLOAT_EQ(dialog.fPrevIconFade, 0.0f);
    // A portrait outside the list draws nothing.
    dialog.setIcon(9);
    // A portrait just set has fade 0 and would be drawn with alpha 00, which is the colour looked
    // for.
    const std::vector<std::string> missing = record([&] { dialog.draw(); });
    EXPECT_FALSE(holdsInOrder(missing, {"color 00FFFFFF", "sprite 2,671"})) << joined(missing);
}

TEST_F(GameDialog, ThePortraitLeavesWithTheLastLineAndEndingScrollsEverythingAway)
{
    dialog.addRow("<cf>only</cf>");
    dialog.setIcon(2);
    // Setting the timer to 0 ends the line at once instead of after 500 seconds.
    dialog.setRowTimer(0, 0);
    dialog.update(16);
    // The portrait moves to the previous place rather than vanishing, so it can fade out.
    EXPECT_EQ(dialog.sIcon, -1);
    EXPECT_EQ(dialog.sPrevIcon, 2);

    dialog.addRow("<cf>one</cf>");
    dialog.setIcon(5);
    GameDialogEnd(dialog);
    EXPECT_EQ(dialog.sIcon, -1);
    EXPECT_EQ(dialog.sPrevIcon, 5);
    for (int32_t timer : dialog.rowTimers())
        EXPECT_EQ(timer, 0);
    // Clearing differs from ending: the rows go at once and the previous portrait is dropped
    // without a fade.
    dialog.clear();
    EXPECT_FALSE(dialog.hasRows());
    EXPECT_EQ(dialog.sPrevIcon, -1);
}

TEST_F(GameDialog, SaveLoadSaveGivesTheSameBytesAndABadEndMarkChangesNothing)
{
    dialog.addRow("<cf>Line one</cf>");
    dialog.addRow("<cf>Line two</cf>");
    dialog.setIcon(1);
    // The dialog is saved in the middle of a cross-fade, so both portraits and their fades have to
    // pass through the file. After 100 ms portrait 2 stands at 0.1.
    dialog.update(300);
    dialog.setIcon(2);
    dialog.update(100);
    _datastream first(256);
    ASSERT_TRUE(dialog.save(first));

    CGameDialog loaded;
    loaded.screen = &screen;
    _datastream in(first.getData(), first.getSize());
    ASSERT_TRUE(loaded.load(in));
    EXPECT_EQ(loaded.sIcon, 2);
    EXPECT_EQ(loaded.sPrevIcon, 1);
    EXPECT_FLOAT_EQ(loaded.fIconFade, 0.1f);
    EXPECT_EQ(loaded.rowHeights(), (std::vector<int32_t>{10, 10}));
    // Saving the loaded dialog again and comparing the bytes covers the stored fields that are not
    // compared one by one.
    _datastream second(256);
    loaded.save(second);
    ASSERT_EQ(second.getSize(), first.getSize());
    EXPECT_TRUE(second.matchesStart(first.getData(), first.getSize()));

    std::string bytes(reinterpret_cast<const char*>(first.getData()), size_t(first.getSize()));
    // Changing the last byte spoils the end mark while the rest stays readable.
    bytes[bytes.size() - 1] = 'X';
    CGameDialog target;
    target.screen = &screen;
    target.addRow("<cf>mine</cf>");
    target.setIcon(7);
    _datastream bad(bytes.data(), int32_t(bytes.size()));
    EXPECT_FALSE(target.load(bad));
    // The block is refused although its rows were intact, and the target keeps its own row and
    // portrait. A change to load must not replace them before the mark has been checked.
    EXPECT_EQ(target.rows(), (std::vector<std::string>{"<cf>mine</cf>"}));
    EXPECT_EQ(target.sIcon, 7);
}

TEST_F(HudLogs, ThePersistentLogIsSetTwoFontSizesSmaller)
{
    g_contentStyle.fontDelta = 2;
    CGameLog persistent(false);
    persistent.screen = &screen;
    // A global font delta of 2 would turn [f:2] into font 4. The row is laid out as if the delta
    // were 0, giving font 2, and the delta must be back at 2 afterwards.
    PersistentGameLogAddRow(persistent, "<cf>[f:2]x</cf>");
    EXPECT_EQ(g_contentStyle.fontDelta, 2);
    EXPECT_EQ(persistent.rowHeights(), (std::vector<int32_t>{fonts.font(2)->getLineHeight()}));
    PersistentGameLogRebuild(persistent);
    EXPECT_EQ(persistent.rowHeights(), (std::vector<int32_t>{fonts.font(2)->getLineHeight()}));
    // The plain rebuild uses the global delta and gives font 4. After a font change the persistent
    // log therefore needs its own rebuild call.
    persistent.rebuild();
    EXPECT_EQ(persistent.rowHeights(), (std::vector<int32_t>{fonts.font(4)->getLineHeight()}));
}

TEST_F(HudLogs, TheInstancesStartWithTheirValuesAndSaveUnderTheirKeys)
{
    EXPECT_TRUE(g_gameLog.bFixedLayout);
    EXPECT_FALSE(g_gameLogPersistent.bFixedLayout);
    EXPECT_EQ(g_gameLog.lRowLifeMs, 30000u);
    EXPECT_EQ(g_gameLog.lScrollStepMs, 16);
    EXPECT_EQ(g_mapProgress.lScrollStepMs, 80);
    EXPECT_EQ(g_gameDialog.lRowLifeMs, 500000u);
    EXPECT_EQ(g_gameDialog.lScrollStepMs, 50);
    // The dialog already has its place for a 1024 x 768 screen before a row is added.
    EXPECT_EQ((std::vector<int32_t>{g_gameDialog.sX, g_gameDialog.sY, g_gameDialog.sWidth}),
              (std::vector<int32_t>{10, 768 - 95, 1004}));
    EXPECT_EQ(g_gameDialog.sIcon, -1);
    // The table pairs a save key with its log. Keys are compared by exact spelling, including the
    // small p in "mapprogress" and the capital D in "gameDialog".
    const HudLogSaveEntry* entries = HudLogSaveEntries();
    EXPECT_STREQ(entries[0].key, "mapprogress");
    EXPECT_EQ(entries[0].log, &g_mapProgress);
    EXPECT_STREQ(entries[3].key, "gameDialog");
    EXPECT_EQ(entries[3].log, &g_gameDialog);

    GameLogAddRow("<cf>to both</cf>");
    // The second argument keeps the row out of the persistent log, hence two rows against one.
    GameLogAddRow("<cf>game log only</cf>", false);
    EXPECT_EQ(g_gameLog.rowCount(), 2);
    EXPECT_EQ(g_gameLogPersistent.rowCount(), 1);
    HudLogsClear();
    EXPECT_FALSE(g_gameLog.hasRows());
    EXPECT_FALSE(g_gameLogPersistent.hasRows());
}

}  // namespace
}  // namespace zq
