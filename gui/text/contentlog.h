#pragma once
// CContentLog: the base of the in-game text panels. Each row is one frame-layout markup text; all
// rows are laid out in one column to the log's width and drawn inside its rectangle. Every row
// starts with a lifetime; when the row at the top has run out, the rows scroll up one pixel per
// scroll period until it has left the view, and it is dropped. Saved between "clog" and "/clog".
//
// Row tops and heights are 32-bit: a log that keeps every row of a mission passes 32,767 pixels.

#include "zqgen_lib/markup/frame.h"
#include "zqgen_lib/time/ticker.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class _datastream;
class CHudScreen;

// Everything a log's save block holds.
struct ContentLogRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 500;
    int32_t height = 500;
    uint32_t rowLifeMs = 3000;
    int32_t scrollStepMs = 16;
    bool frozen = false;
    _ticker scrollTicker;
    int32_t scroll = 0;
    std::vector<std::string> rows;
    std::vector<int32_t> lifetimes;
};

class CContentLog {
public:
    // Rows are laid out this tall; callers read the height that the rows take.
    static constexpr int32_t kLayoutHeight = 5000;

    CContentLog();
    CContentLog(const CContentLog&) = delete;
    CContentLog& operator=(const CContentLog&) = delete;
    virtual ~CContentLog();

    // Appends one row; null adds an empty row.
    virtual void addRow(const char* text);
    // Mode 0 backgrounds and contents, 1 outlines, 2 all three; any other mode draws nothing.
    virtual void draw(int16_t mode);
    // Ages the rows and scrolls by the frame time in milliseconds.
    virtual void update(int32_t frameMs);
    virtual void clear();
    // The sum of the row heights.
    virtual int32_t getHeight() const;
    virtual bool hasRows() const { return !m_rows.empty(); }
    virtual bool save(_datastream& stream);
    // Replaces the log with the block read; false (the log as it was) when the block does not fit.
    virtual bool load(_datastream& stream);

    // Lays every row out again (after a change of the fonts or the size), keeping the lifetimes
    // and the scroll offset.
    void rebuild();
    void setRect(int32_t x, int32_t y, int32_t width, int32_t height);
    // Sets every row's remaining lifetime to 0.
    void expireRows();
    // Sets one row's remaining lifetime (not below 0); nothing for a row that does not exist.
    void setRowTimer(int32_t row, int32_t ms);

    int32_t rowCount() const { return int32_t(m_rows.size()); }
    const std::vector<std::string>& rows() const { return m_rows; }
    const std::vector<int32_t>& rowTimers() const { return m_rowTimers; }
    const std::vector<int32_t>& rowHeights() const { return m_rowHeights; }
    const std::vector<int32_t>& rowTops() const { return m_rowTops; }
    _frame_xmlSplitFrame& frame() { return m_frame; }
    const _ticker& scrollTicker() const { return m_scrollTicker; }

    int32_t sX = 0;
    int32_t sY = 0;
    int32_t sWidth = 500;
    int32_t sHeight = 500;
    uint32_t lRowLifeMs = 3000;
    int32_t lScrollStepMs = 16;
    bool bFrozen = false;
    int32_t sScroll = 0;
    // Where the log draws; the game's screen unless a test gives its own.
    CHudScreen* screen;

protected:
    // The panels' dark backdrop under the rows: from the top-left corner to column right, down to
    // the bottom of the rows in view.
    void drawBackdrop(uint32_t color, int32_t right);
    // The rows in white outlined text.
    void drawOutlinedRows();
    // Reads a "clog" block into the record; false when a mark, count or text does not fit.
    static bool readBlock(_datastream& stream, ContentLogRecord& record);
    // Takes the record's values and rows and lays them out.
    void apply(const ContentLogRecord& record);

private:
    int32_t subframesHeight();
    void dropFirstRow();
    // The first expired row whose span holds the scroll offset; -1 when none.
    int32_t expiredRowAtScroll() const;

    std::vector<std::string> m_rows;
    std::vector<int32_t> m_rowTimers;
    std::vector<int32_t> m_rowHeights;
    std::vector<int32_t> m_rowTops;
    _frame_xmlSplitFrame m_frame;
    _ticker m_scrollTicker;
};

// The script command that dismisses a log: every row starts scrolling out at the next update.
void GameLogDismiss(CContentLog& log);

}  // namespace zq
