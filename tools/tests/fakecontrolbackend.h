/*
 * Keeps windows in a map by handle and answers the control interface from it, so that wrappers run
 * without a desktop. Messages go through deliver, at once from send or later when pump empties the
 * queue that post fills; a live window with a wrapper has its proc called, and one without gets
 * the message logged. Destroyed windows stay in the map marked dead, so queries guarded by valid
 * answer with empty values while a test can still look at the last state through at. What happened
 * is read from the public logs and the Window records.
 */
#pragma once
// A control back-end in memory for the wrapper tests: windows with texts, items, selections and
// list-view cells, a focus that sends WM_KILLFOCUS, a message queue, held keys, and logs of what
// reached windows without a wrapper (the owners) and the standard procedures.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/winmsg.h"
#include "tools/controls/controlbackend.h"
#include "tools/controls/wctrl.h"

namespace zq::test {

class FakeControlBackend : public IControlBackend {
public:
    static constexpr int32_t kHeaderHeight = 20;
    static constexpr int32_t kRowHeight = 16;

    struct Row {
        int32_t param = 0;
        std::vector<std::string> cells;
        bool selected = false;
        bool checked = false;
    };
    // One record serves edit boxes, list boxes and list views alike; each uses its own part.
    // itemSelected runs parallel to items, index for index.
    struct Window {
        CtrlHandle parent = 0;
        bool editor = false;
        CtrlEditorKind kind = CtrlEditorKind::Edit;
        bool alive = true;
        std::string text;
        wctrl* wrapper = nullptr;
        std::vector<std::string> items;
        std::vector<bool> itemSelected;
        // -1 stands for no current item.
        int32_t current = -1;
        std::vector<std::pair<std::string, int32_t>> columns;
        std::vector<Row> rows;
        CtrlRect rect;
        uint32_t style = 0;
        // Counts calls of move, so a test can tell a repeated move to the same rectangle from no
        // move.
        int32_t moves = 0;
        bool caretAtEnd = false;
    };
    // A message that reached a window without a wrapper.
    struct Delivered {
        CtrlHandle to = 0;
        CtrlMessage message;
        bool posted = false;
    };

    CtrlHandle createWindow(CtrlHandle parent = 0)
    {
        // Handles count up from 1 and are not reused, which leaves 0 free to mean no window.
        const CtrlHandle h = m_next++;
        m_windows[h].parent = parent;
        return h;
    }
    // Throws std::out_of_range for a handle that was never made; a destroyed window is still
    // found.
    Window& at(CtrlHandle h) { return m_windows.at(h); }
    // The count comes first because operator[] would add a record for an unknown handle.
    bool alive(CtrlHandle h) { return m_windows.count(h) && m_windows[h].alive; }
    CtrlHandle focus() const { return m_focus; }
    void hold(std::set<int32_t> keys) { m_held = std::move(keys); }
    // Delivers the queued messages.
    void pump()
    {
        // Runs until the queue is empty, so a message posted by a handler during the pump is
        // delivered in the same call.
        while (!m_queue.empty()) {
            // Copied out and erased before delivery: the handler may post, which can move the
            // vector's storage.
            auto [to, message] = m_queue.front();
            m_queue.erase(m_queue.begin());
            deliver(to, message, true);
        }
    }
    std::vector<Delivered> delivered;
    std::vector<std::pair<CtrlHandle, CtrlMessage>> defaults;
    std::vector<CtrlRect> frames;
    std::vector<std::pair<int32_t, int32_t>> redrawn;
    // The editor windows made so far.
    std::vector<CtrlHandle> editors;

    std::string windowText(CtrlHandle w) override { return valid(w) ? at(w).text : ""; }
    void setWindowText(CtrlHandle w, const std::string& text) override
    {
        if (valid(w))
            at(w).text = text;
    }
    void setWrapper(CtrlHandle w, wctrl* wrapper) override
    {
        // The pointer is borrowed; destroy clears it without deleting the wrapper.
        if (valid(w))
            at(w).wrapper = wrapper;
    }
    wctrl* wrapper(CtrlHandle w) override { return valid(w) ? at(w).wrapper : nullptr; }
    int64_t defaultProc(CtrlHandle w, const CtrlMessage& message) override
    {
        // Logged before the window is checked, so calls for dead windows show up too.
        defaults.emplace_back(w, message);
        if (message.message == platform::WM_LBUTTONDOWN && valid(w)) {
            // A left click selects the row under it and clears the others; a click on the header
            // or below the last row hits row -1 and so clears them all.
            const CtrlCell hit = hitTest(w, message.x, message.y);
            for (size_t r = 0; r < at(w).rows.size(); ++r)
                at(w).rows[r].selected = int32_t(r) == hit.row;
        }
        return 0;
    }
    int64_t send(CtrlHandle to, const CtrlMessage& message) override { return deliver(to, message, false); }
    // Whether the window is alive is checked at pump, not here, so a message to a window destroyed
    // in between is dropped.
    void post(CtrlHandle to, const CtrlMessage& message) override { m_queue.emplace_back(to, message); }
    bool keyHeld(int32_t key) override { return m_held.count(key) != 0; }
    CtrlHandle createEditor(CtrlHandle parent, CtrlEditorKind kind, const CtrlRect& rect) override
    {
        // With a dead parent nothing is made and editors stays as it was.
        if (!valid(parent))
            return 0;
        const CtrlHandle h = createWindow(parent);
        at(h).editor = true;
        at(h).kind = kind;
        at(h).rect = rect;
        editors.push_back(h);
        return h;
    }
    void destroy(CtrlHandle w) override
    {
        // Makes a second destroy of the same window harmless.
        if (!valid(w))
            return;
        // Children die before their parent, each taking its own children along; children() returns
        // a list of its own, so the recursion does not disturb this loop.
        for (CtrlHandle child : children(w))
            destroy(child);
        at(w).alive = false;
        at(w).wrapper = nullptr;
        // The focus is dropped without WM_KILLFOCUS, unlike in setFocus.
        if (m_focus == w)
            m_focus = 0;
    }
    void move(CtrlHandle w, const CtrlRect& rect) override
    {
        if (valid(w)) {
            at(w).rect = rect;
            ++at(w).moves;
        }
    }
    std::vector<CtrlHandle> children(CtrlHandle w) override
    {
        std::vector<CtrlHandle> found;
        // The map is ordered by handle, so children come in the order they were created.
        for (auto& [h, window] : m_windows)
            if (window.alive && window.parent == w)
                found.push_back(h);
        return found;
    }
    void setFocus(CtrlHandle w) override
    {
        const CtrlHandle old = m_focus;
        // Set before the message goes out, so that a WM_KILLFOCUS handler already sees the new
        // focus, and one that moves the focus again has the last word.
        m_focus = w;
        if (old && old != w && valid(old)) {
            CtrlMessage lost;
            lost.message = platform::WM_KILLFOCUS;
            send(old, lost);
        }
    }
    void setCaretToEnd(CtrlHandle w) override
    {
        if (valid(w))
            at(w).caretAtEnd = true;
    }

    int32_t addItem(CtrlHandle box, const std::string& text) override
    {
        // Both vectors grow together, which keeps an index valid for the text and the selection
        // alike.
        at(box).items.push_back(text);
        at(box).itemSelected.push_back(false);
        return int32_t(at(box).items.size()) - 1;
    }
    int32_t itemCount(CtrlHandle box) override { return valid(box) ? int32_t(at(box).items.size()) : 0; }
    std::string itemText(CtrlHandle box, int32_t i) override
    {
        return valid(box) && i >= 0 && i < itemCount(box) ? at(box).items[size_t(i)] : "";
    }
    void clearItems(CtrlHandle box) override
    {
        at(box).items.clear();
        at(box).itemSelected.clear();
        at(box).current = -1;
    }
    int32_t currentItem(CtrlHandle box) override { return valid(box) ? at(box).current : -1; }
    // An index past the end leaves no current item: with 3 items, 3 gives -1.
    void setCurrentItem(CtrlHandle box, int32_t i) override { at(box).current = i < itemCount(box) ? i : -1; }
    bool itemSelected(CtrlHandle box, int32_t i) override
    {
        return valid(box) && i >= 0 && i < itemCount(box) && at(box).itemSelected[size_t(i)];
    }
    void setItemSelected(CtrlHandle box, int32_t i, bool selected) override
    {
        if (i >= 0 && i < itemCount(box))
            at(box).itemSelected[size_t(i)] = selected;
    }

    void insertColumn(CtrlHandle v, int32_t index, const std::string& title, int32_t width) override
    {
        auto& columns = at(v).columns;
        // Clamped, so an index past the end appends and a negative one inserts in front: with 2
        // columns, 9 becomes 2.
        columns.insert(columns.begin() + std::clamp<int32_t>(index, 0, int32_t(columns.size())), {title, width});
        for (Row& row : at(v).rows)
            row.cells.resize(columns.size());
    }
    void deleteColumn(CtrlHandle v, int32_t index) override { at(v).columns.erase(at(v).columns.begin() + index); }
    int32_t columnCount(CtrlHandle v) override { return int32_t(at(v).columns.size()); }
    int32_t columnWidth(CtrlHandle v, int32_t c) override
    {
        return c >= 0 && c < columnCount(v) ? at(v).columns[size_t(c)].second : 0;
    }
    void setColumnWidth(CtrlHandle v, int32_t c, int32_t width) override { at(v).columns.at(size_t(c)).second = width; }
    int32_t rowCount(CtrlHandle v) override { return valid(v) ? int32_t(at(v).rows.size()) : 0; }
    void insertRow(CtrlHandle v, int32_t index, int32_t param) override
    {
        Row row;
        row.param = param;
        // One empty cell per column, since setCellText writes just to cells that exist.
        row.cells.resize(at(v).columns.size());
        at(v).rows.insert(at(v).rows.begin() + std::clamp<int32_t>(index, 0, rowCount(v)), row);
    }
    void sortRowsByParam(CtrlHandle v) override
    {
        // A stable sort keeps rows of equal param in their present order.
        std::stable_sort(at(v).rows.begin(), at(v).rows.end(),
                         [](const Row& a, const Row& b) { return a.param < b.param; });
    }
    void deleteRow(CtrlHandle v, int32_t r) override
    {
        if (r >= 0 && r < rowCount(v))
            at(v).rows.erase(at(v).rows.begin() + r);
    }
    void deleteAllRows(CtrlHandle v) override { at(v).rows.clear(); }
    std::string cellText(CtrlHandle v, int32_t c, int32_t r) override
    {
        return validCell(v, c, r) ? at(v).rows[size_t(r)].cells[size_t(c)] : "";
    }
    void setCellText(CtrlHandle v, int32_t c, int32_t r, const std::string& text) override
    {
        if (validCell(v, c, r))
            at(v).rows[size_t(r)].cells[size_t(c)] = text;
    }
    bool rowSelected(CtrlHandle v, int32_t r) override { return r >= 0 && r < rowCount(v) && at(v).rows[size_t(r)].selected; }
    void setRowSelected(CtrlHandle v, int32_t r, bool selected) override
    {
        if (r >= 0 && r < rowCount(v))
            at(v).rows[size_t(r)].selected = selected;
    }
    void setRowChecked(CtrlHandle v, int32_t r, bool checked) override
    {
        if (r >= 0 && r < rowCount(v))
            at(v).rows[size_t(r)].checked = checked;
    }
    void redrawRows(CtrlHandle, int32_t first, int32_t last) override { redrawn.emplace_back(first, last); }
    void scroll(CtrlHandle, int32_t, int32_t) override {}
    void setExtendedStyle(CtrlHandle v, uint32_t style) override { at(v).style = style; }
    CtrlRect cellRect(CtrlHandle v, int32_t c, int32_t r) override
    {
        // The left edge is the sum of the widths before the column. With widths 100 and 50, column
        // 1 of row 2 starts at 100, its top is 20 + 2 * 16 = 52, and the result is {100, 52, 150,
        // 68}.
        int32_t left = 0;
        for (int32_t i = 0; i < c && i < columnCount(v); ++i)
            left += columnWidth(v, i);
        const int32_t top = kHeaderHeight + r * kRowHeight;
        return {left, top, left + columnWidth(v, c), top + kRowHeight};
    }
    CtrlCell hitTest(CtrlHandle v, int32_t x, int32_t y) override
    {
        CtrlCell cell;
        int32_t left = 0;
        for (int32_t c = 0; c < columnCount(v); ++c) {
            // The right edge belongs to the next column, so neighbours never both match.
            if (x >= left && x < left + columnWidth(v, c))
                cell.column = c;
            left += columnWidth(v, c);
        }
        // The inverse of cellRect's rows: y = 40 gives (40 - 20) / 16 = 1. The header is tested
        // apart because a small negative difference would divide to 0, the first row.
        const int32_t row = y >= kHeaderHeight ? (y - kHeaderHeight) / kRowHeight : -1;
        cell.row = row < rowCount(v) ? row : -1;
        return cell;
    }
    void drawFrame(CtrlHandle, const CtrlRect& rect) override { frames.push_back(rect); }

private:
    bool valid(CtrlHandle w) { return alive(w); }
    bool validCell(CtrlHandle v, int32_t c, int32_t r)
    {
        // The row is checked before its cells are looked up, and the column against that row's own
        // cells.
        return valid(v) && r >= 0 && r < rowCount(v) && c >= 0 && size_t(c) < at(v).rows[size_t(r)].cells.size();
    }
    int64_t deliver(CtrlHandle to, const CtrlMessage& message, bool posted)
    {
        if (!alive(to))
            return 0;
        // The wrapper's answer goes back to send; pump ignores it. The posted flag matters just
        // for the log of windows without a wrapper.
        if (wctrl* w = at(to).wrapper)
            return w->proc(message);
        delivered.push_back({to, message, posted});
        return 0;
    }

    std::map<CtrlHandle, Window> m_windows;
    CtrlHandle m_next = 1;
    CtrlHandle m_focus = 0;
    std::set<int32_t> m_held;
    std::vector<std::pair<CtrlHandle, CtrlMessage>> m_queue;
};

}  // namespace zq::test
