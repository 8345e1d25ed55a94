// CMemRectBuffer: cell access, rectangle operations, copies between grids, whole-grid passes and
// the stored form.

#include "zqgen_lib/geometry/memrectbuffer.h"

#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/io/file.h"
#include "zqgen_lib/text/string.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace zq {

// Cells are kept in the stored byte order, so blocks of them are written and read as they are.
static_assert(std::endian::native == std::endian::little);

// Works on a two-dimensional grid of 1-, 2- or 4-byte cells held row by row in one block, which
// the grid owns or borrows. Rectangle calls take given corners or fall back on the clip rectangle,
// cut the result to the grid and run a typed row loop chosen by the cell size. Copies and stamps
// between grids share one placement step that fits the source's clip into the target's. Operations
// that write cells call markChanged before the first write. Loading checks the header and the end
// mark before it replaces the grid's fields.
const CMemRectBuffer* g_levelDataStampGrid = nullptr;
// Source of copyStampKeyed, as the grid above is of orStamp and andStamp. Both are borrowed
// pointers that must outlive their use; while one is null, its stamps do nothing.
const CMemRectBuffer* g_spriteStampGrid = nullptr;

namespace {

// Calls f with a value of the cell type of the given size; other sizes call nothing.
template <typename F>
void withCellType(int16_t size, F&& f)
{
    // The passed value only carries the type, which callers recover with decltype. For another
    // size the caller's preset result stands: get answers 0, checkCells false, floodFill treats
    // the fill as zero and leaves.
    switch (size) {
    case 1: f(uint8_t{}); break;
    case 2: f(uint16_t{}); break;
    case 4: f(uint32_t{}); break;
    default: break;
    }
}

bool isCellSize(int32_t size)
{
    return size == 1 || size == 2 || size == 4;
}

// The cell (x, y) of cells as type T.
template <typename T>
T* cellAt(uint8_t* cells, int32_t width, int32_t x, int32_t y)
{
    // The index is computed in 64 bits, since y * width can exceed 32 bits in a large grid.
    // Nothing is checked here; callers pass coordinates already inside the grid.
    return reinterpret_cast<T*>(cells) + (int64_t(y) * width + x);
}

template <typename T>
const T* cellAt(const uint8_t* cells, int32_t width, int32_t x, int32_t y)
{
    return reinterpret_cast<const T*>(cells) + (int64_t(y) * width + x);
}

// Calls op(row, count) on every row of r.
template <typename T, typename Op>
void forRows(uint8_t* cells, int32_t width, const _rect& r, Op op)
{
    // Corners are inclusive, hence the + 1. The rectangle must already have passed cutToGrid, as
    // the row pointer is moved without any bounds test.
    const int32_t n = r.x1 - r.x0 + 1;
    T* row = cellAt<T>(cells, width, r.x0, r.y0);
    for (int32_t y = r.y0; y <= r.y1; ++y, row += width)
        op(row, n);
}

// Fills the first row of r cell by cell and copies it to the others: the library's block copy
// uses wider stores than a fill loop of T gets without target flags.
template <typename T>
void fillRows(uint8_t* cells, int32_t width, const _rect& r, T value)
{
    const int32_t n = r.x1 - r.x0 + 1;
    T* first = cellAt<T>(cells, width, r.x0, r.y0);
    std::fill_n(first, n, value);
    T* row = first + width;
    for (int32_t y = r.y0 + 1; y <= r.y1; ++y, row += width)
        std::memcpy(row, first, size_t(n) * sizeof(T));
}

// Calls op(row, count) on every row of r until it answers false; answers whether all passed.
template <typename T, typename Op>
bool allRows(uint8_t* cells, int32_t width, const _rect& r, Op op)
{
    const int32_t n = r.x1 - r.x0 + 1;
    T* row = cellAt<T>(cells, width, r.x0, r.y0);
    for (int32_t y = r.y0; y <= r.y1; ++y, row += width) {
        // The early exit comes per row: op sees a whole row before its answer can stop the walk.
        if (!op(row, n))
            return false;
    }
    return true;
}

// Where a source block lands in a destination: n columns by m rows from (sx, sy) to (dx, dy).
struct Placement {
    // n and m are at least 1 after a successful place; the fields are not set when it answers
    // false.
    int32_t sx, sy, dx, dy, n, m;
};

// The block placed with its top-left cell on (x, y), cut by limit. False when nothing is left.
bool place(const _rect& block, const _rect& limit, int32_t x, int32_t y, Placement& p)
{
    // 64-bit arithmetic keeps x plus the block's extent from overflowing for positions near the
    // 32-bit limits.
    const int64_t left = std::max<int64_t>(x, limit.x0);
    const int64_t top = std::max<int64_t>(y, limit.y0);
    const int64_t right = std::min<int64_t>(int64_t(x) + block.x1 - block.x0, limit.x1);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + block.y1 - block.y0, limit.y1);
    if (left > right || top > bottom)
        return false;
    p.dx = int32_t(left);
    p.dy = int32_t(top);
    // What the limit cuts off at the left or top is skipped in the source too. A block 0 .. 3
    // placed at x = -2 in a limit 0 .. 9 gives dx 0, sx 2 and n 2.
    p.sx = int32_t(block.x0 + (left - x));
    p.sy = int32_t(block.y0 + (top - y));
    p.n = int32_t(right - left + 1);
    p.m = int32_t(bottom - top + 1);
    return true;
}

// One 2-byte pixel pair's difference: format 4096 as four 4-bit channels, 8192 as three 5-bit
// channels and a top bit.
float pixelDifference(uint16_t a, uint16_t b, int32_t format)
{
    // Each channel's difference is divided by its number of levels, so the channels weigh alike
    // except the single top bit, which adds at most 0.5. The sum reaches at most 3.75 in the 4-bit
    // format and 3.40625 in the other.
    auto channel = [&](int shift, uint32_t mask, float scale) {
        const int32_t ca = int32_t((a >> shift) & mask);
        const int32_t cb = int32_t((b >> shift) & mask);
        return float(std::abs(ca - cb)) / scale;
    };
    if (format == CMemRectBuffer::kFormat4444) {
        return channel(8, 15, 16.0f) + channel(4, 15, 16.0f) + channel(0, 15, 16.0f) +
               channel(12, 15, 16.0f);
    }
    return channel(10, 31, 32.0f) + channel(5, 31, 32.0f) + channel(0, 31, 32.0f) +
           channel(15, 1, 2.0f);
}

void raiseStoreError(const char* field, int64_t value)
{
    _string message;
    message.format("CMemRectBuffer::state_set; bad '%s' (%lld) in the stored grid...", field,
                   static_cast<long long>(value));
    _exception::raise(message);
}

}  // namespace

CMemRectBuffer::CMemRectBuffer()
{
    static std::atomic<uint64_t> s_grids{0};
    // Each constructed grid takes the next number, starting at 1; the atomic counter keeps numbers
    // distinct when threads build grids at the same time.
    m_identity = ++s_grids;
}

CMemRectBuffer::~CMemRectBuffer() = default;

// --- construction and storage ---

void CMemRectBuffer::reset()
{
    markChanged();
    freeOwned();
    // freeOwned clears the pointer just for an owned block, so a borrowed one is dropped here.
    // Cell size, sides and clip keep their old values.
    cells = nullptr;
    outsideValue = 0;
}

void* CMemRectBuffer::create(int16_t size, int32_t w, int32_t h)
{
    // The dimensions go first because allocData derives the block's size from them.
    setDims(size, w, h);
    allocData();
    return cells;
}

void CMemRectBuffer::setDims(int16_t size, int32_t w, int32_t h)
{
    markChanged();
    cellSize = size;
    width = w;
    height = h;
    // The old clip may lie outside the new sides, so it is set back to the whole grid. The cell
    // block is untouched: its size must be brought in line by allocData or setData.
    resetClip();
}

void CMemRectBuffer::setData(void* data, int16_t size, int32_t w, int32_t h)
{
    // An owned block is released, while the new one stays the caller's: it is not stored in
    // m_ownedCells, so this grid does not free it.
    freeOwned();
    cells = static_cast<uint8_t*>(data);
    setDims(size, w, h);
}

void CMemRectBuffer::allocData()
{
    markChanged();
    freeOwned();
    cells = nullptr;
    // An empty grid still owns a (one-byte) block, so that it can be stored.
    const int64_t bytes = isCellSize(cellSize) ? getByteCount() : 0;
    // make_unique clears the block, so new cells are 0. An unsupported cell size gets the one-byte
    // block as well.
    m_ownedCells = std::make_unique<uint8_t[]>(size_t(std::max<int64_t>(bytes, 1)));
    cells = m_ownedCells.get();
}

void CMemRectBuffer::freeData()
{
    markChanged();
    freeOwned();
    cells = nullptr;
}

void CMemRectBuffer::freeOwned()
{
    if (!m_ownedCells)
        return;
    // A borrowed pointer must survive the release of an older owned block, so cells is cleared
    // just when it points into that block.
    if (cells == m_ownedCells.get())
        cells = nullptr;
    m_ownedCells.reset();
}

int64_t CMemRectBuffer::getByteCount() const
{
    // A side of 0 or less counts as no bytes; otherwise two negative sides would multiply into a
    // positive size.
    if (width <= 0 || height <= 0 || cellSize <= 0)
        return 0;
    return int64_t(cellSize) * width * height;
}

// --- clip rectangle ---

void CMemRectBuffer::setClip(int32_t xa, int32_t ya, int32_t xb, int32_t yb)
{
    // An empty grid gets the last index 0, which makes its clip 0 .. 0 with size 1 by 1.
    // isStoredClipValid expects the same form.
    const int32_t lastX = std::max(width - 1, 0);
    const int32_t lastY = std::max(height - 1, 0);
    clip.set(std::clamp(xa, 0, lastX), std::clamp(ya, 0, lastY), std::clamp(xb, 0, lastX),
             std::clamp(yb, 0, lastY));
    clip.normalizeUnchecked();
    // Derived from the corners after they are put in order; every later change of clip must keep
    // these two in step, because smooth and orFrom loop over them.
    clipWidth = clip.x1 - clip.x0 + 1;
    clipHeight = clip.y1 - clip.y0 + 1;
}

void CMemRectBuffer::resetClip()
{
    setClip(0, 0, width - 1, height - 1);
}

void CMemRectBuffer::shrinkClip()
{
    setClip(clip.x0 + 1, clip.y0 + 1, clip.x1 - 1, clip.y1 - 1);
}

// --- cells ---

uint32_t CMemRectBuffer::get(int32_t x, int32_t y)
{
    // The miss is recorded in errorWord and the configurable outsideValue is returned, so a caller
    // can't tell it from a real cell by the value alone.
    if (!isInside(x, y) || !cells) {
        errorWord = kOutsideError;
        return outsideValue;
    }
    uint32_t value = 0;
    withCellType(cellSize, [&](auto t) {
        using T = decltype(t);
        value = *cellAt<T>(cells, width, x, y);
    });
    return value;
}

void CMemRectBuffer::set(int32_t x, int32_t y, uint32_t value)
{
    markChanged();
    if (!isInside(x, y) || !cells) {
        errorWord = kOutsideError;
        return;
    }
    // The value is cut to the cell type: 0x1FF stored in a 1-byte cell reads back as 0xFF.
    withCellType(cellSize, [&](auto t) {
        using T = decltype(t);
        *cellAt<T>(cells, width, x, y) = T(value);
    });
}

void* CMemRectBuffer::cellAddress(int32_t x, int32_t y)
{
    // The caller may write through the returned pointer, so handing it out already counts as a
    // change.
    markChanged();
    if (!isInside(x, y) || !cells) {
        errorWord = kOutsideError;
        return nullptr;
    }
    return cells + (int64_t(y) * width + x) * cellSize;
}

// --- rectangles ---

_rect CMemRectBuffer::givenRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
{
    // An x0 of -1 selects the clip whatever the other three arguments are. Inner calls that pass a
    // _rect directly skip this rule, so a circle's span starting at column -1 is still a span.
    return x0 == -1 ? clip : _rect(x0, y0, x1, y1);
}

bool CMemRectBuffer::cutToGrid(_rect& r) const
{
    // This test comes before the cut, which relies on the sides of a grid that has cells.
    if (!hasCells())
        return false;
    // The cut is to the grid, not to the clip: explicit corners may reach cells outside the clip
    // rectangle. Crossed corners leave nothing and answer false.
    r.x0 = std::max(r.x0, 0);
    r.y0 = std::max(r.y0, 0);
    r.x1 = std::min(r.x1, width - 1);
    r.y1 = std::min(r.y1, height - 1);
    return r.x0 <= r.x1 && r.y0 <= r.y1;
}

void CMemRectBuffer::fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value)
{
    fillCells(givenRect(x0, y0, x1, y1), value);
}

void CMemRectBuffer::orRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t mask)
{
    orCells(givenRect(x0, y0, x1, y1), mask);
}

void CMemRectBuffer::andRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t mask)
{
    andCells(givenRect(x0, y0, x1, y1), mask);
}

bool CMemRectBuffer::checkRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value,
                               bool noneMode)
{
    return checkCells(givenRect(x0, y0, x1, y1), value, noneMode);
}

template <typename RowOp>
void CMemRectBuffer::forCellRows(_rect r, RowOp op)
{
    if (!cutToGrid(r))
        return;
    withCellType(cellSize, [&](auto t) {
        using T = decltype(t);
        // The row reaches op as a T*, from which the templated lambdas of the callers take their
        // cell type.
        forRows<T>(cells, width, r, [&](T* row, int32_t n) { op(row, n); });
    });
}

void CMemRectBuffer::fillCells(_rect r, uint32_t value)
{
    markChanged();
    if (!cutToGrid(r))
        return;
    withCellType(cellSize, [&](auto t) {
        using T = decltype(t);
        fillRows<T>(cells, width, r, T(value));
    });
}

void CMemRectBuffer::orCells(_rect r, uint32_t mask)
{
    markChanged();
    forCellRows(r, [mask]<typename T>(T* row, int32_t n) {
        const T v = T(mask);
        for (int32_t i = 0; i < n; ++i)
            row[i] |= v;
    });
}

void CMemRectBuffer::andCells(_rect r, uint32_t mask)
{
    markChanged();
    forCellRows(r, [mask]<typename T>(T* row, int32_t n) {
        const T v = T(mask);
        for (int32_t i = 0; i < n; ++i)
            row[i] &= v;
    });
}

void CMemRectBuffer::replaceInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t a,
                                   uint32_t b)
{
    markChanged();
    forCellRows(givenRect(x0, y0, x1, y1), [a, b]<typename T>(T* row, int32_t n) {
        // Both values are cut to the cell type first, so in 2-byte cells an a of 0x10005 matches
        // cells holding 5.
        const T from = T(a);
        const T to = T(b);
        for (int32_t i = 0; i < n; ++i)
            row[i] = row[i] == from ? to : row[i];
    });
}

bool CMemRectBuffer::checkCells(_rect r, uint32_t value, bool noneMode)
{
    if (!hasCells())
        return false;
    // A rectangle wholly outside the grid holds no offending cell and passes, in contrast to a
    // grid without cells, which fails above.
    if (!cutToGrid(r))
        return true;
    bool passed = false;
    withCellType(cellSize, [&](auto t) {
        using T = decltype(t);
        const T v = T(value);
        if (noneMode) {
            passed = allRows<T>(cells, width, r, [v](const T* row, int32_t n) {
                // With noneMode no cell may equal v. Hits are gathered over the full row, and
                // allRows stops at the first row that has one.
                bool hit = false;
                for (int32_t i = 0; i < n; ++i)
                    hit |= row[i] == v;
                return !hit;
            });
        } else {
            passed = allRows<T>(cells, width, r, [v](const T* row, int32_t n) {
                // Without noneMode every cell must equal v: the exclusive or is 0 just for equal
                // cells, so one differing bit anywhere in the row shows up in differs.
                T differs = 0;
                for (int32_t i = 0; i < n; ++i)
                    differs |= T(row[i] ^ v);
                return differs == 0;
            });
        }
    });
    return passed;
}

bool CMemRectBuffer::checkRectTopBit(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // Cells narrower than 4 bytes have no bit 31, so the test passes for them before the grid is
    // even looked at.
    if (cellSize != 4)
        return true;
    if (!hasCells())
        return false;
    _rect r = givenRect(x0, y0, x1, y1);
    if (!cutToGrid(r))
        return true;
    return allRows<uint32_t>(cells, width, r, [](const uint32_t* row, int32_t n) {
        // Bit 31 of the combined row is set when at least one cell has it, which one test per row
        // then finds.
        uint32_t bits = 0;
        for (int32_t i = 0; i < n; ++i)
            bits |= row[i];
        return (bits & 0x80000000u) == 0;
    });
}

namespace {

// The four border strips of width w inside the clip rectangle c, in the order top, bottom, left,
// right; op answers whether to go on.
template <typename Op>
bool allBorderStrips(const _rect& c, int32_t w, Op op)
{
    // The side strips leave out the corners, which top and bottom already cover: clip 0 .. 9 both
    // ways and w 2 give rows 0-1 and 8-9, then columns 0-1 and 8-9 over rows 2-7. In a one-row
    // clip the side strips are empty, and checkCells passes them.
    return op(_rect(c.x0, c.y0, c.x1, c.y0 + w - 1)) && op(_rect(c.x0, c.y1 - w + 1, c.x1, c.y1)) &&
           op(_rect(c.x0, c.y0 + w, c.x0 + w - 1, c.y1 - w)) &&
           op(_rect(c.x1 - w + 1, c.y0 + w, c.x1, c.y1 - w));
}

}  // namespace

void CMemRectBuffer::fillBorder(int32_t w, uint32_t value)
{
    allBorderStrips(clip, w, [&](const _rect& strip) {
        fillCells(strip, value);
        return true;
    });
}

void CMemRectBuffer::orBorder(int32_t w, uint32_t mask)
{
    allBorderStrips(clip, w, [&](const _rect& strip) {
        orCells(strip, mask);
        return true;
    });
}

void CMemRectBuffer::andBorder(int32_t w, uint32_t mask)
{
    allBorderStrips(clip, w, [&](const _rect& strip) {
        andCells(strip, mask);
        return true;
    });
}

bool CMemRectBuffer::checkBorder(int32_t w, uint32_t value, bool noneMode)
{
    if (!hasCells())
        return false;
    // The first strip that fails ends the check, as the strips are joined with &&.
    return allBorderStrips(clip, w, [&](const _rect& strip) {
        return checkCells(strip, value, noneMode);
    });
}

void CMemRectBuffer::fillCircle(int32_t r, uint32_t value, int32_t cx, int32_t cy)
{
    if (!hasCells())
        return;
    int32_t x = 0;
    int32_t y = r;
    // Integer midpoint walk over one eighth of the circle, from x = 0 to the diagonal; the sign of
    // d decides whether y drops.
    int32_t d = 3 - 2 * r;
    while (x < y) {
        if (d < 0) {
            d += 4 * x + 6;
        } else {
            d += 4 * (x - y) + 10;
            // Spans are drawn just before y drops, when x is at its widest for that distance. The
            // four calls mirror the span above, below, left and right of the centre.
            fillCells(_rect(cx - x, cy - y, cx + x, cy - y), value);
            fillCells(_rect(cx - x, cy + y, cx + x, cy + y), value);
            fillCells(_rect(cx - y, cy - x, cx - y, cy + x), value);
            fillCells(_rect(cx + y, cy - x, cx + y, cy + x), value);
            --y;
        }
        ++x;
    }
    // Fills the middle the spans leave. With r 2 the loop draws three-cell spans at distance 2 and
    // ends at x 2, y 1, so this block is 5 by 3 and the result is a 5 by 5 square without its
    // corners. With r 0 it is the centre cell alone.
    fillCells(_rect(cx - x, cy - y, cx + x, cy + y), value);
}

// --- between grids ---

bool CMemRectBuffer::sameCellSize(const CMemRectBuffer& other)
{
    if (other.cellSize == cellSize)
        return true;
    // The error is noted in this grid; other is left unchanged.
    errorWord = kMismatchError;
    return false;
}

template <typename Combine>
void CMemRectBuffer::combineFrom(const CMemRectBuffer* source, int32_t x, int32_t y, Combine combine)
{
    markChanged();
    // A null or empty source is ignored without an error, while differing cell sizes set
    // errorWord.
    if (!source || !sameCellSize(*source) || !hasCells() || !source->hasCells())
        return;
    Placement p;
    // (x, y) is where the top-left of the source's clip lands, in this grid's own coordinates and
    // not relative to its clip, which limits the result.
    if (!place(source->clip, clip, x, y, p))
        return;
    withCellType(cellSize, [&](auto t) {
        using T = decltype(t);
        // Within one grid, a block that moves down is walked from its last row up, so that no
        // source row is overwritten before it is read.
        const bool upward = source == this && p.dy > p.sy;
        // Moving three rows from 0 .. 2 to 1 .. 3 writes rows 3, 2, 1 in that order; going
        // downward would read row 1 after it had been overwritten.
        const int32_t first = upward ? p.m - 1 : 0;
        const int32_t step = upward ? -1 : 1;
        T* d = cellAt<T>(cells, width, p.dx, p.dy + first);
        const T* s = cellAt<T>(source->cells, source->width, p.sx, p.sy + first);
        for (int32_t j = 0; j < p.m; ++j, d += step * width, s += step * source->width)
            combine(d, s, p.n);
    });
}

void CMemRectBuffer::copyFrom(const CMemRectBuffer& source, int32_t x, int32_t y)
{
    // memmove: a grid may copy within its own rows.
    combineFrom(&source, x, y, []<typename T>(T* d, const T* s, int32_t n) {
        std::memmove(d, s, size_t(n) * sizeof(T));
    });
}

void CMemRectBuffer::orFrom(CMemRectBuffer& source)
{
    markChanged();
    if (!sameCellSize(source) || !hasCells() || !source.hasCells())
        return;
    // Here the top-left corners of both clips are laid on each other, and the source's clip alone
    // sets how many cells are walked. Cells that miss either grid are skipped and noted in that
    // grid's errorWord.
    for (int32_t j = 0; j < source.clipHeight; ++j) {
        for (int32_t i = 0; i < source.clipWidth; ++i) {
            const int32_t sx = source.clip.x0 + i;
            const int32_t sy = source.clip.y0 + j;
            const int32_t dx = clip.x0 + i;
            const int32_t dy = clip.y0 + j;
            if (!source.isInside(sx, sy)) {
                source.errorWord = kOutsideError;
                continue;
            }
            if (!isInside(dx, dy)) {
                errorWord = kOutsideError;
                continue;
            }
            set(dx, dy, get(dx, dy) | source.get(sx, sy));
        }
    }
}

void CMemRectBuffer::orStamp(int32_t x, int32_t y)
{
    // Same route as copyFrom, so the stamp's own clip chooses which part of it is used.
    combineFrom(g_levelDataStampGrid, x, y, []<typename T>(T* d, const T* s, int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            d[i] |= s[i];
    });
}

void CMemRectBuffer::andStamp(int32_t x, int32_t y)
{
    combineFrom(g_levelDataStampGrid, x, y, []<typename T>(T* d, const T* s, int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            d[i] &= s[i];
    });
}

void CMemRectBuffer::copyStampKeyed(int32_t x, int32_t y, uint32_t key)
{
    combineFrom(g_spriteStampGrid, x, y, [key]<typename T>(T* d, const T* s, int32_t n) {
        // Source cells equal to the key are transparent and leave the target cell as it is. The
        // key is cut to the cell type before comparing.
        const T k = T(key);
        for (int32_t i = 0; i < n; ++i)
            d[i] = s[i] != k ? s[i] : d[i];
    });
}

bool CMemRectBuffer::matchesAt(const CMemRectBuffer& grid, int32_t x, int32_t y)
{
    if (!sameCellSize(grid) || !hasCells() || !grid.hasCells())
        return false;
    Placement p;
    // This grid is the block and the other the target, so just the part that falls inside
    // grid.clip is compared. A grid hanging over the edge can still match; one with no overlap
    // answers false.
    if (!place(clip, grid.clip, x, y, p))
        return false;
    bool equal = true;
    withCellType(cellSize, [&](auto t) {
        using T = decltype(t);
        const T* mine = cellAt<T>(cells, width, p.sx, p.sy);
        const T* theirs = cellAt<T>(grid.cells, grid.width, p.dx, p.dy);
        // Cells are plain unsigned integers, so equal bytes mean equal cells and a row can be
        // compared as one block.
        for (int32_t j = 0; j < p.m && equal; ++j, mine += width, theirs += grid.width)
            equal = std::memcmp(mine, theirs, size_t(p.n) * sizeof(T)) == 0;
    });
    return equal;
}

bool CMemRectBuffer::isSimilarImage(CMemRectBuffer& other, float threshold, int32_t format)
{
    if (!other.hasCells())
        return false;
    // pixelDifference treats every format but the 4-bit one as the 5-bit one, so other formats
    // must be stopped here.
    if (other.cellSize != 2 || (format != kFormat4444 && format != kFormat1555)) {
        other.errorWord = kMismatchError;
        return false;
    }
    if (!sameCellSize(other) || !hasCells())
        return false;
    Placement p;
    // The other image's clip is laid with its corner on cell (0, 0) of this grid, and just the
    // overlap with this clip is judged; differing sizes alone do not fail.
    if (!place(other.clip, clip, 0, 0, p))
        return false;
    const uint16_t* mine = cellAt<uint16_t>(cells, width, p.dx, p.dy);
    const uint16_t* theirs = cellAt<uint16_t>(other.cells, other.width, p.sx, p.sy);
    for (int32_t j = 0; j < p.m; ++j, mine += width, theirs += other.width) {
        for (int32_t i = 0; i < p.n; ++i) {
            const uint16_t a = theirs[i];
            const uint16_t b = mine[i];
            // A zero pixel matches nothing but another zero pixel, however large the threshold is.
            if ((a == 0) != (b == 0))
                return false;
            // The limit holds for each pixel, not for the image's mean. With threshold 0.1 in the
            // 4-bit format, one channel off by 1 gives 0.0625 and passes, off by 2 gives 0.125 and
            // fails.
            if (threshold < pixelDifference(a, b, format))
                return false;
        }
    }
    return true;
}

// --- whole-grid passes ---

void CMemRectBuffer::neighbourPass(uint32_t replacement, uint32_t key, int32_t mode)
{
    markChanged();
    if (!hasCells())
        return;
    // Mode 3 skips the marking and mode 2 the replacement; other modes do both, marking empty
    // cells beside filled ones with key and then turning key into replacement.
    if (mode != 3) {
        // Neighbours are read without checks, so the pass keeps one cell inside the grid.
        const int32_t x0 = std::max(clip.x0, 1);
        const int32_t y0 = std::max(clip.y0, 1);
        const int32_t x1 = std::min(clip.x1, width - 2);
        const int32_t y1 = std::min(clip.y1, height - 2);
        withCellType(cellSize, [&](auto t) {
            using T = decltype(t);
            const T k = T(key);
            const int64_t w = width;
            // Index offsets to the four direct neighbours first, then the diagonals; the order
            // affects speed alone, since a single filled neighbour is enough.
            const int64_t offsets[8] = {-w, -1, 1, w, -w - 1, -w + 1, w - 1, w + 1};
            for (int32_t y = y0; y <= y1; ++y) {
                T* row = cellAt<T>(cells, width, 0, y);
                for (int32_t x = x0; x <= x1; ++x) {
                    if (row[x] != 0)
                        continue;
                    for (int64_t o : offsets) {
                        const T n = row[x + o];
                        // The pass writes into the grid it reads, so cells marked earlier must not
                        // count as filled. In the row 7 0 0 between empty rows, the first 0
                        // becomes key and the second stays 0.
                        if (n != 0 && n != k) {
                            row[x] = k;
                            break;
                        }
                    }
                }
            }
        });
    }
    // The -1 selects the clip. Cells that held key before the call are replaced too, including
    // those on the grid's edge that the marking leaves out.
    if (mode != 2)
        replaceInRect(-1, 0, 0, 0, key, replacement);
}

namespace {

// Scanline fill of the 4-connected region of 0 cells around (x, y); the caller has checked that
// the region does not reach the grid's edge and that fill is not 0.
template <typename T>
void scanlineFill(T* cells, int32_t width, int32_t height, int32_t x, int32_t y, T fill)
{
    struct Seed {
        int32_t x, y;
    };
    std::vector<Seed> stack{{x, y}};
    while (!stack.empty()) {
        const Seed s = stack.back();
        stack.pop_back();
        T* row = cells + int64_t(s.y) * width;
        // Several seeds can lead to the same run, for example from the rows above and below it;
        // the later ones find it filled and are dropped.
        if (row[s.x] != 0)
            continue;
        int32_t left = s.x;
        while (left > 0 && row[left - 1] == 0)
            --left;
        int32_t right = s.x;
        while (right < width - 1 && row[right + 1] == 0)
            ++right;
        // Filling before looking at the rows around is what ends the search: a filled run is no
        // longer 0 and yields no more seeds.
        std::fill(row + left, row + right + 1, fill);
        for (int32_t ny : {s.y - 1, s.y + 1}) {
            if (ny < 0 || ny >= height)
                continue;
            const T* next = cells + int64_t(ny) * width;
            // One seed per run of 0 cells above or below the filled span.
            for (int32_t i = left; i <= right; ++i) {
                // Testing i == left first keeps next[i - 1] from being read before column 0. Over
                // a span where next holds 0 0 5 0, seeds go to the first and the fourth cell.
                if (next[i] == 0 && (i == left || next[i - 1] != 0))
                    stack.push_back({i, ny});
            }
        }
    }
}

}  // namespace

void CMemRectBuffer::floodFill(uint32_t value, int32_t x, int32_t y)
{
    markChanged();
    if (!hasCells())
        return;
    bool zeroFill = true;
    // The value is judged after the cut to the cell type: 0x100 is 0 in a 1-byte cell. Filling
    // with 0 would leave the cells open, and scanlineFill would go on without end.
    withCellType(cellSize, [&](auto t) { zeroFill = decltype(t)(value) == 0; });
    if (zeroFill)
        return;
    // The border check below works on the clip, so it must be the whole grid. The caller's clip is
    // not restored afterwards.
    resetClip();
    if (!isInside(x, y)) {
        errorWord = kOutsideError;
        return;
    }
    // With no 0 on the outermost cells, no region of 0 cells can reach the edge. The fill is also
    // skipped when the start cell is already taken.
    if (!checkBorder(1, 0, true) || get(x, y) != 0)
        return;
    withCellType(cellSize, [&](auto t) {
        using T = decltype(t);
        scanlineFill<T>(reinterpret_cast<T*>(cells), width, height, x, y, T(value));
    });
}

void CMemRectBuffer::smooth()
{
    markChanged();
    // A cell needs neighbours on all sides within the clip; below 3 by 3 there is no such cell.
    if (!hasCells() || clipWidth < 3 || clipHeight < 3)
        return;
    withCellType(cellSize, [&](auto t) {
        using T = decltype(t);
        const int32_t bw = clipWidth;
        const int32_t bh = clipHeight;
        // The means are read from this copy, so a smoothed cell does not feed into the next one.
        std::vector<T> block(size_t(bw) * size_t(bh));
        for (int32_t j = 0; j < bh; ++j) {
            const T* row = cellAt<T>(cells, width, clip.x0, clip.y0 + j);
            std::copy(row, row + bw, block.begin() + int64_t(j) * bw);
        }
        // The outermost cells of the clip are read but not changed.
        for (int32_t j = 1; j < bh - 1; ++j) {
            const T* up = block.data() + int64_t(j - 1) * bw;
            const T* mid = up + bw;
            const T* down = mid + bw;
            T* out = cellAt<T>(cells, width, clip.x0, clip.y0 + j);
            for (int32_t i = 1; i < bw - 1; ++i) {
                // 64-bit sums: thirteen 4-byte cells do not fit in 32 bits.
                const uint64_t sum = 5 * uint64_t(mid[i]) + up[i - 1] + up[i] + up[i + 1] +
                                     mid[i - 1] + mid[i + 1] + down[i - 1] + down[i] +
                                     uint64_t(down[i + 1]);
                // The centre counts five times and each of eight neighbours once, 13 in all,
                // rounded down. A lone 13 among zeros becomes 5, and each neighbour becomes 1.
                out[i] = T(sum / 13);
            }
        }
    });
}

bool CMemRectBuffer::writeRaw(const char* fileName) const
{
    // The block length is passed as a 32-bit integer, hence the size limit. No dimensions are
    // written, so readRaw needs a grid already set to the same size.
    if (!hasCells() || cellSize != 2 || getByteCount() > INT32_MAX)
        return false;
    _file file;
    if (!file.open("wb", fileName))
        return false;
    return file.writeBlock(cells, int32_t(getByteCount()));
}

bool CMemRectBuffer::readRaw(const char* fileName)
{
    markChanged();
    if (!hasCells() || cellSize != 2 || getByteCount() > INT32_MAX)
        return false;
    _file file;
    if (!file.open("rb", fileName))
        return false;
    // A short file leaves the cells as they were.
    std::vector<uint8_t> bytes(static_cast<size_t>(getByteCount()));
    if (!file.readBlock(bytes.data(), int32_t(bytes.size())))
        return false;
    // The cells are overwritten in place; the block, its owner and the clip stay the same.
    std::memcpy(cells, bytes.data(), bytes.size());
    return true;
}

// --- stored form ---

bool CMemRectBuffer::state_get(_datastream& stream)
{
    // Borrowed cells can't be stored; the grid must hold its own block, which allocData provides
    // even for an empty grid.
    if (!ownsCells()) {
        _exception::raise("mrb: state_get not allowed for static mrb's...");
        return false;
    }
    if (getByteCount() > kMaxStoredBytes) {
        _exception::raise("CMemRectBuffer::state_get; the grid is too large to be stored...");
        return false;
    }
    stream.writeText("mrb");
    // Field order and widths must match the table and the reads in readStoredHeader; a change here
    // needs the same change there.
    stream << cellSize << width << height << clipWidth << clipHeight << outsideValue;
    stream << clip.x0 << clip.y0 << clip.x1 << clip.y1;
    stream.writeBlock(cells, int32_t(getByteCount()));
    stream.writeText("/mrb");
    return !stream.hasFailed();
}

namespace {

// The fields of a stored grid before they are checked and taken over.
struct StoredGrid {
    int16_t cellSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t clipWidth = 0;
    int32_t clipHeight = 0;
    uint32_t outsideValue = 0;
    _rect clip;
};

// Reads the fixed fields; a stream that ends early fails on its first missing field.
bool readStoredHeader(_datastream& stream, StoredGrid& g)
{
    const std::pair<const char*, int32_t> widths[] = {
        {"cellSize", 2}, {"width", 4}, {"height", 4}, {"clipWidth", 4}, {"clipHeight", 4},
        {"outsideValue", 4}, {"clip.x0", 4}, {"clip.y0", 4}, {"clip.x1", 4}, {"clip.y1", 4}};
    int32_t needed = 0;
    for (const auto& [field, size] : widths) {
        // needed is a running total, 38 bytes at the end. With 9 bytes left, cellSize needs 2 and
        // width 6, but height needs 10 and is the field reported.
        needed += size;
        if (stream.getRemaining() < needed) {
            raiseStoreError(field, stream.getRemaining());
            return false;
        }
    }
    stream >> g.cellSize >> g.width >> g.height >> g.clipWidth >> g.clipHeight >> g.outsideValue;
    stream >> g.clip.x0 >> g.clip.y0 >> g.clip.x1 >> g.clip.y1;
    return true;
}

// A clip corner pair must lie inside 0 … size - 1 (0 … 0 for an empty grid) and agree with its
// stored size.
bool isStoredClipValid(int32_t a, int32_t b, int32_t count, int32_t size)
{
    const int32_t last = std::max(size - 1, 0);
    // The order of the tests keeps b - a + 1 within range, since both corners are known to lie in
    // 0 .. last by then. Corners 2 and 5 in size 8 need a count of 4; size 0 accepts just 0 .. 0
    // with count 1.
    return a >= 0 && a <= b && b <= last && count == b - a + 1;
}

// remaining is what the stream holds after the header. Cell size and sides are tested first
// because the byte count and the clip tests build on them.
bool checkStoredGrid(const StoredGrid& g, int32_t remaining)
{
    if (!isCellSize(g.cellSize)) {
        raiseStoreError("cellSize", g.cellSize);
        return false;
    }
    if (g.width < 0) {
        raiseStoreError("width", g.width);
        return false;
    }
    if (g.height < 0) {
        raiseStoreError("height", g.height);
        return false;
    }
    const int64_t bytes = int64_t(g.cellSize) * g.width * g.height;
    if (bytes > CMemRectBuffer::kMaxStoredBytes || bytes > remaining) {
        raiseStoreError("cells", bytes);
        return false;
    }
    if (!isStoredClipValid(g.clip.x0, g.clip.x1, g.clipWidth, g.width)) {
        raiseStoreError("clip.x", g.clip.x0);
        return false;
    }
    if (!isStoredClipValid(g.clip.y0, g.clip.y1, g.clipHeight, g.height)) {
        raiseStoreError("clip.y", g.clip.y0);
        return false;
    }
    return true;
}

}  // namespace

bool CMemRectBuffer::state_set(_datastream& stream)
{
    markChanged();
    if (!stream.checkMark("mrb"))
        return false;
    StoredGrid g;
    // The operands run left to right, so getRemaining is asked after the header has been consumed.
    if (!readStoredHeader(stream, g) || !checkStoredGrid(g, stream.getRemaining()))
        return false;
    const int64_t bytes = int64_t(g.cellSize) * g.width * g.height;
    // At least one byte, as in allocData, so that an empty grid loaded here owns a block and can
    // be stored again.
    auto data = std::make_unique<uint8_t[]>(size_t(std::max<int64_t>(bytes, 1)));
    stream.readBlock(data.get(), int32_t(bytes));
    if (!stream.checkMark("/mrb"))
        return false;

    // From here on nothing can fail. Every earlier return leaves the old cells, sides and clip in
    // place.
    freeOwned();
    m_ownedCells = std::move(data);
    cells = m_ownedCells.get();
    cellSize = g.cellSize;
    width = g.width;
    height = g.height;
    // Taken as stored instead of through setClip; checkStoredGrid has already matched them with
    // the corners.
    clipWidth = g.clipWidth;
    clipHeight = g.clipHeight;
    outsideValue = g.outsideValue;
    clip = g.clip;
    return true;
}

}  // namespace zq
