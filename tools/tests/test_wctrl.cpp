// The editor-dialog control wrappers on a fake back-end: the list view as a spreadsheet (typing
// opens an edit box, keys move and commit, cells and rows copied and pasted through the
// clipboard, dropped files, row deletion and insertion), its combo and list-box cell editors, and
// the notifications of the plain wrappers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/input/virtualkeys.h"
#include "platform/window/clipboard.h"
#include "platform/window/winmsg.h"
#include "tools/controls/wctrllistview.h"
#include "tools/tests/fakecontrolbackend.h"

namespace zq::test {
namespace {

using namespace platform;
using Log = std::vector<std::string>;

// A list view whose hooks write what they were asked into a log.
class LoggingListView : public wctrlListView {
public:
    using wctrlListView::wctrlListView;

    // The call is logged before acceptEdits is returned, so a refused edit leaves an entry too. An
    // empty text still leaves the blank after the row, as in "edited 1,3 ".
    bool onCellEdited(int32_t column, int32_t row, const char* text) override
    {
        log.push_back("edited " + std::to_string(column) + "," + std::to_string(row) + " " + text);
        return acceptEdits;
    }
    // Agrees only to the row equal to deletable, so the default of -1 refuses each real row. The
    // hook just answers; it removes nothing itself.
    bool onDeleteRow(int32_t row) override
    {
        log.push_back("delete " + std::to_string(row));
        return row == deletable;
    }
    // Agrees to each request but adds no row, so the number of rows stays as it was.
    bool onInsertRow(int32_t row) override
    {
        log.push_back("insert " + std::to_string(row));
        return true;
    }
    void onRowsDeleted() override { log.push_back("rows deleted"); }
    void onEditOutside(int32_t column, int32_t row) override
    {
        log.push_back("outside " + std::to_string(column) + "," + std::to_string(row));
    }
    // Columns past the end of kinds get 2, so with kinds left empty each cell opens an edit box.
    // In the tests below 3 opens a combo, 4 a list box and 5 a nested list view. The row plays no
    // part.
    int32_t getCellEditKind(int32_t column, int32_t) override { return column < int32_t(kinds.size()) ? kinds[size_t(column)] : 2; }
    // One string serves each cell, so a test that opens two kinds of editor has to change choices
    // in between.
    _string getCellChoices(int32_t, int32_t) override { return _string(choices.c_str()); }

    Log log;
    bool acceptEdits = true;
    int32_t deletable = -1;
    std::vector<int32_t> kinds;
    std::string choices;
};

// Fixture with a list view of three columns and four rows that has the focus but no row selected
// by SetUp. Tests drive it by sending messages through the fake back-end and then compare the hook
// log, the cell texts and the state of the fake windows.
class ControlWrappers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pointer handed over here refers to a member of the fixture, so TearDown has to take
        // it back before the fixture is gone.
        setClipboard(&clip);
        owner = fake.createWindow();
        view = std::make_unique<LoggingListView>(fake);
        view->init(fake.createWindow(owner), owner);
        view->addColumns(3, {"a", "b", "c"});
        for (int32_t r = 0; r < 4; ++r)
            view->addRow();
        // Each filled cell has its own letter, so a text that lands in the wrong cell shows up.
        // Row 2 stays empty.
        const char* texts[4][3] = {{"x", "y", "z"}, {"p", "q", "r"}, {"", "", ""}, {"k", "l", "m"}};
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 3; ++c)
                view->setItemText(c, r, texts[r][c]);
        // press and type send to the window with the focus, so without this line the first key of
        // a test would not be sure to reach the list view.
        fake.setFocus(view->window());
    }
    void TearDown() override
    {
        // The list view goes first, while the fake back-end and the clipboard are still in place,
        // because destroying it can still close an open editor.
        view.reset();
        setClipboard(nullptr);
    }

    // Reads the text from the fake control and not through the wrapper, so a test sees what really
    // arrived there.
    std::string cell(int32_t column, int32_t row) { return fake.cellText(view->window(), column, row); }

    // A key pressed with the modifiers held, to the window with the focus.
    void press(int32_t key, std::set<int32_t> held = {})
    {
        // The modifiers are held just around this one message and released after it, so a later
        // press without a second argument is a plain key.
        fake.hold(std::move(held));
        CtrlMessage m;
        m.message = WM_KEYDOWN;
        m.key = key;
        fake.send(fake.focus(), m);
        fake.hold({});
    }
    // Sends the character message alone, with no key press before it. The character travels in the
    // key field.
    void type(char c)
    {
        CtrlMessage m;
        m.message = WM_CHAR;
        m.key = c;
        fake.send(fake.focus(), m);
    }
    // Looks at the newest editor only and gives 0 when none was ever created or the newest is
    // already destroyed. Handles of closed editors stay in the fake's list, which is why alive has
    // to be asked.
    CtrlHandle openEditor()
    {
        return fake.editors.empty() || !fake.alive(fake.editors.back()) ? 0 : fake.editors.back();
    }

    // Declared before view, so it is destroyed after it: the list view works on this back-end as
    // long as it lives.
    FakeControlBackend fake;
    FakeClipboard clip;
    CtrlHandle owner = 0;
    std::unique_ptr<LoggingListView> view;
};

// The typed letter replaces the cell's text: the cell held "p", yet the editor starts with "a"
// alone. In an edit opened this way Right acts as a key of the spreadsheet and not of the text.
TEST_F(ControlWrappers, TypingOpensAnEditBoxAndRightCommitsAndMovesOn)
{
    view->selectRow(1);
    type('a');
    const CtrlHandle edit = openEditor();
    ASSERT_NE(edit, 0);
    EXPECT_EQ(fake.at(edit).kind, CtrlEditorKind::Edit);
    EXPECT_EQ(fake.at(edit).text, "a");
    EXPECT_TRUE(fake.at(edit).caretAtEnd);
    EXPECT_EQ(fake.at(edit).rect, fake.cellRect(view->window(), 0, 1)) << "exactly over the cell";
    EXPECT_EQ(fake.focus(), edit);

    press(VK_RIGHT);
    EXPECT_EQ(view->log, (Log{"edited 0,1 a"}));
    EXPECT_EQ(cell(0, 1), "a");
    EXPECT_FALSE(fake.alive(edit));
    EXPECT_EQ(fake.focus(), view->window());
    EXPECT_EQ(view->currentColumn(), 1) << "the key moved on to the next column";
    EXPECT_EQ(view->editor(), nullptr) << "the closed editor's wrapper is freed";
}

// How the edit was opened decides what Right does: after Enter it belongs to the text, after
// typing it commits. The steps build on each other, as each leaves the cell and the log for the
// next.
TEST_F(ControlWrappers, KeysThatEndAnEditBoxAndThoseThatStayInIt)
{
    view->selectRow(0);
    view->setCurrentColumn(1);
    press(VK_RETURN);
    CtrlHandle edit = openEditor();
    ASSERT_NE(edit, 0);
    EXPECT_EQ(fake.at(edit).text, "y") << "opened by Enter: the cell's text";
    press(VK_RIGHT);
    EXPECT_TRUE(fake.alive(edit)) << "Right moves the caret in an edit not started by typing";
    // The text is set straight in the fake window in place of typing. It has to differ from "y",
    // since an unchanged text would not be offered on Tab.
    fake.at(edit).text = "y2";
    press(VK_TAB);
    EXPECT_FALSE(fake.alive(edit));
    EXPECT_EQ(cell(1, 0), "y2");
    EXPECT_EQ(view->currentColumn(), 1) << "Tab ends editing without moving";

    // The current column is still 1, so Enter reopens the same cell, now with "y2". The one log
    // entry checked below comes from the earlier Tab.
    press(VK_RETURN);
    edit = openEditor();
    ASSERT_NE(edit, 0);
    press(VK_DOWN);
    EXPECT_FALSE(fake.alive(edit));
    EXPECT_EQ(view->log, (Log{"edited 1,0 y2"})) << "an unchanged text is not offered";
    // The edit had the focus when Down was pressed, so an entry for the list view's window shows
    // that the key was passed on and not swallowed with the closing editor.
    ASSERT_FALSE(fake.defaults.empty());
    EXPECT_EQ(fake.defaults.back().first, view->window()) << "Down goes on to the list view";
    EXPECT_EQ(fake.defaults.back().second.key, VK_DOWN);

    // "refused" differs from "y2", so the text is offered and it is the hook's answer that keeps
    // it out of the cell.
    view->acceptEdits = false;
    press(VK_RETURN);
    fake.at(openEditor()).text = "refused";
    press(VK_RETURN);
    EXPECT_EQ(cell(1, 0), "y2") << "a refused edit leaves the cell";
}

// Control with Shift works on the whole selected row, its cells joined by '|'; Control alone works
// on the current cell.
TEST_F(ControlWrappers, CopyAndPasteCellsAndRowsThroughTheClipboard)
{
    const std::set<int32_t> shiftCtrl = {VK_SHIFT, VK_CONTROL};
    view->selectRow(0);
    press('C', shiftCtrl);
    EXPECT_EQ(clip.getText(), "x|y|z");
    view->setCurrentColumn(2);
    press('C', {VK_CONTROL});
    EXPECT_EQ(clip.getText(), "z");

    // Row pastes fill from column 0. Missing fields leave their cells alone, surplus fields are
    // dropped and an empty field clears its cell: "1|2" over p, q, r gives 1, 2, r. A paste into a
    // single cell does not split the text, so "s|t" arrives whole.
    const struct {
        const char* clipboard;
        bool wholeRow;
        Log offered;
        std::vector<std::string> row;
    } cases[] = {
        {"1|2", true, {"edited 0,1 1", "edited 1,1 2"}, {"1", "2", "r"}},
        {"a|b|c|d|e", true, {"edited 0,1 a", "edited 1,1 b", "edited 2,1 c"}, {"a", "b", "c"}},
        {"|2", true, {"edited 0,1 ", "edited 1,1 2"}, {"", "2", "r"}},
        {"s|t", false, {"edited 2,1 s|t"}, {"p", "q", "s|t"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clipboard);
        // Puts row 1 back to p, q, r, one letter for each column, so that no case sees what the
        // one before it pasted. The log is cleared after this.
        for (int32_t col = 0; col < 3; ++col)
            view->setItemText(col, 1, std::string("pqr").substr(size_t(col), 1).c_str());
        view->log.clear();
        view->selectRow(1);
        // Column 2 is where the single-cell case must land, and it shows that row pastes start at
        // column 0 all the same.
        view->setCurrentColumn(2);
        clip.setText(c.clipboard);
        press('V', c.wholeRow ? shiftCtrl : std::set<int32_t>{VK_CONTROL});
        EXPECT_EQ(view->log, c.offered);
        EXPECT_EQ((std::vector<std::string>{cell(0, 1), cell(1, 1), cell(2, 1)}), c.row);
    }

    // The last case pasted into column 2 only, so column 0 still holds "p". Three entries mean
    // that a refusal does not stop the cells after it from being offered.
    view->log.clear();
    view->acceptEdits = false;
    clip.setText("9|9|9");
    press('V', shiftCtrl);
    EXPECT_EQ(view->log.size(), 3u);
    EXPECT_EQ(cell(0, 1), "p") << "refused cells stay";
    // Edits are still refused here, but a refused offer is logged as well. An empty log therefore
    // means that no cell was offered at all.
    view->log.clear();
    clip.clear();
    press('V', shiftCtrl);
    EXPECT_TRUE(view->log.empty()) << "nothing to paste";
    view->selectRow(-1);
    clip.setText("1");
    press('V', {VK_CONTROL});
    EXPECT_TRUE(view->log.empty()) << "no selected row";
}

// The cell's text names the selected items, separated by commas: "red,blue" over red, green, blue
// selects the first and the third. Committing writes the selection back in the same form.
TEST_F(ControlWrappers, AListBoxCellOpensWithItsNamedItemsSelectedAndCommitsTheSelection)
{
    view->kinds = {4, 3};
    view->choices = "red;green;blue";
    view->setItemText(0, 2, "red,blue");
    view->selectRow(2);
    press(VK_RETURN);
    const CtrlHandle box = openEditor();
    ASSERT_NE(box, 0);
    EXPECT_EQ(fake.at(box).kind, CtrlEditorKind::ListBox);
    EXPECT_EQ(fake.at(box).items, (std::vector<std::string>{"red", "green", "blue"}));
    EXPECT_EQ(fake.at(box).itemSelected, (std::vector<bool>{true, false, true}));
    // The box keeps the cell's left and top edge but is 40 wider. Its height of 300 counts from
    // the top of the cell, not from its bottom.
    const CtrlRect c = fake.cellRect(view->window(), 0, 2);
    EXPECT_EQ(fake.at(box).rect, (CtrlRect{c.left, c.top, c.right + 40, c.top + 300}));
    // Red goes off, green comes on and blue is not touched, so the commit must give "green,blue"
    // in the order of the items.
    fake.setItemSelected(box, 0, false);
    fake.setItemSelected(box, 1, true);
    press(VK_TAB);
    EXPECT_FALSE(fake.alive(box));
    EXPECT_EQ(cell(0, 2), "green,blue");

    // Both ',' and ';' separate choices, so this gives three items, and the cell's "b" preselects
    // index 1.
    view->choices = "a,b;c";
    view->setItemText(1, 2, "b");
    view->setCurrentColumn(1);
    press(VK_RETURN);
    const CtrlHandle combo = openEditor();
    ASSERT_NE(combo, 0);
    EXPECT_EQ(fake.at(combo).kind, CtrlEditorKind::Combo);
    EXPECT_EQ(fake.at(combo).items, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(fake.at(combo).current, 1);
    // Like the list box it is 300 high from the top of the cell, but only 20 wider than the cell.
    const CtrlRect d = fake.cellRect(view->window(), 1, 2);
    EXPECT_EQ(fake.at(combo).rect, (CtrlRect{d.left, d.top, d.right + 20, d.top + 300}));
    fake.setCurrentItem(combo, 2);
    press(VK_RETURN);
    EXPECT_EQ(cell(1, 2), "c");
    EXPECT_EQ(view->log, (Log{"edited 0,2 green,blue", "edited 1,2 c"}));
}

// Valid rows are 0 to 3, so 4 is the first one past the end. The row reaches the hook as it was
// passed in, while a double click below the rows reports -1.
TEST_F(ControlWrappers, BeginEditOutsideTheRowsCallsOnlyOnEditOutside)
{
    for (int32_t row : {-1, 4, 99}) {
        view->log.clear();
        view->beginEdit(2, row, "a");
        EXPECT_EQ(view->log, (Log{"outside 2," + std::to_string(row)}));
    }
    CtrlMessage below;
    below.message = WM_LBUTTONDBLCLK;
    // The point lies in column 1 but ten rows down where only four exist. The column is still
    // worked out, which gives "outside 1,-1".
    below.x = 60;
    below.y = FakeControlBackend::kHeaderHeight + 10 * FakeControlBackend::kRowHeight;
    view->log.clear();
    fake.send(view->window(), below);
    EXPECT_EQ(view->log, (Log{"outside 1,-1"})) << "a double click below the rows";
    // The fake's list also keeps closed editors, so an empty one proves that none of the calls
    // above opened any.
    EXPECT_TRUE(fake.editors.empty());
}

// Going from the last row up keeps the numbers of the rows still to be asked valid: taking out row
// 3 moves neither row 1 nor row 0.
TEST_F(ControlWrappers, DeleteAsksWithAnEmptyTextAndShiftDeleteAsksFromTheLastRowUp)
{
    view->selectRow(3);
    view->setCurrentColumn(1);
    view->acceptEdits = false;
    press(VK_DELETE);
    EXPECT_EQ(cell(1, 3), "l");
    view->acceptEdits = true;
    press(VK_DELETE);
    EXPECT_EQ(cell(1, 3), "");
    // Both presses offered the same empty text; the first was refused, which is why the cell still
    // held "l" after it.
    EXPECT_EQ(view->log, (Log{"edited 1,3 ", "edited 1,3 "}));

    for (int32_t r : {0, 1, 3})
        fake.setRowSelected(view->window(), r, true);
    view->log.clear();
    press(VK_DELETE, {VK_SHIFT});
    EXPECT_EQ(view->log, (Log{"delete 3", "delete 1", "delete 0"})) << "nobody deleted: nothing after";
    // One agreed row out of three is enough for the closing "rows deleted". The second press asks
    // for the same rows again, so the refused round must have left the selection alone.
    view->deletable = 1;
    view->log.clear();
    press(VK_DELETE, {VK_SHIFT});
    EXPECT_EQ(view->log, (Log{"delete 3", "delete 1", "delete 0", "rows deleted"}));
    EXPECT_EQ(view->getSelectedRows(), (std::vector<int32_t>{0})) << "the first of them is selected again";
}

// The hook gets the number of the selected row. It adds nothing here, so row 2 is there to be
// selected again.
TEST_F(ControlWrappers, ShiftInsertAsksForARowAndSelectsItAgain)
{
    view->selectRow(2);
    press(VK_INSERT);
    EXPECT_TRUE(view->log.empty()) << "Insert alone does nothing";
    press(VK_INSERT, {VK_SHIFT});
    EXPECT_EQ(view->log, (Log{"insert 2"}));
    EXPECT_EQ(view->getSingleSelectedRow(), 2);
}

// No row is selected beforehand, so the cell comes from the drop point alone. Of the two files
// only the first is offered.
TEST_F(ControlWrappers, ADroppedFileIsOfferedToTheCellUnderIt)
{
    CtrlMessage drop;
    drop.message = kWmDropFiles;
    drop.files = {"gfx\\a.tga", "gfx\\b.tga"};
    // 75 lies in column 1, and one row height plus 3 below the header lies in row 1.
    drop.x = 75;
    drop.y = FakeControlBackend::kHeaderHeight + FakeControlBackend::kRowHeight + 3;
    fake.send(view->window(), drop);
    EXPECT_EQ(view->log, (Log{"edited 1,1 gfx\\a.tga"}));
    EXPECT_EQ(cell(1, 1), "gfx\\a.tga");
    for (auto [x, y] : {std::pair{75, 500}, std::pair{400, 30}}) {
        drop.x = x;
        drop.y = y;
        fake.send(view->window(), drop);
    }
    EXPECT_EQ(view->log.size(), 1u) << "below the rows or beyond the columns nothing is offered";
}

// The click sets both halves of the current cell, the selected row and the current column, and the
// painting below relies on both.
TEST_F(ControlWrappers, ClicksMoveTheCurrentColumnAndPaintingFramesTheCurrentCell)
{
    CtrlMessage click;
    click.message = WM_LBUTTONDOWN;
    click.x = 120;
    click.y = FakeControlBackend::kHeaderHeight + 2 * FakeControlBackend::kRowHeight + 1;
    fake.send(view->window(), click);
    EXPECT_EQ(view->getSingleSelectedRow(), 2);
    EXPECT_EQ(view->currentColumn(), 2);
    // With three columns the range is 0 to 2, so 7 ends at 2 and -3 at 0.
    view->setCurrentColumn(7);
    EXPECT_EQ(view->currentColumn(), 2) << "clamped to the columns";
    view->setCurrentColumn(-3);
    EXPECT_EQ(view->currentColumn(), 0);
    view->setCurrentColumn(1);
    CtrlMessage paint;
    paint.message = WM_PAINT;
    fake.send(view->window(), paint);
    const CtrlRect c = fake.cellRect(view->window(), 1, 2);
    // The frame lies inside the cell, 2 in from left, top and bottom but 1 from the right. It uses
    // row 2 from the click and column 1 from the last call, and it is drawn once.
    EXPECT_EQ(fake.frames, (std::vector<CtrlRect>{{c.left + 2, c.top + 2, c.right - 1, c.bottom - 2}}));
}

TEST_F(ControlWrappers, ScrollingMovesAnOpenEditorBackOverItsCell)
{
    view->selectRow(1);
    press(VK_RETURN);
    const CtrlHandle edit = openEditor();
    ASSERT_NE(edit, 0);
    // The rectangle is emptied so that the check at the end can only pass if the editor was really
    // placed again.
    fake.at(edit).rect = {};
    CtrlMessage scroll;
    scroll.message = kWmVScroll;
    fake.send(view->window(), scroll);
    EXPECT_EQ(fake.at(edit).moves, 0) << "posted, not sent";
    fake.pump();
    EXPECT_EQ(fake.at(edit).moves, 1);
    EXPECT_EQ(fake.at(edit).rect, fake.cellRect(view->window(), 0, 1));
}

// A dialog asks a control with this message which keys it wants. Without the answer for all keys
// the dialog would use Enter, Tab and the arrows for itself, and neither the cells nor the editors
// would see them.
TEST_F(ControlWrappers, TheListViewAsksForEveryKeyAndSoDoItsEditors)
{
    CtrlMessage code;
    code.message = kWmGetDlgCode;
    EXPECT_EQ(fake.send(view->window(), code), kDlgcWantAllKeys);
    view->selectRow(0);
    press(VK_RETURN);
    EXPECT_EQ(fake.send(openEditor(), code), kDlgcWantAllKeys);
}

TEST_F(ControlWrappers, PlainWrappersNotifyTheirOwner)
{
    const CtrlHandle dialog = fake.createWindow();
    wctrlCombo combo(fake);
    combo.init(fake.createWindow(dialog), dialog);
    wctrlListBox list(fake);
    list.init(fake.createWindow(dialog), dialog);
    wctrlEdit edit(fake);
    edit.init(fake.createWindow(dialog), dialog);
    // With 0 as owner there is nobody to tell, so its focus loss below must add nothing to the
    // delivered messages.
    wctrlEdit orphan(fake);
    orphan.init(fake.createWindow(dialog), 0);

    CtrlMessage changed;
    changed.message = WM_COMMAND;
    changed.key = kSelectionChangeCode;
    CtrlMessage lost;
    lost.message = WM_KILLFOCUS;
    // Drops whatever the setup delivered, so the counts below cover only the five messages sent
    // next.
    fake.delivered.clear();
    fake.send(combo.window(), changed);
    fake.send(list.window(), changed);
    fake.send(combo.window(), lost);
    fake.send(edit.window(), lost);
    fake.send(orphan.window(), lost);
    ASSERT_EQ(fake.delivered.size(), 2u) << "focus losses are sent at once, changes wait in the queue";
    fake.pump();
    // Both focus losses come first although the selection changes were sent before them. The code
    // tells the events apart, 0x102 for a lost focus and 0x101 for a changed selection.
    const struct {
        CtrlHandle from;
        int32_t code;
        bool posted;
    } wanted[] = {{combo.window(), 0x102, false}, {edit.window(), 0x102, false}, {combo.window(), 0x101, true},
                  {list.window(), 0x101, true}};
    ASSERT_EQ(fake.delivered.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const FakeControlBackend::Delivered& d = fake.delivered[i];
        EXPECT_EQ(d.to, dialog);
        EXPECT_EQ(d.message.message, 0x401u);
        EXPECT_EQ(d.message.from, wanted[i].from) << i;
        EXPECT_EQ(d.message.note.code, wanted[i].code) << i;
        EXPECT_EQ(d.posted, wanted[i].posted) << i;
    }
}

// Searches give -1 for a text that is not there, and this is also how the cleared combo is
// checked.
TEST_F(ControlWrappers, ComboAndListBoxItemsTextsAndNumbers)
{
    const CtrlHandle dialog = fake.createWindow();
    wctrlCombo combo(fake);
    combo.init(fake.createWindow(dialog), dialog);
    combo.addTexts({_string("one"), _string("two")});
    combo.addText("three");
    EXPECT_EQ(combo.find(_string("two")), 1);
    EXPECT_EQ(combo.find(_string("four")), -1);
    combo.setSelection(2);
    EXPECT_EQ(combo.getSelection(), 2);
    combo.clear();
    EXPECT_EQ(combo.find(_string("one")), -1);

    wctrlListBox list(fake);
    list.init(fake.createWindow(dialog), dialog);
    for (const char* t : {"a", "b", "c", "d"})
        list.addText(t);
    // Selecting both 1 and 3, dropping 3 and adding 0 leaves 0 and 1: select adds to the selection
    // and does not replace it.
    list.selectAll({1, 3});
    list.deselect(3);
    list.select(0);
    EXPECT_EQ(list.getSelected(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(list.find("c"), 2);
    EXPECT_EQ(list.find("e"), -1);
    EXPECT_STREQ(list.textAt(3).text(), "d");
    // Index 4 is one past the last of four items and gives an empty text.
    EXPECT_STREQ(list.textAt(4).text(), "");
    EXPECT_EQ(list.count(), 4);

    wctrlEdit edit(fake);
    edit.init(fake.createWindow(dialog), dialog);
    EXPECT_EQ(edit.getInt(), 0) << "empty";
    edit.setText(_string("-42"));
    EXPECT_EQ(edit.getInt(), -42);
    EXPECT_STREQ(edit.getText().text(), "-42");
}

TEST_F(ControlWrappers, RowsAddedInsertedAndDeleted)
{
    EXPECT_EQ(view->getColumnCount(), 3);
    EXPECT_EQ(view->getColumnWidth(2), kListViewColumnWidth);
    view->addColumn("d", 80);
    EXPECT_EQ(view->getColumnCount(), 4);
    EXPECT_EQ(view->getColumnWidth(3), 80);
    // Only the first two widths are taken, as the count says; the 30 is ignored and column 2 keeps
    // its default.
    view->setColumnWidths(2, {10, 20, 30});
    EXPECT_EQ(view->getColumnWidth(1), 20);
    EXPECT_EQ(view->getColumnWidth(2), kListViewColumnWidth);

    // The first column goes from x, p, empty, k to x, empty, p, empty, k.
    view->insertRowBefore(1);
    ASSERT_EQ(view->getItemCount(), 5);
    EXPECT_EQ((std::vector<std::string>{cell(0, 0), cell(0, 1), cell(0, 2), cell(0, 4)}),
              (std::vector<std::string>{"x", "", "p", "k"}));
    // Both numbers refer to the rows before the call. Taking out row 1 first and then row 3 would
    // hit "k" instead of the second empty row.
    view->deleteRows({1, 3});
    EXPECT_EQ((std::vector<std::string>{cell(0, 0), cell(0, 1), cell(0, 2)}), (std::vector<std::string>{"x", "p", "k"}));
    // The size includes the closing zero: 1 leaves no room for any of "y", and 4 cuts "abcdef" to
    // "abc".
    EXPECT_STREQ(view->getItemText(1, 0, 1).text(), "");
    view->setItemText(0, 0, "abcdef");
    EXPECT_STREQ(view->getItemText(0, 0, 4).text(), "abc");
    view->deleteAllColumns();
    EXPECT_EQ(view->getColumnCount(), 0);
    view->deleteAllRows();
    EXPECT_EQ(view->getItemCount(), 0);
}

TEST_F(ControlWrappers, AListViewGoneWithAnEditorOpenLeavesNothingBehind)
{
    // Column 0 opens a nested list view and column 1 a plain edit, so the two ways of closing can
    // be seen one after the other.
    view->kinds = {5, 2};
    view->selectRow(0);
    press(VK_RETURN);
    const CtrlHandle nested = openEditor();
    ASSERT_NE(nested, 0);
    EXPECT_EQ(fake.at(nested).kind, CtrlEditorKind::ListView);
    EXPECT_EQ(fake.at(nested).style, kLvFullRowSelect | kLvGridLines);
    // Hands the focus back to the outer list view; otherwise the next Enter would go to the nested
    // one.
    fake.setFocus(view->window());
    view->setCurrentColumn(1);
    press(VK_RETURN);
    EXPECT_FALSE(fake.alive(nested)) << "a nested list view closes when the next editor opens";
    const CtrlHandle edit = openEditor();
    ASSERT_NE(edit, 0);
    // The fake back-end outlives the list view, so it can still be asked about the edit's window.
    // TearDown then resets a pointer that is already empty, which does nothing.
    view.reset();
    EXPECT_FALSE(fake.alive(edit)) << "the open editor went with its list view";
}

}  // namespace
}  // namespace zq::test
