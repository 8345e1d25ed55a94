// The list box (unique rows, the ring buffer, split lines, sorting by title clicks, disabled
// rows, removal, scrolling) and the drop-down list (its scroll bar, choosing, removal).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/tests/widgettest.h"
#include "gui/widgets/listwidgets.h"

namespace zq::test {
namespace {

// Font 0: lines 10 high, characters 6 wide.
constexpr int32_t kLine = 10;

// Holds one list box at x 20, y 30 and 200 wide, and reads its rows back as text. Rows are kLine
// high: without titles row 0 covers y 30 to 39, and a title row pushes the rows down by one line.
// The tests derive their click positions from this.
class ListBoxTest : public WidgetTest {
protected:
    // Replaces the list of an earlier call, so a test that calls it twice must be done with the
    // first reference.
    ListBoxWidget& list(float height = 100)
    {
        m_list = std::make_unique<ListBoxWidget>("sessions", 20, 30, 200, height);
        m_list->layout(nullptr);
        return *m_list;
    }
    std::vector<std::string> column(int32_t c) const
    {
        std::vector<std::string> out;
        for (int32_t r = 0; r < m_list->getItemCount(); ++r) {
            const char* text = m_list->getItemText(r, c);
            out.push_back(text ? text : "<none>");
        }
        return out;
    }
    std::unique_ptr<ListBoxWidget> m_list;
};

TEST_F(ListBoxTest, AUniqueTextAddedTwiceGivesMinusOneAndOneEntry)
{
    ListBoxWidget& l = list();
    // The result is a success mark, not a row index: the duplicate added further down as row 1
    // gives 1 too. A refused text gives -1 and adds no row, be it a repeat under the unique flag,
    // a null or a column out of range.
    EXPECT_EQ(l.addItem("alpha", 0, true), 1);
    EXPECT_EQ(l.addItem("alpha", 0, true), -1);
    EXPECT_EQ(l.addItem("alpha", 0, false), 1);
    EXPECT_EQ(l.addItem(nullptr, 0, false), -1);
    EXPECT_EQ(l.addItem("x", 5, false), -1);
    EXPECT_EQ(column(0), (std::vector<std::string>{"alpha", "alpha"}));
    // Nobody selected a row: the first one added becomes the selection by itself.
    EXPECT_EQ(l.getSelected(), 0);
}

TEST_F(ListBoxTest, ABufferOfThreeDropsTheFirstRowAtTheFourth)
{
    ListBoxWidget& l = list();
    l.buffer = 3;
    for (const char* text : {"one", "two", "three", "four"})
        l.addItem(text, 0, false);
    EXPECT_EQ(column(0), (std::vector<std::string>{"two", "three", "four"}));
}

TEST_F(ListBoxTest, SplitLinesCutATextThreeTimesTheRoomIntoThreeOrFourRows)
{
    ListBoxWidget& l = list();
    l.splitLines = true;
    l.addColumn("Text", 68);  // room 60: ten characters
    l.addItem(std::string(30, 'w').c_str(), 0, false);
    // Thirty characters at ten a row need three rows; the upper bound leaves room for a break that
    // falls one character early.
    EXPECT_GE(l.getItemCount(), 3);
    EXPECT_LE(l.getItemCount(), 4);
    std::string joined;
    for (const std::string& row : column(0))
        joined += row;
    // Joining the rows must give the text back, so a split neither loses a character nor adds a
    // hyphen or space.
    EXPECT_EQ(joined, std::string(30, 'w'));
}

TEST_F(ListBoxTest, TwoTitleClicksSortAscendingThenDescendingKeepingSelectionAndDisabledRows)
{
    ListBoxWidget& l = list();
    l.addColumn("Name", 100);
    l.addColumn("Ping", 100);
    // "alp" is a prefix of "alpha" and must sort before it, and the pings have different lengths
    // so that text order and number order differ.
    const char* rows[][2] = {{"bravo", "20"}, {"charlie", "30"}, {"alpha", "10"}, {"alp", "5"}};
    for (const auto& row : rows) {
        l.addItem(row[0], 0, false);
        l.addItem(row[1], 1, false);
    }
    l.selectItem(1);                // charlie
    l.setItemFlag(2, false);        // alpha
    // Set after selectItem, so the count covers just the clicks that follow.
    l.setAction(ACTION_SELECTION_CHANGE, "a();");
    // Without a title row the click at y 33 would land on row 0 and select it instead of sorting.
    ASSERT_EQ(l.titleRowShown, 1);
    click(l, 30, 33);  // the title of the first column
    EXPECT_EQ(column(0), (std::vector<std::string>{"alp", "alpha", "bravo", "charlie"}));
    EXPECT_EQ(column(1), (std::vector<std::string>{"5", "10", "20", "30"}));
    // Selection and disabled flag travel with their rows: charlie moves from 1 to 3 and alpha from
    // 2 to 1.
    EXPECT_EQ(l.getSelected(), 3);
    EXPECT_FALSE(l.getItemFlag(1));
    EXPECT_TRUE(l.getItemFlag(0));
    click(l, 30, 33);
    EXPECT_EQ(column(0), (std::vector<std::string>{"charlie", "bravo", "alpha", "alp"}));
    EXPECT_TRUE(l.sortDescending());
    EXPECT_EQ(l.getSelected(), 0);
    EXPECT_FALSE(l.getItemFlag(2));
    EXPECT_EQ(runs("a"), 0);
    // The other column starts ascending again.
    click(l, 130, 33);
    // Columns sort as text, not as numbers, which puts "5" after "30".
    EXPECT_EQ(column(1), (std::vector<std::string>{"10", "20", "30", "5"}));
    EXPECT_FALSE(l.sortDescending());

    // A click on a row below the titles selects it and runs the selection action once.
    click(l, 30, 30 + kLine + 15);  // row 1
    // Titles take y 30 to 39 and row 0 takes 40 to 49, so y 55 is row 1. The second click there
    // changes no selection and so runs no action.
    EXPECT_EQ(l.getSelected(), 1);
    EXPECT_EQ(runs("a"), 1);
    click(l, 30, 30 + kLine + 15);
    EXPECT_EQ(runs("a"), 1);
}

TEST_F(ListBoxTest, ADoubleClickOnADisabledRowRunsNothing)
{
    ListBoxWidget& l = list();
    l.addItem("open", 0, false);
    l.addItem("full", 0, false);
    l.setItemFlag(1, false);
    l.setAction(ACTION_DOUBLE_CLICK, "a();");
    l.setAction(ACTION_CLICK, "b();");
    // The pointer is first moved onto the row that the double click then hits: y 45 is row 1, y 35
    // is row 0.
    l.handleEvent(ev(GUI_EV_MOVE, 30, 30 + 15));
    EXPECT_FALSE(l.handleEvent(ev(GUI_EV_DOUBLE_CLICK, 30, 30 + 15)));
    EXPECT_EQ(runs("a") + runs("b"), 0);
    l.handleEvent(ev(GUI_EV_MOVE, 30, 30 + 5));
    l.handleEvent(ev(GUI_EV_DOUBLE_CLICK, 30, 30 + 5));
    EXPECT_EQ(runs("a"), 1);
    // Nor can it be selected.
    l.selectItem(1);
    EXPECT_EQ(l.getSelected(), 0);
}

TEST_F(ListBoxTest, RemovingARowTakesItFromEveryColumnOrFromNone)
{
    ListBoxWidget& l = list();
    for (const char* text : {"a", "b", "c"})
        l.addItem(text, 0, false);
    // Texts go to the next free row of their own column, so "1" joins "a", "2" joins "b", and "c"
    // has no partner.
    l.addItem("1", 1, false);
    l.addItem("2", 1, false);
    // Column 1 has no row 2: nothing is removed, so the columns stay in step.
    EXPECT_FALSE(l.removeItem(2));
    EXPECT_EQ(column(0), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(l.removeItem(0));
    EXPECT_EQ(column(0), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(column(1), (std::vector<std::string>{"2", "<none>"}));
    // Row 0 was the selected one; removing it clears the selection instead of passing it to the
    // next row.
    EXPECT_EQ(l.getSelected(), -1);
}

TEST_F(ListBoxTest, RowsHigherThanTheListScrollAndAListWithoutHeightNever)
{
    ListBoxWidget& l = list(50);
    for (int32_t i = 0; i < 5; ++i)
        l.addItem("row", 0, false);
    // Five rows of 10 fill the height of 50 exactly and still count as fitting; the sixth makes
    // the list scroll.
    EXPECT_FALSE(l.isScrollable());
    l.addItem("row", 0, false);
    EXPECT_TRUE(l.isScrollable());
    l.handleEvent(ev(GUI_EV_WHEEL, 30, 40, -1));
    EXPECT_GT(l.scrollPosition(), 0);

    ListBoxWidget& flat = list(0);
    for (int32_t i = 0; i < 20; ++i)
        flat.addItem("row", 0, false);
    EXPECT_FALSE(flat.isScrollable());
    flat.handleEvent(ev(GUI_EV_WHEEL, 30, 30, -1));
    EXPECT_EQ(flat.scrollPosition(), 0);
}

// ---- drop-down list ----

class DropDownTest : public WidgetTest {
protected:
    // The box covers y 30 to 49 and the open list starts at y 50, so item i covers y 50 + 10 * i
    // to 59 + 10 * i.
    DropDownListWidget& dropDown(int32_t items)
    {
        m_list = std::make_unique<DropDownListWidget>("resolution", 20, 30, 160, 20);
        m_list->layout(nullptr);
        for (int32_t i = 0; i < items; ++i)
            m_list->addItem(("mode " + std::to_string(i)).c_str());
        return *m_list;
    }
    std::unique_ptr<DropDownListWidget> m_list;
};

TEST_F(DropDownTest, AListHigherThan150PixelsScrolls)
{
    // Fifteen items of 10 are exactly 150 and fit. Sixteen would need 160, so the height stays
    // capped and the list scrolls. The checks go through m_list because each dropDown call
    // replaces the widget.
    EXPECT_FALSE(dropDown(15).isScrollable());
    EXPECT_EQ(m_list->listHeight(), 150);
    EXPECT_TRUE(dropDown(16).isScrollable());
    EXPECT_EQ(m_list->listHeight(), 150);
}

TEST_F(DropDownTest, ChoosingAnItemRunsTheActionUnlessItWasSelected)
{
    DropDownListWidget& d = dropDown(4);
    d.setAction(ACTION_SELECTION_CHANGE, "a();");
    ASSERT_EQ(d.getSelected(), 0);
    click(d, 30, 35);
    ASSERT_TRUE(d.isOpen());
    // Item 0 lies just below the box (y 50 to 59): the selected item again.
    click(d, 30, 52);
    EXPECT_FALSE(d.isOpen());
    EXPECT_EQ(d.getSelected(), 0);
    EXPECT_EQ(runs("a"), 0);
    click(d, 30, 35);
    click(d, 30, 50 + 2 * 10 + 3);
    EXPECT_EQ(d.getSelected(), 2);
    EXPECT_STREQ(d.getSelectedText(), "mode 2");
    EXPECT_EQ(runs("a"), 1);
    // A disabled item cannot be chosen; a press elsewhere closes the list.
    d.setItemFlag(3, false);
    click(d, 30, 35);
    click(d, 30, 50 + 3 * 10 + 3);
    EXPECT_EQ(d.getSelected(), 2);
    click(d, 30, 35);
    d.handleEvent(ev(GUI_EV_DOWN, 400, 400));
    EXPECT_FALSE(d.isOpen());
    // A list whose selection is disabled never opens.
    d.selectionDisabled = true;
    click(d, 30, 35);
    EXPECT_FALSE(d.isOpen());
}

TEST_F(DropDownTest, RemovingItemsKeepsTheSelectionOnItsItem)
{
    DropDownListWidget& d = dropDown(5);
    // Removing item 1 moves "mode 3" from index 3 to 2 and the selection follows it. Removing that
    // item itself leaves -1 and a null text.
    d.setSelected(3);
    EXPECT_TRUE(d.removeItem(1));
    EXPECT_EQ(d.getSelected(), 2);
    EXPECT_STREQ(d.getSelectedText(), "mode 3");
    EXPECT_TRUE(d.removeItem(2));
    EXPECT_EQ(d.getSelected(), -1);
    EXPECT_EQ(d.getSelectedText(), nullptr);
    EXPECT_FALSE(d.removeItem(9));
    EXPECT_TRUE(d.insertItem("first", 0));
    EXPECT_STREQ(d.getItemText(0), "first");
}

}  // namespace
}  // namespace zq::test
