// The list box's rows, columns, sorting, scrolling and drawing, and the drop-down list's items,
// opening, choosing and scrolling.
#include "gui/widgets/listwidgets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"
#include "gui/widgets/guistate.h"
#include "gui/widgets/panelwidget.h"

namespace zq {

namespace {

// Rows, selection and scrolling for the list box and the drop-down list. In both, updateScrollBar
// derives the scroll state from the item count and font height, and it runs at the start of event
// handling and drawing because the hit tests and row positions depend on it. m_scroll is a
// position on the scroll track, not a pixel offset of the content; rowShift and scrollOffset do
// the conversion. The list box stores its cells by column, so operations on a whole row must touch
// each column, while row-wide state such as the disabled flag sits in column 0.
constexpr uint32_t kHighlightColor = 0xFF202020;
constexpr int16_t kHighlightBlend = 111;
constexpr uint32_t kBarColor = 0xFF404040;
constexpr int16_t kBarBlend = 112;

// Bits that drawRowText combines for one row. The greyed, blink and disabled bits are handed on to
// drawCaption; the others are used up in drawRowText itself.
enum RowFlags : int32_t {
    ROW_GREYED = 1,
    ROW_UNCLIPPED = 2,
    ROW_BAR = 4,
    ROW_BLINK = 8,
    ROW_CENTRED = 64,
    ROW_DISABLED = 128,
};

int32_t roundPixel(float value)
{
    return int32_t(std::lround(value));
}

// Gives 0 when no font is loaded. Callers treat that as a list without clickable rows rather than
// dividing by it.
int32_t fontLineHeight(int32_t id)
{
    const CFont* font = g_guiState.font(id);
    return font ? font->getLineHeight() : 0;
}

int32_t fontTextWidth(int32_t id, const std::string& text)
{
    const CFont* font = g_guiState.font(id);
    return font ? font->getTextWidth(int32_t(text.size()), text.c_str()) : 0;
}

// The first element of the list when it is a rectangle; it alone is sized.
GuiGfxElement* firstRect(Widget& widget, size_t state)
{
    auto& lists = widget.gfxElements();
    if (state >= lists.size() || lists[state].empty())
        return nullptr;
    GuiGfxElement* element = lists[state].front().get();
    return element->kind == GuiGfxElementDef::kRect ? element : nullptr;
}

// Elements that are not rectangles keep their own size.
void sizeFirst(Widget& widget, size_t state, int32_t width, int32_t height)
{
    if (GuiGfxElement* rect = firstRect(widget, state)) {
        rect->width = width;
        rect->height = height;
    }
}

// Byte by byte; on equal prefixes the shorter text comes first.
bool textBefore(const std::string& a, const std::string& b)
{
    // Digits and case therefore sort by code: "10" comes before "9", and "Z" before "a".
    return a.compare(b) < 0;
}

GuiEvent copyAs(const GuiEvent& event, int32_t type)
{
    GuiEvent copy = event;
    copy.type = type;
    return copy;
}

}  // namespace

// ---- list box ----

ListBoxWidget::ListBoxWidget(const std::string& name, float x, float y, float width, float height)
    : Widget(name, x, y, width, height)
{
}

int32_t ListBoxWidget::lineHeight() const
{
    return fontLineHeight(m_font.id);
}

// Returns the new number of titles, not an index. The second title switches the title row on;
// titleRowShown is also used as a number, 0 or 1 rows, in the position sums.
int32_t ListBoxWidget::addColumn(const char* title, int32_t width)
{
    if (!title)
        return -1;
    m_titles.push_back(title);
    m_widths.push_back(width);
    if (m_titles.size() >= 2)
        titleRowShown = 1;
    return int32_t(m_titles.size());
}

int32_t ListBoxWidget::getColumnWidth(int32_t column) const
{
    if (column < 0 || size_t(column) >= m_widths.size())
        return 0;
    const int32_t width = m_widths[size_t(column)];
    // A negative width is a percentage of the list: -25 in a list 400 wide gives 100 pixels.
    if (width < 0)
        return roundPixel(m_screenWidth * float(-width) / 100.0f);
    return width;
}

// Breaks the text between characters, not words. With characters 10 wide and room 30, "abcdef"
// becomes "ab", "cd" and "ef", since a width equal to the room already counts as too wide.
void ListBoxWidget::appendSplit(std::vector<GuiListItem>& column, const std::string& text, int32_t room)
{
    std::string line;
    for (char c : text) {
        const std::string longer = line + c;
        // A character that alone is wider than the room still gets a row of its own.
        if (!line.empty() && fontTextWidth(m_font.id, longer) >= room) {
            column.push_back({line, false});
            line = std::string(1, c);
        } else {
            line = longer;
        }
    }
    // Adds the remainder, and a single empty row for an empty text.
    column.push_back({line, false});
}

int32_t ListBoxWidget::addItem(const char* text, int32_t column, bool unique)
{
    // A column equal to the current count is allowed and creates that column; a greater one would
    // leave a gap and is refused.
    if (!text || column < 0 || size_t(column) > m_columns.size())
        return -1;
    const std::string value = text;
    // Empty texts may repeat even when unique is asked for.
    if (unique && !value.empty() && size_t(column) < m_columns.size()) {
        for (const GuiListItem& item : m_columns[size_t(column)]) {
            if (item.text == value)
                return -1;
        }
    }
    if (size_t(column) == m_columns.size())
        m_columns.emplace_back();
    std::vector<GuiListItem>& entries = m_columns[size_t(column)];
    // A full buffer drops its oldest entry: with buffer 3 and three entries, the first goes before
    // the new one is added.
    if (buffer > 0 && int32_t(entries.size()) + 1 > buffer)
        entries.erase(entries.begin());
    int32_t room = getColumnWidth(column) - 8;
    // A column too narrow to split for falls back to the whole list width. While the list has no
    // width yet, room stays below 1 and the text is stored unsplit.
    if (room < 1 && m_screenWidth != 0)
        room = roundPixel(m_screenWidth);
    if (!splitLines || room < 1 || fontTextWidth(m_font.id, value) < room)
        entries.push_back({value, false});
    else
        appendSplit(entries, value, room);
    // The first row becomes the selection only while the list has a single column and nothing is
    // selected.
    if (m_selected < 0 && m_columns.size() == 1)
        m_selected = 0;
    updateScrollBar();
    // Must follow updateScrollBar, which decides m_scrollable for the new row count. The screen
    // height is the end of the scroll track, so this shows the last rows; a user dragging the knob
    // is left alone.
    if (autoScrollDown && !m_dragging && m_scrollable)
        m_scroll = int16_t(m_screenHeight);
    return int32_t(m_columns.size());
}

// Changes one column only, so a row across several columns needs a call for each. The row must
// exist already; adding at the end is addItem's part.
bool ListBoxWidget::insertItem(int32_t column, int32_t row, const char* text)
{
    if (!text || column < 0 || size_t(column) >= m_columns.size() || row < 0 ||
        size_t(row) >= m_columns[size_t(column)].size())
        return false;
    auto& entries = m_columns[size_t(column)];
    entries.insert(entries.begin() + row, GuiListItem{text, false});
    if (m_selected == row)
        ++m_selected;
    updateScrollBar();
    return true;
}

// Null for a cell that does not exist, which other methods use as their range check. The pointer
// goes into the stored string and holds only until that cell or its column changes.
const char* ListBoxWidget::getItemText(int32_t row, int32_t column) const
{
    if (column < 0 || size_t(column) >= m_columns.size() || row < 0 || size_t(row) >= m_columns[size_t(column)].size())
        return nullptr;
    return m_columns[size_t(column)][size_t(row)].text.c_str();
}

const char* ListBoxWidget::getSelectedText(int32_t column) const
{
    return getItemText(m_selected, column);
}

void ListBoxWidget::setItemText(int32_t row, int32_t column, const char* text)
{
    if (text && getItemText(row, column))
        m_columns[size_t(column)][size_t(row)].text = text;
}

bool ListBoxWidget::removeItemAt(int32_t column, int32_t row)
{
    if (!getItemText(row, column))
        return false;
    auto& entries = m_columns[size_t(column)];
    entries.erase(entries.begin() + row);
    if (m_selected == row)
        m_selected = -1;
    updateScrollBar();
    return true;
}

bool ListBoxWidget::removeItem(int32_t row)
{
    if (m_columns.empty())
        return false;
    // All columns are checked before the first removal, so a column too short for the row leaves
    // the list unchanged instead of half removed.
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (!getItemText(row, int32_t(c)))
            return false;
    }
    for (size_t c = 0; c < m_columns.size(); ++c)
        removeItemAt(int32_t(c), row);
    return true;
}

void ListBoxWidget::clear()
{
    // Titles and widths stay, so the list can be refilled under the same headings.
    m_columns.clear();
    m_selected = -1;
    m_hoverRow = -1;
    updateScrollBar();
}

bool ListBoxWidget::rowEnabled(int32_t row) const
{
    return !m_columns.empty() && row >= 0 && size_t(row) < m_columns[0].size() && !m_columns[0][size_t(row)].disabled;
}

void ListBoxWidget::selectItem(int32_t row)
{
    // A disabled or missing row keeps the old selection. No selection action runs from here,
    // unlike a press on a row.
    if (rowEnabled(row))
        m_selected = row;
}

void ListBoxWidget::setItemFlag(int32_t row, bool enabled)
{
    // Checks the range itself rather than through rowEnabled, which would refuse a disabled row
    // and make enabling it again impossible.
    if (!m_columns.empty() && row >= 0 && size_t(row) < m_columns[0].size())
        m_columns[0][size_t(row)].disabled = !enabled;
}

bool ListBoxWidget::getItemFlag(int32_t row) const
{
    return rowEnabled(row);
}

// A selection sort that swaps complete cells in each column, so rows stay together and the
// disabled flag travels along. keys refers to the live column and sees those swaps. The selection
// follows its row: with "c", "a", "b" and row 0 selected, the swaps move it to 1 and then 2, where
// "c" ends.
void ListBoxWidget::sortByColumn(int32_t column, bool descending)
{
    if (column < 0 || size_t(column) >= m_columns.size())
        return;
    const auto& keys = m_columns[size_t(column)];
    const size_t rows = keys.size();
    for (size_t at = 0; at < rows; ++at) {
        size_t best = at;
        for (size_t r = at + 1; r < rows; ++r) {
            const bool better = descending ? textBefore(keys[best].text, keys[r].text)
                                           : textBefore(keys[r].text, keys[best].text);
            if (better)
                best = r;
        }
        if (best == at)
            continue;
        for (auto& entries : m_columns) {
            // A column too short to hold both rows is left as it is.
            if (best < entries.size() && at < entries.size())
                std::swap(entries[at], entries[best]);
        }
        if (m_selected == int32_t(best))
            m_selected = int32_t(at);
        else if (m_selected == int32_t(at))
            m_selected = int32_t(best);
    }
}

// Pixels of content moved for each unit of m_scroll. With 19 rows and a title row, line height 20
// and height 100, it is (400 - 100) / 100 = 3, so scroll 100 moves the content 300 pixels.
float ListBoxWidget::rowShift() const
{
    const float h = m_screenHeight;
    if (h <= 0.0f)
        return 0.0f;
    const float rows = float(getItemCount() + titleRowShown);
    return (rows * float(lineHeight()) - h) / h;
}

void ListBoxWidget::updateScrollBar()
{
    const int32_t line = lineHeight();
    const float h = m_screenHeight;
    const int32_t rows = getItemCount();
    // A list without height has nothing to scroll (and nothing to divide by).
    m_scrollable = h > 0.0f && line > 0 && float(rows * line) > h;
    if (!m_scrollable) {
        // A zero scroll also cancels the negative rowShift of a short list, so rowAt needs no
        // special case.
        m_scroll = 0;
        return;
    }
    // The knob shows the visible share of the rows: height 100, one title row, 19 rows and line
    // height 20 give 80 / 380 * 100, about 21.
    m_knobHeight = int16_t(roundPixel((h - float(titleRowShown * line)) / float(rows * line) * h));
}

void ListBoxWidget::followPointer(int32_t pointerY)
{
    const float h = m_screenHeight;
    // A knob as tall as the list has no travel, and the division below would have nothing to
    // divide by.
    if (h <= float(m_knobHeight))
        return;
    // Centres the knob on the pointer and stretches its travel to the full track. With height 100,
    // knob 20 and the pointer 50 below the top: (50 - 10) * 100 / 80 = 50.
    const float position = (float(pointerY) - float(m_knobHeight) / 2.0f - m_screenY) * h / (h - float(m_knobHeight));
    m_scroll = int16_t(std::clamp(roundPixel(position), 0, roundPixel(h)));
}

void ListBoxWidget::scrollBy(int32_t amount)
{
    const float k = rowShift();
    const int32_t line = lineHeight();
    if (k <= 0.0f)
        return;
    // One step moves the content by a line and a pixel. With k = 3 and line height 20 that is 7
    // scroll units, or 21 pixels. A positive amount scrolls up.
    const float step = float(line + 1) / k;
    int32_t next = roundPixel(float(m_scroll) + (amount > 0 ? -step : step));
    if (next < 0)
        next = 0;
    // A step past the end is dropped, not shortened, so the position stays where it was.
    if (k * float(next) > float((getItemCount() + 1) * line) - m_screenHeight)
        return;
    m_scroll = int16_t(next);
}

// Reverses the row placement used by draw. With line height 20, a title row, no scroll and the
// pointer 45 below the top, 25 / 20 gives row 1. The result may lie past the last row, so callers
// still check it.
int32_t ListBoxWidget::rowAt(int32_t pointerY) const
{
    const int32_t line = lineHeight();
    if (line <= 0)
        return -1;
    const float offset = float(pointerY) - m_screenY + rowShift() * float(m_scroll) - float(titleRowShown * line);
    // Without this, truncation would turn a small negative offset into row 0.
    if (offset < 0.0f)
        return -1;
    return int32_t(offset) / line;
}

int32_t ListBoxWidget::columnAt(int32_t pointerX) const
{
    int32_t left = roundPixel(m_screenX);
    const int32_t count = int32_t(std::max(m_titles.size(), m_columns.size()));
    for (int32_t c = 0; c < count; ++c) {
        int32_t width = getColumnWidth(c);
        // The last column reaches to the right edge, as it does when draw widens it under a title
        // row.
        if (c == count - 1)
            width = std::max(width, roundPixel(m_screenX + m_screenWidth) - left);
        if (pointerX >= left && pointerX < left + width)
            return c;
        left += width;
    }
    return -1;
}

bool ListBoxWidget::handleEvent(const GuiEvent& event)
{
    Widget::handleEvent(event);
    if (!m_visible)
        return true;
    // Needed before the tests below, since onBar and rowAt depend on the current scroll state.
    updateScrollBar();
    const int32_t px = event.a;
    const int32_t py = event.b;
    const int32_t line = lineHeight();
    const bool inside = contains(float(px), float(py));
    const bool inTitle = inside && titleRowShown && float(py) < m_screenY + float(line);
    const bool onBar = inside && m_scrollable && float(px) >= m_screenX + m_screenWidth - float(controllerWidth);
    const int32_t row = rowAt(py);
    bool goOn = true;
    switch (event.type) {
    case GUI_EV_WHEEL:
    case GUI_EV_MOVE:
        // A wheel turn scrolls first and then shares the hover handling of a move.
        if (event.type == GUI_EV_WHEEL && inside && m_scrollable) {
            scrollBy(event.c);
            goOn = false;
        }
        m_hoverTitle = -1;
        m_overScrollBar = onBar;
        if (m_dragging)
            followPointer(py);
        // A row lights up only if it could be selected, and not during a drag.
        m_hoverRow = inside && !onBar && !m_dragging && !inTitle && rowEnabled(row) ? row : -1;
        if (inTitle && !noSort)
            m_hoverTitle = columnAt(px);
        break;
    case GUI_EV_DOWN:
        if (!inside)
            break;
        if (onBar) {
            m_dragging = true;
            followPointer(py);
            goOn = false;
        } else if (inTitle) {
            if (!noSort) {
                const int32_t column = columnAt(px);
                if (column >= 0) {
                    // A second press on the same title reverses the order; another title starts
                    // ascending.
                    m_sortDescending = column == m_sortColumn ? !m_sortDescending : false;
                    m_sortColumn = column;
                    sortByColumn(m_sortColumn, m_sortDescending);
                }
            }
        } else if (rowEnabled(row)) {
            const int32_t previous = m_selected;
            m_selected = row;
            // Pressing the selected row again stops the event but runs no selection action.
            if (previous != row)
                runAction(ACTION_SELECTION_CHANGE);
            goOn = false;
        }
        break;
    case GUI_EV_UP: m_dragging = false; break;
    case GUI_EV_CLICK:
        GuiPlaySound(GUI_SOUND_CLICK);
        goOn = false;
        break;
    case GUI_EV_ENTER: GuiPlaySound(GUI_SOUND_ENTER); break;
    case GUI_EV_AWAY: GuiPlaySound(GUI_SOUND_AWAY); break;
    case GUI_EV_DOUBLE_CLICK:
        // Returning here skips runActions, so a double click on a title triggers no double-click
        // action. The same holds for a disabled row below, which also stops the event.
        if (inTitle)
            return goOn;
        if (!m_columns.empty() && row >= 0 && size_t(row) < m_columns[0].size() && !rowEnabled(row))
            return false;
        break;
    case GUI_EV_KEY: runAction(ACTION_KEY); break;
    default: break;
    }
    runActions(event);
    return goOn;
}

void ListBoxWidget::drawRowText(const GuiListItem& item, int32_t x, int32_t y, int32_t columnWidth, int32_t rowTop)
{
    CGfxEngine& gfx = *g_guiState.gfx;
    const std::string& text = item.text;
    int32_t flags = 0;
    size_t skip = 0;
    // A backslash and a letter at the start of the text choose the row's style and are not shown.
    // "\\B0Menu" sets the centred and bar bits and shows "Menu". An unknown letter leaves the text
    // whole, backslash included.
    if (text.size() >= 2 && text[0] == '\\') {
        switch (text[1]) {
        case 'g': flags = ROW_GREYED; skip = 2; break;
        case 'h': flags = ROW_UNCLIPPED; skip = 2; break;
        case 'c': flags = ROW_CENTRED; skip = 2; break;
        case 'B':
            // The minimum keeps substr within a text that holds only the two marker characters.
            skip = std::min<size_t>(3, text.size());
            if (text.size() >= 3) {
                switch (text[2]) {
                case '0': flags = ROW_CENTRED | ROW_BAR; break;
                case '1': flags = ROW_CENTRED | ROW_BAR | ROW_BLINK; break;
                case 'g': flags = ROW_GREYED | ROW_BAR; break;
                default: break;
                }
            }
            break;
        default: break;
        }
    }
    if (item.disabled)
        flags |= ROW_DISABLED;
    const std::string shown = text.substr(skip);
    const int32_t line = lineHeight();
    const int32_t left = roundPixel(m_screenX);
    const int32_t right = roundPixel(m_screenX + m_screenWidth);
    if (flags & ROW_BAR) {
        gfx.setBlendFx(kBarBlend);
        gfx.setColor(kBarColor);
        gfx.drawRect(left, rowTop, right, rowTop + line - 1);
    }
    // The text width is measured with font 18. In a column 200 wide, a text 60 wide moves right by
    // 100 - 30 - 16 = 54.
    if (flags & ROW_CENTRED)
        x += columnWidth / 2 - fontTextWidth(18, shown) / 2 - 16;
    if (flags & ROW_UNCLIPPED)
        gfx.pushViewport(left, roundPixel(m_screenY), roundPixel(m_screenWidth) + 1, roundPixel(m_screenHeight) + 1, 0);
    drawCaption(shown.c_str(), itemAlignment, x, y, flags & (ROW_GREYED | ROW_BLINK | ROW_DISABLED), false);
    // The pop must come before the highlight is drawn, so the column's viewport is current again.
    // The rectangle is blended over the finished text.
    if (flags & ROW_UNCLIPPED) {
        gfx.popViewport(0);
        gfx.setBlendFx(kHighlightBlend);
        gfx.setColor(kHighlightColor);
        gfx.drawRect(left, rowTop, right, rowTop + line - 1);
    }
}

void ListBoxWidget::draw(PanelWidget* parent)
{
    layout(parent);
    // Runs after layout because the scroll state depends on the screen height.
    updateScrollBar();
    drawGfxElements(0, 0, 0);
    CGfxEngine* gfx = g_guiState.gfx;
    if (!gfx)
        return;
    const int32_t x = roundPixel(m_screenX);
    const int32_t y = roundPixel(m_screenY);
    const int32_t w = roundPixel(m_screenWidth);
    const int32_t h = roundPixel(m_screenHeight);
    // Leaves before any viewport is pushed, so pushes and pops stay in pairs.
    if (x + w < 0 || y + h < 0 || x >= gfx->screenWidth() || y >= gfx->screenHeight())
        return;
    gfx->pushViewport(x, y, w + 1, h + 1, 0);
    if (!m_scrollable)
        drawGfxElements(12, 0, 0);
    const bool titles = titleRowShown && !m_widths.empty() && !m_titles.empty();
    const int32_t t = titles ? 1 : 0;
    const int32_t line = lineHeight();
    const float shift = m_scrollable ? rowShift() * float(m_scroll) : 0.0f;
    const int32_t right = m_scrollable ? w - controllerWidth : w;
    const size_t count = std::max(m_columns.size(), titles ? m_titles.size() : size_t(0));
    // The row backgrounds span the rows below the title row, left of the scroll bar.
    if (!m_columns.empty()) {
        gfx->pushViewport(x, y + t * line, right, h - t * line, 0);
        for (size_t r = 0; r < m_columns[0].size(); ++r) {
            const int32_t rowTop = y + roundPixel(float((t + int32_t(r)) * line) - shift);
            // Rows outside the list are skipped; one that is partly visible is drawn and clipped
            // by the viewport.
            if (rowTop + line < y || rowTop > y + h)
                continue;
            // The selected look wins over the hover look.
            const size_t list = int32_t(r) == m_selected ? 3 : int32_t(r) == m_hoverRow ? 5 : 4;
            sizeFirst(*this, list, right, line);
            drawGfxElements(list, 0, float(rowTop - y));
        }
        gfx->popViewport(0);
    }
    int32_t columnX = 0;
    for (size_t c = 0; c < count; ++c) {
        int32_t width = getColumnWidth(int32_t(c));
        if (titles && c + 1 == count && c < m_widths.size() && columnX + width < w && w > 0) {
            // The last column reaches the right edge.
            const int32_t missing = w - columnX - width;
            // The gap is written into the stored width in its own unit. In a list 400 wide with
            // two columns of -25, the last misses 200 pixels, so it becomes -75, which is 300
            // pixels.
            if (m_widths[c] >= 0)
                m_widths[c] += missing;
            else
                m_widths[c] -= roundPixel(float(missing) * 100.0f / float(w));
            width = getColumnWidth(int32_t(c));
        }
        if (titles) {
            // Title cells stop at the scroll bar, and a column starting beyond it gets width 0
            // rather than a negative one.
            const int32_t cell = std::max(0, std::min(width, right - columnX));
            sizeFirst(*this, 1, cell, line - 1);
            sizeFirst(*this, 2, cell, line - 1);
            drawGfxElements(int32_t(c) == m_hoverTitle ? 2 : 1, float(columnX), 0);
            if (int32_t(c) == m_sortColumn)
                drawGfxElements(m_sortDescending ? 11 : 10, float(columnX), 0);
            if (c < m_titles.size() && !m_titles[c].empty())
                drawCaption(m_titles[c].c_str(), itemAlignment, x + columnX, y, 0, false);
        }
        drawGfxElements(13, float(columnX), float(t * line));
        if (c < m_columns.size()) {
            const auto& entries = m_columns[c];
            gfx->pushViewport(x + columnX, y + t * line, std::max(0, std::min(width, right - columnX)), h - t * line, 0);
            for (size_t r = 0; r < entries.size(); ++r) {
                // The same sum as for the backgrounds, so text and background stay aligned.
                const int32_t rowTop = y + roundPixel(float((t + int32_t(r)) * line) - shift);
                if (rowTop + line < y || rowTop > y + h)
                    continue;
                drawRowText(entries[r], x + columnX, rowTop, width, rowTop);
            }
            gfx->popViewport(0);
        }
        columnX += width;
    }
    if (m_scrollable) {
        sizeFirst(*this, 6, controllerWidth, 0);
        drawGfxElements(6, float(w - controllerWidth), 0);
        const size_t knob = m_dragging ? 9 : m_overScrollBar ? 8 : 7;
        sizeFirst(*this, knob, controllerWidth, m_knobHeight);
        const float design = m_designHeight > 0 ? m_designHeight : m_screenHeight;
        // Matches followPointer: with height 100, knob 20 and scroll 50 the top is at 40, which
        // puts the knob's centre at 50.
        const float top = design > 0 ? (design - float(m_knobHeight)) * float(m_scroll) / design : 0.0f;
        drawGfxElements(knob, float(w - controllerWidth), float(roundPixel(top)));
    }
    gfx->popViewport(0);
}

// ---- drop-down list ----

DropDownListWidget::DropDownListWidget(const std::string& name, float x, float y, float width, float height)
    : Widget(name, x, y, width, height)
{
}

int32_t DropDownListWidget::lineHeight() const
{
    return fontLineHeight(m_font.id);
}

// The open list is as tall as its items, up to m_maxHeight; beyond that it scrolls. With a limit
// of 104 and 20 items of 10, the knob is 100 / 200 * 100 = 50, the 4 pixels being kept free on the
// track.
void DropDownListWidget::updateScrollBar()
{
    const int32_t line = lineHeight();
    const int32_t all = int32_t(m_items.size()) * line;
    m_listHeight = int16_t(all);
    m_scrollable = false;
    if (all > m_maxHeight) {
        m_listHeight = m_maxHeight;
        m_scrollable = true;
        m_knobHeight = int16_t(roundPixel(float(m_listHeight - 4) / float(all) * float(m_listHeight - 4)));
    } else {
        m_scroll = 0;
    }
}

int32_t DropDownListWidget::addItem(const char* text)
{
    // Unlike the list box, a null text is stored as an empty item.
    m_items.push_back({text ? text : "", false});
    if (m_items.size() == 1 && m_selected < 0)
        m_selected = 0;
    updateScrollBar();
    return int32_t(m_items.size());
}

bool DropDownListWidget::insertItem(const char* text, int32_t index)
{
    if (!text)
        return false;
    // An empty list has no item to insert before, so index 0 becomes a plain add, which may also
    // select it.
    if (index == 0 && m_items.empty()) {
        addItem(text);
        return true;
    }
    if (index < 0 || size_t(index) >= m_items.size())
        return false;
    m_items.insert(m_items.begin() + index, GuiListItem{text, false});
    if (m_selected == index)
        ++m_selected;
    updateScrollBar();
    return true;
}

bool DropDownListWidget::removeItem(int32_t index)
{
    if (index < 0 || size_t(index) >= m_items.size())
        return false;
    m_items.erase(m_items.begin() + index);
    if (m_selected == index)
        m_selected = -1;
    else if (index < m_selected)
        --m_selected;
    if (m_hoverItem >= int32_t(m_items.size()))
        m_hoverItem = -1;
    return true;
}

void DropDownListWidget::clear()
{
    m_items.clear();
    m_selected = -1;
    m_hoverItem = -1;
    updateScrollBar();
}

void DropDownListWidget::setSelected(int32_t index)
{
    // A disabled item is accepted here, and no action runs.
    if (index >= 0 && size_t(index) < m_items.size())
        m_selected = index;
}

const char* DropDownListWidget::getSelectedText() const
{
    return getItemText(m_selected);
}

const char* DropDownListWidget::getItemText(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_items.size())
        return nullptr;
    return m_items[size_t(index)].text.c_str();
}

void DropDownListWidget::setItemText(int32_t index, const char* text)
{
    if (text && getItemText(index))
        m_items[size_t(index)].text = text;
}

void DropDownListWidget::setItemFlag(int32_t index, bool enabled)
{
    if (getItemText(index))
        m_items[size_t(index)].disabled = !enabled;
}

bool DropDownListWidget::getItemFlag(int32_t index) const
{
    // An index out of range counts as not enabled, so the -1 from itemAt can be passed in
    // directly.
    return getItemText(index) && !m_items[size_t(index)].disabled;
}

bool DropDownListWidget::inList(int32_t x, int32_t y) const
{
    const float top = m_screenY + m_screenHeight;
    // The list hangs directly below the box and exists only while open, so a closed list catches
    // no events.
    return m_open && float(x) >= m_screenX && float(x) < m_screenX + m_screenWidth && float(y) >= top &&
           float(y) < top + float(m_listHeight);
}

bool DropDownListWidget::onScrollBar(int32_t x, int32_t y) const
{
    return m_scrollable && inList(x, y) && float(x) >= m_screenX + m_screenWidth - float(controllerWidth);
}

float DropDownListWidget::scrollOffset() const
{
    if (!m_scrollable || m_listHeight <= 0)
        return 0.0f;
    const float hidden = float(int32_t(m_items.size()) * lineHeight() - m_listHeight);
    // Turns the track position into hidden pixels. With 200 pixels of items, list height 104 and
    // scroll 52, it is 96 * 52 / 104 = 48.
    return hidden * float(m_scroll) / float(m_listHeight);
}

int32_t DropDownListWidget::itemAt(int32_t pointerY) const
{
    const int32_t line = lineHeight();
    if (line <= 0)
        return -1;
    // With the pointer 25 below the box, offset 48 and line height 10, this is 73, so item 7.
    const float offset = float(pointerY) - (m_screenY + m_screenHeight) + scrollOffset();
    if (offset < 0.0f)
        return -1;
    const int32_t item = int32_t(offset) / line;
    return size_t(item) < m_items.size() ? item : -1;
}

void DropDownListWidget::followPointer(int32_t pointerY)
{
    const float top = m_screenY + m_screenHeight;
    const float room = float(m_listHeight - m_knobHeight);
    if (room <= 0.0f)
        return;
    // With list height 104, knob 50 and the pointer 52 below the list's top: (52 - 25) * 104 / 54
    // = 52.
    const float position = (float(pointerY) - top - float(m_knobHeight) / 2.0f) * float(m_listHeight) / room;
    m_scroll = int16_t(std::clamp(roundPixel(position), 0, int32_t(m_listHeight)));
}

bool DropDownListWidget::handleEvent(const GuiEvent& event)
{
    Widget::handleEvent(event);
    if (!m_visible)
        return true;
    updateScrollBar();
    const int32_t px = event.a;
    const int32_t py = event.b;
    const bool onBox = contains(float(px), float(py));
    const bool in = inList(px, py);
    const bool bar = onScrollBar(px, py);
    // An open list holds back events over it, so widgets beneath do not react.
    bool goOn = !in;
    GuiEvent moved = event;
    switch (event.type) {
    case GUI_EV_DOWN:
        if (selectionDisabled)
            break;
        if (onBox) {
            m_open = !m_open;
            // Marks the release of this same press, which would otherwise close the list again at
            // once.
            m_justOpened = true;
        } else if (!in) {
            m_open = false;
        } else if (bar) {
            m_dragging = true;
            followPointer(py);
        } else {
            m_justOpened = true;
        }
        break;
    case GUI_EV_UP:
        if (selectionDisabled)
            break;
        if (onBox && !m_justOpened) {
            m_open = false;
        } else if (in && !m_dragging) {
            // Closes before the action runs. Releasing over a disabled item closes the list too
            // but keeps the selection.
            m_open = false;
            const int32_t item = itemAt(py);
            if (getItemFlag(item)) {
                const int32_t previous = m_selected;
                m_selected = item;
                if (previous != item)
                    runAction(ACTION_SELECTION_CHANGE);
            }
            goOn = false;
        }
        m_justOpened = false;
        m_dragging = false;
        break;
    case GUI_EV_CLICK:
        GuiPlaySound(GUI_SOUND_CLICK);
        goOn = false;
        break;
    case GUI_EV_ENTER: GuiPlaySound(GUI_SOUND_ENTER); break;
    case GUI_EV_AWAY: GuiPlaySound(GUI_SOUND_AWAY); break;
    case GUI_EV_WHEEL:
        if (in && m_scrollable) {
            const int32_t step = lineHeight();
            // The step is a line height in track units, so the content can move by more or less
            // than one line. The clamp lets the last step reach the end exactly.
            m_scroll = int16_t(std::clamp(m_scroll + (event.c > 0 ? -step : step), 0, int32_t(m_listHeight)));
            goOn = false;
        }
        moved = copyAs(event, GUI_EV_MOVE);
        [[fallthrough]];
    case GUI_EV_MOVE:
        if (m_open) {
            m_overScrollBar = bar;
            const int32_t item = itemAt(moved.b);
            // The selected item gets no hover mark, as it has its own look.
            m_hoverItem = in && !bar && !m_dragging && item != m_selected && getItemFlag(item) ? item : -1;
            if (m_dragging)
                followPointer(py);
        }
        break;
    default: break;
    }
    runActions(event);
    return goOn;
}

void DropDownListWidget::draw(PanelWidget* parent)
{
    layout(parent);
    updateScrollBar();
    CGfxEngine* gfx = g_guiState.gfx;
    if (selectionDisabled || !gfx)
        return;
    const int32_t line = lineHeight();
    drawGfxElements(0, 0, 0);
    if (m_open) {
        const float height = m_screenHeight;
        // The height is enlarged only for this call, to draw look list 0 again over the box and
        // open list. It must be restored because the hit tests and the positions below read it.
        m_screenHeight += float(m_listHeight + 2);
        drawGfxElements(0, 0, 0);
        m_screenHeight = height;
    }
    drawGfxElements(m_hover ? 2 : 1, 0, 0);
    drawGfxElements(m_hover ? 13 : 12, 0, 0);
    const int32_t x = roundPixel(m_screenX);
    const int32_t y = roundPixel(m_screenY);
    const int32_t w = roundPixel(m_screenWidth);
    const int32_t h = roundPixel(m_screenHeight);
    if (const char* text = getSelectedText())
        drawCaption(text, alignment, x, y + 4, 0, false);
    gfx->pushViewport(x, y, w, line, 0);
    // Look list 14 is moved up by the selected item's offset and clipped to one line, so only its
    // part shows. Item 2 with line height 20 gives -41; no selection uses the first item's place.
    drawGfxElements(14, 0, -float(std::max(m_selected, 0) * line + 1));
    gfx->popViewport(0);
    if (!m_open)
        return;
    gfx->pushViewport(x, y + h, w, m_listHeight, 0);
    const float offset = scrollOffset();
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Measured from the top of the box, not of the list, hence the added h here and in the
        // visibility test.
        const int32_t top = roundPixel(float(h + int32_t(i) * line) - offset);
        if (top + line < h || top > h + m_listHeight)
            continue;
        const size_t list = int32_t(i) == m_selected ? 3 : int32_t(i) == m_hoverItem ? 5 : 4;
        sizeFirst(*this, list, m_scrollable ? w - controllerWidth : 0, line);
        drawGfxElements(list, 0, float(top));
        drawCaption(m_items[i].text.c_str(), alignment, x, y + top, m_items[i].disabled ? 1 : 0, false);
    }
    if (m_scrollable) {
        sizeFirst(*this, 8, controllerWidth, m_listHeight);
        drawGfxElements(8, float(w - controllerWidth), float(h));
        const size_t knob = m_dragging ? 11 : m_overScrollBar ? 10 : 9;
        sizeFirst(*this, knob, controllerWidth, m_knobHeight);
        // The added 2 keeps the knob off the upper edge. With list height 104, knob 50 and scroll
        // 52 it lies at 27 + 2 = 29.
        const float knobTop = float(m_listHeight - m_knobHeight) * float(m_scroll) / float(m_listHeight) + 2.0f;
        drawGfxElements(knob, float(w - controllerWidth), float(h) + float(roundPixel(knobTop)));
    }
    gfx->popViewport(0);
}

}  // namespace zq
