#pragma once
// wctrlListView: a report-style list view run as a small spreadsheet. It keeps a current column
// of the single selected row, moves it with Left and Right, copies and pastes cells and rows
// ("|" between cells), takes dropped file names and opens in-place editors over a cell. The
// owning editor overrides the hooks to accept edits, delete and insert rows and name choices.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/controls/wctrl.h"

namespace zq {

// The kinds getCellEditKind answers.
inline constexpr int32_t kCellEditBox = 2;
inline constexpr int32_t kCellEditCombo = 3;
inline constexpr int32_t kCellEditListBox = 4;
inline constexpr int32_t kCellEditListView = 5;
inline constexpr int32_t kCellEditBoxToo = 6;

// The width of columns added by count and titles.
inline constexpr int32_t kListViewColumnWidth = 50;

class wctrlListView : public wctrl {
public:
    using wctrl::wctrl;
    ~wctrlListView() override;

    int64_t proc(const CtrlMessage& message) override;

    // Opens the editor of the cell's kind; initial text (or null) starts an edit box with it.
    virtual void beginEdit(int32_t column, int32_t row, const char* initial);
    // Hooks of the owning editor.
    virtual bool onCellEdited(int32_t column, int32_t row, const char* text);
    virtual bool onDeleteRow(int32_t row);
    virtual bool onInsertRow(int32_t row);
    virtual void onRowsDeleted();
    virtual void onEditOutside(int32_t column, int32_t row);
    virtual int32_t getCellEditKind(int32_t column, int32_t row);
    virtual _string getCellChoices(int32_t column, int32_t row);
    // At most maxLength - 1 characters of the cell.
    virtual _string getItemText(int32_t column, int32_t row, int32_t maxLength);
    virtual int32_t getItemCount();

    // Columns.
    void addColumns(int32_t count, const std::vector<const char*>& titles);
    void addColumn(const char* title, int32_t width);
    void deleteAllColumns();
    void setColumnWidths(int32_t count, const std::vector<int32_t>& widths);
    int32_t getColumnCount() const { return m_columnCount; }
    int32_t getColumnWidth(int32_t column);

    // Rows and cells.
    int32_t addRow();
    void setItemText(int32_t column, int32_t row, const char* text);
    void deleteRow(int32_t row);
    void deleteRows(const std::vector<int32_t>& rows);
    void deleteAllRows();
    void selectRow(int32_t row);
    std::vector<int32_t> getSelectedRows();
    // The one selected row; -1 unless exactly one is selected.
    int32_t getSingleSelectedRow();
    void setCurrentColumn(int32_t column);
    int32_t currentColumn() const { return m_currentColumn; }
    void setRowChecked(int32_t row, bool checked);
    // Redraws the rows first .. last (-1: to the last row).
    void redrawRows(int32_t first, int32_t last);
    void scroll(int32_t dx, int32_t dy);
    void setFullRowSelectAndGrid();
    void clearExtendedStyles();
    // Inserts an empty row before the index by rebuilding all rows from their texts.
    void insertRowBefore(int32_t row);

    // The open in-place editor's wrapper; null when none is open.
    wctrl* editor();

private:
    bool onKeyDown(int32_t key);
    void copyCells(bool wholeRow);
    void pasteCells(bool wholeRow);
    void offerCell(int32_t column, int32_t row, const std::string& text);
    void deleteSelectedRows();
    void postReposition();
    void paintCurrentCell();
    void freeClosedEditors();

    int32_t m_currentColumn = 0;
    _string m_scratch;
    int16_t m_flag = 0;
    int16_t m_columnCount = 0;
    std::vector<std::unique_ptr<wctrl>> m_editors;
};

// The in-place editors. Each ends editing when it loses the focus: it sends the list view the
// edited text (kCtrlNotifyCellEdited) and then kCtrlNotifyFocusLost, and closes its window.
class wctrlLVEdit : public wctrl {
public:
    wctrlLVEdit(IControlBackend& backend, int32_t column, int32_t row, bool startedByTyping)
        : wctrl(backend), m_column(column), m_row(row), m_startedByTyping(startedByTyping)
    {
    }
    int64_t proc(const CtrlMessage& message) override;

private:
    int32_t m_column;
    int32_t m_row;
    bool m_startedByTyping;
};

// The choice editors, a combo box or a list box over the cell: the text they hand over is their
// choice.
class wctrlLVChoice : public wctrl {
public:
    wctrlLVChoice(IControlBackend& backend, int32_t column, int32_t row, CtrlEditorKind kind)
        : wctrl(backend), m_column(column), m_row(row), m_kind(kind)
    {
    }
    int64_t proc(const CtrlMessage& message) override;

protected:
    virtual std::string chosenText() = 0;

private:
    int32_t m_column;
    int32_t m_row;
    CtrlEditorKind m_kind;
};

// The selected item's text, or the window text when nothing is selected.
class wctrlLVCombo : public wctrlLVChoice {
public:
    wctrlLVCombo(IControlBackend& backend, int32_t column, int32_t row)
        : wctrlLVChoice(backend, column, row, CtrlEditorKind::Combo)
    {
    }

protected:
    std::string chosenText() override;
};

// The selected items' texts joined with ",".
class wctrlLVListBox : public wctrlLVChoice {
public:
    wctrlLVListBox(IControlBackend& backend, int32_t column, int32_t row)
        : wctrlLVChoice(backend, column, row, CtrlEditorKind::ListBox)
    {
    }

protected:
    std::string chosenText() override;
};

}  // namespace zq
