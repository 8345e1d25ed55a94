// wctrlListView and its in-place editors wctrlLVEdit, wctrlLVCombo and wctrlLVListBox.

#include "tools/controls/wctrllistview.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string_view>
#include <string>

#include "platform/input/virtualkeys.h"
#include "platform/window/clipboard.h"
#include "platform/window/winmsg.h"
#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

namespace {

using namespace platform;

// Runs a report-style list view whose cells are edited in place by child windows. Typing, Enter
// and double clicks reach beginEdit(), which opens an editor over the cell and keeps its wrapper
// in m_editors. When an edit, combo or list box editor loses the focus, finishEditor() sends its
// text to the view's proc(), and offerCell() stores it if onCellEdited() agrees. The wrapper stays
// allocated then, as its own proc() is still running; freeClosedEditors() drops it later, once the
// back-end no longer names it for its window. Cell texts live in the back-end, while the view
// keeps the column count and current column.
constexpr int32_t kMaxEditText = 1024;
constexpr int32_t kComboExtraWidth = 20;
constexpr int32_t kListExtraWidth = 40;
constexpr int32_t kDropDownHeight = 300;
constexpr char kCellSeparator = '|';

// The pieces of a text between the separators; empty pieces kept when asked for.
std::vector<std::string> splitText(const std::string& text, const char* separators, bool keepEmpty)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        if (std::string_view(separators).find(c) == std::string_view::npos) {
            piece += c;
            continue;
        }
        // With the separator '|', "a||b" gives "a", "" and "b" when empty pieces are kept, else
        // "a" and "b".
        if (keepEmpty || !piece.empty())
            pieces.push_back(piece);
        piece.clear();
    }
    // No separator follows the last piece, so it is added here. An empty text therefore gives one
    // empty piece when those are kept, and none otherwise.
    if (keepEmpty || !piece.empty())
        pieces.push_back(piece);
    return pieces;
}

// Where an editor of the kind stands over a cell: an edit box exactly over it, a combo box 20
// pixels wider, a list box or a nested list view 40 pixels wider, the last three 300 pixels high.
CtrlRect editorRect(IControlBackend& backend, CtrlHandle view, CtrlEditorKind kind, int32_t column, int32_t row)
{
    CtrlRect r = backend.cellRect(view, column, row);
    if (kind == CtrlEditorKind::Edit)
        return r;
    // A cell from (10, 40) to (110, 56) gives a combo box reaching to (130, 340) and a list box
    // reaching to (150, 340).
    r.right += kind == CtrlEditorKind::Combo ? kComboExtraWidth : kListExtraWidth;
    r.bottom = r.top + kDropDownHeight;
    return r;
}

CtrlMessage keyMessage(int32_t key)
{
    CtrlMessage m;
    m.message = WM_KEYDOWN;
    m.key = key;
    return m;
}

// Ends an editor: the edited text and the focus loss go to the list view, then the window closes
// (its wrapper is freed by the list view later).
void finishEditor(IControlBackend& backend, CtrlHandle window, CtrlHandle view, int32_t column, int32_t row,
                  const std::string& text)
{
    // The text goes before the focus loss, so the cell is settled when the loss is reported. Both
    // are sent rather than posted, so they are handled while the window in `from` still exists.
    if (view) {
        CtrlMessage edited;
        edited.message = kWmCtrlNotify;
        edited.from = window;
        edited.note = {kCtrlNotifyCellEdited, column, row, 0, text};
        backend.send(view, edited);
        CtrlMessage lost;
        lost.message = kWmCtrlNotify;
        lost.from = window;
        lost.note = CtrlNotify::of(kCtrlNotifyFocusLost);
        backend.send(view, lost);
    }
    backend.destroy(window);
}

bool isReposition(const CtrlMessage& m)
{
    return m.message == kWmCtrlNotify && m.note.code == kCtrlNotifyReposition;
}

}  // namespace

wctrlListView::~wctrlListView()
{
    for (std::unique_ptr<wctrl>& editor : m_editors) {
        // The handle and the open state must be read before reset(), since the wrapper's
        // destructor unregisters it and the test would then fail for an open window.
        const CtrlHandle window = editor->window();
        const bool open = backend().wrapper(window) == editor.get();
        // The wrapper goes before its window, so messages caused by destroying the window cannot
        // reach it and report back to a view that is itself being destroyed.
        editor.reset();
        if (open)
            backend().destroy(window);
    }
}

int64_t wctrlListView::proc(const CtrlMessage& message)
{
    switch (message.message) {
    case kWmGetDlgCode:
        // Without this answer the dialog would keep keys such as Enter, Tab and the arrows for its
        // own navigation.
        return kDlgcWantAllKeys;
    case WM_CHAR: {
        const int32_t row = getSingleSelectedRow();
        // A character from space to '}' opens the editor with that character as its text. With
        // Ctrl held, or without exactly one selected row, it goes to the standard procedure.
        if (message.key >= 0x20 && message.key <= 0x7D && !backend().keyHeld(VK_CONTROL) && row >= 0) {
            const char initial[2] = {char(message.key), 0};
            beginEdit(m_currentColumn, row, initial);
            return 0;
        }
        break;
    }
    case WM_KEYDOWN:
        if (onKeyDown(message.key))
            return 0;
        break;
    case WM_LBUTTONDOWN: {
        // The standard procedure runs first because it selects the clicked row, and
        // setCurrentColumn() does nothing without a single selected row.
        const int64_t result = defaultProc(message);
        const CtrlCell hit = backend().hitTest(window(), message.x, message.y);
        if (hit.row >= 0)
            setCurrentColumn(hit.column);
        return result;
    }
    case WM_LBUTTONDBLCLK: {
        const CtrlCell hit = backend().hitTest(window(), message.x, message.y);
        // A double click beside the rows has row -1, which beginEdit() turns into onEditOutside().
        beginEdit(hit.column, hit.row, nullptr);
        return 0;
    }
    case kWmVScroll:
    case kWmHScroll:
    case WM_MOUSEWHEEL: {
        // Scrolling must be done before the editors are told, as they ask for their cell's new
        // rectangle.
        const int64_t result = defaultProc(message);
        postReposition();
        return result;
    }
    case kWmDropFiles: {
        if (message.files.empty())
            return 0;
        const CtrlCell hit = backend().hitTest(window(), message.x, message.y);
        // Only the first dropped file is used; its name is offered to the cell like an edited
        // text.
        if (hit.row >= 0 && hit.column >= 0 && hit.column < m_columnCount)
            offerCell(hit.column, hit.row, message.files.front());
        return 0;
    }
    case WM_PAINT: {
        // The frame is drawn after the standard painting, which would otherwise cover it.
        const int64_t result = defaultProc(message);
        paintCurrentCell();
        return result;
    }
    case kWmCtrlNotify:
        if (message.note.code == kCtrlNotifyCellEdited) {
            const CtrlNotify& n = message.note;
            // The row or column may have gone while the editor was open, so both are checked
            // against the present counts. An unchanged text is dropped, so onCellEdited() is not
            // called for an edit that altered nothing.
            if (n.b >= 0 && n.b < backend().rowCount(window()) && n.a >= 0 && n.a < m_columnCount &&
                n.text != backend().cellText(window(), n.a, n.b))
                offerCell(n.a, n.b, n.text);
            return 0;
        }
        break;
    default:
        break;
    }
    return defaultProc(message);
}

// True means the key is used up and proc() returns 0; false leaves it to the standard procedure.
bool wctrlListView::onKeyDown(int32_t key)
{
    const bool shift = backend().keyHeld(VK_SHIFT);
    const bool ctrl = backend().keyHeld(VK_CONTROL);
    const int32_t row = getSingleSelectedRow();
    switch (key) {
    case VK_RETURN:
        if (row < 0)
            return false;
        beginEdit(m_currentColumn, row, nullptr);
        return true;
    case VK_LEFT:
        // Moving past either end is harmless, as setCurrentColumn() clamps the index.
        setCurrentColumn(m_currentColumn - 1);
        return true;
    case VK_RIGHT:
        setCurrentColumn(m_currentColumn + 1);
        return true;
    case VK_INSERT:
        if (!shift || row < 0)
            return false;
        // Inserting is left to the hook; whichever row stands at this index afterwards becomes the
        // selected one.
        onInsertRow(row);
        selectRow(row);
        return true;
    case VK_DELETE:
        if (shift) {
            deleteSelectedRows();
            return true;
        }
        if (row < 0)
            return false;
        // Clearing a cell is an edit to an empty text, so onCellEdited() can refuse it.
        offerCell(m_currentColumn, row, "");
        return true;
    case 'C':
        if (!ctrl)
            return false;
        // Shift widens copy and paste from the current cell to the whole row.
        copyCells(shift);
        return true;
    case 'V':
        if (!ctrl)
            return false;
        pasteCells(shift);
        return true;
    default:
        return false;
    }
}

void wctrlListView::copyCells(bool wholeRow)
{
    const int32_t row = getSingleSelectedRow();
    if (row < 0)
        return;
    std::string text;
    if (wholeRow) {
        for (int32_t c = 0; c < m_columnCount; ++c) {
            // Separators stand between cells only, and empty cells still count: "a", "" and "c"
            // become "a||c", which pasteCells() splits back into three.
            if (c > 0)
                text += kCellSeparator;
            text += backend().cellText(window(), c, row);
        }
    } else {
        text = backend().cellText(window(), m_currentColumn, row);
    }
    platform::clipboard().setText(text);
}

void wctrlListView::pasteCells(bool wholeRow)
{
    const int32_t row = getSingleSelectedRow();
    if (row < 0)
        return;
    const std::optional<std::string> text = platform::clipboard().getText();
    if (!text)
        return;
    // An exception from onCellEdited() ends the paste here instead of leaving the window
    // procedure. Cells accepted before it keep their new texts.
    try {
        if (!wholeRow) {
            offerCell(m_currentColumn, row, *text);
            return;
        }
        // Empty pieces are kept so that each piece meets its own column.
        const std::vector<std::string> parts = splitText(*text, "|", true);
        // Surplus pieces are ignored, and columns without a piece keep their text.
        for (int32_t c = 0; c < int32_t(parts.size()) && c < m_columnCount; ++c)
            offerCell(c, row, parts[size_t(c)]);
    } catch (const std::exception& e) {
        dbgLog("wctrlListView: paste stopped: %s\n", e.what());
    }
}

void wctrlListView::offerCell(int32_t column, int32_t row, const std::string& text)
{
    // The text is stored only when the hook returns true. Typing, clearing, pasting and dropping
    // all come through here, whereas setItemText() writes without asking.
    if (onCellEdited(column, row, text.c_str()))
        backend().setCellText(window(), column, row, text);
}

void wctrlListView::deleteSelectedRows()
{
    const std::vector<int32_t> rows = getSelectedRows();
    if (rows.empty())
        return;
    bool any = false;
    // Going from the last row up keeps the remaining indices valid while the hook removes rows.
    // The call stands left of ||, so it runs for every row even after one has returned true.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r)
        any = onDeleteRow(*r) || any;
    if (!any)
        return;
    const int32_t count = backend().rowCount(window());
    // Selects the row that moved into the first deleted place, or the last row if none did:
    // deleting rows 2 and 3 of four leaves two, and min(2, 1) selects row 1.
    if (count > 0)
        selectRow(std::min(rows.front(), count - 1));
    onRowsDeleted();
}

void wctrlListView::postReposition()
{
    for (CtrlHandle child : backend().children(window())) {
        CtrlMessage m;
        m.message = kWmCtrlNotify;
        m.from = window();
        m.note = CtrlNotify::of(kCtrlNotifyReposition);
        // Posted, so the editors move after the scroll message has been dealt with.
        backend().post(child, m);
    }
}

void wctrlListView::paintCurrentCell()
{
    const int32_t row = getSingleSelectedRow();
    // With no row or several rows selected there is no current cell. The column test covers a view
    // without columns, where the current column is still 0.
    if (row < 0 || m_currentColumn >= m_columnCount)
        return;
    CtrlRect r = backend().cellRect(window(), m_currentColumn, row);
    // The frame is drawn inside the cell: (10, 20)-(110, 40) becomes (12, 22)-(109, 38).
    r.left += 2;
    r.top += 2;
    r.right -= 1;
    r.bottom -= 2;
    backend().drawFrame(window(), r);
}

void wctrlListView::freeClosedEditors()
{
    // Pointers got earlier from editor() may dangle after this, so it must not run while a closed
    // editor's proc() is still active.
    std::erase_if(m_editors, [this](const std::unique_ptr<wctrl>& e) { return backend().wrapper(e->window()) != e.get(); });
}

wctrl* wctrlListView::editor()
{
    freeClosedEditors();
    // The newest open editor, still owned by the view; null when none is open.
    return m_editors.empty() ? nullptr : m_editors.back().get();
}

void wctrlListView::beginEdit(int32_t column, int32_t row, const char* initial)
{
    if (row < 0 || row >= backend().rowCount(window())) {
        onEditOutside(column, row);
        return;
    }
    freeClosedEditors();
    // A nested list view stays until the next editor opens.
    for (std::unique_ptr<wctrl>& e : m_editors)
        if (dynamic_cast<wctrlListView*>(e.get()))
            backend().destroy(e->window());
    // The second pass drops the wrappers of the nested views just destroyed.
    freeClosedEditors();

    const int32_t kind = getCellEditKind(column, row);
    CtrlEditorKind editorKind;
    switch (kind) {
    case kCellEditBox:
    case kCellEditBoxToo:
        editorKind = CtrlEditorKind::Edit;
        break;
    case kCellEditCombo:
        editorKind = CtrlEditorKind::Combo;
        break;
    case kCellEditListBox:
        editorKind = CtrlEditorKind::ListBox;
        break;
    case kCellEditListView:
        editorKind = CtrlEditorKind::ListView;
        break;
    default:
        // Any other kind makes the cell read-only: no editor opens.
        return;
    }
    const CtrlHandle view = window();
    const CtrlHandle handle = backend().createEditor(view, editorKind, editorRect(backend(), view, editorKind, column, row));
    if (!handle)
        return;
    const std::string cell = backend().cellText(view, column, row);
    // Both ';' and ',' separate choices, and empty ones are dropped: "red;;green,blue" gives
    // three.
    const std::vector<std::string> choices = splitText(getCellChoices(column, row).text(), ";,", false);
    std::unique_ptr<wctrl> editor;
    switch (editorKind) {
    case CtrlEditorKind::Edit: {
        // The last argument records that typing opened the editor, which lets Left and Right leave
        // it.
        editor = std::make_unique<wctrlLVEdit>(backend(), column, row, initial != nullptr);
        // The view is the editor's owner, so the edited text comes back to proc().
        editor->init(handle, view);
        // A typed character replaces the cell's text; otherwise the editor starts with at most the
        // first 1024 characters of it.
        backend().setWindowText(handle, initial ? std::string(initial) : cell.substr(0, size_t(kMaxEditText)));
        backend().setCaretToEnd(handle);
        break;
    }
    case CtrlEditorKind::Combo:
        editor = std::make_unique<wctrlLVCombo>(backend(), column, row);
        editor->init(handle, view);
        for (const std::string& choice : choices) {
            const int32_t index = backend().addItem(handle, choice);
            if (choice == cell)
                backend().setCurrentItem(handle, index);
        }
        break;
    case CtrlEditorKind::ListBox: {
        editor = std::make_unique<wctrlLVListBox>(backend(), column, row);
        editor->init(handle, view);
        // The reverse of wctrlLVListBox::chosenText(): a cell "red,blue" with the choices red,
        // green and blue selects items 0 and 2. Spaces are not trimmed, so names must match
        // exactly.
        const std::vector<std::string> named = splitText(cell, ",", false);
        for (const std::string& choice : choices) {
            const int32_t index = backend().addItem(handle, choice);
            if (std::find(named.begin(), named.end(), choice) != named.end())
                backend().setItemSelected(handle, index, true);
        }
        break;
    }
    case CtrlEditorKind::ListView: {
        // The nested view opens without columns or rows; code that fills it can reach it through
        // editor().
        auto nested = std::make_unique<wctrlListView>(backend());
        nested->init(handle, view);
        nested->setFullRowSelectAndGrid();
        editor = std::move(nested);
        break;
    }
    }
    // Stored before the focus moves: setFocus() sends WM_KILLFOCUS to the window that had it,
    // which can finish an older editor and run hooks that call editor().
    m_editors.push_back(std::move(editor));
    backend().setFocus(handle);
}

bool wctrlListView::onCellEdited(int32_t, int32_t, const char*)
{
    // The base class refuses every edit, so cells change through editors only in a subclass that
    // overrides this.
    return false;
}

bool wctrlListView::onDeleteRow(int32_t)
{
    // An override removes the row itself and returns true. If false comes back for every row,
    // deleteSelectedRows() leaves the selection alone and skips onRowsDeleted().
    return false;
}

bool wctrlListView::onInsertRow(int32_t)
{
    return false;
}

void wctrlListView::onRowsDeleted() {}

void wctrlListView::onEditOutside(int32_t, int32_t) {}

int32_t wctrlListView::getCellEditKind(int32_t, int32_t)
{
    return kCellEditBox;
}

_string wctrlListView::getCellChoices(int32_t, int32_t)
{
    return _string("");
}

_string wctrlListView::getItemText(int32_t column, int32_t row, int32_t maxLength)
{
    if (maxLength <= 0)
        return _string("");
    const std::string text = backend().cellText(window(), column, row);
    // The length counts a terminating zero, as for a C buffer: with 5, "castle" gives "cast", and
    // with 1 the result is empty.
    return _string(text.substr(0, size_t(maxLength - 1)).c_str());
}

int32_t wctrlListView::getItemCount()
{
    return backend().rowCount(window());
}

void wctrlListView::addColumns(int32_t count, const std::vector<const char*>& titles)
{
    for (int32_t i = 0; i < count; ++i) {
        // A missing or null title becomes an empty heading, so `count` columns are added however
        // short the list is.
        const char* title = size_t(i) < titles.size() && titles[size_t(i)] ? titles[size_t(i)] : "";
        addColumn(title, kListViewColumnWidth);
    }
}

void wctrlListView::addColumn(const char* title, int32_t width)
{
    // The count doubles as the new column's index and bounds the loops over cells, so columns must
    // be added through this method.
    backend().insertColumn(window(), m_columnCount, title ? title : "", width);
    ++m_columnCount;
}

void wctrlListView::deleteAllColumns()
{
    // The back-end's own count drives the loop, and the first column is removed each time as the
    // others move down.
    while (backend().columnCount(window()) > 0)
        backend().deleteColumn(window(), 0);
    m_columnCount = 0;
    m_currentColumn = 0;
}

void wctrlListView::setColumnWidths(int32_t count, const std::vector<int32_t>& widths)
{
    for (int32_t i = 0; i < count && size_t(i) < widths.size(); ++i)
        backend().setColumnWidth(window(), i, widths[size_t(i)]);
}

int32_t wctrlListView::getColumnWidth(int32_t column)
{
    return backend().columnWidth(window(), column);
}

int32_t wctrlListView::addRow()
{
    const int32_t row = backend().rowCount(window());
    // The sort parameter is the index at insertion. In a view filled from empty the parameters run
    // 0, 1, 2 and so on, so the sort keeps the new row last.
    backend().insertRow(window(), row, row);
    backend().sortRowsByParam(window());
    return row;
}

void wctrlListView::setItemText(int32_t column, int32_t row, const char* text)
{
    backend().setCellText(window(), column, row, text ? text : "");
}

void wctrlListView::deleteRow(int32_t row)
{
    backend().deleteRow(window(), row);
}

void wctrlListView::deleteRows(const std::vector<int32_t>& rows)
{
    std::vector<int32_t> sorted = rows;
    // Highest first, so that deleting row 3 leaves row 1 where it was. List each row once, since a
    // repeated index would delete the row that moved into its place.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    for (int32_t row : sorted)
        backend().deleteRow(window(), row);
}

void wctrlListView::deleteAllRows()
{
    backend().deleteAllRows(window());
}

void wctrlListView::selectRow(int32_t row)
{
    const int32_t count = backend().rowCount(window());
    // Every other row is deselected, so an index outside the view, such as -1, clears the
    // selection.
    for (int32_t r = 0; r < count; ++r)
        backend().setRowSelected(window(), r, r == row);
}

std::vector<int32_t> wctrlListView::getSelectedRows()
{
    std::vector<int32_t> rows;
    const int32_t count = backend().rowCount(window());
    for (int32_t r = 0; r < count; ++r)
        if (backend().rowSelected(window(), r))
            rows.push_back(r);
    return rows;
}

int32_t wctrlListView::getSingleSelectedRow()
{
    const std::vector<int32_t> rows = getSelectedRows();
    // Editing, copying and the cell frame need one definite row, so several selected rows count as
    // none.
    return rows.size() == 1 ? rows.front() : -1;
}

void wctrlListView::setCurrentColumn(int32_t column)
{
    const int32_t row = getSingleSelectedRow();
    if (row < 0)
        return;
    // With three columns, 5 becomes 2 and -1 becomes 0. The inner max() keeps the upper bound from
    // falling below 0 in a view without columns, which std::clamp does not allow.
    m_currentColumn = std::clamp(column, 0, std::max(0, m_columnCount - 1));
    // Repaints the row so that the frame moves to the new column.
    backend().redrawRows(window(), row, row);
}

void wctrlListView::setRowChecked(int32_t row, bool checked)
{
    backend().setRowChecked(window(), row, checked);
}

void wctrlListView::redrawRows(int32_t first, int32_t last)
{
    // A negative `last` means the view's last row, index 2 when there are three.
    backend().redrawRows(window(), first, last < 0 ? backend().rowCount(window()) - 1 : last);
}

void wctrlListView::scroll(int32_t dx, int32_t dy)
{
    backend().scroll(window(), dx, dy);
}

void wctrlListView::setFullRowSelectAndGrid()
{
    backend().setExtendedStyle(window(), kLvFullRowSelect | kLvGridLines);
}

void wctrlListView::clearExtendedStyles()
{
    backend().setExtendedStyle(window(), 0);
}

void wctrlListView::insertRowBefore(int32_t row)
{
    const int32_t count = backend().rowCount(window());
    // In a view of three rows, 5 becomes 3 and appends, while -2 becomes 0.
    const int32_t at = std::clamp(row, 0, count);
    std::vector<std::vector<std::string>> texts;
    for (int32_t r = 0; r < count; ++r) {
        std::vector<std::string> cells;
        for (int32_t c = 0; c < m_columnCount; ++c)
            cells.push_back(backend().cellText(window(), c, r));
        texts.push_back(std::move(cells));
    }
    // The blank row gets one empty text per column, so the refill below can index it like the
    // others.
    texts.insert(texts.begin() + at, std::vector<std::string>(size_t(m_columnCount)));
    // The view is rebuilt so that addRow() numbers the sort parameters from 0 again. Only cell
    // texts are put back; the selection is left to the caller, as onKeyDown() does with
    // selectRow().
    backend().deleteAllRows(window());
    for (size_t r = 0; r < texts.size(); ++r) {
        const int32_t index = addRow();
        for (int32_t c = 0; c < m_columnCount; ++c)
            backend().setCellText(window(), c, index, texts[r][size_t(c)]);
    }
}

int64_t wctrlLVEdit::proc(const CtrlMessage& message)
{
    switch (message.message) {
    case kWmGetDlgCode:
        return kDlgcWantAllKeys;
    case WM_KEYDOWN: {
        const int32_t key = message.key;
        const bool ends = key == VK_TAB || key == VK_RETURN;
        // Left and Right leave the editor only if typing opened it; after Enter or a double click
        // they move the caret.
        const bool passes = key == VK_UP || key == VK_DOWN || (m_startedByTyping && (key == VK_LEFT || key == VK_RIGHT));
        if (!ends && !passes)
            break;
        IControlBackend& b = backend();
        const CtrlHandle view = owner();
        // Taking the focus away brings WM_KILLFOCUS to this editor, which stores the text and
        // destroys the window. The back-end and the view are therefore fetched beforehand, and the
        // key is passed on only after the text was offered.
        b.setFocus(view);
        if (passes && view)
            b.send(view, keyMessage(key));
        return 0;
    }
    case WM_KILLFOCUS:
        // The text is read before finishEditor() destroys the window, and the standard procedure
        // is skipped because the window is then gone.
        finishEditor(backend(), window(), owner(), m_column, m_row, backend().windowText(window()));
        return 0;
    default:
        if (isReposition(message)) {
            // The view has scrolled, so the cell's rectangle is asked for anew.
            backend().move(window(), editorRect(backend(), owner(), CtrlEditorKind::Edit, m_column, m_row));
            return 0;
        }
        break;
    }
    return defaultProc(message);
}

int64_t wctrlLVChoice::proc(const CtrlMessage& message)
{
    switch (message.message) {
    case kWmGetDlgCode:
        return kDlgcWantAllKeys;
    case WM_KEYDOWN:
        // Only Tab and Enter end the editor; the arrow keys stay with the control, which needs
        // them to move through its items.
        if (message.key != VK_TAB && message.key != VK_RETURN)
            break;
        backend().setFocus(owner());
        return 0;
    case WM_COMMAND:
        // A new selection is only reported here; the cell's text is offered when the focus is
        // lost.
        if (message.key == kSelectionChangeCode)
            postToOwner(CtrlNotify::of(kCtrlNotifySelChange));
        break;
    case WM_KILLFOCUS:
        finishEditor(backend(), window(), owner(), m_column, m_row, chosenText());
        return 0;
    default:
        if (isReposition(message)) {
            backend().move(window(), editorRect(backend(), owner(), m_kind, m_column, m_row));
            return 0;
        }
        break;
    }
    return defaultProc(message);
}

std::string wctrlLVCombo::chosenText()
{
    const int32_t current = backend().currentItem(window());
    // Without a selected item, the text in the combo box itself is taken.
    return current >= 0 ? backend().itemText(window(), current) : backend().windowText(window());
}

std::string wctrlLVListBox::chosenText()
{
    std::string text;
    bool first = true;
    const int32_t count = backend().itemCount(window());
    for (int32_t i = 0; i < count; ++i) {
        if (!backend().itemSelected(window(), i))
            continue;
        // Items 0 and 2 of red, green and blue give "red,blue", in list order whatever the cell's
        // order was; no selection gives an empty text.
        if (!first)
            text += ',';
        text += backend().itemText(window(), i);
        first = false;
    }
    return text;
}

}  // namespace zq
