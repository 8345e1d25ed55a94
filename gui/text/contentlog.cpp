// CContentLog: adding, ageing, scrolling, drawing, saving and loading the rows of a text panel.

#include "gui/text/contentlog.h"

#include "gfx/engine/gfxengine.h"
#include "gui/text/contentlogcells.h"
#include "gui/text/hudscreen.h"
#include "zqgen_lib/io/datastream.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zq {

namespace {

// Keeps four parallel vectors (markup, remaining life, height and top of each row) beside one
// frame that holds the subframes of all rows. addRow appends to all of them, dropFirstRow takes
// from the front, and update moves sScroll, which draw subtracts from the vertical origin. Saving
// writes markup and lifetimes but no heights or tops, so load passes through readBlock and apply
// to rebuild, which lays the rows out again.
constexpr const char* kMark = "clog";
constexpr const char* kEndMark = "/clog";
// Rows are read into a buffer of this size and must be shorter.
constexpr int32_t kRowBufferSize = 65536;

// Saturates instead of wrapping: 40000 is saved as 32767, where a plain cast would give -25536.
int16_t clampShort(int32_t v)
{
    return int16_t(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// Timers are signed, so a life above 2147483647 would turn negative on a plain cast and the row
// would count as expired at once.
int32_t clampLife(uint32_t ms)
{
    return int32_t(std::min<uint32_t>(ms, uint32_t(std::numeric_limits<int32_t>::max())));
}

// Fails the stream as a read past its end does: the cursor goes to the end, the stream is failed.
void failStream(_datastream& stream)
{
    stream.seek(stream.getSize());
    stream.readUChar();
}

// A count read from the stream that its items (each at least itemBytes long) can fill.
bool readCount(_datastream& stream, int32_t itemBytes, int32_t& count)
{
    // The product is taken in 64 bits so that a huge count cannot overflow and pass. With 100
    // bytes left and 4-byte items, 25 is accepted and 26 fails the stream before the caller sets
    // memory aside for it.
    count = stream.readLong();
    if (!stream.hasFailed() && count >= 0 && int64_t(count) * itemBytes <= stream.getRemaining())
        return true;
    failStream(stream);
    return false;
}

}  // namespace

CContentLog::CContentLog() : screen(&g_hudScreen)
{
    m_scrollTicker.start(lScrollStepMs, true);
}

CContentLog::~CContentLog() = default;

int32_t CContentLog::subframesHeight()
{
    int64_t sum = 0;
    for (int32_t i = 0; i < m_frame.subframe_count(); ++i)
        sum += std::max(0, m_frame.subframe_get(i)->cachedHeight());
    return int32_t(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

void CContentLog::setRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    sX = x;
    sY = y;
    sWidth = width;
    sHeight = height;
}

void CContentLog::addRow(const char* text)
{
    const std::string row = text ? text : "";
    // A row's height is measured as the growth of the total: 55 before and 75 after gives 20. This
    // holds only while the earlier rows keep their layout, so after a change of sWidth, rebuild
    // has to measure them all again.
    const int32_t before = subframesHeight();
    // Must come before the new height is pushed, because back() still has to mean the previous
    // row: top 20 and height 35 put the new row at 55.
    m_rowTops.push_back(m_rows.empty() ? 0 : m_rowTops.back() + m_rowHeights.back());
    m_rows.push_back(row);
    m_rowTimers.push_back(clampLife(lRowLifeMs));
    _frame_xmlSplitFrame::parseXml(row.c_str(), &m_frame);
    m_frame.layout(sWidth, kLayoutHeight);
    m_rowHeights.push_back(subframesHeight() - before);
}

int32_t CContentLog::getHeight() const
{
    int64_t sum = 0;
    for (int32_t h : m_rowHeights)
        sum += h;
    return int32_t(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

void CContentLog::clear()
{
    m_rows.clear();
    m_rowTimers.clear();
    m_rowHeights.clear();
    m_rowTops.clear();
    sScroll = 0;
    m_frame.deleteSubframes();
}

void CContentLog::expireRows()
{
    std::fill(m_rowTimers.begin(), m_rowTimers.end(), 0);
}

void CContentLog::setRowTimer(int32_t row, int32_t ms)
{
    if (row >= 0 && row < rowCount())
        m_rowTimers[size_t(row)] = std::max(0, ms);
}

void GameLogDismiss(CContentLog& log)
{
    log.expireRows();
}

void CContentLog::dropFirstRow()
{
    // The log must not be empty here. Scroll offset and tops fall by the same d, so the remaining
    // rows stay in place on screen: with heights 20 and 35 and sScroll 20, the second row's top
    // and sScroll both become 0.
    const int32_t d = m_rowHeights.front();
    m_frame.lowerCachedHeight(d);
    sScroll -= d;
    m_rowHeights.erase(m_rowHeights.begin());
    m_rowTops.erase(m_rowTops.begin());
    m_rows.erase(m_rows.begin());
    m_rowTimers.erase(m_rowTimers.begin());
    for (int32_t& top : m_rowTops)
        top -= d;
    // A row keeps no count of its subframes, so they are removed from the front until their
    // heights add up to the dropped row's.
    int32_t taken = 0;
    while (taken < d && m_frame.subframe_count() > 0) {
        taken += std::max(0, m_frame.subframe_get(0)->cachedHeight());
        m_frame.deleteFirstSubframe();
    }
}

int32_t CContentLog::expiredRowAtScroll() const
{
    // Both ends of the span count: top 20 and height 35 cover offsets 20 to 54, and a row of
    // height 0 never matches.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rowTimers[i] <= 0 && m_rowTops[i] <= sScroll && sScroll <= m_rowTops[i] + m_rowHeights[i] - 1)
            return int32_t(i);
    return -1;
}

void CContentLog::update(int32_t frameMs)
{
    if (bFrozen)
        return;
    const int32_t t = std::max(0, frameMs);
    const int32_t steps = m_scrollTicker.advance(t);
    if (steps > 0) {
        // A row is dropped on a step after the one that scrolled it out. A row with life left at
        // the scroll offset stops the movement, even if rows below it have expired.
        if (!m_rows.empty() && sScroll >= m_rowTops.front() + m_rowHeights.front())
            dropFirstRow();
        if (!m_rows.empty() && expiredRowAtScroll() >= 0) {
            sScroll += steps;
            if (sScroll >= m_rowTops.back() + m_rowHeights.back())
                clear();
        }
    }
    // Ageing comes last, so a row that reaches 0 here starts to scroll in a later call at the
    // earliest.
    for (int32_t& timer : m_rowTimers)
        timer = std::max(0, timer - t);
}

void CContentLog::draw(int16_t mode)
{
    if (m_rows.empty())
        return;
    CGfxEngine& e = screen->engine();
    // The empty log has already returned, so push and pop stay paired. All backgrounds go before
    // the contents, so that no cell's background covers text.
    e.pushViewport(sX - 2, sY - 2, sWidth + 4, sHeight + 4, 0);
    const ContentLogDrawContext context{e, sX, sY - sScroll, screen->debugDrawFlags};
    e.setBlendFx(111);
    const bool backgroundsAndContents = mode == 0 || mode == 2;
    const bool outlines = mode == 1 || mode == 2;
    if (backgroundsAndContents) {
        frameWalk([&](_frame* f, int32_t x, int32_t y) { drawCellBackground(context, f, x, y); }, &m_frame, false);
        frameWalkContents([&](const _contentChunk& piece, int32_t x, int32_t y) { drawCellContent(context, piece, x, y); },
                          &m_frame);
    }
    if (outlines)
        frameWalk([&](_frame* f, int32_t x, int32_t y) { drawCellOutline(context, f, x, y); }, &m_frame, false);
    e.popViewport(0);
}

void CContentLog::drawBackdrop(uint32_t color, int32_t right)
{
    CGfxEngine& e = screen->engine();
    e.setBlendFx(112);
    e.setColor(color);
    e.setInflate(1, 1);
    e.drawRect(sX, sY, right, sY + getHeight() - sScroll - 2);
    e.setInflate(0, 0);
}

void CContentLog::drawOutlinedRows()
{
    CGfxEngine& e = screen->engine();
    e.setColor(0xFFFFFFFF);
    e.setPureGfxEffect(GFXFX_OUTLINEDTEXT, 0);
    // The qualified call runs this class's draw even when a subclass overrides it; an override
    // that calls this helper would otherwise call itself without end.
    CContentLog::draw(0);
    e.setPureGfxEffect(0, 0);
}

void CContentLog::rebuild()
{
    // Copies are needed because clear empties the vectors and zeroes sScroll, and addRow gives
    // each row a full new life.
    const std::vector<std::string> rows = m_rows;
    const std::vector<int32_t> timers = m_rowTimers;
    const int32_t scroll = sScroll;
    clear();
    sScroll = scroll;
    for (const std::string& row : rows)
        addRow(row.c_str());
    if (m_rowTimers.size() == timers.size())
        m_rowTimers = timers;
}

// The order and width of each write must match readBlock, which also refuses a block whose two
// counts differ.
bool CContentLog::save(_datastream& stream)
{
    stream.writeText(kMark);
    stream.writeShort(clampShort(sX));
    stream.writeShort(clampShort(sY));
    stream.writeShort(clampShort(sWidth));
    stream.writeShort(clampShort(sHeight));
    stream.writeULong(lRowLifeMs);
    stream.writeLong(lScrollStepMs);
    stream.writeUChar(bFrozen ? 1 : 0);
    stream.writeLong(m_scrollTicker.period);
    stream.writeLong(m_scrollTicker.elapsed);
    stream.writeUChar(m_scrollTicker.repeat ? 1 : 0);
    stream.writeUChar(m_scrollTicker.paused ? 1 : 0);
    stream.writeShort(m_scrollTicker.ticks);
    // Kept as 16 bits in the save, clamped.
    stream.writeShort(clampShort(sScroll));
    stream.writeLong(int32_t(m_rows.size()));
    for (const std::string& row : m_rows)
        stream.writeText(row.c_str());
    stream.writeLong(int32_t(m_rowTimers.size()));
    for (int32_t timer : m_rowTimers)
        stream.writeLong(timer);
    stream.writeText(kEndMark);
    return true;
}

bool CContentLog::readBlock(_datastream& stream, ContentLogRecord& r)
{
    if (!stream.checkMark(kMark))
        return false;
    r.x = stream.readShort();
    r.y = stream.readShort();
    r.width = stream.readShort();
    r.height = stream.readShort();
    r.rowLifeMs = stream.readULong();
    r.scrollStepMs = stream.readLong();
    r.frozen = stream.readUChar() != 0;
    r.scrollTicker.period = stream.readLong();
    r.scrollTicker.elapsed = stream.readLong();
    r.scrollTicker.repeat = stream.readUChar() != 0;
    r.scrollTicker.paused = stream.readUChar() != 0;
    r.scrollTicker.ticks = stream.readShort();
    r.scroll = stream.readShort();

    int32_t count = 0;
    if (!readCount(stream, 2, count))
        return false;
    std::vector<char> buffer(kRowBufferSize);
    r.rows.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        if (!stream.readText(buffer.data(), kRowBufferSize))
            return false;
        r.rows.emplace_back(buffer.data());
    }
    int32_t lifetimes = 0;
    if (!readCount(stream, 4, lifetimes))
        return false;
    r.lifetimes.resize(size_t(lifetimes));
    for (int32_t& life : r.lifetimes)
        life = std::max(0, stream.readLong());
    // The lifetimes run parallel to the rows.
    if (lifetimes != count) {
        failStream(stream);
        return false;
    }
    return !stream.hasFailed() && stream.checkMark(kEndMark);
}

void CContentLog::apply(const ContentLogRecord& r)
{
    // rebuild lays out to sWidth and carries over the current rows, timers and scroll, so all of
    // them must be set before it runs.
    setRect(r.x, r.y, r.width, r.height);
    lRowLifeMs = r.rowLifeMs;
    lScrollStepMs = r.scrollStepMs;
    bFrozen = r.frozen;
    m_scrollTicker = r.scrollTicker;
    m_rows = r.rows;
    m_rowTimers = r.lifetimes;
    sScroll = r.scroll;
    rebuild();
}

bool CContentLog::load(_datastream& stream)
{
    ContentLogRecord record;
    if (!readBlock(stream, record))
        return false;
    apply(record);
    return true;
}

}  // namespace zq
