// Walking a laid-out frame tree: frame and piece positions, and the hit tests.

#include "zqgen_lib/markup/content.h"
#include "zqgen_lib/markup/frame.h"

namespace zq {

namespace {

// A visitor that answers false to stop the walk.
using StoppableVisitor = std::function<bool(_frame* frame, int32_t x, int32_t y)>;

// Codes count from 1 across a grid three wide, so one code holds both directions: code 6 gives
// column 5 % 3 = 2 here and row 5 / 3 = 1 in alignRow. Both results use the 0 start, 1 centre, 2
// end scheme of the helpers below.
int32_t alignColumn(const _frame* f)
{
    return (f->getAlignment() - 1) % 3;
}

int32_t alignRow(const _frame* f)
{
    return (f->getAlignment() - 1) / 3;
}

// Where a run of total length sum starts between low and high (high exclusive) by the code
// 0 start, 1 centre, 2 end.
int32_t runStart(int32_t code, int32_t low, int32_t high, int32_t sum)
{
    // The extra 1 rounds an odd leftover up: between 0 and 100, a run of 41 leaves 59 free and
    // starts at (101 - 41) / 2 = 30.
    if (code == 1)
        return low + ((high - low + 1) - sum) / 2;
    if (code == 2)
        return high - sum;
    return low;
}

// Where one child of length size sits across the split.
int32_t acrossStart(int32_t code, int32_t low, int32_t high, int32_t size)
{
    if (code == 1)
        return low + ((high - low + 1) - size) / 2;
    if (code == 2)
        return low + (high - low + 1) - size;
    return low;
}

// Positions are not read from the frames: each call works out its children's places from its own x
// and y and hands them down. A false from the visitor passes up through every level and ends the
// whole walk, not just the current branch.
bool walk(_frame* f, int32_t x, int32_t y, const StoppableVisitor& visit, bool postOrder)
{
    if (!postOrder && !visit(f, x, y))
        return false;
    const int16_t type = f->getSplitType();
    const int32_t count = f->subframe_count();
    if (type != 0 && count > 0) {
        const int32_t s = f->getSpacing();
        const int32_t left = x + s;
        const int32_t top = y + s;
        const int32_t right = x + _frame::getAvailableWidth(f) - s;
        const int32_t bottom = y + _frame::getAvailableHeight(f) - s;
        const bool horizontal = type == _frame_splitFrame::kHorizontal;
        // Centre and end alignment need the total length of all children before the first can be
        // placed, hence a separate summing pass.
        int32_t sum = 0;
        for (int32_t i = 0; i < count; ++i) {
            const _frame* child = f->subframe_get(i);
            sum += horizontal ? _frame::getAvailableWidth(child) : _frame::getAvailableHeight(child);
        }
        // The alignment's column steers the run of a horizontal split and its row steers each
        // child's place across it; a vertical split swaps the two. With code 6, a horizontal run
        // ends at the right edge and each child is centred vertically.
        int32_t along = horizontal ? runStart(alignColumn(f), left, right, sum) : runStart(alignRow(f), top, bottom, sum);
        for (int32_t i = 0; i < count; ++i) {
            _frame* child = f->subframe_get(i);
            const int32_t w = _frame::getAvailableWidth(child);
            const int32_t h = _frame::getAvailableHeight(child);
            const int32_t cx = horizontal ? along : acrossStart(alignColumn(f), left, right, w);
            const int32_t cy = horizontal ? acrossStart(alignRow(f), top, bottom, h) : along;
            // Siblings touch each other, as spacing only insets the run from the parent's edges.
            along += horizontal ? w : h;
            if (!walk(child, cx, cy, visit, postOrder))
                return false;
        }
    }
    return !postOrder || visit(f, x, y);
}

// The right and bottom edges are exclusive: a frame at 10 with width 5 covers 10 to 14, and one of
// width 0 contains no point.
bool contains(const _frame* f, int32_t fx, int32_t fy, int32_t px, int32_t py)
{
    return fx <= px && px < fx + f->cachedWidth() && fy <= py && py < fy + f->cachedHeight();
}

}  // namespace

void frameWalk(const FrameVisitor& visit, _frame* root, bool postOrder)
{
    if (!root)
        return;
    walk(
        root, 0, 0,
        [&visit](_frame* f, int32_t x, int32_t y) {
            // The caller's visitor cannot stop the walk, so the wrapper answers true each time and
            // the whole tree is visited.
            visit(f, x, y);
            return true;
        },
        postOrder);
}

void frameWalkContents(const ContentVisitor& visit, _frame* root)
{
    frameWalk(
        [&visit](_frame* f, int32_t x, int32_t y) {
            const _content* content = f->content_get();
            if (!content)
                return;
            const int32_t s = f->getSpacing();
            const int32_t w = f->getWidth(-1);
            const int32_t h = f->getHeight(-1);
            const int32_t cw = content->getWidth();
            const int32_t ch = content->getHeight();
            const int32_t column = alignColumn(f);
            const int32_t row = alignRow(f);
            // Start and end keep the spacing free at their edge, while centring uses the full
            // width. With w = 100, s = 4 and cw = 30 the offsets are 4, 66 and 35.
            const int32_t ox = column == 0 ? s : column == 2 ? w - s - cw : (w - cw) / 2;
            const int32_t oy = row == 0 ? s : row == 2 ? h - s - ch : (h - ch) / 2;
            for (int32_t i = 0; i < content->positionCount(); ++i) {
                const ContentPosition& p = content->position(i);
                visit(content->chunk(i), x + ox + p.x, y + oy + p.y);
            }
        },
        root, false);
}

_frame* frameFindAt(int32_t x, int32_t y, _frame* root)
{
    _frame* found = nullptr;
    if (root)
        walk(
            root, 0, 0,
            [&](_frame* f, int32_t fx, int32_t fy) {
                // In post-order, children come before their parent, so the first hit is a frame
                // none of whose descendants contain the point. Where siblings overlap, the earlier
                // one wins.
                if (!contains(f, fx, fy, x, y))
                    return true;
                found = f;
                return false;
            },
            true);
    return found;
}

const char* frameGetTooltipAt(int32_t x, int32_t y, _frame* root)
{
    const char* found = nullptr;
    if (root)
        walk(
            root, 0, 0,
            [&](_frame* f, int32_t fx, int32_t fy) {
                // Frames without a tooltip are passed over, so a hit on such a frame falls back to
                // the nearest enclosing one that has a tooltip and contains the point.
                if (!f->getTooltip() || !contains(f, fx, fy, x, y))
                    return true;
                found = f->getTooltip();
                return false;
            },
            true);
    return found;
}

}  // namespace zq
