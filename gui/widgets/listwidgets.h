#pragma once
// ListBoxWidget (rows of text in columns with a sorting title row, a scroll bar, selection,
// disabled rows, a ring-buffer limit and line splitting) and DropDownListWidget (the selected
// item in a box and a scrollable list below it on click).

#include <cstdint>
#include <string>
#include <vector>

#include "gui/widgets/widget.h"

namespace zq {

class CFont;

struct GuiListItem {
    std::string text;
    bool disabled = false;
};

class ListBoxWidget : public Widget {
public:
    ListBoxWidget(const std::string& name, float x, float y, float width, float height);

    bool handleEvent(const GuiEvent& event) override;
    void draw(PanelWidget* parent) override;
    int32_t getType() const override { return WIDGET_LISTBOX; }

    // The number of columns, or -1 for a null title.
    int32_t addColumn(const char* title, int32_t width);
    // The number of columns, or -1 (a null text, a unique text already there, no such column).
    int32_t addItem(const char* text, int32_t column, bool unique);
    bool insertItem(int32_t column, int32_t row, const char* text);
    int32_t getSelected() const { return m_selected; }
    int32_t getItemCount() const { return m_columns.empty() ? 0 : int32_t(m_columns[0].size()); }
    const char* getItemText(int32_t row, int32_t column) const;
    const char* getSelectedText(int32_t column) const;
    void setItemText(int32_t row, int32_t column, const char* text);
    bool removeItemAt(int32_t column, int32_t row);
    // Removes the row from every column, or, when a column lacks it, from none.
    bool removeItem(int32_t row);
    void clear();
    void selectItem(int32_t row);
    void setItemFlag(int32_t row, bool enabled);
    bool getItemFlag(int32_t row) const;
    void sortByColumn(int32_t column, bool descending);
    int32_t getColumnWidth(int32_t column) const;

    int32_t sortColumn() const { return m_sortColumn; }
    bool sortDescending() const { return m_sortDescending; }
    bool isScrollable() const { return m_scrollable; }
    int32_t scrollPosition() const { return m_scroll; }
    int32_t hoverRow() const { return m_hoverRow; }
    int32_t columnCount() const { return int32_t(m_columns.size()); }

    int32_t controllerWidth = 15;
    int32_t titleRowShown = 0;
    bool autoScrollDown = false;
    bool noSort = false;
    int32_t buffer = 0;
    bool splitLines = false;
    int32_t itemAlignment = ALIGN_LEFT;

private:
    int32_t lineHeight() const;
    float rowShift() const;  // k: pixels the rows move per step of the scroll position
    void updateScrollBar();
    void followPointer(int32_t pointerY);
    void scrollBy(int32_t amount);
    int32_t rowAt(int32_t pointerY) const;
    int32_t columnAt(int32_t pointerX) const;
    bool rowEnabled(int32_t row) const;
    void appendSplit(std::vector<GuiListItem>& column, const std::string& text, int32_t room);
    void drawRowText(const GuiListItem& item, int32_t x, int32_t y, int32_t columnWidth, int32_t rowTop);

    int32_t m_selected = -1;
    int32_t m_hoverRow = -1;
    int16_t m_scroll = 0;
    bool m_overScrollBar = false;
    bool m_scrollable = false;
    int32_t m_sortColumn = -1;
    bool m_sortDescending = false;
    int32_t m_hoverTitle = -1;
    int16_t m_knobHeight = 15;
    bool m_dragging = false;
    std::vector<std::vector<GuiListItem>> m_columns;
    std::vector<std::string> m_titles;
    std::vector<int32_t> m_widths;
};

class DropDownListWidget : public Widget {
public:
    DropDownListWidget(const std::string& name, float x, float y, float width, float height);

    bool handleEvent(const GuiEvent& event) override;
    void draw(PanelWidget* parent) override;
    int32_t getType() const override { return WIDGET_DROPDOWNLIST; }

    int32_t addItem(const char* text);
    bool insertItem(const char* text, int32_t index);
    // Removing the selected item clears the selection; removing one before it moves it up.
    bool removeItem(int32_t index);
    void clear();
    void setSelected(int32_t index);
    int32_t getSelected() const { return m_selected; }
    const char* getSelectedText() const;
    void setMaxHeight(int16_t height) { m_maxHeight = height; }
    const char* getItemText(int32_t index) const;
    void setItemText(int32_t index, const char* text);
    void setItemFlag(int32_t index, bool enabled);
    bool getItemFlag(int32_t index) const;
    int32_t getItemCount() const { return int32_t(m_items.size()); }

    bool isOpen() const { return m_open; }
    // The menu script opens or closes the list.
    void setOpen(bool open) { m_open = open; }
    bool isScrollable() const { return m_scrollable; }
    int16_t listHeight() const { return m_listHeight; }

    int32_t controllerWidth = 15;
    bool selectionDisabled = false;
    int32_t alignment = ALIGN_LEFT;

private:
    int32_t lineHeight() const;
    void updateScrollBar();
    bool inList(int32_t x, int32_t y) const;
    bool onScrollBar(int32_t x, int32_t y) const;
    int32_t itemAt(int32_t pointerY) const;
    float scrollOffset() const;  // pixels the items move up
    void followPointer(int32_t pointerY);

    int32_t m_selected = -1;
    int32_t m_hoverItem = -1;
    int16_t m_scroll = 0;
    int16_t m_knobHeight = 15;
    int16_t m_maxHeight = 150;
    bool m_scrollable = false;
    bool m_dragging = false;
    bool m_overScrollBar = false;
    bool m_open = false;
    bool m_justOpened = false;
    int16_t m_listHeight = 0;
    std::vector<GuiListItem> m_items;
};

}  // namespace zq
